// The "outside." root of scenario expressions: the stand-ins' state, and their settings.
#include <fmt/format.h>

#include "engine/audio/Audio.h"
#include "engine/outside/Local.h"
#include "engine/outside/Outside.h"

namespace eng::outside {
namespace {

// "report[2]" -> name "report", index 2; "report" -> index -1.
bool SplitIndexed(const std::string& seg, std::string& name, int& index) {
  // Set before the search, so a segment without a bracket leaves here with -1, which the readers
  // take as "no index given".
  index = -1;
  const auto open = seg.find('[');
  if (open == std::string::npos) {
    name = seg;
    return true;
  }
  // The bracket has to end the segment: "report[2]x" and a lone "report[" both fail here.
  if (seg.back() != ']') return false;
  name = seg.substr(0, open);
  try {
    // For "report[2]" the bracket is at 6 and the size is 9, so substr(7, 1) gives "2". Empty
    // brackets, text that is no number and a number too large for int all make stoi throw, which
    // becomes a plain false.
    index = std::stoi(seg.substr(open + 1, seg.size() - open - 2));
  } catch (...) {
    return false;
  }
  // A written "[-1]" is refused, otherwise it would pass for the no-index case.
  return index >= 0;
}

// Cuts at every dot and keeps empty pieces, so the result has at least one part:
// "games.report[0].id" gives three, "ads." gives "ads" and "".
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (true) {
    const auto dot = path.find('.', from);
    parts.push_back(path.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) return parts;
    from = dot + 1;
  }
}

// Matches the whole dotted name, before any splitting. Doubles are narrowed to float on the way
// out. A setting added to Settings needs a line here too, or scenarios cannot read it back.
std::optional<Value> SettingValue(const std::string& name) {
  const Settings& s = CurrentSettings();
  if (name == "ads.mode") return Value{s.adsMode};
  if (name == "ads.readyDelay") return Value{static_cast<float>(s.adsReadyDelay)};
  if (name == "ads.duration") return Value{static_cast<float>(s.adsDuration)};
  if (name == "ads.closeAfter") return Value{static_cast<float>(s.adsCloseAfter)};
  if (name == "games.signin") return Value{s.gamesSignin};
  if (name == "games.signinFrames") return Value{s.gamesSigninFrames};
  if (name == "games.token") return Value{s.gamesToken};
  if (name == "games.tokenFrames") return Value{s.gamesTokenFrames};
  if (name == "games.score") return Value{s.gamesScore};
  if (name == "games.achievement") return Value{s.gamesAchievement};
  if (name == "games.date") return Value{s.gamesDate};
  if (name == "auth.mode") return Value{s.authMode};
  if (name == "auth.slowFrames") return Value{s.authSlowFrames};
  if (name == "auth.userName") return Value{s.authUserName};
  if (name == "auth.userId") return Value{s.authUserId};
  if (name == "analytics.mode") return Value{s.analyticsMode};
  if (name == "analytics.maxBytes") return Value{static_cast<int>(s.analyticsMaxBytes)};
  return std::nullopt;
}

const char* ScreenName(LocalGameServices::Screen s) {
  switch (s) {
    case LocalGameServices::Screen::Achievements: return "achievements";
    case LocalGameServices::Screen::Leaderboard: return "leaderboard";
    default: return "none";
  }
}

// Shared by progress and score reports, which have the same record type. Without an index it
// answers how many were made, whatever follows the name; with one it needs a field in parts[2].
std::optional<Value> ReadReport(const std::vector<LocalGameServices::Report>& list, int index,
                                const std::vector<std::string>& parts, std::string& error) {
  if (index < 0) return Value{static_cast<int>(list.size())};
  // Indexes start at 0, so with 2 reports made, [2] is already an error. The comma in the return
  // stores the message first and then yields nullopt; the other error returns here work the same
  // way.
  if (index >= static_cast<int>(list.size()))
    return error = fmt::format("report [{}] does not exist ({} made)", index, list.size()), std::nullopt;
  const auto& r = list[static_cast<size_t>(index)];
  // A missing field becomes the empty string, matches none of the names below and ends in the
  // message that lists them.
  const std::string field = parts.size() > 2 ? parts[2] : "";
  if (field == "id") return Value{r.id};
  // Three names for the one stored number, so a scenario can use the word that suits the kind of
  // report.
  if (field == "value" || field == "percent" || field == "score") return Value{static_cast<float>(r.value)};
  if (field == "accepted") return Value{r.accepted};
  return error = "a report offers id, value (percent, score) and accepted", std::nullopt;
}

}  // namespace

// Setting names are tried first, then the path is taken as service.name, with an optional index
// and a third part. `error` is written only when the result is nullopt.
std::optional<Value> Read(const std::string& path, std::string& error) {
  if (auto v = SettingValue(path)) return v;
  const auto parts = Split(path);
  std::string name;
  int index = -1;
  // The size test must come first: it keeps parts[1] from being read on a path without a dot.
  if (parts.size() < 2 || !SplitIndexed(parts[1], name, index))
    return error = "outside." + path + " names nothing", std::nullopt;
  const std::string& service = parts[0];

  if (service == "ads") {
    LocalAds* ads = LocalAdsService();
    if (!ads) return error = "the advertising service is not the local one", std::nullopt;
    const auto& placements = CurrentRegistration().placements;
    // Speaks for the first registered placement only. With none registered the answer is false,
    // not an error, and front() is not called on an empty list.
    if (name == "ready") return Value{!placements.empty() && ads->IsReady(placements.front())};
    if (name == "initialized") return Value{ads->Initialized()};
    if (name == "showing") return Value{ads->Showing()};
    if (name == "closable") return Value{ads->Closable()};
    if (name == "secondsLeft") return Value{ads->SecondsLeft()};
    if (name == "elapsed") return Value{static_cast<float>(ads->Elapsed())};
    if (name == "shows") return Value{ads->Shows()};
    if (name == "lastResult") return Value{ads->LastResult()};
    if (name == "sinceResult") return Value{static_cast<float>(ads->GameTimeSinceResult())};
    if (name == "audioPaused") return Value{Audio::AllPaused()};
  } else if (service == "games") {
    LocalGameServices* games = LocalGames();
    if (!games) return error = "the game services are not the local ones", std::nullopt;
    if (name == "signedIn") return Value{games->SignedIn()};
    if (name == "authRequests") return Value{games->AuthenticateRequests()};
    if (name == "tokenReady") return Value{games->TokenIssued()};
    if (name == "screen") return Value{std::string(ScreenName(games->OpenScreen()))};
    if (name == "report") return ReadReport(games->ProgressReports(), index, parts, error);
    if (name == "scoreReport") return ReadReport(games->ScoreReports(), index, parts, error);
    if (name == "leaderboard") {
      const auto& boards = CurrentRegistration().leaderboards;
      // The first registered board is the one read; with no board registered the list is empty and
      // the count is 0.
      const auto entries = boards.empty() ? std::vector<LocalGameServices::Entry>{} : games->Leaderboard(boards.front());
      if (index < 0) return Value{static_cast<int>(entries.size())};
      if (index >= static_cast<int>(entries.size()))
        return error = fmt::format("leaderboard [{}] does not exist ({} entries)", index, entries.size()), std::nullopt;
      const auto& e = entries[static_cast<size_t>(index)];
      const std::string field = parts.size() > 2 ? parts[2] : "";
      if (field == "score") return Value{static_cast<int>(e.score)};
      if (field == "date") return Value{e.date};
      return error = "a leaderboard entry offers score and date", std::nullopt;
    }
    // Takes exactly three parts, as in "games.progress.ID". Any other count drops through to the
    // final error.
    if ((name == "reached" || name == "progress") && parts.size() == 3) {
      const auto p = games->Progress(parts[2]);
      // Reached is derived from the percentage: 100 counts, 99.5 does not.
      if (name == "reached") return Value{p.percent >= 100.0};
      return Value{static_cast<float>(p.percent)};
    }
  } else if (service == "auth") {
    LocalAuth* auth = LocalAuthService();
    if (!auth) return error = "the authentication service is not the local one", std::nullopt;
    if (name == "requests") return Value{auth->Requests()};
    if (name == "answered") return Value{auth->Answered()};
    if (name == "offMain") return Value{auth->LastAnsweredOffMain()};
  } else if (service == "analytics") {
    LocalAnalytics* analytics = LocalAnalyticsService();
    if (!analytics) return error = "the analytics service is not the local one", std::nullopt;
    // One local copy serves both the bounds check and the element read below.
    const auto logged = analytics->Logged();
    if (name == "events") return Value{static_cast<int>(logged.size())};
    if (name == "event") {
      // Unlike the report lists, a bare "event" is an error, since -1 fails the check; the count
      // has its own name, "events".
      if (index < 0 || index >= static_cast<int>(logged.size()))
        return error = fmt::format("event [{}] does not exist ({} logged)", index, logged.size()), std::nullopt;
      return Value{logged[static_cast<size_t>(index)]};
    }
    if (name == "count" && parts.size() == 3) return Value{analytics->Count(parts[2])};
    if (name == "file") return Value{analytics->File().string()};
  }
  // Unknown services end here, and so do unknown names within a known service, because the
  // branches above fall through.
  return error = "outside." + path + " names nothing", std::nullopt;
}

// Tries the actions first and hands what is left to SetSetting, whose result and error text go
// back unchanged.
bool Write(const std::string& path, const std::string& value, std::string& error) {
  if (path == "ads.close") {  // the viewer presses the close control
    if (LocalAds* ads = LocalAdsService()) ads->Close();
    return true;
  }
  if (path == "games.closeScreen") {
    if (LocalGameServices* games = LocalGames()) games->CloseScreen();
    return true;
  }
  // rfind from position 0 can match only at the start, so this is a prefix test.
  if (path.rfind("games.report.", 0) == 0) {  // a progress report as the game makes one
    double percent = 0.0;
    try {
      percent = std::stod(value);
    } catch (...) {
      return error = "games.report.ID takes a percentage", false;
    }
    // 13 is the length of "games.report.", so the rest of the path is the id. The call goes
    // through the Games() interface, so it also reaches an installed platform back-end; no
    // callback is passed, as nothing here waits for the answer.
    Games().ReportProgress(path.substr(13), percent, nullptr);
    return true;
  }
  return SetSetting(path, value, error);
}

}  // namespace eng::outside
