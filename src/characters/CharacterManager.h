#pragma once
// The character roster: twenty characters, 0 to 19, each with a template
// "Prefabs/Character/<n>", a face and three selection sounds. Character 0 is
// always there; 1 to 18 open at level thresholds, 19 once "FBCharacter" is 1.
// It owns the buttons of the game-over panel's character view, the picks
// (stored as "Choosed<n>" and counted in "Check"), the random draw
// ("RandomNumber") and the announcement of a new character when the runner
// leaves a finish. It sits on an object of its own beside the other
// managers rather than on the view: the view is hidden until opened, and a
// hidden object would hold back its first activation and silence its audio
// source, which plays the fanfare and the progress flag's ring in play.
//
// One pick is fixed play: every attempt spawns that character. Several picks
// are random play: each attempt draws one from the pool `_gameObjlist`.
//
// Characters 1 to 8 also come into play inside their threshold level: the
// runner that leaves the "UnLock" tile past its finish is replaced by the
// new character (Character.h). Key A loads "LevelGame" while the roster is
// live.
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Handle.h"
#include "engine/ObjectDef.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "services/SoundBase.h"

namespace eng {
class AudioSource;
class Store;
class Image;
struct AudioClip;
struct Sprite;
}  // namespace eng

namespace tapway {

class CharacterManager : public SoundBase {
 public:
  using Clip = std::shared_ptr<const eng::AudioClip>;
  using Template = std::shared_ptr<const eng::ObjectDef>;

  static constexpr int kCount = 20;
  static constexpr int kClipsPerCharacter = 3;
  // The highest level reached at which characters 0 to 18 become available
  // (19 comes with "FBCharacter"). Character k's guard key is "Unlocked" +
  // (k - 1).
  static constexpr std::array<int, kCount - 1> kThreshold{0,  2,  5,  10, 15, 17, 20, 23, 25, 27,
                                                          30, 35, 40, 45, 50, 55, 60, 65, 70};
  // Characters 1 to this one are also swapped in on their threshold level.
  static constexpr int kLastSwapped = 8;
  // The announcement panel stays this long, in seconds of game time.
  static constexpr float kAnnouncementSeconds = 2.0f;

  static eng::Ref<CharacterManager> _instance;

  std::vector<eng::ObjectRef> characters;  // the 20 buttons, by number; children "Lock", "Choose"
  std::vector<bool> click;                 // picked as last shown; made at first activation
  int count = 0;                           // picks; mirror of "Check"
  bool unlock = false;                     // the next LockCharacter() refreshes the locks
  int aa = 0;                              // last random draw; mirror of "RandomNumber"
  int vavlueLevel = 0;                     // "ValueMaxLevel" as of the last lock refresh
  std::vector<std::shared_ptr<const eng::Sprite>> characterSprite;  // faces, by number
  eng::Ref<eng::Image> thisSprite;                                  // the face of the character played next
  eng::Ref<eng::Image> faceUnlock;                                  // announcement face (every character but 2 and 3)
  eng::Ref<eng::Image> faceUnlock2;                                 // announcement face for characters 2 and 3
  std::vector<Clip> characterClip;          // 60 selection sounds: 3n, 3n+1, 3n+2 for character n
  eng::Ref<eng::AudioSource> _audioSource;  // selection sounds, fanfare, the progress flag
  Clip heroUnlock;                          // the announcement fanfare
  eng::ObjectRef FaceUnLockLevel;           // the announcement panel
  bool checkFace = false;                   // fixed-play face mode
  bool CheckRandom = false;                 // random-play mode: RandomChar() draws
  std::vector<Template> _gameObjlist;       // the random pool (may hold repeats)

  void awake() override;
  void start() override;
  void update() override;

  void LockCharacter();
  void UpdateSelect();
  void SelectCharacter(int n);  // bound per button as SelectCharacter0..19
  void CheckFace();
  void RandomChar();
  void CheckSound();
  void CheckUnLockedLevel();

  // Whether character n may be played: 0 always, 1 to 18 from their
  // threshold on, 19 with "FBCharacter". A draw or a spawn only ever gives
  // an open character; a stored pick or draw that is not open gives way to
  // character 0.
  static bool isOpen(eng::Store& store, int n);

  static void describe(eng::TypeBuilder<CharacterManager>& b);

 private:
  template <int N>
  void SelectCharacterAt() {
    SelectCharacter(N);
  }
  template <int... N>
  static void describeSelections(eng::TypeBuilder<CharacterManager>& b, std::integer_sequence<int, N...>);

  void announce(int k);
  // In a window (the engine spreads its loads over frames), the template
  // of the character that the finish of the level being played announces
  // is read into the resources kReadAheadFrames frames after that level
  // became the one played (clear of its start and of the finish before
  // it), so leaving the finish does not read it. Nothing the game does
  // sees it: the cache hands out the same definition, and one that fails
  // to load is left to fail, and be reported, at the announcement.
  void readAhead();
  static constexpr std::uint64_t kReadAheadFrames = 120;
  int readAheadLevel_ = -1;
  std::uint64_t readAheadFrame_ = 0;
  void showFace(const eng::Ref<eng::Image>& image, int k) const;
  void showChoose(int i, bool on) const;
  void setLocked(int i, bool locked) const;
  Template characterTemplate(int i) const;

  eng::Task deactiveFaceUnlock();
};

}  // namespace tapway
