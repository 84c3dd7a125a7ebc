// The registry of the outside services, their settings, the main-thread queue and the
// scenario root. The stand-ins themselves are in Local*.cpp.
#include "engine/outside/Outside.h"

#ifdef __EMSCRIPTEN__
#include <cctype>
#include <cmath>
#include <limits>
#include <cerrno>
#include <cstdlib>
#endif

#include <charconv>
#include <ctime>
#include <mutex>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/outside/Local.h"
#include "engine/outside/Online.h"
#include "engine/outside/OutsideInternal.h"
#include "engine/outside/ServiceStore.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace eng::outside {
namespace {

struct State {
  Settings settings;
  Registration registration;
  std::unique_ptr<Ads> ads = std::make_unique<LocalAds>();
  std::unique_ptr<GameServices> games = std::make_unique<LocalGameServices>();
  std::unique_ptr<Auth> auth = std::make_unique<LocalAuth>();
  std::unique_ptr<Analytics> analytics = std::make_unique<LocalAnalytics>();
  std::unique_ptr<ServiceStore> store;
  std::thread::id mainThread = std::this_thread::get_id();
  struct Due {
    uint64_t frame;
    std::function<void()> fn;
  };
  std::vector<Due> due;  // main thread only
  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;
};

State& S() {
  // Built at the first call from anywhere, so other static objects can use it whatever their order
  // of construction. mainThread is then the calling thread until Open sets it.
  static State s;
  return s;
}

// An error stays one line: a newline or other control byte in a value is shown escaped.
std::string OneLine(const std::string& text) {
  std::string out;
  // Read as unsigned, so the bytes of UTF-8 letters (0x80 and up) pass unchanged, while the escape
  // byte 0x1b becomes the four characters \x1b.
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
    else out += static_cast<char>(c);
  }
  return out;
}

// The whole text has to be a number: "12px" stops before the end and is refused. "inf" and "nan"
// do parse, so the caller tests for a finite value.
bool ParseNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
#ifdef __EMSCRIPTEN__
  // emscripten's C++ library has no from_chars for floating point; strtod in the C locale reads
  // the same texts (it also skips leading spaces, which no setting holds).
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* stop = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // spoil a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &stop);
  if (stop != end || errno == ERANGE) return false;
  out = v;
  return true;
#else
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
#endif
}

bool OneOf(const std::string& v, std::initializer_list<const char*> allowed, std::string& error) {
  std::string list;
  for (const char* a : allowed) {
    if (v == a) return true;
    list += (list.empty() ? "" : ", ") + std::string(a);
  }
  error = "'" + v + "' is not one of " + list;
  return false;
}

}  // namespace

namespace detail {
void AfterFrames(int frames, std::function<void()> fn) {
  // The delay is at least one frame: asked with 0 in frame 100, fn is due in frame 101. Update
  // runs it, on the main thread.
  S().due.push_back({Time::FrameCount() + static_cast<uint64_t>(std::max(frames, 1)), std::move(fn)});
}
ServiceStore* Store() { return S().store.get(); }
}  // namespace detail

// The name picks the field and one of the readers below. Each reader writes its field only after
// all its checks, so a refused value leaves the old setting in place. The reader fills in error,
// and the end of the function puts the setting's name before it.
bool SetSetting(const std::string& name, const std::string& value, std::string& error) {
  Settings& s = S().settings;
  auto number = [&](double& out, double min) {
    double d;
    // The order matters: d has no value until ParseNumber succeeds.
    if (!ParseNumber(value, d) || !std::isfinite(d) || d < min) {
      error = fmt::format("'{}' is not a number of at least {}", value, min);
      return false;
    }
    out = d;
    return true;
  };
  auto whole = [&](auto& out, double min) {
    double d;
    if (!number(d, min)) return false;
    if (d != std::floor(d)) return error = "'" + value + "' is not a whole number", false;
    // Checked against the setting's own type before the cast (a cast of a number out of its
    // range is undefined, and in practice turned 1e15 into -2147483648).
    using Whole = std::remove_reference_t<decltype(out)>;
    // For a 32-bit int the upper bound is 2147483648.0, so 2147483647 passes and 2147483648 is
    // refused. Comparing with max + 1 also works for 64-bit types, whose maximum rounds up when
    // turned into a double.
    if (d < static_cast<double>(std::numeric_limits<Whole>::min()) ||
        d >= static_cast<double>(std::numeric_limits<Whole>::max()) + 1.0)
      return error = fmt::format("'{}' is out of range (at most {})", value, std::numeric_limits<Whole>::max()), false;
    out = static_cast<Whole>(d);
    return true;
  };
  auto mode = [&](std::string& out, std::initializer_list<const char*> allowed) {
    if (!OneOf(value, allowed, error)) return false;
    out = value;
    return true;
  };
  auto text = [&](std::string& out) {
    if (value.empty()) return error = "expected a text", false;
    out = value;
    return true;
  };
  auto date = [&](std::string& out) {
    std::tm t{};
    // strptime also takes one-digit months and days, so the length is checked first to keep each
    // date at 10 characters; *end then refuses anything left over.
    const char* end = value.size() == 10 ? strptime(value.c_str(), "%Y-%m-%d", &t) : nullptr;
    if (!end || *end) return error = "'" + value + "' is not a date (YYYY-MM-DD)", false;
    out = value;
    return true;
  };
  bool ok;
  if (name == "ads.mode") ok = mode(s.adsMode, {"ok", "slow", "none", "skip", "fail"});
  else if (name == "ads.readyDelay") ok = number(s.adsReadyDelay, 0.0);
  else if (name == "ads.duration") ok = number(s.adsDuration, 0.5);
  else if (name == "ads.closeAfter") ok = number(s.adsCloseAfter, 0.0);
  else if (name == "games.signin") ok = mode(s.gamesSignin, {"ok", "slow", "refuse"});
  else if (name == "games.signinFrames") ok = whole(s.gamesSigninFrames, 1);
  else if (name == "games.token") ok = mode(s.gamesToken, {"ok", "slow", "never"});
  else if (name == "games.tokenFrames") ok = whole(s.gamesTokenFrames, 1);
  else if (name == "games.score") ok = mode(s.gamesScore, {"ok", "fail"});
  else if (name == "games.achievement") ok = mode(s.gamesAchievement, {"ok", "fail"});
  else if (name == "games.date") ok = date(s.gamesDate);
  else if (name == "auth.mode") ok = mode(s.authMode, {"ok", "slow", "cancel", "fail", "never"});
  else if (name == "auth.slowFrames") ok = whole(s.authSlowFrames, 1);
  else if (name == "auth.userName") ok = text(s.authUserName);
  else if (name == "auth.userId") ok = text(s.authUserId);
  else if (name == "analytics.mode") ok = mode(s.analyticsMode, {"ok", "fail"});
  else if (name == "analytics.maxBytes") ok = whole(s.analyticsMaxBytes, 256);
  else if (name == "online.server") {
    // Takes a scheme, a host, an optional port and at most one closing slash; a path or a user
    // name is refused. The regex is built once, at first use.
    static const std::regex url(R"(https?://[A-Za-z0-9.-]+(:[0-9]{1,5})?/?)");
    ok = value.empty() || std::regex_match(value, url);
    // The closing slash is cut because the request paths begin with their own. An empty value
    // turns the online scores off from the next OnlineOpen.
    if (ok) s.onlineServer = value.empty() || value.back() != '/' ? value : value.substr(0, value.size() - 1);
    else error = "'" + value + "' is not http://HOST:PORT or https://HOST:PORT";
  } else if (name == "online.name") {
    ok = value.size() <= 60;  // the server says whether it takes the name
    if (ok) s.onlineName = value;
    else error = "a name is at most 20 characters";
  } else {
    error = OneLine("unknown outside-service setting '" + name + "'");
    return false;
  }
  if (!ok) {
    error = OneLine(name + ": " + error);
    return false;
  }
  // The local analytics keeps its own copy of these two values, so they are passed on after each
  // accepted setting. Other services read CurrentSettings when they need a value.
  if (auto* analytics = LocalAnalyticsService()) analytics->Configure(s.analyticsMode == "fail", s.analyticsMaxBytes);
  return true;
}

// Settings are applied one at a time, and the first bad one stops the loading; those before it
// stay applied.
bool LoadSettings(const nlohmann::json& j, const std::string& where, std::string& error) {
  if (!j.is_object()) return error = where + ": expected an object of settings", false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string value;
    if (it->is_string()) value = it->get<std::string>();
    else if (it->is_number()) value = it->dump();
    else return error = where + "/" + it.key() + ": expected a text or a number", false;
    std::string why;
    if (!SetSetting(it.key(), value, why)) return error = where + "/" + it.key() + ": " + why, false;
  }
  return true;
}

const Settings& CurrentSettings() { return S().settings; }

// Replaces the whole registration, so leaderboards and achievements have to come in the same call;
// the local game services refuse ids that are not in it.
void Register(Registration r) { S().registration = std::move(r); }
const Registration& CurrentRegistration() { return S().registration; }

Ads& Advertising() { return *S().ads; }
GameServices& Games() { return *S().games; }
Auth& Authentication() { return *S().auth; }
Analytics& Events() { return *S().analytics; }

// The old service is destroyed here, so references from the accessors above end with it. Only Open
// binds the store and sets the local user, so a local service has to be installed before Open to
// get them.
void InstallAds(std::unique_ptr<Ads> ads) { S().ads = std::move(ads); }
void InstallGameServices(std::unique_ptr<GameServices> games) { S().games = std::move(games); }
void InstallAuth(std::unique_ptr<Auth> auth) { S().auth = std::move(auth); }
void InstallAnalytics(std::unique_ptr<Analytics> analytics) { S().analytics = std::move(analytics); }

// These four give null once another implementation is installed; Open, Update and Close then leave
// that service alone.
LocalAds* LocalAdsService() { return dynamic_cast<LocalAds*>(S().ads.get()); }
LocalGameServices* LocalGames() { return dynamic_cast<LocalGameServices*>(S().games.get()); }
LocalAuth* LocalAuthService() { return dynamic_cast<LocalAuth*>(S().auth.get()); }
LocalAnalytics* LocalAnalyticsService() { return dynamic_cast<LocalAnalytics*>(S().analytics.get()); }

// May be called from any thread; fn runs in a later step on the main thread, when Update takes the
// list.
void PostToMain(std::function<void()> fn) {
  std::lock_guard lock(S().postedMutex);
  S().posted.push_back(std::move(fn));
}

bool OnMainThread() { return std::this_thread::get_id() == S().mainThread; }

// Settings have to be loaded before this: the user's name and id and the score server are read
// here. The store comes first because the game services and the local user depend on it.
void Open(const std::filesystem::path& dataDir, const std::filesystem::path& prefsFile) {
  State& s = S();
  s.mainThread = std::this_thread::get_id();
  s.store = prefsFile.empty() ? nullptr : ServiceStore::Open(prefsFile);
  if (!s.store) s.store = ServiceStore::Open(":memory:");  // this launch only (logged above)
  if (auto* ads = LocalAdsService()) ads->Reset();
  if (auto* games = LocalGames()) {
    // Reset keeps the old store pointer, so Bind has to follow it to replace that pointer with the
    // new store.
    games->Reset();
    games->Bind(s.store.get());
  }
  if (auto* auth = LocalAuthService()) {
    auth->ResetCounters();
    // The user id is read from the store, or made and saved there, so it lasts between launches;
    // in a memory store it lasts for this launch only, unless auth.userId is set.
    auth->SetUser(detail::LocalUser(s.store.get()));
  }
  if (auto* analytics = LocalAnalyticsService()) {
    analytics->Reset();
    analytics->SetFile(dataDir / "analytics.jsonl");
  }
  OnlineOpen(dataDir);
}

void Update() {
  State& s = S();
  // Tick comes first and waits a short while for answers that are due, so what their handlers post
  // can still run in this same call.
  if (auto* auth = LocalAuthService()) auth->Tick();
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(s.postedMutex);
    // The list is taken out under the lock and run without it. A callback can therefore call
    // PostToMain without blocking on itself; what it posts waits for the next Update.
    posted.swap(s.posted);
  }
  for (auto& fn : posted) fn();
  // Callbacks may queue more: run only those due now, later ones stay.
  const uint64_t now = Time::FrameCount();
  // Due callbacks are moved out before any of them runs, because one that calls AfterFrames adds
  // to s.due and would invalidate the iterators of this loop.
  std::vector<State::Due> run;
  for (auto it = s.due.begin(); it != s.due.end();) {
    if (it->frame <= now) {
      run.push_back(std::move(*it));
      it = s.due.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& d : run) d.fn();
  if (auto* ads = LocalAdsService()) ads->Update(Time::UnscaledDeltaTime());
  if (auto* games = LocalGames()) games->Update();
}

// The order matters. The sign-in worker is joined before the posted list is cleared, so its
// handlers cannot add to the list afterwards, and the game services let go of the store before it
// is destroyed. Callbacks still waiting are dropped without being called.
void Close() {
  State& s = S();
  OnlineClose();
  if (auto* auth = LocalAuthService()) auth->DropPending();
  if (auto* ads = LocalAdsService()) ads->Reset();
  if (auto* games = LocalGames()) games->Bind(nullptr);
  s.due.clear();
  {
    std::lock_guard lock(s.postedMutex);
    s.posted.clear();
  }
  s.store.reset();
}

}  // namespace eng::outside
