/*
 * Registers the light's fields for reflection and keeps enabled lights in a shared list, which Of
 * scans in the order they came on, so that order decides between several lights in one scene.
 */
#include "engine/render/Light.h"

#include "engine/render/LiveList.h"

namespace eng {

using render_detail::LiveList;

ENG_DEFINE_COMPONENT(Light, "Light")

void Light::Reflect(TypeBuilder<Light>& b) {
  b.Field("color", &Light::color);
  b.Field("intensity", &Light::intensity);
  b.Field("ambientColor", &Light::ambientColor);
}

void Light::OnEnable() { LiveList<Light>::Add(this); }
void Light::OnDisable() { LiveList<Light>::Remove(this); }

glm::vec3 Light::Direction() const { return GetObject().Forward(); }

Light* Light::Of(const Scene& scene) {
  for (Light* l : LiveList<Light>::Items())
    if (&l->GetObject().GetScene() == &scene) return l;
  return nullptr;
}

}  // namespace eng
