#pragma once
// A component that can make ahead what its first frame would make (a file
// it lists, a template it loads, the fonts and pictures of a screen it
// opens on) while its scene is built behind another one and before it
// wakes (Engine::prepareScene's readier calls it). A piece a call, so that
// no frame does much of it; true once there is nothing left. What it makes
// must be what the first frame would make anyway: the game plays the same
// whether it ran or not.
namespace eng {

class ReadiesAhead {
 public:
  virtual bool readyAhead() = 0;

 protected:
  ~ReadiesAhead() = default;
};

}  // namespace eng
