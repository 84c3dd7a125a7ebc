// The scenario parser: reads a scenario file and checks every line's command and arguments, so a
// typing mistake stops the run before its first frame, with file, line and column.
#include "engine/app/Scenario.h"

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

#include "engine/app/ScenarioWords.h"
#include "engine/platform/Files.h"

namespace eng {

using namespace scenario;

// Nothing runs here: expressions are checked only for their shape, as the objects they name are
// looked up during the run. The first bad line drops all that was read. RunCommand relies on these
// checks for its word counts and numbers.
std::optional<Scenario> Scenario::Load(const std::string& path, std::string& error) {
  std::string whole, why;
  if (!ReadRegularFile(path, whole, why)) {
    // 0:0 keeps the place in the same form when the file itself is the trouble.
    error = path + ":0:0: cannot read the scenario file: " + why;
    return std::nullopt;
  }
  std::istringstream in(whole);
  Scenario s;
  s.file_ = path;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const size_t hash = text.find('#');
    // A '#' inside quotes is text, not a comment.
    size_t quotes = 0;
    // An even number of quotes before the '#' means each one opened has been closed, so the
    // comment is cut off; in print "a#b" there is one, and the line stays whole. The npos test
    // keeps the loop from running past the text when there is no '#'.
    for (size_t i = 0; i < hash && hash != std::string::npos; ++i) quotes += text[i] == '"';
    if (hash != std::string::npos && quotes % 2 == 0) text = text.substr(0, hash);
    std::string err;
    std::vector<int> cols;
    auto words = SplitWords(text, err, &cols);
    if (!err.empty()) {
      error = fmt::format("{}:{}:{}: {}", path, number, text.size(), err);
      return std::nullopt;
    }
    // Blank and comment lines make no command but were counted in number, so messages match the
    // file.
    if (words.empty()) continue;
    const std::string& c = words[0];
    const size_t n = words.size() - 1;
    // Both helpers hold words by reference, so they must be called before the words are moved into
    // lines_ below.
    auto bad = [&](const std::string& usage) {
      error = fmt::format("{}:{}:{}: usage: {}", path, number, cols[0], usage);
      return std::nullopt;
    };
    // A number argument out of its range: the place is the word itself.
    auto badNumber = [&](size_t word, const std::string& what) {
      error = fmt::format("{}:{}:{}: {} must be {}, got '{}'", path, number, cols[word], c, what, words[word]);
      return std::nullopt;
    };
    const std::string seconds = fmt::format("a number of seconds 0..{}", kMaxSeconds);
    const std::string coordinate = fmt::format("a coordinate -{0}..{0}", kMaxCoordinate);
    double d;
    if (c == "frames" || c == "wait") {
      if (n != 1) return bad(c + (c == "frames" ? " N" : " SECONDS"));
      // The true asks for a whole number: "frames 2.5" is refused, while wait accepts fractions.
      if (c == "frames" && !ParseInRange(words[1], 0, kMaxFrames, true, d))
        return badNumber(1, fmt::format("a whole number 0..{}", kMaxFrames));
      if (c == "wait" && !ParseInRange(words[1], 0, kMaxSeconds, false, d)) return badNumber(1, seconds);
    } else if (c == "until") {
      // The count is tested first, so words[2] and words[4] are read only when they exist. "until
      // time.frame > 9 within 5" has n = 5, with the seconds in words[5].
      if (!(n == 3 || (n == 5 && words[4] == "within")) || !kOps.count(words[2]))
        return bad("until EXPR OP VALUE [within SECONDS]");
      if (n == 5 && !ParseInRange(words[5], 0, kMaxSeconds, false, d)) return badNumber(5, seconds);
    } else if (c == "tap" || c == "release" || (c == "press" && n != 1)) {
      // A press with one argument is an expression and goes to the next branch, so here only a
      // bare command or a full X Y pair is left to accept.
      if (n != 0 && n != 2) return bad(c == "press" ? "press [X Y | EXPR]" : c + " [X Y]");
      for (size_t k = 1; k <= n; ++k)
        if (!ParseInRange(words[k], -kMaxCoordinate, kMaxCoordinate, false, d)) return badNumber(k, coordinate);
    } else if (c == "press") {
      // press EXPR: on the centre of a shown control.
    } else if (c == "back" || c == "restart") {
      if (n != 0) return bad(c);
    } else if (c == "focus") {
      if (n != 1 || (words[1] != "lost" && words[1] != "back")) return bad("focus lost|back");
    } else if (c == "key") {
      if (n != 1 || !(words[1] == "confirm" || words[1] == "up" || words[1] == "down" || words[1] == "left" ||
                      words[1] == "right"))
        return bad("key confirm|up|down|left|right");
    } else if (c == "click") {
      if (n != 1 && n != 2) return bad("click EXPR [FRAMES]");
      if (n == 2 && !ParseInRange(words[2], 0, kMaxFrames, true, d))
        return badNumber(2, fmt::format("a whole number 0..{}", kMaxFrames));
    } else if (c == "call") {
      // RunCommand cuts at the last dot without testing that there is one, so a target without a
      // dot must be refused here.
      if (n < 1 || n > 2 || words[1].find('.') == std::string::npos) return bad("call TARGET.OP [ARG]");
    } else if (c == "set") {
      if (n != 2) return bad("set EXPR VALUE");
    } else if (c == "print") {
      if (n < 1) return bad("print EXPR ...");
    } else if (c == "expect") {
      if (n != 3 || !kOps.count(words[2])) return bad("expect EXPR OP VALUE (OP: == != < <= > >= ~=)");
    } else if (c == "screenshot") {
      if (n != 1) return bad("screenshot FILE");
    } else {
      // RunCommand has no branch for an unknown word and would pass over it in silence, so a new
      // command has to be added in both places.
      error = fmt::format("{}:{}:{}: unknown command '{}'", path, number, cols[0], c);
      return std::nullopt;
    }
    s.lines_.push_back({number, std::move(words)});
  }
  return s;
}

}  // namespace eng
