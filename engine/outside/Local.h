#pragma once
// The local stand-ins of the outside services (see Outside.h). Their state is public for the
// game's overlay and screens, which draw what a real service would show, and for tests.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/outside/Outside.h"

namespace eng::outside {

class ServiceStore;

/// Rewarded videos played as an overlay. While one shows, the game clock stands still (time
/// scale 0) and the game's audio is paused; both come back as they were when it ends.
class LocalAds : public Ads {
 public:
  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady(const std::string& placementId) const override;
  void Show(const std::string& placementId, ShowOptions options) override;

  /// A video is on screen.
  bool Showing() const { return showing_; }
  /// Real seconds the video has played, and its length.
  double Elapsed() const { return elapsed_; }
  double Duration() const { return duration_; }
  /// Whole seconds left, as the countdown shows them (rounded up).
  int SecondsLeft() const;
  /// The close control is shown (closing now skips the video).
  bool Closable() const { return showing_ && elapsed_ >= closeAfter_; }
  /// The viewer closes the video: a skip, only once the close control shows.
  void Close();

  // For scenarios and tests.
  bool Initialized() const { return initialized_; }
  int Shows() const { return shows_; }
  int LastResult() const { return lastResult_; }   ///< -1 before the first result
  double GameTimeSinceResult() const;              ///< game seconds since the last result

  void Update(double realDelta);
  void Reset();

 private:
  void End(ShowResult r);

  bool initialized_ = false;
  bool testMode_ = false;
  double initializedAt_ = 0.0;  // real time
  bool showing_ = false;
  double elapsed_ = 0.0;
  double duration_ = 0.0;
  double closeAfter_ = 0.0;
  float heldScale_ = 1.0f;
  bool pausedAudio_ = false;
  ShowOptions options_;
  int shows_ = 0;
  int lastResult_ = -1;
  double resultGameTime_ = 0.0;
};

/// The local user's game services: sign-in, an ID token, the leaderboard and achievements kept
/// in the preference database, and which of the two screens is open.
class LocalGameServices : public GameServices {
 public:
  void InitializeInstance(const ClientConfig& config) override;
  void SetDebugLog(bool on) override { debugLog_ = on; }
  void Activate() override { activated_ = true; }
  void Authenticate(Done done) override;
  std::string IdToken() const override;
  void ReportScore(int64_t score, const std::string& leaderboardId, Done done) override;
  void ReportProgress(const std::string& achievementId, double percent, Done done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;

  enum class Screen { None, Achievements, Leaderboard };
  Screen OpenScreen() const { return screen_; }
  /// The player leaves the open screen.
  void CloseScreen() { screen_ = Screen::None; }
  /// Once a frame: the back key belongs to an open screen, as on the platform, where the
  /// screen sits over the game; it closes that screen and goes no further.
  void Update();

  struct Entry {
    int64_t score = 0;
    std::string date;  ///< when the score was first reported, "YYYY-MM-DD"
  };
  /// The leaderboard's entries, best first (at most `limit`).
  std::vector<Entry> Leaderboard(const std::string& leaderboardId, size_t limit = 10) const;
  /// The leaderboards' ids that hold entries (registration order).
  struct Achievement {
    double percent = 0.0;
    std::string reachedAt;  ///< date it reached 100, empty when not reached
  };
  /// The stored progress of an achievement (0 and not reached when never reported).
  Achievement Progress(const std::string& achievementId) const;
  bool Reached(const std::string& achievementId) const { return Progress(achievementId).percent >= 100.0; }

  // Every request of this launch, for scenarios and tests.
  struct Report {
    std::string id;
    double value = 0.0;  ///< percent, or the score
    bool accepted = false;
  };
  const std::vector<Report>& ProgressReports() const { return progressReports_; }
  const std::vector<Report>& ScoreReports() const { return scoreReports_; }
  bool SignedIn() const { return signedIn_; }
  int AuthenticateRequests() const { return authRequests_; }
  bool TokenIssued() const { return !IdToken().empty(); }
  /// True when `token` is the ID token issued in this launch (the authentication service's check).
  bool CheckToken(const std::string& token) const;

  void Bind(ServiceStore* store) { store_ = store; }
  void Reset();

 private:
  ClientConfig config_;
  bool initialized_ = false;
  bool debugLog_ = false;
  bool activated_ = false;
  bool signedIn_ = false;
  int authRequests_ = 0;
  uint64_t tokenFrame_ = 0;  // frame from which the token reads; 0 = none coming
  std::string token_;
  Screen screen_ = Screen::None;
  std::vector<Report> progressReports_;
  std::vector<Report> scoreReports_;
  ServiceStore* store_ = nullptr;
};

/// Authentication with a worker thread: sign-ins are answered there (as the hosted service
/// does). The user id is a random id made at first use and kept in the preference database;
/// the display name is the system's user name.
class LocalAuth : public Auth {
 public:
  LocalAuth();
  ~LocalAuth() override;
  void SignInWithCredential(const Credential& credential, AuthHandler handler) override;
  void SignInAnonymously(AuthHandler handler) override;

  /// Who signs in (set at each launch from the store and the system).
  void SetUser(AuthUser user);
  /// Counts a frame (main thread): "slow" answers wait for frames, not wall time. Waits (up to
  /// a moment) for the worker to answer what is due, so an answer lands in a known frame even
  /// when headless frames run much faster than real time.
  void Tick();
  /// Drops the sign-ins not yet answered (quit).
  void DropPending();
  /// A fresh launch: counters back to zero.
  void ResetCounters();

  // For scenarios and tests.
  int Requests() const { return requests_.load(); }
  int Answered() const { return answered_.load(); }
  /// Whether the last handler ran off the main thread.
  bool LastAnsweredOffMain() const { return lastOffMain_.load(); }

 private:
  struct Job {
    uint64_t dueTick = 0;
    bool anonymous = false;
    bool tokenValid = false;
    std::string mode;
    AuthHandler handler;
  };
  void Enqueue(Job job);
  void Run();
  /// What the service answers to a job (worker thread, or main thread on the web).
  AuthResult Answer(const Job& job) const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  int inFlight_ = 0;  // handlers running now
  std::deque<Job> jobs_;
  AuthUser user_;
  uint64_t ticks_ = 0;
  bool stop_ = false;
  std::atomic<int> requests_{0};
  std::atomic<int> answered_{0};
  std::atomic<bool> lastOffMain_{false};
  std::thread worker_;
};

/// Events as JSON lines {"time": ISO-8601 UTC, "event": name} in a file of the data folder;
/// beyond the size limit the file moves to "<file>.1" (replacing the older one) and a new one
/// begins. Any thread.
class LocalAnalytics : public Analytics {
 public:
  void LogEvent(const std::string& name) override;
  void SetFile(std::filesystem::path file);
  /// The settings it works by (kept here: events may come from any thread).
  void Configure(bool fail, int64_t maxBytes);
  const std::filesystem::path& File() const { return file_; }
  /// Events logged in this launch, in order.
  std::vector<std::string> Logged() const;
  int Count(const std::string& name) const;
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::vector<std::string> logged_;
  bool failLogged_ = false;
  bool fail_ = false;
  int64_t maxBytes_ = 256 * 1024;
};

}  // namespace eng::outside
