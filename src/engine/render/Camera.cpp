/*
 * Maps between the world and the logical screen, and reads and prints the per-layer cull
 * distances. awake puts a camera on the renderer's list, which main searches in order of
 * registration. view takes position, inverse rotation and scale as a snapshot, but its cull
 * distances point into the camera, so a view must not outlive it.
 */
#include "engine/render/Camera.h"

#include "engine/Engine.h"
#include "engine/render/Geometry.h"
#include "engine/render/Renderer.h"

namespace eng {

LayerCullDistances FieldTraits<LayerCullDistances>::parse(const Json& j, ParseContext& ctx) {
  if (!j.is_array() || j.size() > static_cast<std::size_t>(kLayerCount))
    ctx.fail("expected a list of at most " + std::to_string(kLayerCount) + " distances, one per layer");
  LayerCullDistances d;
  // Each element is parsed under an indexed name such as name[3], so an error points at the bad
  // entry; the plain name is put back afterwards. Layers past the end of a short list keep 0.
  const std::string field = ctx.field;
  for (std::size_t i = 0; i < j.size(); ++i) {
    ctx.field = field + "[" + std::to_string(i) + "]";
    float v = FieldTraits<float>::parse(j[i], ctx);
    if (v < 0) ctx.fail("a cull distance must not be negative (0 means no limit)");
    d.distances[i] = v;
  }
  ctx.field = field;
  return d;
}

std::string FieldTraits<LayerCullDistances>::print(const LayerCullDistances& d) {
  std::string s = "[";
  for (std::size_t i = 0; i < d.distances.size(); ++i) s += (i ? ", " : "") + printFloat(d.distances[i]);
  return s + "]";
}

Vec2 CameraView::toScreen(Vec3 world) const {
  // At 128 pixels per unit, a point one unit right of and one above an unturned camera lands at
  // (360 + 128, 640 - 128) = (488, 512).
  Vec3 d = inverseRotation.rotate(world - position);
  return {kLogicalWidth * 0.5f + d.x * pixelsPerUnit, kLogicalHeight * 0.5f - d.y * pixelsPerUnit};
}

Vec3 CameraView::toWorld(Vec2 screen) const {
  Vec3 d{(screen.x - kLogicalWidth * 0.5f) / pixelsPerUnit, (kLogicalHeight * 0.5f - screen.y) / pixelsPerUnit, 0};
  return position + inverseRotation.inverse().rotate(d);
}

Camera::~Camera() {
  // Covers a camera destroyed without onDestroy; removeCamera clears renderer_, so the second of
  // the two does nothing.
  if (renderer_) renderer_->removeCamera(*this);
}

void Camera::describe(TypeBuilder<Camera>& b) {
  b.field("orthographic", &Camera::orthographic_);
  b.property("orthographicSize", &Camera::setOrthographicSize, &Camera::orthographicSize);
  b.field("backgroundColor", &Camera::background_);
  b.field("isMain", &Camera::isMain_);
  b.field("layerCullDistances", &Camera::cull_);
}

Camera* Camera::main(Scene& scene) {
  for (Camera* c : scene.engine().renderer().cameras())
    if (c->isMain_ && &c->object().scene() == &scene && c->object().activeInHierarchy() &&
        !c->object().destroyPending())
      return c;
  return nullptr;
}

void Camera::setOrthographicSize(float halfHeight) {
  // A zero size would divide by zero in the view; the smallest size still
  // shows a sliver of the world.
  size_ = std::max(halfHeight, 1e-4f);
}

CameraView Camera::view() const {
  CameraView v;
  v.position = object().position();
  v.inverseRotation = object().rotation().inverse();
  v.pixelsPerUnit = kLogicalHeight * 0.5f / size_;
  v.cullDistances = &cull_.distances;
  return v;
}

bool CameraView::culls(int layer, float z) const {
  if (!cullDistances || !isLayer(layer)) return false;
  const float limit = (*cullDistances)[static_cast<std::size_t>(layer)];
  // A sprite exactly at the limit is still drawn: with limit 10 and the camera at z -10, z 0 stays
  // and z 0.5 is culled.
  return limit > 0 && std::abs(z - position.z) > limit;
}

void Camera::awake() { engine().renderer().addCamera(*this); }

void Camera::onDestroy() {
  if (renderer_) renderer_->removeCamera(*this);
}

}  // namespace eng
