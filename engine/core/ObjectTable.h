#pragma once
// The one table of live objects, indexed by ObjectId. Private to engine/core.
#include <vector>

#include "engine/core/Handle.h"

namespace eng::detail {

class ObjectTable {
 public:
  static ObjectId Add(Object* obj);
  static void Remove(ObjectId id);
  static Object* Get(ObjectId id);
};

}  // namespace eng::detail
