/*
 * Hands the component types of this folder to the engine's reflection registry, and puts the
 * frame-rate overlay into a scene by code.
 */
#include "presentation/PresentationTypes.h"

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "presentation/DestroyParticles.h"
#include "presentation/FrameChecker.h"
#include "presentation/GradientSkybox_Ctrl.h"
#include "presentation/LocalizingMnger.h"
#include "presentation/Move.h"
#include "presentation/PlayGuide.h"
#include "presentation/Rotate.h"
#include "presentation/Scale.h"
#include "presentation/Scroll.h"

// A component class added to this folder needs its own line here to be registered by this call.
void RegisterPresentationTypes() {
  eng::RegisterType<LocalizingMnger>();
  eng::RegisterType<Move>();
  eng::RegisterType<Rotate>();
  eng::RegisterType<Scale>();
  eng::RegisterType<scroll>();
  eng::RegisterType<DestroyParticles>();
  eng::RegisterType<PlayGuide>();
  eng::RegisterType<GradientSkybox_Ctrl>();
  eng::RegisterType<FrameChecker>();
}

// Goes by the scene's name, so renaming that scene without changing the text here silently drops
// the overlay.
void AddFrameRateOverlay(eng::Scene& scene) {
  if (scene.Name() != "Play") return;
  scene.CreateObject("FrameChecker")->AddComponent<FrameChecker>();
}
