// Sound: clip headers, sources playing over unscaled time, one-shots, the
// global pause, inactive objects, the play history, clip fields in data
// files, and (when SDL's dummy driver opens) the mixer path.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/ObjectDef.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "support/TestEngine.h"

namespace {

using eng::AudioClip;
using eng::AudioSource;
using tapway::test::TempDir;
using ::testing::HasSubstr;

std::string le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string chunk(const std::string& id, const std::string& body) {
  std::string s = id + le(static_cast<std::uint32_t>(body.size()), 4) + body;
  if (body.size() % 2) s += '\0';
  return s;
}

std::string fmtChunk(int channels, int rate, int bits, int encoding = 1) {
  const int frame = channels * bits / 8;
  return chunk("fmt ",
               le(encoding, 2) + le(channels, 2) + le(rate, 4) + le(rate * frame, 4) + le(frame, 2) + le(bits, 2));
}

std::string riff(const std::string& chunks) {
  return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// A silent PCM file of `seconds`.
std::string wav(double seconds, int rate = 44100, int channels = 1, int bits = 16) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  return riff(fmtChunk(channels, rate, bits) + chunk("data", std::string(frames * channels * bits / 8, '\0')));
}

// Steps whole 1/60 s frames.
void run(eng::Engine& e, double seconds) {
  for (long i = 0, n = std::lround(seconds * 60); i < n; ++i) e.frame(1.0 / 60);
}

// An engine on a temp assets folder with a 0.5 s "tap" and a 1 s "diamond".
class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    dir.write("Sounds/tap.wav", wav(0.5));
    dir.write("Sounds/diamond.wav", wav(1.0));
    eng::EngineOptions o;
    o.assets = dir.path();
    engine = std::make_unique<eng::Engine>(o);
    engine->newEmptyScene();
    speaker = engine->scene().createObject("Speaker");
    source = engine->scene().addComponent<AudioSource>(*speaker);
    tap = engine->resources().get<AudioClip>("Sounds/tap");
    diamond = engine->resources().get<AudioClip>("Sounds/diamond");
  }
  ~AudioTest() override { base::log::setSink({}); }

  eng::AudioSystem& audio() { return engine->audio(); }

  TempDir dir{"tapway-audio"};
  std::unique_ptr<eng::Engine> engine;
  eng::Object* speaker = nullptr;
  AudioSource* source = nullptr;
  std::shared_ptr<const AudioClip> tap, diamond;
};

// --- Clips. ---

struct HeaderCase {
  const char* what;
  std::string bytes;
  double seconds;     // expected length when it loads
  const char* error;  // expected message part when it is refused
};

TEST_F(AudioTest, ClipLengthComesFromTheHeaderAndBadFilesAreRefusedByName) {
  const std::string pcm = fmtChunk(1, 44100, 16);
  const std::vector<HeaderCase> cases = {
      {"mono 16-bit", wav(0.25), 0.25, nullptr},
      {"stereo 16-bit at 22050", wav(0.5, 22050, 2, 16), 0.5, nullptr},
      // An odd-sized chunk before the data is padded; the walk must skip the pad.
      {"odd LIST chunk first", riff(chunk("LIST", "abc") + pcm + chunk("data", std::string(44100, '\0'))), 0.5,
       nullptr},
      {"truncated data", riff(pcm + "data" + le(88200, 4) + std::string(100, '\0')), 0, "runs past the end"},
      {"not a wave", "hello, I am not a sound", 0, "not a RIFF/WAVE file"},
      {"compressed", riff(fmtChunk(1, 44100, 4, 2) + chunk("data", std::string(100, '\0'))), 0, "not uncompressed"},
      {"no data", riff(pcm), 0, "no data chunk"},
      {"no fmt", riff(chunk("data", std::string(100, '\0'))), 0, "no fmt chunk"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const HeaderCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string path = "Sounds/case" + std::to_string(i);
    dir.write(path + ".wav", c.bytes);
    if (!c.error) {
      auto clip = engine->resources().get<AudioClip>(path);
      EXPECT_EQ(clip->name(), path);
      EXPECT_NEAR(clip->length(), c.seconds, 1e-9);
      EXPECT_EQ(clip->chunk(), nullptr);  // headless: header only
      continue;
    }
    try {
      engine->resources().get<AudioClip>(path);
      ADD_FAILURE() << "loaded";
    } catch (const eng::DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path + ".wav"));
      EXPECT_THAT(e.what(), HasSubstr(c.error));
    }
  }
  try {
    engine->resources().get<AudioClip>("Sounds/missing");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const eng::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Sounds/missing.wav"));
  }
  EXPECT_THROW(engine->resources().get<AudioClip>("../outside"), eng::DataError);
  // Headless, a sound that is not WAV cannot be measured without decoding it.
  dir.write("Sounds/other.ogg", "OggS");
  try {
    engine->resources().get<AudioClip>("Sounds/other");
    ADD_FAILURE() << "an Ogg file was measured headless";
  } catch (const eng::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Sounds/other.ogg"));
  }
}

TEST(AudioClipTest, GameSoundLengthAgreesWithSdlsOwnDecoder) {
  const std::filesystem::path beep = TAPWAY_SOURCE_DIR "/assets/Sounds/beep.wav";
  if (!std::filesystem::exists(beep)) GTEST_SKIP() << "no assets/Sounds/beep.wav";
  auto e = tapway::test::makeEngine();
  auto clip = e->resources().get<AudioClip>("Sounds/beep");
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  ASSERT_NE(SDL_LoadWAV(beep.string().c_str(), &spec, &buf, &len), nullptr) << SDL_GetError();
  SDL_FreeWAV(buf);
  const double sdlSeconds = double(len) / (SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels) / spec.freq;
  EXPECT_GT(clip->length(), 0.0);
  EXPECT_NEAR(clip->length(), sdlSeconds, 1e-9);
}

// --- Playing over time. ---

TEST_F(AudioTest, PlaysForTheClipLengthInUnscaledTimeAndRestartsOnPlay) {
  source->setClip(tap);
  engine->time().timeScale = 0;  // a frozen game still hears its sounds end
  source->play();
  ASSERT_TRUE(source->lastPlay());
  EXPECT_EQ(source->lastPlay()->clip, "Sounds/tap");
  EXPECT_FALSE(source->lastPlay()->oneShot);
  EXPECT_TRUE(source->isPlaying());
  run(*engine, 0.4);
  EXPECT_TRUE(source->isPlaying());
  run(*engine, 0.1);  // 30 frames of 1/60 s: exactly the length, up to rounding
  EXPECT_FALSE(source->isPlaying());

  source->play();
  run(*engine, 0.3);
  source->play();  // from the start again: 0.5 s from now
  run(*engine, 0.4);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->playCount(), 3u);
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(audio().voiceCount(), 0u);

  source->loop = true;
  source->play();
  run(*engine, 2);
  EXPECT_TRUE(source->isPlaying());
  source->setClip(diamond);  // a new clip ends the old clip's play
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, OneShotsKeepTheClipOverlapAndAreCutByStop) {
  source->setClip(tap);
  source->setVolume(0.8f);
  source->play();                      // the clip, to 0.5 s
  source->playOneShot(diamond, 0.5f);  // to 1.0 s
  EXPECT_EQ(source->clip(), tap);
  ASSERT_TRUE(source->lastPlay());
  EXPECT_EQ(source->lastPlay()->clip, "Sounds/diamond");
  EXPECT_TRUE(source->lastPlay()->oneShot);
  EXPECT_FLOAT_EQ(source->lastPlay()->volume, 0.4f);

  run(*engine, 0.2);
  source->play();  // the clip again, to 0.7 s; the one-shot goes on
  run(*engine, 0.1);
  source->playOneShot(diamond);  // to 1.3 s, over the first
  EXPECT_EQ(audio().voiceCount(), 3u);
  run(*engine, 0.5);
  EXPECT_EQ(audio().voiceCount(), 2u);  // the clip is over, both one-shots sound
  run(*engine, 0.3);
  EXPECT_EQ(audio().voiceCount(), 1u);
  EXPECT_TRUE(source->isPlaying());
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(audio().voiceCount(), 0u);

  // A scale past 1 cannot push the sound past full volume.
  source->setVolume(1);
  source->playOneShot(tap, 3);
  EXPECT_FLOAT_EQ(source->lastPlay()->volume, 1.0f);
  source->setVolume(2);
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);
}

TEST_F(AudioTest, TheMasterVolumeScalesEverySourceAndIsHeldToTheRange) {
  AudioSource* other = engine->scene().addComponent<AudioSource>(*engine->scene().createObject("Other"));
  for (float master : {0.25f, 0.0f, 1.0f}) {
    SCOPED_TRACE(master);
    audio().setMasterVolume(master);
    source->setVolume(0.8f);
    source->playOneShot(tap, 0.5f);
    EXPECT_FLOAT_EQ(source->lastPlay()->volume, 0.4f * master);
    other->setClip(diamond);
    other->play();
    EXPECT_FLOAT_EQ(other->lastPlay()->volume, master);
    EXPECT_FLOAT_EQ(source->volume(), 0.8f) << "a source keeps its own volume";
  }
  audio().setMasterVolume(3);
  EXPECT_FLOAT_EQ(audio().masterVolume(), 1.0f);
  audio().setMasterVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(audio().masterVolume(), 0.0f);
}

TEST_F(AudioTest, GlobalPauseHoldsSoundsAndOutlastsSceneChanges) {
  source->setClip(diamond);
  source->play();
  run(*engine, 0.5);
  audio().setPaused(true);
  run(*engine, 5);
  EXPECT_TRUE(source->isPlaying());  // held half-way through
  audio().setPaused(false);
  run(*engine, 0.4);
  EXPECT_TRUE(source->isPlaying());
  run(*engine, 0.2);
  EXPECT_FALSE(source->isPlaying());

  // The sound setting is the application's, not the scene's.
  audio().setPaused(true);
  engine->newEmptyScene("Next");
  EXPECT_TRUE(audio().paused());
  eng::Object* o = engine->scene().createObject("Speaker2");
  auto* s = engine->scene().addComponent<AudioSource>(*o);
  s->playOneShot(tap);
  ASSERT_FALSE(audio().history().empty());
  EXPECT_EQ(audio().history().back().clip, "Sounds/tap");
  EXPECT_TRUE(audio().history().back().paused);
  run(*engine, 3);
  EXPECT_TRUE(s->isPlaying());  // waits at its start
  audio().setPaused(false);
  run(*engine, 0.4);
  EXPECT_TRUE(s->isPlaying());
  run(*engine, 0.2);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, InactiveObjectStopsItsSourceAndPlaysNothing) {
  std::vector<std::string> warnings;
  base::log::setSink([&](base::LogLevel l, std::string_view line) {
    if (l == base::LogLevel::Warning) warnings.emplace_back(line);
  });
  eng::Object* parent = engine->scene().createObject("Panel");
  speaker->setParent(parent);
  source->setClip(diamond);
  source->playOneShot(tap);
  source->play();
  parent->setActive(false);  // a parent switched off silences the child's source
  EXPECT_FALSE(source->isPlaying());

  const auto plays = source->playCount();
  const auto history = audio().history().size();
  source->play();
  source->playOneShot(tap);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->playCount(), plays);
  EXPECT_EQ(audio().history().size(), history);
  ASSERT_EQ(warnings.size(), 1u);  // once, not per call
  EXPECT_THAT(warnings[0], HasSubstr("/Panel/Speaker"));

  source->playOnAwake = true;
  parent->setActive(true);  // plays again on activation
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->lastPlay()->clip, "Sounds/diamond");
}

TEST_F(AudioTest, HistoryTellsWhatPlayedWhenAndIsBounded) {
  // The effects player's way: stop, set the volume, one-shot.
  auto effect = [&](const std::shared_ptr<const AudioClip>& clip, float volume) {
    source->stop();
    source->setVolume(volume);
    source->playOneShot(clip);
  };
  effect(tap, 0.7f);
  double tapEnds = 0;
  while (source->isPlaying()) {
    engine->frame(1.0 / 60);
    tapEnds = engine->time().unscaledTime;
  }
  run(*engine, 0.1);
  effect(diamond, 1.0f);
  const auto& h = audio().history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].clip, "Sounds/tap");
  EXPECT_FLOAT_EQ(h[0].volume, 0.7f);
  EXPECT_EQ(h[1].clip, "Sounds/diamond");
  EXPECT_FLOAT_EQ(h[1].volume, 1.0f);
  EXPECT_TRUE(h[1].oneShot);
  EXPECT_EQ(h[1].source, "/Speaker");
  EXPECT_NEAR(tapEnds - h[0].at, 0.5, 1.0 / 60 + 1e-9);
  EXPECT_GT(h[1].at, tapEnds);

  for (int i = 0; i < 300; ++i) source->playOneShot(i % 2 ? tap : diamond, 0.01f * (i % 100));
  EXPECT_EQ(h.size(), eng::AudioSystem::kHistoryLength);
  EXPECT_EQ(audio().totalPlays(), 302u);
  // 302 - 256 = 46 dropped: the two effects and the loop's first 44.
  EXPECT_FLOAT_EQ(h.front().volume, 0.44f);
  EXPECT_EQ(h.front().clip, "Sounds/diamond");
}

// --- Data files. ---

TEST_F(AudioTest, SourcesAndClipListsComeFromDataFiles) {
  dir.write("Prefabs/Radio.json", R"({"name": "Radio", "components": [
      {"type": "AudioSource", "clip": "Sounds/tap", "volume": 0.3, "loop": true, "playOnAwake": true}]})");
  dir.write("Prefabs/Broken.json", R"({"name": "Broken", "children": [{"name": "Box", "components": [
      {"type": "AudioSource", "clip": "Sounds/nope"}]}]})");
  auto def = engine->resources().get<eng::ObjectDef>("Prefabs/Radio");
  eng::Object* radio = engine->scene().instantiate(*def);
  auto* s = radio->getComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip(), tap);  // the cached clip, shared
  EXPECT_FLOAT_EQ(s->volume(), 0.3f);
  EXPECT_TRUE(s->isPlaying());  // played on awake
  run(*engine, 1);
  EXPECT_TRUE(s->isPlaying());  // looping
  EXPECT_FLOAT_EQ(s->lastPlay()->volume, 0.3f);

  try {
    engine->resources().get<eng::ObjectDef>("Prefabs/Broken");
    ADD_FAILURE() << "a template naming a missing sound loaded";
  } catch (const eng::DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Sounds/nope.wav"));
    EXPECT_THAT(e.what(), HasSubstr("Prefabs/Broken"));
    EXPECT_THAT(e.what(), HasSubstr("clip"));
  }

  // A list of clips, as the game's sound tables are written.
  eng::ParseContext ctx;
  ctx.resources = &engine->resources();
  ctx.file = "Prefabs/Table";
  ctx.field = "Table.clips";
  using List = std::vector<std::shared_ptr<const AudioClip>>;
  List list = eng::FieldTraits<List>::parse(eng::Json::parse(R"(["Sounds/diamond", null])"), ctx);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], diamond);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(eng::FieldTraits<List>::print(list), "[Sounds/diamond, <none>]");
  EXPECT_THROW(eng::FieldTraits<List>::parse(eng::Json::parse(R"(["Sounds/diamond", 3])"), ctx), eng::DataError);
}

// --- The mixer, on SDL's dummy driver (no hardware needed). ---

// Channels of the mixer that are sounding (playing and not paused).
int sounding() {
  int n = 0;
  for (int ch = 0; ch < eng::AudioSystem::kChannels; ++ch) n += Mix_Playing(ch) && !Mix_Paused(ch);
  return n;
}

TEST(AudioDeviceTest, MixerChannelsFollowSourcesOnTheDummyDriver) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempDir dir{"tapway-audio-dev"};
  dir.write("Sounds/tap.wav", wav(0.5));
  {
    eng::EngineOptions o;
    o.assets = dir.path();
    o.audioDevice = true;
    eng::Engine e(o);
    if (!e.audio().hasDevice()) {
      saved ? ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
      GTEST_SKIP() << "the dummy audio device did not open";
    }
    e.newEmptyScene();
    auto* s = e.scene().addComponent<AudioSource>(*e.scene().createObject("Speaker"));
    auto tap = e.resources().get<AudioClip>("Sounds/tap");
    ASSERT_NE(tap->chunk(), nullptr);
    EXPECT_NEAR(tap->length(), 0.5, 1e-9);
    // A sound found only under .ogg (a bundle may carry Ogg files) is taken
    // for what its name says with a device too: its length comes from its
    // Ogg headers, so a file that is not Ogg is refused by name, as it is
    // headless, rather than measured one way here and another there.
    dir.write("Sounds/ring.ogg", wav(0.25));
    try {
      e.resources().get<AudioClip>("Sounds/ring");
      ADD_FAILURE() << "a WAV file named .ogg was taken";
    } catch (const eng::DataError& err) {
      EXPECT_NE(std::string(err.what()).find("Sounds/ring.ogg"), std::string::npos) << err.what();
    }

    s->setVolume(0.5f);
    s->playOneShot(tap, 0.8f);
    ASSERT_EQ(sounding(), 1);
    int ch = 0;
    while (!Mix_Playing(ch)) ++ch;
    EXPECT_EQ(Mix_Volume(ch, -1), std::lround(0.4 * MIX_MAX_VOLUME));
    s->setVolume(1);
    EXPECT_EQ(Mix_Volume(ch, -1), std::lround(0.8 * MIX_MAX_VOLUME));
    s->stop();
    EXPECT_EQ(sounding(), 0);

    e.audio().setPaused(true);
    s->setClip(tap);
    s->play();
    EXPECT_EQ(sounding(), 0);  // waits for the pause to end
    e.audio().setPaused(false);
    EXPECT_EQ(sounding(), 1);
    run(e, 0.6);  // past its length on the frame clock: the channel is given back
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);
  }
  saved ? ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
}

// With a device, a clip's samples are decoded as a piece of a scene load's
// later work: the load is done, and the samples are there, before the scene
// takes over (nothing is left to decode when a sound first plays).
TEST(AudioDeviceTest, ASceneLoadDecodesItsClipsBeforeItsSceneTakesOver) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempDir dir{"tapway-audio-load"};
  dir.write("Sounds/tap.wav", wav(0.5));
  dir.write("Sounds/ring.wav", wav(0.25));
  dir.write("Scenes/S.json", R"({"objects": [{"name": "Speaker", "components": [
      {"type": "AudioSource", "clip": "Sounds/tap"}, {"type": "AudioSource", "clip": "Sounds/ring"}]}]})");
  {
    eng::EngineOptions o;
    o.assets = dir.path();
    o.audioDevice = true;
    eng::Engine e(o);
    if (!e.audio().hasDevice()) {
      saved ? ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
      GTEST_SKIP() << "the dummy audio device did not open";
    }
    e.loadSceneNow("S");
    EXPECT_FALSE(e.resources().doLaterWork()) << "the load left nothing to decode";
    for (const char* path : {"Sounds/tap", "Sounds/ring"}) EXPECT_NE(e.resources().get<AudioClip>(path)->chunk(), nullptr);
  }
  saved ? ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
