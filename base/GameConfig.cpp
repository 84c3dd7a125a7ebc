/*
 * Turns the game's JSON settings file into one checked configuration that the rest of the program
 * reads through a shared accessor. Loading reads the text, parses it, then fills a local copy
 * field by field, refusing the file at the first value that breaks a rule. Each check reports a
 * pointer and a reason, which the loader turns into a message with the place in the text. Only
 * after the last check are the identifiers registered with the outside services and the copy put
 * in the shared object, so loading has to come before reading.
 */
#include "base/GameConfig.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Files.h"

namespace {
// Replaced as a whole at the end of a successful load; a refused file leaves the previous values
// here.
GameConfig gConfig;

// A package identifier is dot-separated names of letters, digits and underscores; anything
// else could change what the link opens, so it is refused.
bool ValidPackageId(const std::string& id) {
  // A dot at either end would mean an empty name there.
  if (id.empty() || id.front() == '.' || id.back() == '.') return false;
  char prev = '.';
  for (char c : id) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word && c != '.') return false;
    // Refuses an empty name in the middle: in "a..b" the second dot finds prev still holding the
    // first.
    if (c == '.' && prev == '.') return false;
    prev = c;
  }
  // At least two names are needed, so "game" is refused and "com.game" passes.
  return id.find('.') != std::string::npos;
}
bool AllDigits(const std::string& s) {
  // The loop below would accept an empty text, having nothing to object to.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Service identifiers: letters, digits, '_' and '-' only.
bool ValidServiceId(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// An empty text passes here, so callers that need content check it themselves. On failure out
// keeps its value.
bool Text(const nlohmann::json& j, const char* key, const std::string& where, std::string& out, std::string& error) {
  auto it = j.find(key);
  // The comma operator stores the message first, then makes false the returned value; the checks
  // below use the same form.
  if (it == j.end() || !it->is_string()) return error = where + "/" + key + ": a text is needed", false;
  out = it->get<std::string>();
  return true;
}

// j must already be known to be an object, because key() is only valid on object iterators.
// Refusing unknown names catches a misspelt optional key, which would otherwise silently leave its
// default in place.
bool OnlyKeys(const nlohmann::json& j, std::initializer_list<const char*> keys, const std::string& where, std::string& error) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) return error = where + "/" + it.key() + ": unknown setting", false;
  }
  return true;
}

// "ads" and "gameServices": the identifiers the outside services know the game by.
bool LoadServices(const nlohmann::json& j, const std::string& file, GameConfig& c, std::string& error) {
  auto ads = j.find("ads");
  if (ads == j.end() || !ads->is_object()) return error = "/ads: an object {gameId, placement} is needed", false;
  if (!OnlyKeys(*ads, {"gameId", "placement"}, "/ads", error)) return false;
  if (!Text(*ads, "gameId", "/ads", c.adsGameId, error)) return false;
  // Kept as text, so leading zeros count: "0012345" passes, while "12345" is too short.
  if (c.adsGameId.size() != 7 || !AllDigits(c.adsGameId))
    return error = "/ads/gameId: '" + c.adsGameId + "' is not seven decimal digits", false;
  if (!Text(*ads, "placement", "/ads", c.rewardedPlacement, error)) return false;
  if (!ValidServiceId(c.rewardedPlacement))
    return error = "/ads/placement: '" + c.rewardedPlacement + "' is not an identifier", false;

  auto gs = j.find("gameServices");
  if (gs == j.end() || !gs->is_object())
    return error = "/gameServices: an object {leaderboardId, achievements} is needed", false;
  const std::string where = "/gameServices";
  if (!OnlyKeys(*gs, {"leaderboardId", "achievements"}, where, error)) return false;
  if (!Text(*gs, "leaderboardId", where, c.leaderboardId, error)) return false;
  if (c.leaderboardId.size() != 18 || !ValidServiceId(c.leaderboardId))
    return error = where + "/leaderboardId: '" + c.leaderboardId + "' is not an identifier of 18 characters", false;
  auto list = gs->find("achievements");
  if (list == gs->end() || !list->is_array())
    return error = where + "/achievements: a list of {level, id, title} is needed", false;
  c.achievements.clear();
  for (size_t i = 0; i < list->size(); ++i) {
    const auto& a = (*list)[i];
    // Indices count from 0 as in a JSON pointer, so the second entry is reported as
    // /gameServices/achievements/1.
    const std::string at = where + "/achievements/" + std::to_string(i);
    if (!a.is_object()) return error = at + ": expected {level, id, title}", false;
    if (!OnlyKeys(a, {"level", "id", "title", "titleKo"}, at, error)) return false;
    GameConfig::Achievement ach;
    auto level = a.find("level");
    // The type is tested before get; a level written as 1.0 parses as a floating-point number and
    // is refused.
    if (level == a.end() || !level->is_number_integer() || level->get<int>() < 1)
      return error = at + "/level: a level of 1 or more is needed", false;
    ach.level = level->get<int>();
    if (!Text(a, "id", at, ach.id, error) || !Text(a, "title", at, ach.title, error)) return false;
    if (!ValidServiceId(ach.id)) return error = at + "/id: '" + ach.id + "' is not an identifier", false;
    if (ach.title.empty()) return error = at + "/title: a title is needed", false;
    // Set first, so an absent "titleKo" falls back to the title, while one that is present but not
    // a text is still an error.
    ach.titleKo = ach.title;
    if (a.contains("titleKo") && !Text(a, "titleKo", at, ach.titleKo, error)) return false;
    for (const auto& other : c.achievements)
      if (other.level == ach.level || other.id == ach.id)
        return error = at + ": level " + std::to_string(ach.level) + " or id '" + ach.id + "' is listed twice", false;
    c.achievements.push_back(ach);
  }
  // Further levels may be listed, but these three must be. An empty result can only mean a missing
  // level, since empty identifiers were refused above.
  for (int level : {1, 3, 5})
    if (c.AchievementId(level).empty())
      return error = where + "/achievements: no achievement for level " + std::to_string(level), false;
  // The file may list levels in any order: 5, 1, 3 is stored as 1, 3, 5.
  std::sort(c.achievements.begin(), c.achievements.end(),
            [](const auto& a, const auto& b) { return a.level < b.level; });

  // The local stand-ins' behaviour (slow, refuse, fail...), for trying the failure paths.
  if (auto o = j.find("outside"); o != j.end())
    if (!eng::outside::LoadSettings(*o, "/outside", error)) return false;
  return true;
}
}  // namespace

std::string GameConfig::AchievementId(int level) const {
  for (const auto& a : achievements)
    if (a.level == level) return a.id;
  return {};
}

bool GameConfig::Load(const std::string& file, std::string& error) {
  eng::LoadError le;
  std::string text, readWhy;
  if (!eng::ReadRegularFile(file, text, readWhy)) {
    le = {file, "", "cannot read the file: " + readWhy};
    error = le.Message();
    return false;
  }
  nlohmann::json j;
  if (!eng::ParseJsonText(text, file, j, le)) {
    error = le.Message();
    return false;
  }
  // The checks below say "POINTER: reason"; the place in the file is found from the pointer.
  auto fail = [&](const std::string& pointerAndReason) {
    // Splits at the first colon and space: "/ads/gameId: a text is needed" gives the place
    // "/ads/gameId" and the reason "a text is needed". Without a separator the whole message
    // becomes the reason and the place is the root.
    const size_t colon = pointerAndReason.find(": ");
    le.where = colon == std::string::npos ? "/" : pointerAndReason.substr(0, colon);
    le.reason = colon == std::string::npos ? pointerAndReason : pointerAndReason.substr(colon + 2);
    eng::LocateInText(text, le);
    error = le.Message();
    return false;
  };
  if (!j.is_object()) return fail("/: expected an object");
  GameConfig c;
  for (auto [key, out] : {std::pair<const char*, std::string*>{"packageId", &c.packageId},
                          std::pair<const char*, std::string*>{"otherPackageId", &c.otherPackageId}}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return fail(std::string("/") + key + ": a package identifier (text) is needed");
    *out = it->get<std::string>();
    if (!ValidPackageId(*out))
      return fail(std::string("/") + key + ": '" + *out + "' is not a package identifier (like com.example.game)");
  }
  // The web pages: optional, https only (they are handed to the system's browser).
  c.webPage = "https://play.google.com/store/apps/details?id=" + c.packageId;
  c.otherWebPage = "https://play.google.com/store/apps/details?id=" + c.otherPackageId;
  // Both fields already hold addresses built from the checked package identifiers, so a missing
  // key simply keeps that default.
  for (auto [key, out] : {std::pair<const char*, std::string*>{"webPage", &c.webPage},
                          std::pair<const char*, std::string*>{"otherWebPage", &c.otherWebPage}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_string()) return fail(std::string("/") + key + ": a web address (text) is needed");
    *out = it->get<std::string>();
    // rfind from position 0 is a starts-with test, and it is case-sensitive. The prefix is 8
    // characters long, so a size above 8 means something follows it.
    const bool https = out->rfind("https://", 0) == 0 && out->size() > 8 &&
                       out->find_first_of(" \t\r\n\"'<>") == std::string::npos;
    if (!https) return fail(std::string("/") + key + ": '" + *out + "' is not an https:// address");
  }
  std::string why;
  if (!OnlyKeys(j, {"packageId", "otherPackageId", "webPage", "otherWebPage", "ads", "gameServices", "outside", "comment"},
                "", why))
    return fail(why);
  if (!LoadServices(j, file, c, why)) return fail(why);
  // Built after the last check that can fail, so a refused file registers nothing.
  eng::outside::Registration r;
  r.adsGameId = c.adsGameId;
  r.placements = {c.rewardedPlacement};
  r.leaderboards = {c.leaderboardId};
  for (const auto& a : c.achievements) r.achievements.push_back(a.id);
  eng::outside::Register(std::move(r));
  gConfig = c;
  return true;
}

// Before the first successful load this returns empty texts and no achievements. The reference
// stays valid across loads, but its contents change.
const GameConfig& GameConfig::Get() { return gConfig; }

std::string GameConfig::StoreLink(const std::string& packageId) { return "market://details?id=" + packageId; }

// Callers pass both values whatever the platform; the unused one is cast to void to avoid a
// compiler warning.
std::string GameConfig::PageLink(const std::string& packageId, const std::string& webPage) {
#ifdef __ANDROID__
  (void)webPage;
  return StoreLink(packageId);
#else
  (void)packageId;
  return webPage;
#endif
}
