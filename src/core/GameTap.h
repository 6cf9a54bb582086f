#pragma once
// The game's tap this frame: the one answer every rule that acts on a tap
// reads (the runner's turns and jumps, the view's turns and close-up). None
// while the game's time stands still (the pause screen, the help panel, a
// full-screen ad: a move then would be a move timed at leisure). Otherwise
// the scene's tap source answers (the replay recorder: during a replay the
// recorded tap due, never the player's; else the player's, kept for the
// attempt), or, in a scene without one, the player's tap.
//
// The source sits above the rules that read it (it watches the runner and
// the panels), so the rules know it only through this interface.
#include "engine/Component.h"
#include "engine/Handle.h"

namespace eng {
class Engine;
}

namespace tapway {

class GameTap {
 public:
  class Source : public eng::Component {
   public:
    // Asked again in the same frame, a source gives the same answer (and
    // keeps a tap once).
    virtual bool tapThisFrame(eng::Engine& engine) = 0;
  };
  // Set by a source at creation when empty, like a live instance.
  static eng::Ref<Source> source;

  static bool thisFrame(eng::Engine& engine);
};

}  // namespace tapway
