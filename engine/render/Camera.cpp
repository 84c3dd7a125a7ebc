/*
 * Turns a camera object's pose and fields into view and projection matrices, and uses their
 * product to go between render pixels and world space. Enabling and disabling keep a live list up
 * to date, which FindMain scans for the main camera. Matrices are rebuilt on each call, so a
 * changed field takes effect at once.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/render/LiveList.h"

namespace eng {

using render_detail::LiveList;

ENG_DEFINE_COMPONENT(Camera, "Camera")

void Camera::Reflect(TypeBuilder<Camera>& b) {
  b.Field("fieldOfView", &Camera::fieldOfView);
  b.Field("orthographic", &Camera::orthographic);
  b.Field("orthographicSize", &Camera::orthographicSize);
  b.Field("nearClipPlane", &Camera::nearClipPlane);
  b.Field("farClipPlane", &Camera::farClipPlane);
  b.Field("clearFlags", &Camera::clearFlags);
  b.Field("backgroundColor", &Camera::backgroundColor);
  b.Field("main", &Camera::main);
}

void Camera::OnEnable() { LiveList<Camera>::Add(this); }
void Camera::OnDisable() { LiveList<Camera>::Remove(this); }

glm::mat4 Camera::ViewMatrix() const {
  const Object& o = GetObject();
  // Built from position and rotation alone, so the object's scale does not distort the view.
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), o.Position()) * glm::mat4_cast(o.Rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  // A zero aspect would divide by zero in the perspective matrix and give the orthographic one no
  // width.
  if (aspect <= 0.0f) aspect = 1.0f;
  if (orthographic) {
    const float h = orthographicSize, w = orthographicSize * aspect;
    return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

float Camera::ScreenAspect() {
  const int h = Screen::RenderHeight();
  return h > 0 ? static_cast<float>(Screen::RenderWidth()) / static_cast<float>(h) : 1.0f;
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPx) const {
  const float w = static_cast<float>(Screen::RenderWidth()), h = static_cast<float>(Screen::RenderHeight());
  // At width 1920, x = 480 maps to -0.5. A target without size maps to the centre.
  const glm::vec2 ndc{w > 0 ? 2.0f * screenPx.x / w - 1.0f : 0.0f, h > 0 ? 2.0f * screenPx.y / h - 1.0f : 0.0f};
  const glm::mat4 inv = glm::inverse(ProjectionMatrix(ScreenAspect()) * ViewMatrix());
  glm::vec4 n = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 f = inv * glm::vec4(ndc, 1.0f, 1.0f);
  // Unprojected points are homogeneous; without this divide, perspective rays would be wrong.
  n /= n.w;
  f /= f.w;
  Ray r;
  r.origin = glm::vec3(n);
  const glm::vec3 d = glm::vec3(f) - glm::vec3(n);
  r.direction = glm::length(d) > 0.0f ? glm::normalize(d) : GetObject().Forward();
  return r;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::mat4 view = ViewMatrix();
  const glm::vec4 v = view * glm::vec4(world, 1.0f);
  const glm::vec4 clip = ProjectionMatrix(ScreenAspect()) * v;
  // In perspective, w is 0 for a point in the camera's own plane, which has no screen position.
  // Behind the camera w is negative and x, y come out mirrored, so callers should check z first.
  if (clip.w == 0.0f) return {0.0f, 0.0f, v.z};
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(Screen::RenderWidth()),
          (ndc.y + 1.0f) * 0.5f * static_cast<float>(Screen::RenderHeight()), v.z};
}

namespace {
// Any scene when scene is nullptr (code that never made a scene current).
Camera* FindMain(const Scene* scene) {
  Camera* named = nullptr;
  for (Camera* c : LiveList<Camera>::Items()) {
    if (scene && &c->GetObject().GetScene() != scene) continue;
    if (c->main) return c;
    // Only remembered, as a flagged camera later in the list still takes precedence.
    if (!named && c->GetObject().Name() == "Main Camera") named = c;
  }
  return named;
}
}  // namespace

Camera* Camera::Main() { return FindMain(Scene::Current()); }
Camera* Camera::Main(const Scene& scene) { return FindMain(&scene); }

}  // namespace eng
