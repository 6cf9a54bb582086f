#include "characters/CharacterManager.h"

#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "core/Prefs.h"
#include "core/Saturating.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/TemplateField.h"
#include "engine/audio/AudioSource.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"

namespace tapway {

eng::Ref<CharacterManager> CharacterManager::_instance;

namespace {

constexpr int kFaceOnSecondImageFrom = 2;  // characters 2 and 3 are announced on faceUnlock2
constexpr int kFaceOnSecondImageTo = 3;
constexpr int kSkipsPoolOnPick = 6;  // picking character 6 leaves the pool to UpdateSelect()
constexpr int kFacebookCharacter = 19;

// The character number a template's root is named with, or -1 when the name
// is not one of 0 to 19.
int numberOf(const eng::ObjectDef& def) {
  int n = -1;
  const char* first = def.name.data();
  const char* last = first + def.name.size();
  auto [end, err] = std::from_chars(first, last, n);
  if (err != std::errc() || end != last || n < 0 || n >= CharacterManager::kCount) return -1;
  return n;
}

}  // namespace

void CharacterManager::awake() {
  _gameObjlist.clear();
  // Made again at first activation; there from creation so that nothing
  // called before it can index past the end.
  click.assign(kCount, false);
  if (!_instance) _instance = this;
}

void CharacterManager::start() {
  eng::setShown(FaceUnLockLevel, false);
  eng::Store& store = engine().store();
  aa = store.getInt(keys::RandomNumber, 0);
  unlock = true;
  count = store.getInt(keys::Check, 0);
  if (!CheckRandom) {
    checkFace = true;
    CheckRandom = false;
    CheckFace();
  }
  if (!checkFace) {
    checkFace = false;
    CheckRandom = true;
    RandomChar();
  }
  LockCharacter();
  click.assign(kCount, false);
  UpdateSelect();
  // A first launch: character 0 is the one pick. The pool gets it at the
  // next UpdateSelect().
  for (int i = 0; i < kCount; ++i) {
    if (store.getInt(keys::Choosed(i), 0) == 0 && count == 0) {
      count = 1;
      store.setInt(keys::Check, 1);
      store.setInt(keys::Choosed(0), 1);
      showChoose(0, true);
      // The panel knows it is picked too: otherwise a tap on it before the
      // next UpdateSelect() would count it as a second pick, and a second
      // tap would unpick the only character there is.
      click[0] = true;
    }
  }
  if (characters.size() != static_cast<std::size_t>(kCount))
    base::log::error(object().path() + ": CharacterManager.characters: needs " + std::to_string(kCount) +
                    " buttons, has " + std::to_string(characters.size()));
}

void CharacterManager::update() {
  if (engine().input().keyPressed("A")) engine().loadScene(std::string(names::kSceneLevelGame));
  if (engine().sceneLoadBudget() > 0) readAhead();
}

void CharacterManager::readAhead() {
  // The level being played: its finish announces the character of its
  // number's threshold.
  const int level = saturatingAdd(engine().store().getInt(keys::ValuePlayLevel, 0), 1);
  const std::uint64_t frame = engine().time().frameCount;
  if (level != readAheadLevel_) {
    readAheadLevel_ = level;
    readAheadFrame_ = frame + kReadAheadFrames;
    return;
  }
  if (frame < readAheadFrame_) return;
  readAheadFrame_ = std::numeric_limits<std::uint64_t>::max();  // once a level
  for (int k = 1; k < kCount - 1; ++k)
    if (kThreshold[static_cast<std::size_t>(k)] == level) try {
        engine().resources().get<eng::ObjectDef>(names::characterTemplate(k));
      } catch (const eng::DataError&) {
        // Left for the announcement, which reports it.
      }
}

// --- The buttons. ---

void CharacterManager::showChoose(int i, bool on) const {
  if (i >= static_cast<int>(characters.size())) return;
  if (eng::Object* button = characters[static_cast<std::size_t>(i)].get())
    if (eng::Object* mark = button->findChild(names::kChildChoose)) mark->setActive(on);
}

void CharacterManager::setLocked(int i, bool locked) const {
  if (i >= static_cast<int>(characters.size())) return;
  eng::Object* button = characters[static_cast<std::size_t>(i)].get();
  if (!button) return;
  if (eng::Object* lock = button->findChild(names::kChildLock)) lock->setActive(locked);
  if (auto* b = button->getComponent<eng::Button>()) b->setInteractable(!locked);
}

void CharacterManager::showFace(const eng::Ref<eng::Image>& image, int k) const {
  eng::Image* img = image.get();
  if (!img) return;
  if (k >= 0 && k < static_cast<int>(characterSprite.size()))
    img->setSprite(characterSprite[static_cast<std::size_t>(k)]);
}

CharacterManager::Template CharacterManager::characterTemplate(int i) const {
  try {
    return engine().resources().get<eng::ObjectDef>(names::characterTemplate(i));
  } catch (const eng::DataError& e) {
    // The pick stays stored; the spawn keeps the template it had.
    base::log::error("character " + std::to_string(i) + ": " + e.what());
    return nullptr;
  }
}

bool CharacterManager::isOpen(eng::Store& store, int n) {
  if (n < 0 || n >= kCount) return false;
  if (n == kFacebookCharacter) return store.getInt(keys::FBCharacter, 0) == 1;
  return store.getInt(keys::ValueMaxLevel, 0) >= kThreshold[static_cast<std::size_t>(n)];
}

void CharacterManager::LockCharacter() {
  if (!unlock) return;
  eng::Store& store = engine().store();
  vavlueLevel = store.getInt(keys::ValueMaxLevel, 0);
  for (int i = 0; i < kCount; ++i) setLocked(i, !isOpen(store, i));
  if (isOpen(store, kFacebookCharacter)) store.setInt(keys::Unlocked(kFacebookCharacter - 1), 1);
  unlock = false;
}

void CharacterManager::UpdateSelect() {
  eng::Store& store = engine().store();
  for (int i = 0; i < kCount; ++i) {
    const int picked = store.getInt(keys::Choosed(i), 0);
    if (picked == 1) {
      click[static_cast<std::size_t>(i)] = true;
      Template t = characterTemplate(i);
      if (t) _gameObjlist.push_back(t);
      showChoose(i, true);
      // A pick that is not open (a damaged store) is never played.
      if (t && isOpen(store, i))
        if (UIManager* ui = UIManager::_instance.get()) ui->playerSpwan = t;
    } else if (picked == 0) {
      click[static_cast<std::size_t>(i)] = false;
      showChoose(i, false);
    }
  }
  if (store.getInt(keys::Check, 0) == 1) CheckRandom = false;
}

void CharacterManager::SelectCharacter(int n) {
  if (n < 0 || n >= kCount) return;
  const auto at = static_cast<std::size_t>(n);
  eng::Store& store = engine().store();
  checkFace = true;
  click[at] = !click[at];
  if (click[at]) {
    if (n != kSkipsPoolOnPick)
      if (Template t = characterTemplate(n)) _gameObjlist.push_back(t);
    const int clip = n * kClipsPerCharacter + engine().random().range(0, kClipsPerCharacter);
    if (eng::AudioSource* source = _audioSource.get(); source && clip < static_cast<int>(characterClip.size()))
      source->playOneShot(characterClip[static_cast<std::size_t>(clip)]);
    ++count;
    store.setInt(keys::Check, count);
    store.setInt(keys::Choosed(n), 1);
    showChoose(n, true);
  }
  if (count == 1) {
    // The last pick stays.
    click[at] = true;
  } else if (!click[at] && count > 1) {
    --count;
    _gameObjlist.clear();
    store.setInt(keys::Check, count);
    store.setInt(keys::Choosed(n), 0);
    showChoose(n, false);
    store.save();
  }
  UpdateSelect();
}

// --- Faces and the draw. ---

void CharacterManager::CheckFace() {
  if (!checkFace) return;
  eng::Store& store = engine().store();
  for (int i = 0; i < kCount; ++i)
    if (store.getInt(keys::Choosed(i), 0) == 1 && isOpen(store, i)) showFace(thisSprite, i);
}

void CharacterManager::RandomChar() {
  if (!CheckRandom) return;
  checkFace = false;
  eng::Store& store = engine().store();
  // Every entry of the pool is as likely as the next, among the open
  // characters: picks that are not open (a damaged store) are left out.
  std::vector<int> drawable;
  drawable.reserve(_gameObjlist.size());
  for (const Template& t : _gameObjlist) {
    const int n = t ? numberOf(*t) : -1;
    if (n < 0)
      base::log::error("random character: template " + (t ? t->file : std::string("<none>")) +
                      " is not named by its number; left out of the draw");
    else if (isOpen(store, n))
      drawable.push_back(n);
  }
  // Nothing to draw from (a scene that starts in random play, before the
  // picks fill the pool): the last draw stands, if it is an open character.
  if (!drawable.empty())
    aa = drawable[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(drawable.size())))];
  if (!isOpen(store, aa)) aa = 0;
  store.setInt(keys::RandomNumber, aa);
  showFace(thisSprite, aa);
}

// --- The announcement. ---

void CharacterManager::CheckSound() {
  eng::Store& store = engine().store();
  // A character is announced as the finish of the level that opens it is
  // left (characters 1 to 8 are then swapped in on the "UnLock" tile just
  // past it). The finish has moved "ValuePlayLevel" on to the number of
  // the level just finished. That level is the highest reached, or the
  // next level's start block, met while the runner is still on the finish
  // (no tile between them), has just raised it by one.
  const int finished = store.getInt(keys::ValuePlayLevel, 0);
  const bool highestFinished = vavlueLevel == finished || vavlueLevel == finished + 1;
  for (int k = 1; k < kCount - 1; ++k) {
    if (!highestFinished || finished != kThreshold[static_cast<std::size_t>(k)]) continue;
    if (store.getInt(keys::Unlocked(k - 1), 0) != 0) continue;
    announce(k);
  }
  if (store.getInt(keys::FBCharacter, 0) == 1 && store.getInt(keys::Unlocked(kFacebookCharacter - 1), 0) == 0)
    announce(kFacebookCharacter);
}

void CharacterManager::announce(int k) {
  eng::Store& store = engine().store();
  eng::setShown(FaceUnLockLevel, true);
  if (eng::AudioSource* source = _audioSource.get()) {
    source->setClip(heroUnlock);
    source->play();
  }
  const bool second = k >= kFaceOnSecondImageFrom && k <= kFaceOnSecondImageTo;
  if (eng::Image* hidden = (second ? faceUnlock : faceUnlock2).get()) hidden->object().setActive(false);
  if (eng::Image* shown = (second ? faceUnlock2 : faceUnlock).get()) shown->object().setActive(true);
  showFace(second ? faceUnlock2 : faceUnlock, k);
  startTask(deactiveFaceUnlock());
  Template t = characterTemplate(k);
  if (t) _gameObjlist.push_back(t);
  // A character the player already picked (it opens at the level's start,
  // before the finish announces it) is not counted twice.
  if (store.getInt(keys::Choosed(k), 0) != 1) ++count;
  click[static_cast<std::size_t>(k)] = true;
  store.setInt(keys::Check, count);
  store.setInt(keys::Choosed(k), 1);
  showChoose(k, true);
  if (t)
    if (UIManager* ui = UIManager::_instance.get()) ui->playerSpwan = t;
  // Handled from now on: the next finish at this threshold does not
  // announce it again. Characters 1 to 8 are left to the swap that follows,
  // which asks for their key still unset and sets it itself.
  if (k > kLastSwapped) store.setInt(keys::Unlocked(k - 1), 1);
}

eng::Task CharacterManager::deactiveFaceUnlock() {
  co_await eng::WaitSeconds{kAnnouncementSeconds};
  eng::setShown(FaceUnLockLevel, false);
}

void CharacterManager::CheckUnLockedLevel() {
  eng::Store& store = engine().store();
  if (store.getInt(keys::ValueMaxLevel, 0) == kThreshold[1] && !store.hasKey(keys::Unlocked(0)))
    store.setInt(keys::Unlocked(0), 1);
}

// --- Description. ---

template <int... N>
void CharacterManager::describeSelections(eng::TypeBuilder<CharacterManager>& b, std::integer_sequence<int, N...>) {
  (b.op("SelectCharacter" + std::to_string(N), &CharacterManager::SelectCharacterAt<N>), ...);
}

void CharacterManager::describe(eng::TypeBuilder<CharacterManager>& b) {
  b.field("characters", &CharacterManager::characters);
  b.field("count", &CharacterManager::count);
  b.field("unlock", &CharacterManager::unlock);
  b.field("aa", &CharacterManager::aa);
  b.field("vavlueLevel", &CharacterManager::vavlueLevel);
  b.field("characterSprite", &CharacterManager::characterSprite);
  b.field("thisSprite", &CharacterManager::thisSprite);
  b.field("faceUnlock", &CharacterManager::faceUnlock);
  b.field("faceUnlock2", &CharacterManager::faceUnlock2);
  b.field("characterClip", &CharacterManager::characterClip);
  b.field("_audioSource", &CharacterManager::_audioSource);
  b.field("heroUnlock", &CharacterManager::heroUnlock);
  b.field("FaceUnLockLevel", &CharacterManager::FaceUnLockLevel);
  b.field("checkFace", &CharacterManager::checkFace);
  b.field("CheckRandom", &CharacterManager::CheckRandom);
  b.op("LockCharacter", &CharacterManager::LockCharacter);
  b.op("UpdateSelect", &CharacterManager::UpdateSelect);
  b.op("CheckFace", &CharacterManager::CheckFace);
  b.op("RandomChar", &CharacterManager::RandomChar);
  b.op("CheckSound", &CharacterManager::CheckSound);
  b.op("CheckUnLockedLevel", &CharacterManager::CheckUnLockedLevel);
  describeSelections(b, std::make_integer_sequence<int, kCount>{});
}

}  // namespace tapway
