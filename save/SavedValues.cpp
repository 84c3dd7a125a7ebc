/*
 * Keeps integers in Prefs together with a digest of the private key, one table text and the value,
 * and reads back 0 when that digest does not match. Bind fills the process-wide state,
 * InstallKeyTable then makes the texts usable, and Read and Write refuse to work until both have
 * run. Both build their digest through MakeIntegrityText and Md5Hex, so a change to either
 * function makes records already stored read 0.
 */
#include "save/SavedValues.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "save/Keys.h"
#include "save/Md5.h"

namespace save {
namespace {

// The table is held apart from the config so that "bound" and "installed" stay two separate
// states, which Ready reports with different messages.
struct State {
  eng::Prefs* prefs = nullptr;
  std::optional<IntegrityConfig> config;
  std::optional<std::array<std::string, kKeyTableSize>> keyTable;  ///< set by InstallKeyTable
};

State& Store() {
  static State state;
  return state;
}

// Reads and writes need a bound store and an installed table; both missing is a programmer
// error, reported with the fix.
bool Ready(std::string_view op, std::string_view key) {
  // Binding is tested first: an unbound store has no table either, and the message should name the
  // earlier missing step.
  const State& s = Store();
  if (!s.prefs || !s.config) {
    eng::log::Error("save: SavedValues::{}(\"{}\") with no store bound: the app must call "
                    "SavedValues::Bind(prefs, config) at boot",
                    op, key);
    return false;
  }
  if (!s.keyTable) {
    eng::log::Error("save: SavedValues::{}(\"{}\") before the key table was installed: call "
                    "SavedValues::InstallKeyTable() when the component starts",
                    op, key);
    return false;
  }
  return true;
}

std::string Entry(std::string_view key, std::string_view suffix) {
  std::string name(key);
  name += suffix;
  return name;
}

}  // namespace

// With key "P", text "T" and value -5 this gives "int_P_T_-5".
std::string MakeIntegrityText(std::string_view privateKey, std::string_view tableText, int32_t value) {
  return fmt::format("int_{}_{}_{}", privateKey, tableText, value);
}

void SavedValues::Bind(eng::Prefs* prefs, IntegrityConfig config) {
  State& s = Store();
  s.prefs = prefs;
  // A null store drops the config too, because InstallKeyTable tests only the config.
  s.config = prefs ? std::optional<IntegrityConfig>(std::move(config)) : std::nullopt;
  // Otherwise texts of the former config would be combined with the new private key.
  s.keyTable.reset();
}

void SavedValues::InstallKeyTable() {
  State& s = Store();
  if (!s.config) {
    eng::log::Error("save: SavedValues::InstallKeyTable() with no store bound: the app must call "
                    "SavedValues::Bind(prefs, config) at boot");
    return;
  }
  s.keyTable = s.config->keyTable;
}

int32_t SavedValues::Read(std::string_view key) {
  if (!Ready("Read", key)) return 0;
  const State& s = Store();
  const int32_t value = s.prefs->GetInt(key).value_or(0);
  // A missing index counts as 0, so the check then uses the first text.
  const int32_t index = s.prefs->GetInt(Entry(key, keys::UsedKeySuffix)).value_or(0);
  // Must come before the subscript below, which checks no bounds; 5 is the first index refused
  // above the range.
  if (index < 0 || index >= static_cast<int32_t>(kKeyTableSize)) return 0;
  const std::optional<std::string> check = s.prefs->GetString(Entry(key, keys::CheckSuffix));
  if (!check) return 0;
  const std::string digest = Md5Hex(MakeIntegrityText(s.config->privateKey, (*s.keyTable)[index], value));
  // Without the empty test, a failed digest would match an empty stored check.
  if (digest.empty() || *check != digest) return 0;
  return value;
}

void SavedValues::Write(std::string_view key, int32_t value) {
  if (!Ready("Write", key)) return;
  const State& s = Store();
  const int index = eng::Random::Range(0, static_cast<int>(kKeyTableSize));
  // Computed before any entry is set, so a failure leaves the previous value and its record
  // untouched.
  const std::string digest = Md5Hex(MakeIntegrityText(s.config->privateKey, (*s.keyTable)[index], value));
  if (digest.empty()) return;  // logged by Md5Hex; a record we cannot check would read 0 anyway
  // All three reach the file in the same Commit(), so a crash never leaves a value without
  // its record.
  s.prefs->SetInt(key, value);
  s.prefs->SetString(Entry(key, keys::CheckSuffix), digest);
  s.prefs->SetInt(Entry(key, keys::UsedKeySuffix), index);
}

}  // namespace save
