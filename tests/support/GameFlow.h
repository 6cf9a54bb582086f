#pragma once
// Entering a level of the real game scene as a player does from the level
// map: the scene is loaded (when it is not the current one), the level's
// entry is selected, and the frames run until the runner stands on the
// level's start block.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"

namespace eng {
class Object;
class Store;
}  // namespace eng

namespace tapway {
class Autoplayer;
}

namespace tapway::test {

// A headless engine with every game type registered, `prepare` run on its
// (in-memory) store, and the game scene loaded and one frame stepped, as a
// launch does.
std::unique_ptr<eng::Engine> gameScene(const std::function<void(eng::Store&)>& prepare = {});
// The same on the saved progress in the folder `dataDir`, as a launch on
// it does (what is unsaved is written when the engine goes).
std::unique_ptr<eng::Engine> gameSceneOn(const std::filesystem::path& dataDir,
                                         const std::function<void(eng::Store&)>& prepare = {});

// Presses the UI object at `path` as a player does: the pointer goes down at
// the centre of its rect in one frame and up in the next. False when the
// object has no rect on screen (missing or hidden); the frames run anyway.
bool press(eng::Engine& e, const std::string& path);

// Steps frames until `seconds` of game time have passed (or game time has
// stood still for 600 frames).
void seconds(eng::Engine& e, double seconds);

// The object at a scene path (inactive ones too); throws when there is none.
eng::Object& object(eng::Engine& e, const std::string& path);

// Selects level `number` (1-based) on the map of the game scene. With
// `dismissHelp`, the help panel counts as dismissed before (it would freeze
// the game on a first launch). Returns false when no runner appeared
// within a second of game time.
bool enterLevel(eng::Engine& e, int number, bool dismissHelp = true);

// Steps frames until the runner is gone (untapped, it runs into the saw
// past level 1's first corner), at most `maxSeconds` of them. True when it
// is gone.
bool runUntilDead(eng::Engine& e, double maxSeconds = 30);

// Steps `n` frames of 1/60 s.
void frames(eng::Engine& e, int n);

// Steps frames with the play-testing bot tapping for the player until
// `done` holds, at most `maxSeconds` of game time. True when it held. The
// bot given carries on from where it was (what it last tapped).
bool playWithBot(eng::Engine& e, Autoplayer& bot, const std::function<bool()>& done, double maxSeconds = 180);
bool playWithBot(eng::Engine& e, const std::function<bool()>& done, double maxSeconds = 180);

// The text of the label at `path` (throws when there is none).
std::string textOf(eng::Engine& e, const std::string& path);

}  // namespace tapway::test
