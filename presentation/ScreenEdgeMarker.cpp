#include "presentation/ScreenEdgeMarker.h"

#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/platform/Application.h"

ENG_DEFINE_COMPONENT(ScreenEdgeMarker, "ScreenEdgeMarker")

void ScreenEdgeMarker::Reflect(eng::TypeBuilder<ScreenEdgeMarker>& b) {
  b.Field("verticalFov", &ScreenEdgeMarker::verticalFov);
  b.Field("depth", &ScreenEdgeMarker::depth);
  b.Field("aspect", &ScreenEdgeMarker::aspect);
}

void ScreenEdgeMarker::Awake() {
  const float halfTan = std::tan(glm::radians(verticalFov) * 0.5f);
  const float screenAspect = static_cast<float>(eng::Screen::Width()) / static_cast<float>(std::max(1, eng::Screen::Height()));
  const float viewAspect = aspect > 0.0f ? aspect : screenAspect;
  // The depth at which a 9:16 screen's right edge lies 0.4 units from the centre.
  const float d = depth > 0.0f ? depth : 0.4f / (halfTan * (9.0f / 16.0f));
  // The edge on the world's +x side, whichever way the camera faces.
  eng::Object& self = GetObject();
  const float x = d * halfTan * viewAspect;
  self.SetLocalPosition({x, 0.0f, d});
  if (self.Position().x < (self.Parent() ? self.Parent()->Position().x : 0.0f)) self.SetLocalPosition({-x, 0.0f, d});
}
