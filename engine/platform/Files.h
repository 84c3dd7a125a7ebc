#pragma once
// Reading a whole file that must be a regular one: scenes, materials, sounds, settings, window
// state. A folder, a FIFO, a device or a link at the path is refused with a reason instead of
// being read (a FIFO would block for ever, a folder would read as an error or a huge size).
// Depends on nothing of the engine.
#include <cstddef>
#include <string>

namespace eng {

/// Reads `path` into `out`; false with `why` (a short reason, e.g. "it is a folder, not a file")
/// when it is not a regular file, cannot be read, or is larger than `maxBytes`.
bool ReadRegularFile(const std::string& path, std::string& out, std::string& why,
                     size_t maxBytes = size_t{256} << 20);

}  // namespace eng
