/*
 * Keeps what one renderer draws in step with its fields. The enable and disable hooks put it on
 * and take it off the live list, a material set from outside replaces any private copy, and the
 * mesh is looked up again only when the shape fields have changed.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/LiveList.h"

namespace eng {

using render_detail::LiveList;

ENG_DEFINE_COMPONENT(MeshRenderer, "MeshRenderer")

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& b) {
  b.Field("mesh", &MeshRenderer::mesh);
  b.Field("segments", &MeshRenderer::segments);
  b.Field("rings", &MeshRenderer::rings);
  b.Field("innerRadius", &MeshRenderer::innerRadius);
  b.Field("caps", &MeshRenderer::caps);
  b.Field("material", &MeshRenderer::material);
  // Read-only: the texture offset of what is drawn (scenarios read a scrolling texture).
  b.Property<glm::vec2>(
      "textureOffset",
      [](const MeshRenderer& r) { return r.DrawnMaterial() ? r.DrawnMaterial()->offset : glm::vec2(0.0f); }, {});
}

void MeshRenderer::OnEnable() { LiveList<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { LiveList<MeshRenderer>::Remove(this); }

void MeshRenderer::SetMaterial(const Asset<Material>& m) {
  material = m;
  instance_.reset();
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  // The name has to be read before the move on the next line, which leaves m null.
  material.path = m ? m->name : std::string();
  material.ptr = std::move(m);
  // Without this, DrawnMaterial would go on returning the old private copy.
  instance_.reset();
}

Material* MeshRenderer::MaterialInstance() {
  if (!instance_) {
    instance_ = material ? material->Clone() : std::make_shared<Material>();
    instance_->name += " (instance)";
  }
  return instance_.get();
}

const Mesh& MeshRenderer::GetMesh() {
  const MeshParams params{segments, rings, innerRadius, caps};
  // The shape fields are public and can change without a setter, so each call compares them with
  // the values the cached mesh was made from.
  if (!mesh_ || meshShape_ != mesh || !(meshParams_ == params)) {
    mesh_ = Mesh::Builtin(mesh, params);
    meshShape_ = mesh;
    meshParams_ = params;
  }
  return *mesh_;
}

}  // namespace eng
