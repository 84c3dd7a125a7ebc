#pragma once
// Private: the live (enabled, active) components of one render type, in the order they came
// on. Components add themselves in OnEnable and leave in OnDisable, so the renderer walks a
// short list instead of searching the scene every frame.
#include <algorithm>
#include <vector>

#include "engine/core/Object.h"

namespace eng::render_detail {

template <class T>
class LiveList {
 public:
  static std::vector<T*>& Items() {
    // Never destroyed: scenes held by other statics switch their components off after it would.
    static auto* items = new std::vector<T*>();
    return *items;
  }
  static void Add(T* c) {
    auto& v = Items();
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  }
  static void Remove(T* c) {
    auto& v = Items();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
  }
  /// The live components whose object belongs to scene (a scene being torn down still counts).
  template <class Fn>
  static void ForScene(const Scene& scene, Fn&& fn) {
    for (T* c : Items())
      if (&c->GetObject().GetScene() == &scene) fn(*c);
  }
};

}  // namespace eng::render_detail
