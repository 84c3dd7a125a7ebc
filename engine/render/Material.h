#pragma once
// A material: how a surface is drawn. Asset kind "material", files assets/materials/*.json:
//
//   { "color": [1, 0.8, 0.2],          colour, [r, g, b], [r, g, b, a] or "#RRGGBB[AA]" (white)
//     "texture": "textures/road.png",  texture asset path (none)
//     "lit": true,                     lit by the scene's light (true) or flat colour (false)
//     "transparent": false,            alpha-blended after the opaque surfaces (false)
//     "offset": [0, 0], "tiling": [1, 8],   uv = uv * tiling + offset
//     "_Color1": [0.19, 0.2, 0.24],    any key starting with '_' is a named property:
//     "_Exponent": 1.5 }               a colour (array or text) or a number
//
// A file with an unknown key or a value of the wrong type is refused with the key and reason.
// Materials are shared between renderers; MeshRenderer::MaterialInstance makes a private copy.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace eng {

class Texture;

/// The default sky's gradient (engine/render/Sky.h): at and below the horizon, and straight
/// up. A sky material without "_Color1" is drawn with the first.
inline constexpr glm::vec4 kDefaultSkyLow{0.75f, 0.85f, 0.95f, 1.0f};
inline constexpr glm::vec4 kDefaultSkyHigh{0.30f, 0.52f, 0.85f, 1.0f};

class Material {
 public:
  /// Base colour, multiplied with the texture (white).
  glm::vec4 color{1.0f};
  /// Texture, or nullptr for the colour alone.
  std::shared_ptr<Texture> texture;
  /// Asset path of the texture as written in the file.
  std::string texturePath;
  bool lit = true;
  bool transparent = false;
  /// Texture coordinate offset and tiling: uv * tiling + offset.
  glm::vec2 offset{0.0f};
  glm::vec2 tiling{1.0f};
  /// The file it was loaded from, or a name given in code.
  std::string name;

  /// A named colour property ("_Color1"); "_Color" is the base colour.
  void SetColor(std::string_view property, const glm::vec4& value);
  /// The named colour; fallback when the material has none.
  glm::vec4 GetColor(std::string_view property, const glm::vec4& fallback = glm::vec4{0.0f}) const;
  bool HasColor(std::string_view property) const;
  /// A named number property ("_Exponent").
  void SetFloat(std::string_view property, float value);
  float GetFloat(std::string_view property, float fallback = 0.0f) const;

  /// The named properties the renderer reads every frame, as typed fields kept in step with
  /// SetColor and SetFloat (and so with the file): nothing is looked up by name per draw.
  struct DrawnProperties {
    float specular = 0.0f;  ///< "_Specular": highlight of a lit surface (0: none)
    glm::vec4 color1 = kDefaultSkyLow;  ///< "_Color1" (sky: at and below the horizon)
    std::optional<glm::vec4> color2;  ///< "_Color2" (sky: straight up; _Color1 when unset)
    float exponent = 1.0f;   ///< "_Exponent" (sky)
    float intensity = 1.0f;  ///< "_Intensity" (sky)
  };
  const DrawnProperties& Drawn() const { return drawn_; }

  /// A copy that can be changed without touching this one (shares the texture).
  std::shared_ptr<Material> Clone() const;

  /// Reads a material from its JSON; false and error ("key: reason") on bad data. Textures are
  /// loaded through eng::Assets.
  /// badKey (when given) gets the key of the entry refused.
  static bool FromJson(const nlohmann::json& j, Material& out, std::string& error, std::string* badKey = nullptr);
  /// Loads a material file (the "material" asset loader).
  static std::shared_ptr<Material> LoadFile(const std::string& fullPath, std::string& error);

 private:
  std::vector<std::pair<std::string, glm::vec4>> colors_;
  std::vector<std::pair<std::string, float>> floats_;
  DrawnProperties drawn_;
};

}  // namespace eng
