#include "flow/TitleScreen.h"

#include <string>

#include "core/SceneContract.h"
#include "engine/Engine.h"

namespace tapway {

void TitleScreen::start() { startTask(prepareGame()); }

// The title's first frame is drawn first: it is what a player waits for.
eng::Task TitleScreen::prepareGame() {
  co_await eng::NextFrame{};
  engine().prepareScene(std::string(names::kSceneGame));
}

void TitleScreen::update() {
  if (engine().input().backPressed()) Quit();
}

void TitleScreen::Play() { engine().loadScene(std::string(names::kSceneGame)); }

void TitleScreen::Quit() { engine().requestQuit(); }

void TitleScreen::describe(eng::TypeBuilder<TitleScreen>& b) {
  b.op("Play", &TitleScreen::Play);
  b.op("Quit", &TitleScreen::Quit);
}

}  // namespace tapway
