// Scenario words and literals: splitting lines and paths, numbers, vectors, literals, comparisons.
#include "engine/app/ScenarioWords.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/app/Frame.h"
#include "engine/core/Layer.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Application.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Focus.h"

namespace eng::scenario {

// Splits a line into words; cols gets each word's 1-based column (in characters).
std::vector<std::string> SplitWords(const std::string& line, std::string& error, std::vector<int>* cols) {
  std::vector<std::string> words;
  std::string cur;
  // An opening quote sets have, so a pair of quotes with nothing between them still yields a word,
  // an empty one.
  bool inQuotes = false, have = false;
  int parens = 0;  // a vector "(1, 2, 3)" is one word
  int column = 0, start = 1;
  for (char c : line) {
    // UTF-8 continuation bytes (10xxxxxx) do not advance the column, so an accented letter of two
    // bytes counts as one character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    // Follows the current character until a word has begun, then stays put; for a quoted word it
    // is the column of the opening quote.
    if (!have && cur.empty()) start = column;
    if (inQuotes) {
      if (c == '"') inQuotes = false;
      else cur += c;
    } else if (c == '"') {
      inQuotes = true;
      have = true;
    } else if (c == '(' || c == ')') {
      // Reached only outside quotes, so a parenthesis in quoted text never affects where words
      // split.
      parens += c == '(' ? 1 : -1;
      cur += c;
    } else if ((c == ' ' || c == '\t' || c == '\r') && parens <= 0) {
      if (have || !cur.empty()) {
        words.push_back(cur);
        if (cols) cols->push_back(start);
      }
      cur.clear();
      have = false;
    } else {
      cur += c;
    }
  }
  // The words are still returned, and error is left untouched on success: the caller passes it in
  // empty and tests it afterwards.
  if (inQuotes) error = "a double quote is not closed";
  if (have || !cur.empty()) {
    words.push_back(cur);
    if (cols) cols->push_back(start);
  }
  return words;
}

// Splits "A.B[2].c" at dots that are not inside brackets.
std::vector<std::string> SplitPath(const std::string& expr) {
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  for (char c : expr) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == '.' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part has no dot after it. It is added even when empty, so the result has at least one
  // part: "" gives one empty part and "A." gives "A" and "".
  parts.push_back(cur);
  return parts;
}

// "Name[3]" -> ("Name", 3); "Name" -> ("Name", -1). False on a malformed index.
bool SplitIndex(const std::string& seg, std::string& name, int& index) {
  index = -1;
  const size_t open = seg.find('[');
  if (open == std::string::npos) {
    name = seg;
    return true;
  }
  if (seg.back() != ']') return false;
  name = seg.substr(0, open);
  // For "Name[3]" open is 4 and the size 7, so this takes 7 - 4 - 2 = 1 character, "3".
  const std::string num = seg.substr(open + 1, seg.size() - open - 2);
  char* end = nullptr;
  const long v = std::strtol(num.c_str(), &end, 10);
  // "[]" needs the empty test, because strtol reads nothing as 0 and leaves end on the terminator;
  // "[3x]" fails because end stops at the x.
  if (num.empty() || *end || v < 0 || v > INT32_MAX) return false;
  index = static_cast<int>(v);
  return true;
}

// A finite decimal number and nothing else ("nan", "inf" and "1e999" are not numbers here; a
// value too small for a double reads 0).
bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // An overflow comes back from strtod as infinity, so the finite test catches it along with "inf"
  // and "nan". out keeps its old value on failure.
  if (*end != '\0' || !std::isfinite(d)) return false;
  out = d;
  return true;
}

// Converting a double beyond float's range is undefined, so this is asked before each narrowing
// cast.
bool FitsFloat(double d) { return std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()); }

// A number in [lo, hi]; whole says it must have no fraction.
bool ParseInRange(const std::string& s, double lo, double hi, bool whole, double& out) {
  double d = 0;
  // Both bounds are inclusive. whole looks at the value and not the spelling: "3.0" and "1e3"
  // pass, "2.5" does not.
  if (!ParseNumber(s, d) || d < lo || d > hi || (whole && d != std::floor(d))) return false;
  out = d;
  return true;
}

// "(1, 2, 3)" or "1,2,3" -> floats.
bool ParseVector(const std::string& s, std::vector<float>& out) {
  std::string t = s;
  if (!t.empty() && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
  // Without a comma it is no vector, so "(5)" is refused here and out is not yet touched.
  if (t.find(',') == std::string::npos) return false;
  std::stringstream ss(t);
  std::string part;
  out.clear();
  while (std::getline(ss, part, ',')) {
    double d;
    const size_t b = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
    // An empty part, as in "1,,2", has no first non-space and is refused before substr uses b. On
    // failure out may already hold the earlier numbers.
    if (b == std::string::npos || !ParseNumber(part.substr(b, e - b + 1), d) || !FitsFloat(d)) return false;
    out.push_back(static_cast<float>(d));
  }
  return out.size() >= 2 && out.size() <= 4;
}

// Tries the narrowest reading first: keyword, number, vector, and otherwise the text itself, so it
// cannot fail.
Value ParseLiteral(const std::string& s) {
  if (s == "none") return std::monostate{};
  if (s == "true") return true;
  if (s == "false") return false;
  double d;
  if (ParseNumber(s, d)) {
    // The spelling decides the type: "3" becomes an int, "3.0" and "1e3" floats. The magnitude
    // limit keeps the cast in range, so "3000000000" becomes a float as well.
    if (d == std::floor(d) && std::abs(d) < 2147483648.0 && s.find_first_of(".eE") == std::string::npos)
      return static_cast<int>(d);
    // A number too large for a float, such as "1e300", falls through, and having no comma it ends
    // up as text.
    if (FitsFloat(d)) return static_cast<float>(d);
  }
  std::vector<float> v;
  if (ParseVector(s, v)) {
    if (v.size() == 2) return glm::vec2(v[0], v[1]);
    if (v.size() == 3) return glm::vec3(v[0], v[1], v[2]);
    return glm::vec4(v[0], v[1], v[2], v[3]);
  }
  return s;
}

bool AsVector(const Value& v, std::vector<float>& out) {
  if (auto* a = std::get_if<glm::vec2>(&v)) return out = {a->x, a->y}, true;
  if (auto* a = std::get_if<glm::vec3>(&v)) return out = {a->x, a->y, a->z}, true;
  if (auto* a = std::get_if<glm::vec4>(&v)) return out = {a->x, a->y, a->z, a->w}, true;
  return false;
}

// False means either that the comparison does not hold or that it could not be made; only the
// second sets error.
bool Compare(const Value& actual, const std::string& op, const std::string& literal, std::string& error) {
  std::vector<float> av, lv;
  if (AsVector(actual, av)) {
    // A different number of components is an error even for !=, not a plain inequality.
    if (!ParseVector(literal, lv) || lv.size() != av.size()) {
      error = "expected a vector of " + std::to_string(av.size()) + " numbers, like \"(1, 2, 3)\"";
      return false;
    }
    // Both sides are floats here, so == is exact on the rounded values. ~= holds when each
    // component is within kNear by itself, not the distance as a whole.
    bool eq = true, near = true;
    for (size_t i = 0; i < av.size(); ++i) {
      eq = eq && av[i] == lv[i];
      near = near && std::abs(av[i] - lv[i]) <= kNear;
    }
    if (op == "==") return eq;
    if (op == "!=") return !eq;
    if (op == "~=") return near;
    error = "vectors compare only with ==, != and ~=";
    return false;
  }
  double a, b;
  const bool numeric = std::holds_alternative<int>(actual) || std::holds_alternative<float>(actual) ||
                       std::holds_alternative<bool>(actual);
  if (numeric) {
    detail::ToNumber(actual, a);
    // Booleans take part as 1 and 0, so an int of 1 equals "true".
    if (literal == "true") b = 1;
    else if (literal == "false") b = 0;
    else if (!ParseNumber(literal, b)) {
      error = "expected a number, got \"" + literal + "\"";
      return false;
    }
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // Whatever operator is left is taken as ~=.
    return std::abs(a - b) <= kNear;
  }
  // Every other kind of value is compared through its printed form, where ~= means the same as ==.
  const std::string text = ToString(actual);
  if (op == "==" || op == "~=") return text == literal;
  if (op == "!=") return text != literal;
  // Texts holding numbers still order numerically.
  if (ParseNumber(text, a) && ParseNumber(literal, b)) {
    // "10" is thus greater than "9", though it sorts before it as text. If either side is no
    // number, ordering is an error.
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
  }
  error = "only == and != compare texts, names and references";
  return false;
}

}  // namespace eng::scenario
