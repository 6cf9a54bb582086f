#include "flow/TitleScreen.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/ReadiesAhead.h"

namespace tapway {

void TitleScreen::start() { startTask(prepareGame()); }

namespace {

// Readies the game scene once it is built, a share at a time: each of its
// components that can make ahead what its first frame would make does so
// (in the order they were made), so the level map's first frame is not the
// one that makes it all.
struct ReadyGame {
  std::shared_ptr<std::vector<eng::ReadiesAhead*>> left;
  bool operator()(eng::Scene& game) {
    if (!left) {
      left = std::make_shared<std::vector<eng::ReadiesAhead*>>();
      std::vector<eng::Object*> stack(game.roots().rbegin(), game.roots().rend());
      while (!stack.empty()) {
        eng::Object* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
          if (auto* r = dynamic_cast<eng::ReadiesAhead*>(c.get())) left->push_back(r);
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
      }
      std::reverse(left->begin(), left->end());
    }
    if (!left->empty() && left->back()->readyAhead()) left->pop_back();
    return left->empty();
  }
};

}  // namespace

// The title's first frame is drawn first: it is what a player waits for.
eng::Task TitleScreen::prepareGame() {
  co_await eng::NextFrame{};
  engine().prepareScene(std::string(names::kSceneGame), ReadyGame{});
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
