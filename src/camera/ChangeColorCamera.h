#pragma once
// The level's colour scheme and the camera's size transitions.
//
// SwitchColor(k) applies one of ten scheme entries: background and overlay
// colour, the polygon sprite of every decoration under the camera, the
// normal or snail background, and the runner's pacing for the level being
// played. Each frame the running transitions move on: the level-start zoom,
// the game-over zoom, the map overview out and back in, the purple
// speed-up, the snail close-up and the slow-down at the finish. With reduced
// motion ("OptReduceMotion") the size and scale transitions are cuts.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"
#include "engine/render/Sprite.h"

namespace eng {
class Camera;
class SpriteRenderer;
class Text;
}  // namespace eng

namespace tapway {

class PlayerController;

class ChangeColorCamera : public eng::Component {
 public:
  static eng::Ref<ChangeColorCamera> _instance;

  eng::ObjectRef panelColorOver;  // its UI Image takes the scheme colour
  float Zoom1 = 0;                // game-over zoom: current size
  float Zoom2 = 0;                // game-over zoom: end size
  eng::ObjectRef scaleObj;        // enlarged to 4 x 4 x 1 in the map overview
  eng::ObjectRef scaleSnail;      // follows scaleObj toward 4 x 4 x 1
  float ZoomIn1 = 0;              // level-start zoom: current size
  float ZoomIn2 = kLevelStartSize;
  float duration = 1;             // seconds of the game-over zoom
  float elapsed = 0;              // game-over zoom progress; also drives the overview scaling
  float timeZoomIn = 0;           // seconds into the level-start zoom
  bool transition = false;        // game-over zoom runs
  bool GiamToc = false;           // slow-down at the finish runs
  // Level-start zoom runs. The game scene opens on the level map, and the
  // map arms the zoom for the level played from it: so does the first one.
  bool zoomIn = true;
  std::vector<eng::Color> color;  // colour i belongs to entry i
  eng::Ref<eng::Camera> _camera;  // the camera on this object
  std::vector<eng::Ref<eng::SpriteRenderer>> sprites;
  bool isZoomOut = false;                                  // map overview zooms out
  bool isZoomIn = false;                                   // map overview zooms back in
  std::vector<std::shared_ptr<const eng::Sprite>> daGiac;  // polygon sprite of entries 0 to 6
  float timeMapout = 0;
  float timeMapIn = 0;
  std::vector<eng::ObjectRef> BG;  // 0 the normal background, 1 the snail one
  eng::ObjectRef Flag;
  bool mauTimSpeed = false;  // purple speed-up runs
  bool SnailColor = false;   // snail scheme: blocks entries 0 to 7

  // The colour-blind-safe colours, an option of the player's: the scheme
  // table used in place of `color` while it is on, the block sprites
  // swapped for theirs (plainSprites[i] by colourBlindSprites[i]) in every
  // level built and in the runner's highlight, and the options screen's
  // caption that says whether it is on.
  std::vector<eng::Color> colorBlind;
  std::vector<std::shared_ptr<const eng::Sprite>> plainSprites;
  std::vector<std::shared_ptr<const eng::Sprite>> colourBlindSprites;
  eng::Ref<eng::Text> colourBlindLabel;

  static constexpr int kEntryCount = 10;
  static constexpr float kLevelStartSize = 4.32f;

  void awake() override;
  void start() override;
  void update() override;

  void SwitchColor(int colorStr);
  // Bound to the options screen's switch: the colour-blind-safe colours on
  // or off, stored at once under kColourBlindKey.
  void ToggleColourBlind();
  bool colourBlindOn() const { return colourBlind_; }
  // What is placed while the game runs takes the colours in force: the
  // pieces of a level as it is built, a runner as it starts.
  void recolour(eng::Object& placed);
  void recolourRunner(PlayerController& runner);

  // 1 while the colour-blind-safe colours are on; a key of the option's own.
  static constexpr std::string_view kColourBlindKey = "OptColourBlind";

  static void describe(eng::TypeBuilder<ChangeColorCamera>& b);

 private:
  void applyEntry(int k, std::size_t spriteIndex);
  const std::vector<eng::Color>& palette() const;
  void applyColour(const eng::Color& c);
  const std::shared_ptr<const eng::Sprite>* swapped(const std::shared_ptr<const eng::Sprite>& s) const;
  void showColourBlindOption();
  // The HUD bar and the background, shown in the colour set in force.
  void followSetInForce();

  bool colourBlind_ = false;
  void applyPacing(int k);
  eng::Camera& mainCamera() const;
  eng::Object& bg(std::size_t i) const;
};

}  // namespace tapway
