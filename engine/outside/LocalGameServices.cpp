// The local user's game services. Answers come in later frames, on the main thread; the
// leaderboard and achievements are kept in the service tables of the preference database.
#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/outside/Local.h"
#include "engine/outside/OutsideInternal.h"
#include "engine/outside/ServiceStore.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace eng::outside {
namespace {
// Ids must match exactly, case included; with an empty registration each id is refused.
bool Registered(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

// Authenticate needs this call and the activation before it. config_ is read again when the
// sign-in answer comes, where requestIdToken decides whether a token is made.
void LocalGameServices::InitializeInstance(const ClientConfig& config) {
  config_ = config;
  initialized_ = true;
}

// Hands each answer to AfterFrames, so done is not called from inside this call. The sign-in mode
// and delay are read now, the token settings only when the answer comes.
void LocalGameServices::Authenticate(Done done) {
  ++authRequests_;
  const Settings& s = CurrentSettings();
  if (!initialized_ || !activated_) {
    log::Error("game services: sign-in asked before the services were initialised and activated");
    detail::AfterFrames(1, [done] { if (done) done(false); });
    return;
  }
  // With gamesSigninFrames at 2, "slow" answers after 60 frames instead of 2.
  const int frames = s.gamesSignin == "slow" ? s.gamesSigninFrames * 30 : s.gamesSigninFrames;
  if (s.gamesSignin == "refuse") {
    detail::AfterFrames(frames, [this, done] {
      if (debugLog_) log::Info("game services: the local player declined to sign in");
      if (done) done(false);
    });
    return;
  }
  detail::AfterFrames(frames, [this, done] {
    const Settings& now = CurrentSettings();
    // A repeated sign-in also answers true but keeps the first token, so one already handed out
    // still passes CheckToken.
    if (!signedIn_) {
      signedIn_ = true;
      if (config_.requestIdToken && now.gamesToken != "never") {
        token_ = detail::RandomHex(32);
        const int wait = now.gamesToken == "slow" ? now.gamesTokenFrames * 10 : now.gamesTokenFrames;
        // The token is made now but held back until this frame: signed in at frame 100 with
        // gamesTokenFrames at 3, "slow" gives 100 + 30 = 130. The player can thus be signed in
        // while IdToken is still empty.
        tokenFrame_ = Time::FrameCount() + static_cast<uint64_t>(wait);
      }
    }
    if (debugLog_) log::Info("game services: the local player is signed in");
    if (done) done(true);
  });
}

// The screen is tested first, so the back key is taken from the input only while a screen is open
// and is otherwise left for the game.
void LocalGameServices::Update() {
  if (screen_ != Screen::None && Input::TakeBackKey()) CloseScreen();
}

std::string LocalGameServices::IdToken() const {
  // A tokenFrame_ of 0 means that no token was made. Both cases give an empty string, so a caller
  // who waits for the token has to ask again in later frames.
  if (tokenFrame_ == 0 || Time::FrameCount() < tokenFrame_) return {};
  return token_;
}

bool LocalGameServices::CheckToken(const std::string& token) const {
  const std::string issued = IdToken();
  // Until the token is due nothing passes, not even an empty string. Equal sizes also keep
  // issued[i] in range below.
  if (issued.empty() || token.size() != issued.size()) return false;
  unsigned diff = 0;  // the whole string is compared, whatever the first difference
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned>(token[i] ^ issued[i]);
  return diff == 0;
}

// The first check that fails decides and logs; a missing store, or one that does not take the
// score, leaves ok false without a line here. The outcome is settled now, and done hears of it two
// frames later.
void LocalGameServices::ReportScore(int64_t score, const std::string& leaderboardId, Done done) {
  const Settings& s = CurrentSettings();
  bool ok = false;
  if (!signedIn_) log::Error("game services: score report refused: nobody is signed in");
  else if (!Registered(CurrentRegistration().leaderboards, leaderboardId))
    log::Error("game services: score report refused: '{}' is not a leaderboard of this game", leaderboardId);
  else if (s.gamesScore == "fail") log::Error("game services: score report failed (told to fail)");
  else if (store_ && store_->AddScore(leaderboardId, score, detail::Today())) ok = true;
  // Refused reports are recorded too, with ok telling them apart.
  scoreReports_.push_back({leaderboardId, static_cast<double>(score), ok});
  if (ok && debugLog_) log::Info("game services: score {} reported to {}", score, leaderboardId);
  detail::AfterFrames(2, [done, ok] { if (done) done(ok); });
}

// Works like ReportScore, with one more check: NaN would pass through std::clamp unchanged, so
// progress has to be finite before it is clamped and stored.
void LocalGameServices::ReportProgress(const std::string& achievementId, double percent, Done done) {
  const Settings& s = CurrentSettings();
  bool ok = false;
  if (!signedIn_) log::Error("game services: achievement report refused: nobody is signed in");
  else if (!Registered(CurrentRegistration().achievements, achievementId))
    log::Error("game services: achievement report refused: '{}' is not an achievement of this game", achievementId);
  else if (!std::isfinite(percent)) log::Error("game services: achievement report refused: progress is not a number");
  else if (s.gamesAchievement == "fail") log::Error("game services: achievement report failed (told to fail)");
  else if (store_ && store_->SetProgress(achievementId, std::clamp(percent, 0.0, 100.0), detail::Today())) ok = true;
  // The record keeps the percent as it was given: a report of 130 is stored as 100 but listed here
  // as 130.
  progressReports_.push_back({achievementId, percent, ok});
  if (ok && debugLog_) log::Info("game services: achievement {} at {}%", achievementId, percent);
  detail::AfterFrames(2, [done, ok] { if (done) done(ok); });
}

void LocalGameServices::ShowAchievementsUI() {
  if (!signedIn_) {
    log::Error("game services: the achievements screen needs a signed-in player");
    return;
  }
  // There is one screen_, so this replaces an open leaderboard.
  screen_ = Screen::Achievements;
}

void LocalGameServices::ShowLeaderboardUI() {
  if (!signedIn_) {
    log::Error("game services: the leaderboard screen needs a signed-in player");
    return;
  }
  screen_ = Screen::Leaderboard;
}

std::vector<LocalGameServices::Entry> LocalGameServices::Leaderboard(const std::string& leaderboardId,
                                                                      size_t limit) const {
  std::vector<Entry> out;
  if (!store_) return out;
  for (const auto& s : store_->Scores(leaderboardId, limit)) out.push_back({s.score, s.date});
  return out;
}

LocalGameServices::Achievement LocalGameServices::Progress(const std::string& achievementId) const {
  if (!store_) return {};
  if (auto p = store_->GetProgress(achievementId)) return {p->percent, p->reachedAt};
  return {};
}

// Assigning a fresh object clears the sign-in, token, reports and configuration together. The
// store pointer is carried over because Bind sets it separately; the services have to be
// initialised again before the next sign-in.
void LocalGameServices::Reset() {
  ServiceStore* store = store_;
  *this = LocalGameServices();
  store_ = store;
}

}  // namespace eng::outside
