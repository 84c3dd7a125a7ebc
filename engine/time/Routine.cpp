#include "engine/time/Routine.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace eng {

namespace {
// Waits that end within this much of their target count as ended, so a 1 s wait at 60 frames a
// second is 60 frames even though the float frame times do not sum to exactly 1.
constexpr double kTimeEpsilon = 1e-5;

struct Entry {
  Component* owner = nullptr;
  ObjectId ownerObject;
  uint32_t epoch = 0;
  uint32_t name = 0;
  Routine::Handle handle;
  bool stopped = false;
  bool executing = false;  ///< its body is on the stack (perhaps below a routine it started)
};

struct Scheduler {
  std::vector<std::unique_ptr<Entry>> entries;
  std::unordered_map<std::string, uint32_t> names;
  int depth = 0;  ///< routine bodies on the stack
  bool dirty = false;

  uint32_t Intern(std::string_view n) {
    auto it = names.find(std::string(n));
    if (it != names.end()) return it->second;
    const auto id = static_cast<uint32_t>(names.size() + 1);
    names.emplace(std::string(n), id);
    return id;
  }
  uint32_t Lookup(std::string_view n) const {
    auto it = names.find(std::string(n));
    return it == names.end() ? 0 : it->second;
  }
  static bool OwnerLive(const Entry& e) {
    ObjectRef r;
    r.id = e.ownerObject;
    return r.Get() && e.owner->IsActiveAndEnabled() && e.owner->Epoch() == e.epoch;
  }
  void Kill(Entry& e) {
    if (e.stopped) return;
    e.stopped = true;
    dirty = true;
    if (!e.executing && e.handle) {  // a running body is ended by Step once it suspends
      e.handle.destroy();
      e.handle = {};
    }
  }
  // Runs one step of e; ends it when its body returned or its owner stopped being live.
  void Step(Entry& e) {
    e.handle.promise().waitKind = 0;
    e.executing = true;
    ++depth;
    e.handle.resume();
    --depth;
    e.executing = false;
    if (e.stopped || e.handle.done() || !OwnerLive(e)) {
      e.stopped = false;  // let Kill destroy the frame now that it is suspended
      Kill(e);
      if (e.handle) {
        e.handle.destroy();
        e.handle = {};
      }
    }
  }
  void Compact() {
    if (!dirty || depth > 0) return;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return e->stopped; }), entries.end());
    dirty = false;
  }
  static bool Due(const Entry& e) {
    const auto& p = e.handle.promise();
    if (p.waitKind == 1) return Time::GameTime() + kTimeEpsilon >= p.waitUntil;
    if (p.waitKind == 2) return Time::FrameCount() >= p.waitFrame;
    return true;
  }
};

Scheduler& S() {
  static Scheduler s;
  return s;
}
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
  log::Error("a timed routine threw an exception; the game's routines must not throw");
  std::terminate();
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.waitKind = 1;
  p.waitUntil = Time::GameTime() + static_cast<double>(seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.waitKind = 2;
  p.waitFrame = Time::FrameCount() + 1;
}

void Routines::Start(Component& owner, std::string_view name, Routine body) {
  Routine::Handle h = body.Release();
  if (!h) return;
  if (!owner.IsActiveAndEnabled()) {
    // As a switched-off component cannot run routines, nothing starts.
    log::Error("routine '{}' not started: its component {} on '{}' is not active", name, owner.Type().name,
               owner.GetObject().Name());
    h.destroy();
    return;
  }
  Scheduler& s = S();
  auto e = std::make_unique<Entry>();
  e->owner = &owner;
  e->ownerObject = owner.GetObject().Id();
  e->epoch = owner.Epoch();
  e->name = s.Intern(name);
  e->handle = h;
  Entry* raw = e.get();
  s.entries.push_back(std::move(e));
  s.Step(*raw);
  s.Compact();
}

void Routines::Stop(Component& owner, std::string_view name) {
  Scheduler& s = S();
  const uint32_t id = s.Lookup(name);
  if (!id) return;
  for (auto& e : s.entries)
    if (e->name == id && e->owner == &owner && e->ownerObject == owner.GetObject().Id()) s.Kill(*e);
  s.Compact();
}

void Routines::StopAll(std::string_view name) {
  Scheduler& s = S();
  const uint32_t id = s.Lookup(name);
  if (!id) return;
  for (auto& e : s.entries)
    if (e->name == id) s.Kill(*e);
  s.Compact();
}

void Routines::StopAll(Component& owner) {
  Scheduler& s = S();
  for (auto& e : s.entries)
    if (e->owner == &owner && e->ownerObject == owner.GetObject().Id()) s.Kill(*e);
  s.Compact();
}

int Routines::Count(std::string_view name) {
  Scheduler& s = S();
  const uint32_t id = s.Lookup(name);
  int n = 0;
  for (auto& e : s.entries)
    if (e->name == id && !e->stopped && Scheduler::OwnerLive(*e)) ++n;
  return n;
}

int Routines::Count(const Component& owner, std::string_view name) {
  Scheduler& s = S();
  const uint32_t id = s.Lookup(name);
  int n = 0;
  for (auto& e : s.entries)
    if (e->name == id && e->owner == &owner && !e->stopped && Scheduler::OwnerLive(*e)) ++n;
  return n;
}

int Routines::Total() {
  int n = 0;
  for (auto& e : S().entries)
    if (!e->stopped && Scheduler::OwnerLive(*e)) ++n;
  return n;
}

void Routines::Resume() {
  Scheduler& s = S();
  const size_t count = s.entries.size();  // routines started during this phase wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    Entry& e = *s.entries[i];
    if (e.stopped) continue;
    if (!Scheduler::OwnerLive(e)) {
      s.Kill(e);
      continue;
    }
    if (Scheduler::Due(e)) s.Step(e);
  }
  s.Compact();
}

void Routines::Clear() {
  Scheduler& s = S();
  for (auto& e : s.entries) s.Kill(*e);
  s.Compact();
}

}  // namespace eng
