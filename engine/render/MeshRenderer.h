#pragma once
// Draws a built-in mesh (see Mesh.h) with a material at its object's transform. The material
// is shared with every renderer that names the same asset until MaterialInstance() is asked
// for: from then on this renderer draws its own copy (a scrolling texture offset, a tint).
#include <memory>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {

class MeshRenderer : public Component {
  ENG_COMPONENT(MeshRenderer)

  // --- Wired fields ---
  /// "mesh": the shape ("Box", "Cylinder", "Tube", "Sphere", "Quad", "Plane"; Box).
  MeshShape mesh = MeshShape::Box;
  /// "segments", "rings", "innerRadius", "caps": shape parameters (0 = the shape's default).
  int segments = 0;
  int rings = 0;
  float innerRadius = 0.8f;
  bool caps = true;
  /// "material": the shared material asset (a plain white lit material when none).
  Asset<Material> material;

  // --- Operations ---
  /// The shared material (what "material" names), or nullptr.
  Material* SharedMaterial() const { return material.Get(); }
  /// Replaces the material; a private copy made before is dropped.
  void SetMaterial(const Asset<Material>& m);
  void SetMaterial(std::shared_ptr<Material> m);
  /// This renderer's own copy of its material, made from the shared one on the first call.
  Material* MaterialInstance();
  /// What is drawn: the private copy when there is one, else the shared material (may be null).
  Material* DrawnMaterial() const { return instance_ ? instance_.get() : material.Get(); }
  /// The mesh for the current shape fields (built or fetched on first use; no GL needed).
  const Mesh& GetMesh();

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Material> instance_;
  std::shared_ptr<const Mesh> mesh_;
  MeshShape meshShape_ = MeshShape::Box;
  MeshParams meshParams_;
};

}  // namespace eng

ENG_ENUM(eng::MeshShape, "Box", "Cylinder", "Tube", "Sphere", "Quad", "Plane")
