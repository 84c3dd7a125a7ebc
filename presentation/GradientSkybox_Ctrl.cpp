/*
 * Registers a component without fields or behaviour of its own.
 */
#include "presentation/GradientSkybox_Ctrl.h"

ENG_DEFINE_COMPONENT(GradientSkybox_Ctrl, "GradientSkybox_Ctrl")

void GradientSkybox_Ctrl::Reflect(eng::TypeBuilder<GradientSkybox_Ctrl>&) {}
