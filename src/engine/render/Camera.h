#pragma once
// The camera: which part of the world the screen shows.
//
// The view is centred on the camera object's world position and turned with
// its world rotation about z: a camera turned +90 degrees shows the world
// turned -90 degrees on screen. World y is up on screen. "orthographicSize"
// is half the height of the view in world units, so at the default 5 the
// 1280 logical pixels of screen height show 10 world units (128 pixels per
// unit). The game is 2D: every camera draws orthographically.
//
// Data fields: "orthographic" (bool), "orthographicSize" (float, default 5),
// "backgroundColor" (colour), "isMain" (bool, default true),
// "layerCullDistances" (up to 32 numbers, one per layer; 0 = no limit: a
// sprite on a layer with a limit d is not drawn when |sprite z - camera z| > d).
#include <array>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"

namespace eng {

class Scene;
class Renderer;

struct LayerCullDistances {
  std::array<float, kLayerCount> distances{};
  bool operator==(const LayerCullDistances&) const = default;
};

template <>
struct FieldTraits<LayerCullDistances> {
  static LayerCullDistances parse(const Json& j, ParseContext& ctx);
  static std::string print(const LayerCullDistances& d);
};

// The camera's mapping from world to logical screen pixels, taken once per
// frame so every sprite is drawn with the same view.
struct CameraView {
  Vec3 position;
  Quat inverseRotation;
  float pixelsPerUnit = 128;

  // The camera's per-layer cull distances (see "layerCullDistances").
  const std::array<float, kLayerCount>* cullDistances = nullptr;

  Vec2 toScreen(Vec3 world) const;
  // True when a sprite on `layer` at world depth `z` is beyond its layer's
  // cull distance from the camera.
  bool culls(int layer, float z) const;
  // The world point under a screen position, at the camera's z.
  Vec3 toWorld(Vec2 screen) const;
};

class Camera : public Component {
 public:
  ~Camera() override;
  static void describe(TypeBuilder<Camera>& b);

  // The first camera of the scene marked main whose object is active, or
  // nullptr.
  static Camera* main(Scene& scene);

  bool orthographic() const { return orthographic_; }
  void setOrthographic(bool on) { orthographic_ = on; }
  float orthographicSize() const { return size_; }
  void setOrthographicSize(float halfHeight);
  Color backgroundColor() const { return background_; }
  void setBackgroundColor(Color c) { background_ = c; }
  bool isMain() const { return isMain_; }
  void setMain(bool on) { isMain_ = on; }
  const std::array<float, kLayerCount>& layerCullDistances() const { return cull_.distances; }
  void setLayerCullDistances(std::array<float, kLayerCount> distances) { cull_.distances = distances; }

  CameraView view() const;
  Vec2 worldToScreenPoint(Vec3 world) const { return view().toScreen(world); }
  Vec3 screenToWorldPoint(Vec2 screen) const { return view().toWorld(screen); }
  void awake() override;
  void onDestroy() override;

 private:
  friend class Renderer;
  bool orthographic_ = true;
  float size_ = 5;
  Color background_{0.19f, 0.30f, 0.47f, 1};
  bool isMain_ = true;
  LayerCullDistances cull_;
  Renderer* renderer_ = nullptr;  // set while registered
};

}  // namespace eng
