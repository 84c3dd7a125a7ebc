/*
 * Holds one sky material for the whole process, built on first use, which the Sky functions read,
 * edit in place or replace. An enabled SkyBox with a material replaces it through the same
 * SetMaterial.
 */
#include "engine/render/Sky.h"

namespace eng {
namespace {
std::shared_ptr<Material> MakeDefault() {
  auto m = std::make_shared<Material>();
  m->name = "default sky";
  m->lit = false;
  m->SetColor("_Color1", kDefaultSkyLow);
  m->SetColor("_Color2", kDefaultSkyHigh);
  m->SetFloat("_Exponent", 1.0f);
  m->SetFloat("_Intensity", 1.0f);
  return m;
}
// Returns the pointer by reference so that SetMaterial and Reset can swap the sky by assigning to
// it.
std::shared_ptr<Material>& Current() {
  static std::shared_ptr<Material> sky = MakeDefault();
  return sky;
}
}  // namespace

Material& Sky::GetMaterial() { return *Current(); }
std::shared_ptr<Material> Sky::SharedMaterial() { return Current(); }
void Sky::SetMaterial(std::shared_ptr<Material> material) { Current() = material ? std::move(material) : MakeDefault(); }
// Edits the current material itself, so everyone else sharing that material sees the new colour
// too.
void Sky::SetColor(std::string_view property, const glm::vec4& color) { Current()->SetColor(property, color); }
glm::vec4 Sky::GetColor(std::string_view property) { return Current()->GetColor(property); }
void Sky::Reset() { Current() = MakeDefault(); }

ENG_DEFINE_COMPONENT(SkyBox, "SkyBox")

void SkyBox::Reflect(TypeBuilder<SkyBox>& b) { b.Field("material", &SkyBox::material); }

void SkyBox::OnEnable() {
  if (material) Sky::SetMaterial(material.ptr);
}

}  // namespace eng
