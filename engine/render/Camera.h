#pragma once
// A camera: looks along its object's +z with +y up (left-handed), perspective or orthographic.
// The main camera is the live camera flagged `main`, else the one whose object is named
// "Main Camera". Screen points are render-target pixels with the origin at the bottom-left
// (as Input::PointerPosition reports them); the aspect is Screen::RenderWidth / RenderHeight.
// Works as plain data without GL (headless ray casts).
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace eng {

class Scene;

enum class CameraClearFlags { Skybox, SolidColor };

/// A half-line: origin and unit direction.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  ENG_COMPONENT(Camera)

  // --- Wired fields ---
  /// "fieldOfView": vertical field of view in degrees (60).
  float fieldOfView = 60.0f;
  /// "orthographic": orthographic projection instead of perspective (false).
  bool orthographic = false;
  /// "orthographicSize": half the view's height in world units when orthographic (5).
  float orthographicSize = 5.0f;
  /// "nearClipPlane", "farClipPlane": clip distances in world units (0.3, 1000).
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  /// "clearFlags": draw the sky behind everything ("Skybox") or clear to backgroundColor.
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  /// "backgroundColor": the clear colour with "SolidColor" (dark blue-grey).
  glm::vec4 backgroundColor{0.19f, 0.2f, 0.24f, 1.0f};
  /// "main": this is the main camera (false; the object name "Main Camera" also makes it main).
  bool main = false;

  // --- Queries ---
  /// World to view (camera looks along +z).
  glm::mat4 ViewMatrix() const;
  /// View to clip for a width / height aspect (left-handed, depth -1..1).
  glm::mat4 ProjectionMatrix(float aspect) const;
  /// Screen::RenderWidth / RenderHeight.
  static float ScreenAspect();
  /// The ray from the near plane through a screen point (render pixels, bottom-left origin).
  Ray ScreenPointToRay(glm::vec2 screenPx) const;
  /// A world point to render pixels (x, y, bottom-left origin) and its depth along the view (z).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

  /// The main camera of the current scene (of any scene when none is current), or nullptr.
  static Camera* Main();
  /// The main camera of a scene, nullptr when it has none.
  static Camera* Main(const Scene& scene);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace eng

ENG_ENUM(eng::CameraClearFlags, "Skybox", "SolidColor")
