#pragma once
// Values a store could not save, kept in a small file of their own until a launch can (private to
// engine/prefs). Beside the store when its folder can be written, else in the next writable
// place: the player's state folder, then the temporary folder. Each place is named after the
// store's path, so stores of different data folders never take each other's values.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/prefs/PrefsFile.h"

namespace eng::unsaved {

/// Writes every value of the store in `file` to the first place that takes it (a fresh file,
/// synced, renamed over the old one; links are never followed) and removes the copies in the
/// other places. Returns the place written, or nullopt with `why` when no place took it.
std::optional<std::filesystem::path> Keep(const std::filesystem::path& file, const prefs_file::ValueMap& values,
                                          std::string& why);

/// The values kept for the store in `file` by the latest Keep(), and where they were found.
/// A file that is not ours (a link, not a regular file, another owner, another store, not
/// readable as values) is left alone and not taken.
std::optional<prefs_file::ValueMap> Take(const std::filesystem::path& file, std::filesystem::path& where);

/// Removes the kept values of the store in `file` from every place (once they are in the store).
void Forget(const std::filesystem::path& file);

}  // namespace eng::unsaved
