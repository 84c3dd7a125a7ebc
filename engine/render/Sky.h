#pragma once
// The global sky: one material drawn behind everything as a vertical gradient of the view
// direction. Its properties:
//   "_Color1"    colour below and at the horizon (alpha ignored)
//   "_Color2"    colour straight up (alpha ignored)
//   "_Exponent"  bend of the gradient (1 = even; larger keeps _Color1 higher up)
//   "_Intensity" brightness multiplier (1)
// A SkyBox component in a scene makes its material the global sky when it comes on; until
// then a default gradient is used. Plain data: works in headless runs.
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace eng {

class Sky {
 public:
  /// The global sky material (never null).
  static Material& GetMaterial();
  static std::shared_ptr<Material> SharedMaterial();
  /// Makes a material the global sky; nullptr goes back to the default gradient.
  static void SetMaterial(std::shared_ptr<Material> material);
  /// Sets a colour property of the global sky material ("_Color1").
  static void SetColor(std::string_view property, const glm::vec4& color);
  /// A colour property of the global sky material (black when it has none).
  static glm::vec4 GetColor(std::string_view property);
  /// Back to the default gradient (tests, a fresh launch).
  static void Reset();
};

class SkyBox : public Component {
  ENG_COMPONENT(SkyBox)

  /// "material": the sky material this scene uses (the default gradient when none).
  Asset<Material> material;

  void OnEnable() override;
};

}  // namespace eng
