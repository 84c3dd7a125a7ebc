/*
 * Exposes the sprite's fields to reflection and keeps the component in its type's live list
 * between OnEnable and OnDisable; the list is given the bare pointer, so each add needs its
 * removal.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/render/LiveList.h"

namespace eng {

using render_detail::LiveList;

ENG_DEFINE_COMPONENT(SpriteRenderer, "SpriteRenderer")

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& b) {
  b.Field("texture", &SpriteRenderer::texture);
  b.Field("color", &SpriteRenderer::color);
  b.Field("size", &SpriteRenderer::size);
  b.Field("billboard", &SpriteRenderer::billboard);
}

void SpriteRenderer::OnEnable() { LiveList<SpriteRenderer>::Add(this); }
void SpriteRenderer::OnDisable() { LiveList<SpriteRenderer>::Remove(this); }

}  // namespace eng
