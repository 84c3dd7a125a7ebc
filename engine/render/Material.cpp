/*
 * Keeps a material's named properties and fills a material from JSON. Named values live in two
 * small lists searched in order, one for colours and one for numbers; the few the renderer reads
 * are also mirrored into drawn_. LoadFile reads and parses the text, then hands it to FromJson,
 * which stores underscore keys through SetColor and SetFloat, so values from a file reach the
 * mirror too.
 */
#include "engine/render/Material.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/JsonText.h"
#include "engine/core/Reflection.h"
#include "engine/render/Texture.h"
#include "engine/platform/Files.h"

namespace eng {

void Material::SetColor(std::string_view property, const glm::vec4& value) {
  // The base colour is stored in its own field and never in the list, so GetColor and HasColor
  // test for this name first.
  if (property == "_Color") {
    color = value;
    return;
  }
  // No return here: the value must also reach the list, which is what GetColor and HasColor
  // search.
  if (property == "_Color1") drawn_.color1 = value;
  if (property == "_Color2") drawn_.color2 = value;
  for (auto& [k, v] : colors_)
    if (k == property) {
      v = value;
      return;
    }
  colors_.emplace_back(std::string(property), value);
}

glm::vec4 Material::GetColor(std::string_view property, const glm::vec4& fallback) const {
  if (property == "_Color") return color;
  for (const auto& [k, v] : colors_)
    if (k == property) return v;
  // An unset "_Color1" gives the caller's fallback, not the default held in drawn_.
  return fallback;
}

bool Material::HasColor(std::string_view property) const {
  if (property == "_Color") return true;
  for (const auto& kv : colors_)
    if (kv.first == property) return true;
  return false;
}

void Material::SetFloat(std::string_view property, float value) {
  if (property == "_Specular") drawn_.specular = value;
  if (property == "_Exponent") drawn_.exponent = value;
  if (property == "_Intensity") drawn_.intensity = value;
  for (auto& [k, v] : floats_)
    if (k == property) {
      v = value;
      return;
    }
  floats_.emplace_back(std::string(property), value);
}

float Material::GetFloat(std::string_view property, float fallback) const {
  for (const auto& [k, v] : floats_)
    if (k == property) return v;
  return fallback;
}

std::shared_ptr<Material> Material::Clone() const { return std::make_shared<Material>(*this); }

// Entries are applied to out as they are read, so after a failure out keeps those accepted before
// the bad one.
bool Material::FromJson(const nlohmann::json& j, Material& out, std::string& error, std::string* badKey) {
  if (!j.is_object()) {
    error = "expected a JSON object";
    return false;
  }
  // The JSON object iterates in key order, so "_Color" comes before "color", and "color" wins when
  // a file has both.
  for (const auto& [key, value] : j.items()) {
    std::string err;
    bool ok = true;
    if (key == "color") {
      ok = detail::LoadColor(out.color, value, err);
    } else if (key == "texture") {
      if (value.is_null()) {
        out.texture = nullptr;
        out.texturePath.clear();
      } else if (!value.is_string()) {
        ok = false;
        err = "expected a texture path (text)";
      } else {
        out.texturePath = value.get<std::string>();
        // A failed load leaves out with the new path and a null texture.
        out.texture = Assets::Load<Texture>(out.texturePath, err);
        ok = out.texture != nullptr;
      }
    } else if (key == "lit") {
      ok = detail::LoadBool(out.lit, value, err);
    } else if (key == "transparent") {
      ok = detail::LoadBool(out.transparent, value, err);
    } else if (key == "offset") {
      ok = detail::LoadVec2(out.offset, value, err);
    } else if (key == "tiling") {
      ok = detail::LoadVec2(out.tiling, value, err);
    } else if (!key.empty() && key[0] == '_') {
      // The value's type picks the list: 1.5 goes to the numbers, anything else must read as a
      // colour.
      if (value.is_number()) {
        float f = 0.0f;
        ok = detail::LoadFloat(f, value, err);
        if (ok) out.SetFloat(key, f);
      } else {
        glm::vec4 c{0.0f};
        ok = detail::LoadColor(c, value, err);
        if (ok) out.SetColor(key, c);
      }
    } else {
      ok = false;
      err = "unknown key (expected color, texture, lit, transparent, offset, tiling or a _Property)";
    }
    if (!ok) {
      error = "\"" + key + "\": " + err;
      if (badKey) *badKey = key;
      return false;
    }
  }
  return true;
}

std::shared_ptr<Material> Material::LoadFile(const std::string& fullPath, std::string& error) {
  std::string text, why;
  if (!ReadRegularFile(fullPath, text, why)) {
    error = "cannot read the file: " + why;
    return nullptr;
  }
  nlohmann::json j;
  LoadError le;
  if (!ParseJsonText(text, fullPath, j, le)) {
    error = le.Message();
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  m->name = fullPath;
  std::string reason, key;
  if (!FromJson(j, *m, reason, &key)) {
    // The key stays empty when the root is not an object, and the error then points at the whole
    // document.
    le.where = key.empty() ? "" : "/" + PointerStep(key);
    le.reason = reason;
    LocateInText(text, le);
    error = le.Message();
    return nullptr;
  }
  return m;
}

}  // namespace eng
