/*
 * Simulates bursts of particles on the CPU. Play resets the clock and takes a step of zero length,
 * and Update then passes each frame's time to Step. Step moves the living particles, removes the
 * dead, wraps the clock when looping, and calls Emit for each burst that is due. The clock and the
 * count of bursts done together decide what is due, so they are reset together.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/LiveList.h"
#include "engine/time/Time.h"

namespace eng {

using render_detail::LiveList;

namespace {
// Effects draw from their own sequence, never from the game's random source: whether an
// effect is on screen must not change what the game's next random number is.
uint64_t NextSeed() {
  static uint64_t counter = 0x9E3779B97F4A7C15ull;
  counter += 0x9E3779B97F4A7C15ull;
  return counter;
}
// The limit for one effect. Emit stops short when it is reached, and Step still counts that burst
// as done.
constexpr size_t kMaxParticles = 4096;
}  // namespace

ENG_DEFINE_COMPONENT(ParticleEffect, "ParticleEffect")

void ParticleEffect::Reflect(TypeBuilder<ParticleEffect>& b) {
  b.Field("count", &ParticleEffect::count);
  b.Field("bursts", &ParticleEffect::bursts);
  b.Field("interval", &ParticleEffect::interval);
  b.Field("loop", &ParticleEffect::loop);
  b.Field("speed", &ParticleEffect::speed);
  b.Field("lifetime", &ParticleEffect::lifetime);
  b.Field("size", &ParticleEffect::size);
  b.Field("endSize", &ParticleEffect::endSize);
  b.Field("startColor", &ParticleEffect::startColor);
  b.Field("endColor", &ParticleEffect::endColor);
  b.Field("gravity", &ParticleEffect::gravity);
  b.Field("drag", &ParticleEffect::drag);
  b.Field("direction", &ParticleEffect::direction);
  b.Field("spread", &ParticleEffect::spread);
  b.Field("radius", &ParticleEffect::radius);
  b.Field("worldSpace", &ParticleEffect::worldSpace);
  b.Field("additive", &ParticleEffect::additive);
  b.Field("texture", &ParticleEffect::texture);
  b.Field("playOnEnable", &ParticleEffect::playOnEnable);
  b.Op("Play", &ParticleEffect::Play);
  b.Op("Stop", &ParticleEffect::Stop);
}

void ParticleEffect::OnEnable() {
  LiveList<ParticleEffect>::Add(this);
  if (playOnEnable) Play();
}

void ParticleEffect::OnDisable() {
  LiveList<ParticleEffect>::Remove(this);
  Stop();
}

void ParticleEffect::Update() { Step(eng::Time::DeltaTime()); }

void ParticleEffect::Play() {
  // Zero marks an unseeded generator, and xorshift could never leave that state. The seed is taken
  // once, so a replay continues the sequence and looks different.
  if (rng_ == 0) rng_ = NextSeed();
  particles_.clear();
  time_ = 0.0f;
  burstsDone_ = 0;
  playing_ = true;
  // The first burst leaves at once, in the frame the effect was switched on.
  Step(0.0f);
}

void ParticleEffect::Stop() {
  playing_ = false;
  particles_.clear();
  time_ = 0.0f;
  burstsDone_ = 0;
}

float ParticleEffect::Duration() const {
  const float longest = std::max(lifetime.x, lifetime.y);
  // With 3 bursts, an interval of 0.1 and lifetimes of 0.5 to 1, this is 2 * 0.1 + 1 = 1.2
  // seconds.
  return static_cast<float>(std::max(0, bursts - 1)) * std::max(0.0f, interval) + std::max(0.0f, longest);
}

bool ParticleEffect::IsPlaying() const {
  if (!playing_) return false;
  // playing_ stays set after a play has run out, so the end is read from the bursts done and the
  // particles left.
  return loop || burstsDone_ < bursts || !particles_.empty();
}

float ParticleEffect::Random01() {
  // xorshift64*
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The shift keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and
  // always below 1.
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1ull << 24);
}

void ParticleEffect::Emit() {
  const Object& o = GetObject();
  const glm::quat rot = worldSpace ? o.Rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 origin = worldSpace ? o.Position() : glm::vec3(0.0f);
  glm::vec3 axis = glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec3(0.0f, 1.0f, 0.0f);
  // Two axes across the cone's axis.
  const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // The helper must not be parallel to the axis, or the cross product would be zero and could not
  // be normalized. For the axis +y the helper is +x, which gives t1 = -z and t2 = -x.
  const glm::vec3 t1 = glm::normalize(glm::cross(axis, helper));
  const glm::vec3 t2 = glm::cross(axis, t1);
  // A spread of 0 gives 1, so each direction is the axis itself; 180 gives -1, the whole sphere.
  const float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
  for (int i = 0; i < count && particles_.size() < kMaxParticles; ++i) {
    // Uniform over the spherical cap of the cone.
    const float cz = 1.0f - Random01() * (1.0f - cosMax);
    const float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
    const float phi = Random01() * glm::two_pi<float>();
    const glm::vec3 dir = axis * cz + t1 * (sz * std::cos(phi)) + t2 * (sz * std::sin(phi));
    glm::vec3 offset{0.0f};
    if (radius > 0.0f) {
      const float u = Random01() * 2.0f - 1.0f, a = Random01() * glm::two_pi<float>();
      // The cube root spreads the starts evenly through the volume: a draw of 0.125 lands at half
      // the radius, and the inner half holds an eighth of the sphere.
      const float r = radius * std::cbrt(Random01()), s = std::sqrt(1.0f - u * u);
      offset = glm::vec3(s * std::cos(a), u, s * std::sin(a)) * r;
    }
    Particle p;
    p.position = origin + rot * offset;
    p.velocity = rot * dir * glm::mix(speed.x, speed.y, Random01());
    p.age = 0.0f;
    // The floor keeps life above zero even when the lifetime range is zero or negative.
    p.life = std::max(1e-3f, glm::mix(lifetime.x, lifetime.y, Random01()));
    p.size = glm::mix(size.x, size.y, Random01());
    particles_.push_back(p);
  }
}

void ParticleEffect::Step(float dt) {
  if (!playing_) return;
  dt = std::max(0.0f, dt);
  // Move what is already flying, then add the bursts that are due (they start this instant).
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  // The factor keep stops at 0, so a drag of 2 over a step of 0.6 halts a particle instead of
  // turning it round.
  for (Particle& p : particles_) {
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.age += dt;
  }
  // The dead go before new bursts are emitted, which frees their places under the particle limit.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  time_ += dt;
  if (loop) {
    const float cycle = Duration();
    // A cycle of zero length never restarts, which also keeps fmod from dividing by zero. With a
    // cycle of 1.2, a clock at 1.25 wraps to 0.05, and the loop below emits the first burst in
    // this same step.
    if (cycle > 0.0f && time_ >= cycle && burstsDone_ >= bursts) {
      time_ = std::fmod(time_, cycle);
      burstsDone_ = 0;
    }
  }
  // A long step catches up: at 0.25 with an interval of 0.1, the bursts due at 0, 0.1 and 0.2 all
  // leave now, with age 0. The small margin absorbs rounding in the summed time, and an interval
  // of 0 releases every burst at once.
  while (burstsDone_ < bursts && time_ + 1e-6f >= static_cast<float>(burstsDone_) * std::max(0.0f, interval)) {
    Emit();
    ++burstsDone_;
  }
}

}  // namespace eng
