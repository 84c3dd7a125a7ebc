#pragma once
// The analytics service: events by name. Any thread may log.
#include <string>

namespace eng::outside {

class Analytics {
 public:
  virtual ~Analytics() = default;
  /// Records the event `name` (no parameters).
  virtual void LogEvent(const std::string& name) = 0;
};

}  // namespace eng::outside
