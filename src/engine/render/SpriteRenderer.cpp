/*
 * Puts the component on the engine's renderer when it wakes and takes it off at onDestroy or
 * destruction, whichever finds renderer_ set.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/Engine.h"
#include "engine/render/Renderer.h"

namespace eng {

SpriteRenderer::~SpriteRenderer() {
  // Covers destruction without onDestroy; renderer_ starts null, so a component that never woke
  // skips this.
  if (renderer_) renderer_->removeSprite(*this);
}

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& b) {
  b.field("sprite", &SpriteRenderer::sprite_);
  b.field("color", &SpriteRenderer::color_);
  b.field("sortingOrder", &SpriteRenderer::sortingOrder_);
}

void SpriteRenderer::awake() { engine().renderer().addSprite(*this); }

void SpriteRenderer::onDestroy() {
  if (renderer_) renderer_->removeSprite(*this);
}

}  // namespace eng
