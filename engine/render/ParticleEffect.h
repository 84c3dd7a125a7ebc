#pragma once
// A burst effect: count particles per burst, bursts spaced by interval, each particle flying
// out from its object with a random speed inside a cone, pulled by gravity, slowed by drag,
// changing colour and size over its lifetime. It plays from the start every time its object
// (or the component) is switched on, and runs on the game clock (Time::DeltaTime), so the
// time scale speeds it up and slows it down with everything else. Plain data: it simulates
// in headless runs too; only drawing needs GL.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace eng {

class ParticleEffect : public Component {
  ENG_COMPONENT(ParticleEffect)

  // --- Wired fields ---
  /// "count": particles per burst (20).
  int count = 20;
  /// "bursts": bursts per play (1); "interval": game seconds between bursts (0.1).
  int bursts = 1;
  float interval = 0.1f;
  /// "loop": start over after Duration() for as long as it is on (false).
  bool loop = false;
  /// "speed": start speed range, world units per second ([2, 4]).
  glm::vec2 speed{2.0f, 4.0f};
  /// "lifetime": lifetime range in game seconds ([0.5, 1]).
  glm::vec2 lifetime{0.5f, 1.0f};
  /// "size": start size range in world units ([0.2, 0.4]); "endSize": size at death as a
  /// share of the start size (0).
  glm::vec2 size{0.2f, 0.4f};
  float endSize = 0.0f;
  /// "startColor", "endColor": colour at birth and at death (white to transparent white).
  glm::vec4 startColor{1.0f};
  glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
  /// "gravity": acceleration, world units per second squared (0, 0, 0).
  glm::vec3 gravity{0.0f};
  /// "drag": share of the speed lost per second (0).
  float drag = 0.0f;
  /// "direction": cone axis in the object's space (+y); "spread": cone half-angle in
  /// degrees (180 = every direction).
  glm::vec3 direction{0.0f, 1.0f, 0.0f};
  float spread = 180.0f;
  /// "radius": particles start inside a sphere of this radius around the object (0).
  float radius = 0.0f;
  /// "worldSpace": particles stay where they were emitted (true) or move with the object.
  bool worldSpace = true;
  /// "additive": add light instead of blending over (false).
  bool additive = false;
  /// "texture": the particle's picture (a soft round dot when none).
  Asset<Texture> texture;
  /// "playOnEnable": play whenever switched on (true).
  bool playOnEnable = true;

  // --- Operations ---
  /// Starts over from the first burst (old particles are cleared).
  void Play();
  /// Stops emitting and clears every particle.
  void Stop();
  /// Game seconds from the start to the death of the last particle of one play:
  /// (bursts - 1) * interval + the longest lifetime.
  float Duration() const;
  /// Still emitting or some particle alive (always true while looping).
  bool IsPlaying() const;
  /// Game seconds since the current play (or loop cycle) began.
  float Elapsed() const { return time_; }

  struct Particle {
    glm::vec3 position;  ///< world space, or the object's space when worldSpace is off
    glm::vec3 velocity;
    float age;
    float life;
    float size;
  };
  const std::vector<Particle>& Particles() const { return particles_; }

  /// Advances by dt game seconds (Update does this with Time::DeltaTime()).
  void Step(float dt);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Emit();
  float Random01();

  std::vector<Particle> particles_;
  float time_ = 0.0f;
  int burstsDone_ = 0;
  bool playing_ = false;
  uint64_t rng_ = 0;
};

}  // namespace eng
