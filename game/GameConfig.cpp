/*
 * Parses the settings file into a local object, checks it, and only then replaces the one shared
 * copy that Get returns. Load stops at the first problem and reports it through the error text.
 * Until a Load has succeeded, Get returns empty identifiers.
 */
#include "game/GameConfig.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace {
GameConfig gConfig;

// A package identifier is dot-separated names of letters, digits and underscores; anything
// else could change what the link opens, so it is refused.
bool ValidPackageId(const std::string& id) {
  if (id.empty() || id.front() == '.' || id.back() == '.') return false;
  char prev = '.';
  for (char c : id) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word && c != '.') return false;
    if (c == '.' && prev == '.') return false;
    prev = c;
  }
  // At least two parts are needed: "game" is refused, "a.b" passes.
  return id.find('.') != std::string::npos;
}
}  // namespace

bool GameConfig::Load(const std::string& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file + ": /: cannot open the file";
    return false;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    error = file + ": byte " + std::to_string(e.byte) + ": malformed JSON: " + e.what();
    return false;
  }
  if (!j.is_object()) {
    error = file + ": /: expected an object";
    return false;
  }
  // Filled apart from the shared copy, so a failure halfway through leaves the settings in force
  // untouched.
  GameConfig c;
  // Each key is paired with the member it fills, so both go through the same checks.
  for (auto [key, out] : {std::pair<const char*, std::string*>{"packageId", &c.packageId},
                          std::pair<const char*, std::string*>{"otherPackageId", &c.otherPackageId}}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
      error = file + ": /" + key + ": a package identifier (text) is needed";
      return false;
    }
    *out = it->get<std::string>();
    if (!ValidPackageId(*out)) {
      error = file + ": /" + key + ": '" + *out + "' is not a package identifier (like com.example.game)";
      return false;
    }
  }
  // Unknown keys are refused so that a misspelt setting cannot go unnoticed. Needed keys are
  // checked first, so "packageID" alone is reported as a missing packageId. The "comment" key may
  // hold any kind of value, since it is not read.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "packageId" && it.key() != "otherPackageId" && it.key() != "comment") {
      error = file + ": /" + it.key() + ": unknown setting";
      return false;
    }
  gConfig = c;
  return true;
}

const GameConfig& GameConfig::Get() { return gConfig; }

std::string GameConfig::StoreLink(const std::string& packageId) { return "market://details?id=" + packageId; }
