#pragma once
// Marks the object that carries the gradient sky; it has no fields and does nothing itself.
#include "engine/core/Component.h"

class GradientSkybox_Ctrl : public eng::Component {
  ENG_COMPONENT(GradientSkybox_Ctrl)
};
