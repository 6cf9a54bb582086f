// The effects player: one effect at a time on one source, the sound toggle
// kept under "Volum", the random snail sound, and how components find the
// scene's effects player.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "core/Prefs.h"
#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/store/Store.h"
#include "services/SoundDialogBox.h"
#include "services/SoundManager.h"
#include "support/SoundManagerJson.h"
#include "support/TestEngine.h"

namespace {

namespace keys = tapway::keys;
using tapway::SoundDialogBox;
using tapway::SoundManager;

// One step of the simulated clock. Frame counts worked out from seconds in these tests multiply by
// 60 to match it.
constexpr double kFrame = 1.0 / 60;

// Notes when its object comes and goes, into a list shared by several.
struct ActivationLog : eng::Component {
  // Null until a test hands in its list, so activations during addComponent go unrecorded.
  std::vector<std::string>* seen = nullptr;
  void onActiveChanged(bool active) override {
    if (seen) seen->push_back(object().name() + (active ? " shown" : " hidden"));
  }
  static void describe(eng::TypeBuilder<ActivationLog>&) {}
};

// The effects player with its toggle controls (both shown, as a scene may
// leave them) and a dialog that plays through it.
const std::string kScene = std::string(R"({"name": "Sound", "objects": [)") + tapway::test::kSoundManagerObjects +
                           R"(,
  {"name": "Dialog", "components": [{"type": "SoundDialogBox"}]}
]})";

// Each test gets a new engine, but the scene is built on demand, so a test can first fill the
// store, set the pause or add objects of its own.
class SoundTest : public ::testing::Test {
 protected:
  // Also called by hand to start over within a test. The raw pointers below then refer to the
  // previous engine's scene until build() looks them up again.
  void SetUp() override {
    engine = tapway::test::makeEngine();
    tapway::registerServicesTypes(engine->types());
  }
  // Builds the scene; its first frame runs the sound manager's first
  // activation.
  void build(bool runFirstFrame = true) {
    // Adds to whatever the scene already holds: an object created before build() is still there
    // afterwards and comes earlier in the scene.
    engine->scene().instantiateScene(*eng::DataLoader(*engine).parseScene(kScene, "Test/Sound.json"));
    sound = engine->scene().find("Sound")->getComponent<SoundManager>();
    source = engine->scene().find("Sound")->getComponent<eng::AudioSource>();
    off = engine->scene().findPathAny("Toggle/Off");
    on = engine->scene().findPathAny("Toggle/On");
    if (runFirstFrame) frame();
  }
  void frame(double s = kFrame) { engine->frame(s); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // With no play recorded, this and lastVolume() return values that no effect has, so an
  // expectation fails with a readable message instead of reading an empty record.
  std::string lastClip() const { return source->lastPlay() ? source->lastPlay()->clip : "<none>"; }
  float lastVolume() const { return source->lastPlay() ? source->lastPlay()->volume : -1; }
  std::shared_ptr<const eng::AudioClip> clip(const std::string& path) {
    return engine->resources().get<eng::AudioClip>(path);
  }

  // Owns the scene that the pointers below lead into. After a test destroys the sound object,
  // sound and source must not be used again.
  std::unique_ptr<eng::Engine> engine;
  SoundManager* sound = nullptr;
  eng::AudioSource* source = nullptr;
  eng::Object* off = nullptr;
  eng::Object* on = nullptr;
};

TEST_F(SoundTest, StoredSettingAppliedAtFirstActivation) {
  // Where the stored value decides the pause, pausedBefore is the opposite of paused, so the
  // expected state can't be a leftover. The Off control is the one shown while sound is on.
  struct Case {
    const char* name;
    bool stored;
    float volum;
    bool pausedBefore;
    bool enabled, paused, offShown, onShown;
  };
  const std::vector<Case> cases = {
      {"empty store", false, 0, true, true, false, true, false},
      {"on", true, 1.0f, true, true, false, true, false},
      {"off", true, 0.0f, false, false, true, false, true},
      // Anything else leaves the toggle off and the pause and controls alone.
      {"other value", true, 0.5f, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, because the stored setting is applied at the first activation
    // and a second build in the same scene would mix two sets of objects.
    SetUp();
    // The store and the pause have to be set before build(), whose first frame reads the setting.
    if (c.stored) engine->store().setFloat(keys::Volum, c.volum);
    engine->audio().setPaused(c.pausedBefore);
    build();
    EXPECT_EQ(sound->isEnableMusic, c.enabled);
    EXPECT_EQ(engine->audio().paused(), c.paused);
    EXPECT_EQ(off->activeSelf(), c.offShown);
    EXPECT_EQ(on->activeSelf(), c.onShown);
  }
}

TEST_F(SoundTest, ToggleSwapsControlsAndStoresTheSetting) {
  engine->types().add<ActivationLog>("ActivationLog");
  build();
  std::vector<std::string> order;
  // Both controls write into one list, which makes the order between the two objects visible. The
  // list is attached after build(), so the start-up changes are not in it.
  for (eng::Object* control : {off, on}) engine->scene().addComponent<ActivationLog>(*control)->seen = &order;
  struct Step {
    float volum;
    bool paused, offShown;
  };
  std::vector<Step> seen;
  // The store starts empty, so sound is on: the first press stores 0 and pauses, the second stores
  // 1 and resumes. Both writes go to the same key, which is why one pending change is expected at
  // the end.
  for (int i = 0; i < 2; ++i) {
    sound->OnOfFBX();
    // The default of -1 tells a missing value apart from a stored 0.
    seen.push_back({engine->store().getFloat(keys::Volum, -1), engine->audio().paused(), off->activeSelf()});
    EXPECT_NE(off->activeSelf(), on->activeSelf());
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(seen[0].volum, 0.0f);
  EXPECT_TRUE(seen[0].paused);
  EXPECT_FALSE(seen[0].offShown);
  EXPECT_FLOAT_EQ(seen[1].volum, 1.0f);
  EXPECT_FALSE(seen[1].paused);
  EXPECT_TRUE(seen[1].offShown);
  // Each press brings up the other control before the pressed one goes.
  EXPECT_EQ(order, (std::vector<std::string>{"On shown", "Off hidden", "Off shown", "On hidden"}));
  // The setting waits for the next save of the store.
  EXPECT_EQ(engine->store().pendingChanges(), 1u);
}

TEST_F(SoundTest, AnUnknownStoredValueTurnsSoundOnAtTheFirstPress) {
  // Neither 0 nor 1, so activation leaves isEnableMusic false, and the press flips it to true and
  // stores 1.
  engine->store().setFloat(keys::Volum, 0.25f);
  build();
  sound->OnOfFBX();
  EXPECT_TRUE(sound->isEnableMusic);
  EXPECT_FLOAT_EQ(engine->store().getFloat(keys::Volum), 1.0f);
  EXPECT_FALSE(engine->audio().paused());
  EXPECT_TRUE(off->activeSelf());
  EXPECT_FALSE(on->activeSelf());
}

TEST_F(SoundTest, EachEffectCutsThePreviousOne) {
  build();
  struct Case {
    const char* name;
    std::function<void(SoundManager&)> play;
    const char* clip;
    float volume;
  };
  const std::vector<Case> cases = {
      {"TouchClick", [](SoundManager& s) { s.TouchClick(0.7f); }, "Sounds/touchClick", 0.7f},
      {"silent TouchClick", [](SoundManager& s) { s.TouchClick(0); }, "Sounds/touchClick", 0.0f},
      {"HelpDialogSound", [](SoundManager& s) { s.HelpDialogSound(); }, "Sounds/helpDialog", 1.0f},
      {"OcSenGot", [](SoundManager& s) { s.OcSenGot(); }, "Sounds/snail4", 1.0f},
      {"ZoomMapOverPanel", [](SoundManager& s) { s.ZoomMapOverPanel(); }, "Sounds/zoomMap", 1.0f},
      {"Jump1", [](SoundManager& s) { s.Jump1(); }, "Sounds/jumpBirdRed1", 0.7f},
      {"Jump2", [](SoundManager& s) { s.Jump2(); }, "Sounds/jumpBirdRed2", 0.7f},
      {"Jump3", [](SoundManager& s) { s.Jump3(); }, "Sounds/jumpBirdRed3", 0.7f},
      {"BirdDead", [](SoundManager& s) { s.BirdDead(); }, "Sounds/birdRedDead", 0.8f},
      {"ButtonClick", [](SoundManager& s) { s.ButtonClick(); }, "Sounds/buttonClick", 1.0f},
      {"DiamondSound", [](SoundManager& s) { s.DiamondSound(); }, "Sounds/diamond", 1.0f},
      {"GameOverShow", [](SoundManager& s) { s.GameOverShow(); }, "Sounds/gameOverShow", 0.8f},
      {"LevelUp", [](SoundManager& s) { s.LevelUp(1.0f); }, "Sounds/levelUp", 1.0f},
  };
  // unlock is longer than every effect: if it still sounds once the effect
  // is over, it was not cut.
  const auto longest = clip("Sounds/unlock");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts the long clip and lets it run for a frame, so the effect has something to
    // cut.
    sound->playPlayerSound(longest, 1.0f);
    frame();
    c.play(*sound);
    EXPECT_EQ(lastClip(), c.clip);
    EXPECT_FLOAT_EQ(lastVolume(), c.volume);
    EXPECT_TRUE(source->lastPlay()->oneShot);
    EXPECT_EQ(source->clip(), nullptr) << "effects never replace the source's own clip";
    const double effectLength = clip(c.clip)->length();
    // The checks come at most 0.05 s plus two frames, about 0.083 s, after the effect's length.
    // The 0.1 s margin guarantees that an uncut long clip would still be playing then.
    ASSERT_LT(effectLength + 0.1, longest->length());
    // Runs just past the effect's end: for a 0.31 s effect, 0.36 * 60 = 21.6 is cut to 21, plus 1
    // gives 22 frames, or about 0.367 s.
    frames(static_cast<int>((effectLength + 0.05) * 60) + 1);
    EXPECT_FALSE(source->isPlaying());
  }
}

TEST_F(SoundTest, TheEffectsVolumeScalesEveryEffectAndLeavesTheToggleItsMeaning) {
  struct Case {
    const char* name;
    float stored;  // negative: none stored
    float scale;
  };
  const Case cases[] = {
      {"none stored: full", -2, 1}, {"half", 0.5f, 0.5f},           {"silent", 0, 0},
      {"above the top", 3, 1},      {"below the bottom", -0.5f, 0},
  };
  build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values of -1 or less mean nothing is stored, so -0.5 does get stored and tests the lower
    // limit. Keys are not cleared between cases, so the case without a stored value has to come
    // first.
    if (c.stored > -1) engine->store().setFloat(keys::OptEffectsVolume, c.stored);
    sound->TouchClick(0.7f);
    // The effect's own volume times the setting, held between 0 and 1: 0.7 at a setting of 0.5
    // plays at 0.35, and a stored 3 still gives 0.7.
    EXPECT_FLOAT_EQ(lastVolume(), 0.7f * c.scale);
    sound->DiamondSound();
    EXPECT_FLOAT_EQ(lastVolume(), c.scale);
  }
  engine->store().setFloat(keys::OptEffectsVolume, 0.25f);
  sound->OnOfFBX();
  EXPECT_TRUE(engine->audio().paused());
  EXPECT_EQ(engine->store().getFloat(keys::Volum), 0.0f);
  sound->OnOfFBX();
  EXPECT_FALSE(engine->audio().paused());
  EXPECT_EQ(engine->store().getFloat(keys::Volum), 1.0f);
  EXPECT_EQ(engine->store().getFloat(keys::OptEffectsVolume), 0.25f) << "the toggle leaves the volume alone";
}

TEST_F(SoundTest, SnailSoundNeverDrawsTheSnailEarnedClip) {
  build();
  std::set<std::string> drawn;
  // If the four clips are equally likely, the chance that 200 draws miss one of them is about 4 *
  // 0.75^200, far below anything a test run would meet.
  for (int i = 0; i < 200; ++i) {
    sound->OcSenSound();
    ASSERT_TRUE(source->lastPlay());
    // The random sound plays as the source's own clip, not as a one-shot, so its name is read from
    // the source.
    EXPECT_FALSE(source->lastPlay()->oneShot);
    drawn.insert(source->clip()->name());
  }
  EXPECT_EQ(drawn, (std::set<std::string>{"Sounds/snail0", "Sounds/snail1", "Sounds/snail2", "Sounds/snail3"}));
  for (int i = 0; i < 5; ++i) {
    sound->OcSenGot();
    EXPECT_EQ(lastClip(), "Sounds/snail4");
  }
}

TEST_F(SoundTest, TooFewSnailClipsForTheEarnedSoundIsAnErrorNamingTheField) {
  build();
  // Leaves indices 0 to 3, while the earned sound is the fifth clip, at index 4.
  sound->Snail.resize(4);
  try {
    sound->OcSenGot();
    FAIL() << "expected an error";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("/Sound: SoundManager.Snail"));
  }
}

TEST_F(SoundTest, DialogSoundsGoThroughTheSceneEffectsPlayer) {
  build();
  auto* dialog = engine->scene().find("Dialog")->getComponent<SoundDialogBox>();
  struct Case {
    const char* op;
    const char* clip;
  };
  // The operations are called by name, and each should end in the matching effect of the manager
  // at full volume.
  for (const Case& c : {Case{"TouchClick", "Sounds/touchClick"}, Case{"DiaLogSoundBox", "Sounds/helpDialog"},
                        Case{"SnailGot", "Sounds/snail4"}}) {
    SCOPED_TRACE(c.op);
    ASSERT_TRUE(dialog->callOperation(c.op));
    EXPECT_EQ(lastClip(), c.clip);
    EXPECT_FLOAT_EQ(lastVolume(), 1.0f);
  }
}

TEST_F(SoundTest, TheEffectsPlayerIsTheFirstActiveOneAndStaysCached) {
  // An inactive manager created first is passed over.
  eng::Scene& s = engine->scene();
  // Created before build(), so it precedes the scene's own manager, and a search that ignored the
  // active state would find it first.
  eng::Object* hidden = s.createObject("Hidden");
  s.addComponent<eng::AudioSource>(*hidden);
  s.addComponent<SoundManager>(*hidden);
  hidden->setActive(false);
  build();
  auto* dialog = s.find("Dialog")->getComponent<SoundDialogBox>();
  EXPECT_EQ(dialog->soundManager(), sound);

  // Found once: a manager that appears (active) later does not replace it.
  hidden->setActive(true);
  EXPECT_EQ(dialog->soundManager(), sound);

  // Once it is gone the next use looks again.
  s.destroy(&sound->object());
  // Lets the destruction take effect before the dialog looks again. The hidden manager is active
  // by now, so it is the one to be found.
  frame();
  EXPECT_EQ(dialog->soundManager(), hidden->getComponent<SoundManager>());
}

TEST_F(SoundTest, NothingToPlayOnIsQuiet) {
  build();
  auto* dialog = engine->scene().find("Dialog")->getComponent<SoundDialogBox>();
  engine->scene().destroy(&sound->object());
  frame();
  dialog->TouchClick();  // no effects player in the scene
  // The total covers the whole engine, so it also shows that building the scene played nothing.
  EXPECT_EQ(engine->audio().totalPlays(), 0u);

  SoundManager* bare = engine->scene().addComponent<SoundManager>(*engine->scene().createObject("Bare"));
  frame();
  bare->DiamondSound();  // no audio source on its object
  // Covers the other way of playing, through the source's own clip, which also has to cope with a
  // missing source.
  bare->OcSenSound();
  EXPECT_EQ(engine->audio().totalPlays(), 0u);
}

}  // namespace
