#pragma once
// Ease curves for tweens: the standard easing equations (Robert Penner's, in the forms
// easings.net gives). Each maps progress t in [0, 1] to eased progress; every curve is 0 at 0
// and exactly 1 at 1. Elastic and bounce leave [0, 1] on the way (elastic overshoots).
namespace eng {

/// Curve names; values are kept stable (scenes and saved data may name them by number).
enum class Ease {
  Linear,      ///< t
  OutSine,     ///< sin(t * pi / 2)
  OutQuart,    ///< 1 - (1 - t)^4
  OutExpo,     ///< 1 - 2^(-10 t), exactly 1 at t = 1
  OutElastic,  ///< period 0.3, amplitude 1: 2^(-10 t) sin((10 t - 0.75) * 2 pi / 3) + 1
  OutBounce,   ///< four parabolic bounces of falling height
  InOutCubic,  ///< 4 t^3 below 0.5, then the mirrored cubic
};

/// Eased progress for t in [0, 1] (t outside is clamped).
float EvaluateEase(Ease ease, float t);

}  // namespace eng
