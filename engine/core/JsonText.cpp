// The checks run on the text before nlohmann-json builds a document: its parser copes with any
// nesting and throws out_of_range for a number like 1e999, but recursive walks of a document
// (the scene compiler, copies of field values) do not cope with deep nesting.
#include "engine/core/JsonText.h"
#include "engine/platform/Files.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>

namespace eng {
namespace {

void SkipSpace(const std::string& t, size_t& i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
}

// Reads the string starting at t[i] == '"' and leaves i after it. Escapes other than \uXXXX are
// decoded (enough to match keys; a key spelt with \u escapes is not found and the place falls
// back to its object).
std::string ReadString(const std::string& t, size_t& i) {
  std::string out;
  ++i;
  while (i < t.size() && t[i] != '"') {
    if (t[i] == '\\' && i + 1 < t.size()) {
      const char e = t[i + 1];
      i += 2;
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': out += "\\u"; break;
        default: out += e; break;
      }
      continue;
    }
    out += t[i++];
  }
  if (i < t.size()) ++i;
  return out;
}

bool IsScalarEnd(char c) { return std::strchr(",:]} \t\r\n", c) != nullptr; }

// Skips one value starting at t[i], without recursion.
void SkipValue(const std::string& t, size_t& i) {
  int depth = 0;
  do {
    SkipSpace(t, i);
    if (i >= t.size()) return;
    const char c = t[i];
    if (c == '"') {
      ReadString(t, i);
    } else if (c == '{' || c == '[') {
      ++depth;
      ++i;
    } else if (c == '}' || c == ']') {
      --depth;
      ++i;
    } else if (c == ',' || c == ':') {
      ++i;
    } else {
      while (i < t.size() && !IsScalarEnd(t[i])) ++i;
    }
  } while (depth > 0);
}

std::vector<std::string> PointerSteps(const std::string& pointer) {
  std::vector<std::string> steps;
  if (pointer.empty() || pointer == "/") return steps;
  size_t at = pointer[0] == '/' ? 1 : 0;
  while (at <= pointer.size()) {
    const size_t slash = pointer.find('/', at);
    std::string raw = pointer.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    std::string step;
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '~' && k + 1 < raw.size()) {
        step += raw[k + 1] == '1' ? '/' : '~';
        ++k;
      } else {
        step += raw[k];
      }
    }
    steps.push_back(std::move(step));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return steps;
}

// Byte offset of the value at pointer (of the deepest part that exists).
size_t Find(const std::string& t, const std::string& pointer) {
  size_t i = 0;
  SkipSpace(t, i);
  size_t best = i;
  for (const std::string& step : PointerSteps(pointer)) {
    if (i >= t.size()) break;
    bool found = false;
    if (t[i] == '{') {
      ++i;
      while (true) {
        SkipSpace(t, i);
        if (i >= t.size() || t[i] != '"') break;
        const std::string key = ReadString(t, i);
        SkipSpace(t, i);
        if (i < t.size() && t[i] == ':') ++i;
        SkipSpace(t, i);
        if (key == step) {
          found = true;
          break;
        }
        SkipValue(t, i);
        SkipSpace(t, i);
        if (i < t.size() && t[i] == ',') ++i;
      }
    } else if (t[i] == '[') {
      char* end = nullptr;
      const unsigned long index = std::strtoul(step.c_str(), &end, 10);
      if (step.empty() || *end) break;
      ++i;
      for (unsigned long k = 0;; ++k) {
        SkipSpace(t, i);
        if (i >= t.size() || t[i] == ']') break;
        if (k == index) {
          found = true;
          break;
        }
        SkipValue(t, i);
        SkipSpace(t, i);
        if (i < t.size() && t[i] == ',') ++i;
      }
    }
    if (!found) break;
    best = i;
  }
  return best;
}

void LineColumn(const std::string& text, size_t byte, int& line, int& column) {
  line = 1;
  column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;  // columns count characters: UTF-8 continuation bytes (Hangul texts) add none
    }
  }
}

// Nesting depth and number range, before the parser runs. Returns the byte of the first fault
// (npos: none) and its reason.
size_t CheckText(const std::string& t, std::string& reason) {
  int depth = 0;
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      ++i;
      while (i < t.size() && t[i] != '"') i += t[i] == '\\' ? 2 : 1;
      ++i;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxJsonDepth) {
        reason = fmt::format("nested deeper than {} levels of arrays and objects", kMaxJsonDepth);
        return i;
      }
      ++i;
    } else if (c == '}' || c == ']') {
      --depth;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = i;
      while (i < t.size() && std::strchr("0123456789+-.eE", t[i])) ++i;
      const std::string number = t.substr(start, i - start);
      if (!std::isfinite(std::strtod(number.c_str(), nullptr))) {
        reason = "number out of range: " + number;
        return start;
      }
    } else {
      ++i;
    }
  }
  return std::string::npos;
}

}  // namespace

std::string LoadError::Message() const {
  std::string out = fmt::format("{}:{}:{}", file, line, column);
  if (!where.empty()) out += " (" + where + ")";
  return out + ": " + reason;
}

void LocateInText(const std::string& text, LoadError& error) {
  LineColumn(text, Find(text, error.where), error.line, error.column);
}

bool ParseJsonText(const std::string& text, const std::string& file, nlohmann::json& out, LoadError& error) {
  error = {};
  error.file = file;
  std::string reason;
  if (const size_t at = CheckText(text, reason); at != std::string::npos) {
    error.reason = reason;
    LineColumn(text, at, error.line, error.column);
    return false;
  }
  try {
    out = nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    // what() reads "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>".
    std::string what = e.what();
    if (const size_t col = what.find("column "); col != std::string::npos)
      if (const size_t colon = what.find(": ", col); colon != std::string::npos) what = what.substr(colon + 2);
    error.reason = "malformed JSON: " + what;
    LineColumn(text, e.byte > 0 ? e.byte - 1 : 0, error.line, error.column);
  } catch (const nlohmann::json::exception& e) {
    error.reason = std::string("malformed JSON: ") + e.what();
    error.line = error.column = 1;
  }
  return false;
}

bool ParseJsonFile(const std::string& path, nlohmann::json& out, LoadError& error) {
  std::string text, why;
  if (!ReadRegularFile(path, text, why)) {
    error = {path, "", "cannot read the file: " + why};
    return false;
  }
  return ParseJsonText(text, path, out, error);
}

std::string PointerStep(const std::string& key) {
  std::string out;
  for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return out;
}

}  // namespace eng
