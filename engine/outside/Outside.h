#pragma once
// The outside services the game talks to (advertising, the platform's game services, a hosted
// authentication service, analytics), each behind its interface, and the local stand-ins that
// do their jobs on this machine:
//   - rewarded videos play as an overlay the game draws from LocalAds' state;
//   - the local user's sign-in, leaderboard and achievements live in the preference database,
//     in tables of their own (never among the game's saved values);
//   - sign-ins of the authentication service finish on a worker thread;
//   - analytics events are appended as JSON lines to a bounded file in the data folder.
// A platform back-end replaces a stand-in with Install*; the game's code does not change.
//
// Each stand-in can be told to be slow, refuse, fail, cancel or never deliver (see Settings)
// so the game's failure paths can be played and tested. Depends on engine/time, engine/input,
// engine/audio, engine/core (values for scenarios), SQLite, nlohmann-json.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Reflection.h"
#include "engine/outside/Ads.h"
#include "engine/outside/Analytics.h"
#include "engine/outside/Auth.h"
#include "engine/outside/GameServices.h"

namespace eng::outside {

class LocalAds;
class LocalGameServices;
class LocalAuth;
class LocalAnalytics;

/// What the game is registered for with the services (its identifiers). The stand-ins refuse
/// anything else, as the real services do.
struct Registration {
  std::string adsGameId;                    ///< seven decimal digits
  std::vector<std::string> placements;      ///< rewarded-video placements
  std::vector<std::string> leaderboards;
  std::vector<std::string> achievements;
};

/// How the stand-ins behave. Each setting has a text name ("ads.mode") used in the settings
/// file, on the command line (--outside ads.mode=skip) and in scenarios (set outside.ads.mode skip).
struct Settings {
  // ads.mode: ok | slow (ready late) | none (never ready) | skip (the viewer closes it as soon as
  // the close control shows) | fail (playback fails)
  std::string adsMode = "ok";
  double adsReadyDelay = 1.0;   ///< ads.readyDelay: real seconds from initialise to ready ("slow": x10)
  double adsDuration = 5.0;     ///< ads.duration: real seconds of video
  double adsCloseAfter = 2.0;   ///< ads.closeAfter: real seconds until the close control shows
  // games.signin: ok | slow | refuse
  std::string gamesSignin = "ok";
  int gamesSigninFrames = 3;    ///< games.signinFrames: frames until the sign-in answers ("slow": x30)
  // games.token: ok | slow | never
  std::string gamesToken = "ok";
  int gamesTokenFrames = 20;    ///< games.tokenFrames: frames from sign-in to ID token ("slow": x10)
  std::string gamesScore = "ok";        ///< games.score: ok | fail
  std::string gamesAchievement = "ok";  ///< games.achievement: ok | fail
  std::string gamesDate;        ///< games.date: YYYY-MM-DD written on scores and achievements; empty: today
  // auth.mode: ok | slow (answers after authSlowFrames frames) | cancel | fail | never
  std::string authMode = "ok";
  int authSlowFrames = 90;      ///< auth.slowFrames
  // The local player as the service knows them; empty: the system user's name and an id made
  // once and kept. Screenshot runs fix both so their pictures do not depend on the machine.
  std::string authUserName;     ///< auth.userName
  std::string authUserId;       ///< auth.userId
  std::string analyticsMode = "ok";     ///< analytics.mode: ok | fail (the file cannot be written)
  int64_t analyticsMaxBytes = 256 * 1024;  ///< analytics.maxBytes: the file is rotated beyond this
  // The score server for online boards (http://HOST:PORT or https://HOST:PORT); empty: none,
  // the local stand-ins alone. online.name: the player's name on its boards.
  std::string onlineServer;     ///< online.server
  std::string onlineName;       ///< online.name
};

/// Sets one setting by name; false and a reason for an unknown name or a bad value.
bool SetSetting(const std::string& name, const std::string& value, std::string& error);
/// Applies a settings object ({"ads.mode": "skip", ...}); false and "PLACE: reason" on the first
/// bad entry (PLACE is where + "/" + the name).
bool LoadSettings(const nlohmann::json& j, const std::string& where, std::string& error);
const Settings& CurrentSettings();

/// Registers the game's identifiers (from its settings, at start-up).
void Register(Registration r);
const Registration& CurrentRegistration();

// --- The services the game calls ---
Ads& Advertising();
GameServices& Games();
Auth& Authentication();
Analytics& Events();

// --- Platform back-ends replace the stand-ins (before the first scene starts) ---
void InstallAds(std::unique_ptr<Ads> ads);
void InstallGameServices(std::unique_ptr<GameServices> games);
void InstallAuth(std::unique_ptr<Auth> auth);
void InstallAnalytics(std::unique_ptr<Analytics> analytics);

/// The stand-ins, for the game's overlay and screens and for tests; nullptr when a platform
/// back-end replaced them.
LocalAds* LocalAdsService();
LocalGameServices* LocalGames();
LocalAuth* LocalAuthService();
LocalAnalytics* LocalAnalyticsService();

/// Runs `fn` on the main thread, in outside::Update of the next frame (any thread may post).
void PostToMain(std::function<void()> fn);
/// True on the thread that called Open (the main thread).
bool OnMainThread();

// --- For the main loop ---
/// A launch: the stand-ins keep their tables in `prefsFile` (a connection of their own) and
/// their files in `dataDir`. Fresh per-launch state (sign-in, reports, events seen).
void Open(const std::filesystem::path& dataDir, const std::filesystem::path& prefsFile);
/// Once a frame, after physics and before UI taps and components: due callbacks, posted work,
/// the video's clock; takes the back key while a video shows.
void Update();
/// Quit: pending callbacks are dropped, the worker stops, the tables close.
void Close();

// --- Scenarios (the "outside." expression root) ---
/// Reads `path` (after "outside."); nullopt and error when it names nothing.
std::optional<Value> Read(const std::string& path, std::string& error);
/// Sets `path` (a setting name, e.g. "ads.mode"); false and error when it cannot be set.
bool Write(const std::string& path, const std::string& value, std::string& error);

}  // namespace eng::outside
