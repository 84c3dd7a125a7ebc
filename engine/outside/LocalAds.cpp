// The local rewarded video: an overlay of a few seconds that the game draws from this state.
#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/outside/Local.h"
#include "engine/outside/OutsideInternal.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace eng::outside {
namespace {
// Plays a rewarded video as nothing but state and elapsed time. Show accepts a request only if
// IsReady agrees, which needs an accepted game id, a known placement and the ready delay behind
// it. Update then adds real time each frame until the mode, the viewer or the length ends the
// video, and each of these paths goes through End. Show and End work as a pair: what one changes
// in the time scale and the audio, the other puts back.
bool Registered(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

void LocalAds::Initialize(const std::string& gameId, bool testMode) {
  testMode_ = testMode;
  if (gameId.empty() || gameId != CurrentRegistration().adsGameId) {
    log::Error("ads: initialise refused: game id '{}' is not the registered one", gameId);
    initialized_ = false;
    return;
  }
  initialized_ = true;
  initializedAt_ = Time::RealTime();
  log::Info("ads: initialised for game {}{}", gameId, testMode ? " (test mode)" : "");
}

bool LocalAds::IsReady(const std::string& placementId) const {
  const Settings& s = CurrentSettings();
  if (!initialized_ || showing_ || s.adsMode == "none") return false;
  if (!Registered(CurrentRegistration().placements, placementId)) return false;
  // Real time is measured, so a paused game does not hold it up. With a ready delay of 2, "slow"
  // waits 20 seconds.
  const double delay = s.adsMode == "slow" ? s.adsReadyDelay * 10.0 : s.adsReadyDelay;
  return Time::RealTime() - initializedAt_ >= delay;
}

void LocalAds::Show(const std::string& placementId, ShowOptions options) {
  if (!IsReady(placementId)) {
    log::Error("ads: nothing to show for placement '{}'", placementId);
    auto cb = std::move(options.resultCallback);
    // The refusal is answered a frame later, so the callback does not run inside the caller's own
    // call to Show.
    detail::AfterFrames(1, [cb] {
      if (cb) cb(ShowResult::Failed);
    });
    return;
  }
  const Settings& s = CurrentSettings();
  ++shows_;
  showing_ = true;
  elapsed_ = 0.0;
  duration_ = s.adsDuration;
  closeAfter_ = std::min(s.adsCloseAfter, s.adsDuration);
  options_ = std::move(options);
  // The game stands still under the video, as it would behind a phone's video screen.
  heldScale_ = Time::TimeScale();
  Time::SetTimeScale(0.0f);
  // Audio that was already paused stays paused afterwards: End resumes it only if this video
  // paused it.
  pausedAudio_ = !Audio::AllPaused();
  if (pausedAudio_) Audio::PauseAll(true);
  log::Info("ads: showing a rewarded video for placement '{}' ({:.1f} s)", placementId, duration_);
}

int LocalAds::SecondsLeft() const {
  if (!showing_) return 0;
  // The small subtraction absorbs rounding noise: 2.0000000001 seconds left shows 2, not 3.
  return static_cast<int>(std::ceil(std::max(0.0, duration_ - elapsed_) - 1e-9));
}

void LocalAds::Close() {
  if (Closable()) End(ShowResult::Skipped);
}

double LocalAds::GameTimeSinceResult() const { return Time::GameTime() - resultGameTime_; }

void LocalAds::Update(double realDelta) {
  if (!showing_) return;
  // The back key belongs to the video while it shows: it closes it once closing is allowed.
  if (Input::TakeBackKey() && Closable()) return End(ShowResult::Skipped);
  elapsed_ += realDelta;
  const std::string& mode = CurrentSettings().adsMode;
  // A failing video still shows briefly: half a second, or 0.3 seconds when it is 0.6 long.
  if (mode == "fail" && elapsed_ >= std::min(0.5, duration_ / 2)) return End(ShowResult::Failed);
  if (mode == "skip" && Closable()) return End(ShowResult::Skipped);
  if (elapsed_ >= duration_) End(ShowResult::Finished);
}

void LocalAds::End(ShowResult r) {
  showing_ = false;
  Time::SetTimeScale(heldScale_);
  if (pausedAudio_) Audio::PauseAll(false);
  pausedAudio_ = false;
  lastResult_ = static_cast<int>(r);
  resultGameTime_ = Time::GameTime();
  static const char* const kNames[] = {"failed", "skipped", "finished"};
  log::Info("ads: video {}", kNames[lastResult_]);
  // The callback is taken out and the options are cleared before the call, because the callback
  // may call Show again and fill them anew.
  auto cb = std::move(options_.resultCallback);
  options_ = {};
  if (cb) cb(r);  // main thread, in the frame the video ends
}

void LocalAds::Reset() { *this = LocalAds(); }

}  // namespace eng::outside
