#pragma once
/// Registers the presentation components: the localiser, the motion and decoration
/// behaviours and the frame-rate overlay.
void RegisterPresentationTypes();

namespace eng {
class Scene;
}
/// Adds the frame-rate overlay to the play scene (the --fps switch); other scenes are left alone.
void AddFrameRateOverlay(eng::Scene& scene);
