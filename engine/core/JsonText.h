#pragma once
// JSON files of the game (scenes, materials, settings) read one way: nesting and numbers are
// checked before anything walks the document, and every error names the file, the line and
// column, the JSON pointer when there is one, and the reason:
//
//   scenes/Play.json:41:7 (/objects/2/components/0/Num_Speed): expected a number, got string
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

/// Deepest nesting of arrays and objects a file may have. The game's own files stay under 20;
/// the scene compiler and JSON copies recurse once per level.
constexpr int kMaxJsonDepth = 100;

/// A load failure: the file, the place in it and the reason.
struct LoadError {
  std::string file;
  std::string where;   ///< JSON pointer ("" when the place has none, e.g. malformed text)
  std::string reason;
  int line = 0;        ///< 1-based; 0 when not known
  int column = 0;      ///< 1-based, in characters
  /// "FILE:LINE:COLUMN (POINTER): REASON"; the pointer part only when there is one.
  std::string Message() const;
};

/// Parses `text` (read from `file`). Refuses malformed JSON, nesting deeper than kMaxJsonDepth
/// and numbers beyond a double's range with line and column; throws nothing.
bool ParseJsonText(const std::string& text, const std::string& file, nlohmann::json& out, LoadError& error);
/// Reads and parses a file; a file that cannot be read is an error at 0:0.
bool ParseJsonFile(const std::string& path, nlohmann::json& out, LoadError& error);

/// Fills error.line and error.column from error.where, the JSON pointer of a place in `text`
/// (the deepest part of the pointer that exists). Text must be valid JSON.
void LocateInText(const std::string& text, LoadError& error);

/// A key as one JSON pointer step: "~" is written "~0" and "/" is written "~1".
std::string PointerStep(const std::string& key);

}  // namespace eng
