#pragma once
// A calm line at the foot of the screen, shown once per launch, when what the player earns is
// not reaching the disk (the store runs in memory or its writes fail for a few seconds). The
// game never shows an error: the log says why; this only tells the player.
#include <chrono>

namespace eng {

class Prefs;

class SaveNotice {
 public:
  /// Called in every drawn frame's draw phase, before the overlay is drawn.
  void Frame(Prefs* prefs);

  /// Shown when saving has failed this long without a break.
  static constexpr std::chrono::seconds kAfter{2};
  /// Shown for this long.
  static constexpr std::chrono::seconds kFor{5};

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point failingSince_{};
  Clock::time_point shownAt_{};
  bool shown_ = false;
};

}  // namespace eng
