#pragma once
// The platform's game services, as the game uses them: sign-in of the local user with an ID
// token, score reports to a leaderboard, achievement progress reports and the services' two
// screens. Main thread only; every callback runs on the main thread, in a later frame than
// its request.
#include <cstdint>
#include <functional>
#include <string>

namespace eng::outside {

/// The client configuration the game hands to the services (what it asks them for).
struct ClientConfig {
  bool requestIdToken = false;  ///< issue an ID token for the signed-in user
};

/// Builds a ClientConfig the way the services' own builder does.
class ClientConfigBuilder {
 public:
  ClientConfigBuilder& RequestIdToken() {
    config_.requestIdToken = true;
    return *this;
  }
  ClientConfig Build() const { return config_; }

 private:
  ClientConfig config_;
};

class GameServices {
 public:
  using Done = std::function<void(bool success)>;
  virtual ~GameServices() = default;

  /// Sets the services up with `config`.
  virtual void InitializeInstance(const ClientConfig& config) = 0;
  /// Switches the services' own debug log lines on or off.
  virtual void SetDebugLog(bool on) = 0;
  /// Makes these services the game's social platform (sign-in, scores, achievements, screens).
  virtual void Activate() = 0;

  /// Signs the local user in; done(true) once signed in, done(false) when refused or failed.
  virtual void Authenticate(Done done) = 0;
  /// The signed-in user's ID token; empty until the services have one. A secret: never log,
  /// show or store it.
  virtual std::string IdToken() const = 0;

  /// Reports `score` to the leaderboard `leaderboardId`.
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, Done done) = 0;
  /// Reports the progress (percent, 0 to 100) of the achievement `achievementId`.
  virtual void ReportProgress(const std::string& achievementId, double percent, Done done) = 0;

  /// Shows the achievements screen.
  virtual void ShowAchievementsUI() = 0;
  /// Shows the leaderboard screen (the list of the game's leaderboards).
  virtual void ShowLeaderboardUI() = 0;
};

}  // namespace eng::outside
