#pragma once
// The advertising service, as the game uses it: a rewarded-video placement that is initialised
// once, tested for readiness and shown with a result callback. Main thread only; the result is
// delivered on the main thread, in a later frame than the show request.
#include <functional>
#include <string>

namespace eng::outside {

/// What became of a shown video (the service's own numbering).
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

struct ShowOptions {
  /// Called once with the outcome of the show request.
  std::function<void(ShowResult)> resultCallback;
};

class Ads {
 public:
  virtual ~Ads() = default;
  /// Starts the service for the game `gameId`; videos become ready some time later.
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  /// True when a video of `placementId` can be shown now.
  virtual bool IsReady(const std::string& placementId) const = 0;
  /// Shows a video of `placementId`; options.resultCallback hears how it went (Failed at once,
  /// in the next frame, when nothing could be shown).
  virtual void Show(const std::string& placementId, ShowOptions options) = 0;
};

}  // namespace eng::outside
