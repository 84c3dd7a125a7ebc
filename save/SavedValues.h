#pragma once
// The saved values: 32-bit integers under the keys of save/Keys.h, kept in the engine's Prefs
// with an integrity record each. Writing V under K leaves three entries:
//   K                      integer  V
//   K + "_encryption_check" text    MD5 hex of "int_<privateKey>_<keyTable[i]>_<V>"
//   K + "_used_key"         integer i, drawn uniformly from 0..4 afresh for every write
// A value whose record is missing or does not match reads 0. One process-wide store, reached by
// static calls: the app binds it at boot, every component installs the key table when it starts.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/prefs/Prefs.h"
#include "save/IntegrityConfig.h"

namespace save {

class SavedValues {
 public:
  /// Binds the store to `prefs` (not owned; must outlive the binding) with the integrity
  /// constants. Called by the app at boot; nullptr unbinds. Uninstalls the key table, as a
  /// fresh launch has none until a component installs it.
  static void Bind(eng::Prefs* prefs, IntegrityConfig config);

  /// Installs the five key-table texts of the bound config. Every component that reads or
  /// writes saved values calls this when it starts, before its first use.
  static void InstallKeyTable();

  /// The value under `key` when its integrity record matches; 0 when it is absent, edited,
  /// its check entry is missing or differs, or its stored index is outside 0..4. Before the key
  /// table is installed: logs an error and reads 0.
  static int32_t Read(std::string_view key);

  /// Stores `value` under `key` with a fresh integrity record. The three entries are pending in
  /// Prefs until the frame's Commit(), which writes them in one transaction. Before the key
  /// table is installed: logs an error and writes nothing.
  static void Write(std::string_view key, int32_t value);
};

/// The integrity text "int_<privateKey>_<tableText>_<value>" (value in decimal, "-" if negative).
std::string MakeIntegrityText(std::string_view privateKey, std::string_view tableText, int32_t value);

}  // namespace save
