#pragma once
// Draws a sprite at its object: world position, rotation about z and lossy
// scale. Data fields: "sprite" (resource path or null), "color" (tint,
// multiplied with each shape's colour; a product above 1 saturates),
// "sortingOrder" (int; higher is drawn later, on top; ties go by creation).
#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/Sprite.h"

namespace eng {

class Renderer;

class SpriteRenderer : public Component {
 public:
  ~SpriteRenderer() override;
  static void describe(TypeBuilder<SpriteRenderer>& b);

  const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }

  void awake() override;
  void onDestroy() override;

 private:
  friend class Renderer;
  std::shared_ptr<const Sprite> sprite_;
  Color color_;
  int sortingOrder_ = 0;
  // Renderer bookkeeping: where this sits in the renderer's list and when it
  // was registered (the creation-order tie break).
  Renderer* renderer_ = nullptr;
  std::size_t slot_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace eng
