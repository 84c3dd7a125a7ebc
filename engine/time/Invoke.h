#pragma once
// Delayed calls: a component's operation called by name after a delay of game seconds.
// The operation is looked up when the call is scheduled. A call is due in the first frame whose
// game time is at least (now + delay), and runs in that frame's routine phase, after routines.
// Calls of a destroyed component are dropped.
#include <string_view>

namespace eng {

class Component;

class Invoke {
 public:
  /// Schedules owner's operation opName after delaySeconds of game time. An unknown operation
  /// is a programmer error: logged, nothing scheduled. Returns false then.
  static bool After(Component& owner, std::string_view opName, float delaySeconds);
  /// Cancels owner's pending calls of opName.
  static void Cancel(Component& owner, std::string_view opName);
  /// Cancels every pending call of owner.
  static void CancelAll(Component& owner);
  /// Pending calls of opName on owner.
  static int Pending(const Component& owner, std::string_view opName);
  /// Pending calls of opName on any component.
  static int Pending(std::string_view opName);

  // --- For the main loop ---
  /// Runs the calls that are due (frame phase 5).
  static void RunDue();
  static void Clear();
};

}  // namespace eng
