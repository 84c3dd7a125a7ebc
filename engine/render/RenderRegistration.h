#pragma once
// Registers the render module with the engine: the component types (Camera, Light, SkyBox,
// MeshRenderer, SpriteRenderer, ParticleEffect) and the asset kinds "material"
// (assets/materials/*.json) and "texture" (PNG). Call once at boot, before scenes are
// compiled, in headless runs too (needs no GL). Calling it again does nothing.
namespace eng {

void RegisterRenderComponents();

}  // namespace eng
