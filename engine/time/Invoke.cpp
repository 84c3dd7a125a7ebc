/*
 * Keeps delayed calls in one list that After appends to and RunDue works through. Cancelling only
 * marks an entry; RunDue erases marked and ownerless entries once its batch has run, so the list
 * never shrinks under a loop that is walking it, except through Clear.
 */
#include "engine/time/Invoke.h"

#include <algorithm>
#include <vector>

#include "engine/core/Object.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace eng {
namespace {
constexpr double kTimeEpsilon = 1e-5;  // same tolerance as routine waits

struct Call {
  Component* owner = nullptr;
  ObjectId ownerObject;
  const OpInfo* op = nullptr;
  double due = 0.0;
  // Unique per call: breaks ties between equal due times and finds the entry again in RunDue.
  uint64_t order = 0;
  bool cancelled = false;
};
struct Calls {
  std::vector<Call> pending;
  uint64_t nextOrder = 0;
};
Calls& S() {
  static Calls c;
  return c;
}
// Goes through the object's id and never touches the owner pointer, which may dangle by now.
bool Alive(const Call& c) {
  ObjectRef r;
  r.id = c.ownerObject;
  return !c.cancelled && r.Get() != nullptr;
}
// The address alone could match a newer component placed where a destroyed one was, so the object
// id must match too.
bool Owns(const Call& c, const Component& owner) {
  return c.owner == &owner && c.ownerObject == owner.GetObject().Id();
}
}  // namespace

bool Invoke::After(Component& owner, std::string_view opName, float delaySeconds) {
  const OpInfo* op = owner.Type().FindOp(opName);
  if (!op) {
    log::Error("delayed call: {} has no operation '{}' (declare it with b.Op in its Reflect)", owner.Type().name, opName);
    return false;
  }
  // A negative delay counts as zero. A call added while RunDue is running waits for the next
  // RunDue, even with no delay, as the batch is already chosen.
  S().pending.push_back({&owner, owner.GetObject().Id(), op, Time::GameTime() + std::max(0.0f, delaySeconds),
                         S().nextOrder++, false});
  return true;
}

void Invoke::Cancel(Component& owner, std::string_view opName) {
  for (auto& c : S().pending)
    if (Owns(c, owner) && c.op->name == opName) c.cancelled = true;
}

void Invoke::CancelAll(Component& owner) {
  for (auto& c : S().pending)
    if (Owns(c, owner)) c.cancelled = true;
}

int Invoke::Pending(const Component& owner, std::string_view opName) {
  int n = 0;
  for (auto& c : S().pending)
    if (Alive(c) && Owns(c, owner) && c.op->name == opName) ++n;
  return n;
}

int Invoke::Pending(std::string_view opName) {
  int n = 0;
  for (auto& c : S().pending)
    if (Alive(c) && c.op->name == opName) ++n;
  return n;
}

void Invoke::RunDue() {
  auto& pending = S().pending;
  const double now = Time::GameTime() + kTimeEpsilon;
  std::vector<std::pair<double, uint64_t>> due;
  for (const auto& c : pending)
    if (!c.cancelled && c.due <= now) due.emplace_back(c.due, c.order);
  // By due time, then scheduling order: (1.5, 4), (1.5, 2), (1.0, 7) run as 7, 2, 4.
  std::sort(due.begin(), due.end());
  for (const auto& [when, order] : due) {
    // Look it up again: an earlier call of this batch may have cancelled it or grown the list.
    auto it = std::find_if(pending.begin(), pending.end(), [o = order](const Call& c) { return c.order == o; });
    if (it == pending.end() || !Alive(*it)) continue;
    // Marked before the call so that Pending no longer counts it. Owner and op are copied out
    // because the operation may schedule more calls and reallocate the list, leaving the iterator
    // invalid.
    it->cancelled = true;
    Component* owner = it->owner;
    const OpInfo* op = it->op;
    op->Call(*owner);
  }
  // Calls whose owner is gone go too, not only the cancelled ones.
  pending.erase(std::remove_if(pending.begin(), pending.end(), [](const Call& c) { return !Alive(c); }), pending.end());
}

void Invoke::Clear() { S().pending.clear(); }

}  // namespace eng
