// The tween table. Tweens live in slots with generations (handles read stale slots as gone).
// New tweens wait in `pending` until the next Update takes them in, kills only mark a tween
// dead, and dead slots are freed after the pass, so the pass never sees its list change.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/platform/Random.h"

namespace eng {

namespace {

enum class Kind : uint8_t {
  Position,
  LocalPosition,
  Rotation,
  LocalRotation,
  LocalScale,
  ShakePosition,
  ShakeScale
};

struct TweenData {
  // --- Set up at creation ---
  ObjectRef target;
  Kind kind = Kind::Position;
  RotateMode mode = RotateMode::Fast;
  glm::vec3 end{0.0f};  ///< end value or relative amount (Euler degrees for rotations)
  float duration = 0.0f;
  float delay = 0.0f;
  Ease ease = Ease::Linear;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool relative = false;
  bool snapping = false;
  std::function<void()> onComplete;
  std::vector<glm::vec3> shakePoints;  ///< offsets from the start; the last is zero

  // --- Run state ---
  bool alive = false;
  bool started = false;
  double elapsed = 0.0;  ///< since creation, delay included (double: endless loops run for hours)
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  glm::quat fromQ{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat toQ{1.0f, 0.0f, 0.0f, 0.0f};
};

struct Slot {
  std::unique_ptr<TweenData> data;  // kept between uses so short tweens do not allocate
  uint32_t generation = 1;
  bool inUse = false;
};

struct Table {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> active;   // creation order
  std::vector<uint32_t> pending;  // created since the last Update began
  int live = 0;
  bool updating = false;
  bool needsSweep = false;
};

Table& T() {
  static Table table;
  return table;
}

TweenData* Lookup(uint32_t index, uint32_t generation) {
  Table& t = T();
  if (generation == 0 || index >= t.slots.size()) return nullptr;
  Slot& s = t.slots[index];
  if (!s.inUse || s.generation != generation || !s.data->alive) return nullptr;
  return s.data.get();
}

void MarkDead(TweenData& d) {
  if (!d.alive) return;
  d.alive = false;
  --T().live;
  T().needsSweep = true;
}

// Frees the slots of dead tweens; only outside a pass.
void Sweep() {
  Table& t = T();
  if (t.updating || !t.needsSweep) return;
  auto free = [&](std::vector<uint32_t>& list) {
    std::erase_if(list, [&](uint32_t index) {
      Slot& s = t.slots[index];
      if (s.data->alive) return false;
      *s.data = TweenData{};
      s.inUse = false;
      ++s.generation;
      if (s.generation == 0) s.generation = 1;
      t.freeSlots.push_back(index);
      return true;
    });
  };
  free(t.active);
  free(t.pending);
  t.needsSweep = false;
}

std::pair<uint32_t, TweenData*> NewTween(Object* target, Kind kind, float duration) {
  Table& t = T();
  uint32_t index;
  if (!t.freeSlots.empty()) {
    index = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{std::make_unique<TweenData>()});
  }
  Slot& s = t.slots[index];
  s.inUse = true;
  TweenData& d = *s.data;
  d.target = ObjectRef(target);
  d.kind = kind;
  d.duration = std::max(duration, 0.0f);
  d.alive = true;
  ++t.live;
  t.pending.push_back(index);
  return {index, &d};
}

bool IsPosition(Kind k) {
  return k == Kind::Position || k == Kind::LocalPosition || k == Kind::ShakePosition;
}

bool IsShake(Kind k) { return k == Kind::ShakePosition || k == Kind::ShakeScale; }

// --- Reading and writing the target ---

glm::vec3 ReadVector(const TweenData& d, const Object& o) {
  switch (d.kind) {
    case Kind::Position:
      return o.Position();
    case Kind::LocalPosition:
    case Kind::ShakePosition:
      return o.LocalPosition();
    default:
      return o.LocalScale();
  }
}

void WriteVector(const TweenData& d, Object& o, glm::vec3 v) {
  if (d.snapping && IsPosition(d.kind)) v = glm::round(v);
  switch (d.kind) {
    case Kind::Position:
      o.SetPosition(v);
      break;
    case Kind::LocalPosition:
    case Kind::ShakePosition:
      o.SetLocalPosition(v);
      break;
    default:
      o.SetLocalScale(v);
      break;
  }
}

glm::quat ReadRotation(const TweenData& d, const Object& o) {
  return d.kind == Kind::Rotation ? o.Rotation() : o.LocalRotation();
}

void WriteRotation(const TweenData& d, Object& o, const glm::quat& q) {
  const glm::quat n = glm::normalize(q);
  if (d.kind == Kind::Rotation)
    o.SetRotation(n);
  else
    o.SetLocalRotation(n);
}

bool IsRotation(Kind k) { return k == Kind::Rotation || k == Kind::LocalRotation; }

// Reads the start value once the delay has passed and works out the end value.
void Begin(TweenData& d, Object& o) {
  d.started = true;
  if (IsRotation(d.kind)) {
    d.fromQ = ReadRotation(d, o);
    if (d.mode == RotateMode::Fast) {
      d.toQ = d.relative ? d.fromQ * QuatFromEuler(d.end) : QuatFromEuler(d.end);
    } else {
      d.from = EulerFromQuat(d.fromQ);
      d.to = d.end;
    }
    return;
  }
  d.from = ReadVector(d, o);
  d.to = d.relative ? d.from + d.end : d.end;
}

// Offset of a shake at cycle progress u in [0, 1]: legs of equal length between the points.
glm::vec3 ShakeOffset(const TweenData& d, float u) {
  const auto n = static_cast<int>(d.shakePoints.size());
  const float x = u * static_cast<float>(n);
  const int leg = std::clamp(static_cast<int>(x), 0, n - 1);
  const glm::vec3 a = leg == 0 ? glm::vec3(0.0f) : d.shakePoints[leg - 1];
  const glm::vec3 b = d.shakePoints[leg];
  return glm::mix(a, b, EvaluateEase(d.ease, x - static_cast<float>(leg)));
}

// Puts the target where cycle progress u (0..1, already reversed for a backward yoyo leg) says.
void Apply(const TweenData& d, Object& o, float u) {
  if (IsShake(d.kind)) {
    WriteVector(d, o, d.from + ShakeOffset(d, u));
    return;
  }
  const float e = EvaluateEase(d.ease, u);
  if (!IsRotation(d.kind)) {
    WriteVector(d, o, d.from + (d.to - d.from) * e);
    return;
  }
  if (d.mode == RotateMode::Fast)
    WriteRotation(d, o, glm::slerp(d.fromQ, d.toQ, e));
  else if (d.relative)
    WriteRotation(d, o, d.fromQ * QuatFromEuler(d.to * e));
  else
    WriteRotation(d, o, QuatFromEuler(d.from + (d.to - d.from) * e));
}

// Sets the value the last cycle ends on: the end, or the start after an even yoyo count.
void ApplyFinal(const TweenData& d, Object& o) {
  const bool backAtStart = d.loopType == LoopType::Yoyo && d.loops % 2 == 0;
  if (IsShake(d.kind)) {
    // Exactly the start value, unrounded: a shake leaves no trace.
    if (d.kind == Kind::ShakePosition)
      o.SetLocalPosition(d.from);
    else
      o.SetLocalScale(d.from);
  } else if (backAtStart) {
    if (IsRotation(d.kind))
      WriteRotation(d, o, d.fromQ);
    else
      WriteVector(d, o, d.from);
  } else {
    Apply(d, o, 1.0f);
  }
}

// One tween's share of a pass.
void Step(TweenData& d, float dt) {
  Object* o = d.target.Get();
  if (!o) {  // target gone: end quietly
    MarkDead(d);
    return;
  }
  d.elapsed += dt;
  if (d.elapsed < d.delay) return;
  if (!d.started) Begin(d, *o);

  const double p = d.elapsed - d.delay;
  const double duration = d.duration;
  const bool endless = d.loops < 0;
  if (!endless && p >= duration * d.loops) {
    ApplyFinal(d, *o);
    MarkDead(d);
    if (d.onComplete) {
      auto callback = std::move(d.onComplete);
      d.onComplete = nullptr;
      callback();
    }
    return;
  }
  if (duration <= 0.0) {  // endless and instant: sit on the end value
    Apply(d, *o, 1.0f);
    return;
  }
  const double cycles = std::floor(p / duration);
  float u = static_cast<float>((p - cycles * duration) / duration);
  const bool backward =
      d.loopType == LoopType::Yoyo && std::fmod(cycles, 2.0) == 1.0;
  if (backward) u = 1.0f - u;
  Apply(d, *o, u);
}

// Shake points: each direction is the reverse of the previous one, tilted by up to
// `randomness` degrees towards a random side; the first is random over the sphere.
std::vector<glm::vec3> MakeShakePoints(float duration, float strength, int vibrato,
                                       float randomness, bool fadeOut) {
  const int n = std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
  randomness = std::clamp(randomness, 0.0f, 180.0f);
  std::vector<glm::vec3> points(n, glm::vec3(0.0f));
  const float z = Random::Range(-1.0f, 1.0f);
  const float phi = glm::radians(Random::Range(0.0f, 360.0f));
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  glm::vec3 dir(r * std::cos(phi), r * std::sin(phi), z);
  for (int i = 0; i < n - 1; ++i) {
    if (i > 0) {
      const glm::vec3 back = -dir;
      const glm::vec3 helper = std::abs(back.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
      const glm::vec3 a = glm::normalize(glm::cross(back, helper));
      const glm::vec3 b = glm::cross(back, a);
      const float side = glm::radians(Random::Range(0.0f, 360.0f));
      const glm::vec3 axis = a * std::cos(side) + b * std::sin(side);
      const float tilt = glm::radians(Random::Range(0.0f, randomness));
      dir = glm::normalize(glm::angleAxis(tilt, axis) * back);
    }
    const float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n) : 1.0f;
    points[i] = dir * (strength * fade);
  }
  return points;
}

struct Made {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no tween (null target)
  TweenData* data = nullptr;
};

Made Make(Object* target, Kind kind, const glm::vec3& end, float duration) {
  if (!target) return {};
  auto [index, d] = NewTween(target, kind, duration);
  d->end = end;
  return {index, T().slots[index].generation, d};
}

}  // namespace

// --- Tween handle ---

Tween& Tween::SetEase(Ease ease) {
  if (TweenData* d = Lookup(index_, generation_)) d->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (TweenData* d = Lookup(index_, generation_); d && !d->started)
    d->delay = std::max(seconds, 0.0f);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (TweenData* d = Lookup(index_, generation_)) {
    d->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
    d->loopType = type;
  }
  return *this;
}

Tween& Tween::Relative(bool relative) {
  if (TweenData* d = Lookup(index_, generation_); d && !d->started && !IsShake(d->kind))
    d->relative = relative;
  return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
  if (TweenData* d = Lookup(index_, generation_)) d->snapping = snapping;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenData* d = Lookup(index_, generation_)) d->onComplete = std::move(callback);
  return *this;
}

void Tween::Kill() {
  if (TweenData* d = Lookup(index_, generation_)) {
    MarkDead(*d);
    Sweep();
  }
}

bool Tween::IsActive() const { return Lookup(index_, generation_) != nullptr; }

// --- Factories ---

Tween Tweens::Move(Object* target, const glm::vec3& end, float duration, bool snapping) {
  const Made m = Make(target, Kind::Position, end, duration);
  if (m.data) m.data->snapping = snapping;
  return Tween(m.index, m.generation);
}

Tween Tweens::MoveLocal(Object* target, const glm::vec3& end, float duration, bool snapping) {
  const Made m = Make(target, Kind::LocalPosition, end, duration);
  if (m.data) m.data->snapping = snapping;
  return Tween(m.index, m.generation);
}

Tween Tweens::Rotate(Object* target, const glm::vec3& endDegrees, float duration,
                     RotateMode mode) {
  const Made m = Make(target, Kind::Rotation, endDegrees, duration);
  if (m.data) m.data->mode = mode;
  return Tween(m.index, m.generation);
}

Tween Tweens::RotateLocal(Object* target, const glm::vec3& endDegrees, float duration,
                          RotateMode mode) {
  const Made m = Make(target, Kind::LocalRotation, endDegrees, duration);
  if (m.data) m.data->mode = mode;
  return Tween(m.index, m.generation);
}

Tween Tweens::ScaleLocal(Object* target, const glm::vec3& end, float duration) {
  const Made m = Make(target, Kind::LocalScale, end, duration);
  return Tween(m.index, m.generation);
}

Tween Tweens::ShakePosition(Object* target, float duration, float strength, int vibrato,
                            float randomness, bool snapping, bool fadeOut) {
  const Made m = Make(target, Kind::ShakePosition, glm::vec3(0.0f), duration);
  if (m.data) {
    m.data->ease = Ease::OutSine;
    m.data->snapping = snapping;
    m.data->shakePoints = MakeShakePoints(duration, strength, vibrato, randomness, fadeOut);
  }
  return Tween(m.index, m.generation);
}

Tween Tweens::ShakeScale(Object* target, float duration, float strength, int vibrato,
                         float randomness, bool fadeOut) {
  const Made m = Make(target, Kind::ShakeScale, glm::vec3(0.0f), duration);
  if (m.data) {
    m.data->ease = Ease::OutSine;
    m.data->shakePoints = MakeShakePoints(duration, strength, vibrato, randomness, fadeOut);
  }
  return Tween(m.index, m.generation);
}

// --- By target ---

namespace {

template <class Fn>
void ForEachLiveOf(const Object* target, Fn&& fn) {
  if (!target) return;
  Table& t = T();
  const ObjectId id = target->Id();
  for (const auto* list : {&t.active, &t.pending})
    for (uint32_t index : *list) {
      TweenData& d = *t.slots[index].data;
      if (d.alive && d.target.id == id) fn(d);
    }
}

}  // namespace

int Tweens::Kill(const Object* target) {
  int killed = 0;
  ForEachLiveOf(target, [&](TweenData& d) {
    MarkDead(d);
    ++killed;
  });
  Sweep();
  return killed;
}

int Tweens::Count(const Object* target) {
  int count = 0;
  ForEachLiveOf(target, [&](TweenData&) { ++count; });
  return count;
}

int Tweens::Total() { return T().live; }

bool Tweens::Elapsed(const Object* target, double& seconds) {
  bool found = false;
  ForEachLiveOf(target, [&](TweenData& d) {
    if (!found) seconds = d.elapsed, found = true;
  });
  return found;
}

bool Tweens::SetElapsed(const Object* target, double seconds) {
  bool found = false;
  ForEachLiveOf(target, [&](TweenData& d) {
    if (!found) d.elapsed = seconds, found = true;
  });
  return found;
}

// --- Main loop ---

void Tweens::Update(float scaledDeltaSeconds) {
  Table& t = T();
  if (t.updating) return;  // a callback asked for a nested pass: the running one covers it
  t.updating = true;
  t.active.insert(t.active.end(), t.pending.begin(), t.pending.end());
  t.pending.clear();
  const float dt = std::max(scaledDeltaSeconds, 0.0f);
  // Index loop: callbacks add to `pending` and may grow `slots`, never `active`.
  for (size_t i = 0; i < t.active.size(); ++i) {
    TweenData& d = *t.slots[t.active[i]].data;
    if (d.alive) Step(d, dt);
  }
  t.updating = false;
  Sweep();
}

void Tweens::Clear() {
  Table& t = T();
  for (const auto* list : {&t.active, &t.pending})
    for (uint32_t index : *list) MarkDead(*t.slots[index].data);
  Sweep();
}

}  // namespace eng
