#pragma once
// Opening the prefs file for Prefs and its writer (private to engine/prefs). Depends on SQLite.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng::prefs_file {

using Value = std::variant<int32_t, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

enum class OpenStatus { Ok, Damaged, Unusable };

struct OpenResult {
  OpenStatus status = OpenStatus::Unusable;
  std::string reason;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* del = nullptr;
  ValueMap values;
  std::string journalMode;
};

/// `p` with `suffix` appended to its last part ("prefs.sqlite" + "-wal").
std::filesystem::path WithSuffix(const std::filesystem::path& p, std::string_view suffix);

/// Why writing into the store's files in place would fault now (an immutable file, a read-only
/// file system: a write into SQLite's mapping of the -shm would be a SIGBUS); empty when none.
std::string WriteProblem(const std::filesystem::path& file);

/// What a store that cannot be opened for writing holds, read without changing anything.
ValueMap ReadOnlyValues(const std::filesystem::path& file);

/// Opens the file for writing, moving a damaged one aside first. Returns the reason it cannot
/// be used (empty: r holds the open store).
std::string OpenForWriting(const std::filesystem::path& file, OpenResult& r);

}  // namespace eng::prefs_file
