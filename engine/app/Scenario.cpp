// The scenario runner's commands (grammar in docs/SCENARIOS.md): RunCommand, BeforeFrame and
// AfterFrame, driven by the main loop. Commands run between frames and never inside one; input
// they script is fed in frame phase 1. The parser is in ScenarioLoad.cpp, expressions in
// ScenarioExpressions.cpp.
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

namespace eng {

using namespace scenario;

// Ends the run on a line that could not be run: status 2 replaces a 1 left by a failed expect, and
// finished_ stops the loop in BeforeFrame. It returns void, so callers write "return Fail(...),
// false", where the comma operator drops the void and yields false.
void Scenario::Fail(const ScenarioLine& line, const std::string& reason) {
  std::fprintf(stderr, "ERROR %s:%d:1: %s\n", file_.c_str(), line.number, reason.c_str());
  status_ = 2;
  finished_ = true;
}

// The centre is worked out once, when the command runs, so a control that moves while a click is
// held is not followed.
bool Scenario::ControlCentre(const ScenarioLine& line, const std::string& expr, const ScenarioHost& host,
                             glm::vec2& centre) {
  std::string err;
  auto v = EvaluateExpression(expr, host, err);
  if (!v) return Fail(line, err), false;
  Object* o = ObjectOf(*v);
  glm::vec4 rect;
  if (!o) return Fail(line, "'" + expr + "' is not a control"), false;
  if (!o->ActiveInHierarchy()) return Fail(line, "control '" + o->Path() + "' is not shown"), false;
  if (!host.screenRect || !host.screenRect(*o, rect)) return Fail(line, "'" + o->Path() + "' has no screen rectangle"), false;
  // x and y are the lower left corner: a rect of (100, 40, 200, 60) gives (200, 70).
  centre = glm::vec2(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f);
  return true;
}

// Commands that need frames set framesLeft_ or untilActive_ and leave the rest to BeforeFrame and
// AfterFrame; the others are done when this returns. Word counts are relied on here because Load
// has checked them.
bool Scenario::RunCommand(const ScenarioLine& line, const ScenarioHost& host) {
  const auto& w = line.words;
  const std::string& c = w[0];
  std::string err;
  const glm::vec2 centre(Screen::RenderWidth() * 0.5f, Screen::RenderHeight() * 0.5f);
  // Without coordinates the pointer goes to the render centre: "tap" has one word, and 1 <= 2
  // picks the centre, while "tap 10 20" has three and is parsed.
  auto point = [&](size_t at) {
    double x = 0, y = 0;  // checked at load
    if (w.size() <= at + 1 || !ParseNumber(w[at], x) || !ParseNumber(w[at + 1], y)) return centre;
    return glm::vec2(static_cast<float>(x), static_cast<float>(y));
  };
  input_.clear();
  frameInCommand_ = 0;
  if (c == "frames") {
    double d = 0;  // checked at load: whole, 0..kMaxFrames
    ParseNumber(w[1], d);
    framesLeft_ = static_cast<int>(d);
  } else if (c == "wait") {
    double d = 0;
    ParseNumber(w[1], d);
    // Rounded to whole frames, so a very short wait can come to 0, and then the next command runs
    // before the same frame.
    framesLeft_ = static_cast<int>(std::lround(d * kFramesPerSecond));
  } else if (c == "tap") {
    const glm::vec2 p = point(1);
    input_ = {{0, 0, p}, {1, 1, p}};
    framesLeft_ = 2;
  } else if (c == "press" && w.size() == 2) {
    glm::vec2 p;
    if (!ControlCentre(line, w[1], host, p)) return false;
    input_ = {{0, 0, p}};
    framesLeft_ = 1;
  } else if (c == "press") {
    input_ = {{0, 0, point(1)}};
    framesLeft_ = 1;
  } else if (c == "release") {
    // A bare release lifts at Input's pointer position as read now, not at the centre as a bare
    // tap or press does.
    input_ = {{0, 1, w.size() == 3 ? point(1) : Input::PointerPosition()}};
    framesLeft_ = 1;
  } else if (c == "focus") {
    if (!host.setFocus) return Fail(line, "this run has no focus to lose"), false;
    host.setFocus(w[1] == "back");
  } else if (c == "back") {
    input_ = {{0, 2, {}}};
    framesLeft_ = 1;
  } else if (c == "key") {
    // The keyboard's and pad's controls: the tap button goes down and up like a tap; a
    // direction is one press.
    if (w[1] == "confirm") {
      input_ = {{0, 3, {}}, {1, 4, {}}};
      framesLeft_ = 2;
    } else {
      const glm::vec2 dir = w[1] == "up" ? glm::vec2(0, 1) : w[1] == "down" ? glm::vec2(0, -1)
                            : w[1] == "left" ? glm::vec2(-1, 0) : glm::vec2(1, 0);
      input_ = {{0, 5, dir}};
      framesLeft_ = 1;
    }
  } else if (c == "click") {
    glm::vec2 p;
    if (!ControlCentre(line, w[1], host, p)) return false;
    // Frames from down to up: 1 by default; 0 puts both in one frame (a quick mouse click).
    const int held = w.size() == 3 ? std::stoi(w[2]) : 1;
    // With held at 3 the down is fed in frame 0 and the up in frame 3, so 4 frames must run for
    // the up to be reached.
    input_ = {{0, 0, p}, {held, 1, p}};
    framesLeft_ = held + 1;
  } else if (c == "until") {
    // Tested at once: a condition that already holds costs no frame. An expression that can't be
    // evaluated ends the run instead of counting as not yet true.
    auto v = EvaluateExpression(w[1], host, err);
    if (!v) return Fail(line, err), false;
    const bool holds = Compare(*v, w[2], w[3], err);
    if (!err.empty()) return Fail(line, err), false;
    if (!holds) {
      untilActive_ = true;
      untilLine_ = line;
      double within = 30.0;
      if (w.size() == 6) ParseNumber(w[5], within);
      untilFramesLeft_ = static_cast<int>(std::lround(within * kFramesPerSecond));
    }
  } else if (c == "call") {
    const std::string& t = w[1];
    // The last dot parts the target from the operation, so the target may be a path with dots of
    // its own.
    const size_t dot = t.rfind('.');
    auto target = EvaluateExpression(t.substr(0, dot), host, err);
    if (!target) return Fail(line, err), false;
    auto* cv = std::get_if<ComponentValue>(&*target);
    Component* comp = cv ? cv->Get() : nullptr;
    if (!comp) return Fail(line, "'" + t.substr(0, dot) + "' is not a component"), false;
    const OpInfo* op = comp->Type().FindOp(t.substr(dot + 1));
    if (!op) return Fail(line, comp->Type().name + " has no operation '" + t.substr(dot + 1) + "'"), false;
    CountScriptedChange();
    if (w.size() == 3) op->call(*comp, ParseLiteral(w[2]));
    else op->Call(*comp);
  } else if (c == "set") {
    CountScriptedChange();
    if (!SetExpression(w[1], w[2], host, err)) return Fail(line, err), false;
  } else if (c == "print") {
    for (size_t i = 1; i < w.size(); ++i) {
      auto v = EvaluateExpression(w[i], host, err);
      if (!v) return Fail(line, err), false;
      std::printf("%s = %s\n", w[i].c_str(), ToString(*v).c_str());
    }
    std::fflush(stdout);
  } else if (c == "expect") {
    auto v = EvaluateExpression(w[1], host, err);
    if (!v) return Fail(line, err), false;
    const bool holds = Compare(*v, w[2], w[3], err);
    if (!err.empty()) return Fail(line, err), false;
    if (!holds) {
      std::printf("FAIL %s:%d: %s = %s, expected %s %s\n", file_.c_str(), line.number, w[1].c_str(),
                  ToString(*v).c_str(), w[2].c_str(), w[3].c_str());
      std::fflush(stdout);
      if (status_ == 0) status_ = 1;
    }
  } else if (c == "restart") {
    if (host.restart) host.restart();
  } else if (c == "screenshot") {
    // A missing renderer gives a note and leaves the status alone, so the same scenario can still
    // pass in a headless run.
    if (!host.screenshot || !host.screenshot(w[1]))
      std::printf("note %s:%d: no renderer in this run; screenshot %s skipped\n", file_.c_str(), line.number, w[1].c_str());
  }
  return true;
}

bool Scenario::BeforeFrame(const ScenarioHost& host) {
  // Commands that need no frames run back to back before the same frame: "set", "expect" and
  // "frames 2" in a row all run here, then two frames pass. The end of the list is seen only once
  // the last command's frames have run.
  while (!finished_ && framesLeft_ == 0 && !untilActive_) {
    if (next_ >= lines_.size()) {
      finished_ = true;
      break;
    }
    // The result can be dropped: each false return has gone through Fail, which set finished_.
    RunCommand(lines_[next_++], host);
  }
  if (finished_) return false;
  // Events are fed in list order, so a click held for 0 frames gives its down before its up.
  for (const auto& in : input_) {
    if (in.frame != frameInCommand_) continue;
    if (in.kind == 0) Input::FeedPointerDown(in.position);
    else if (in.kind == 1) Input::FeedPointerUp(in.position);
    else if (in.kind == 2) Input::FeedBackKey();
    else if (in.kind == 3 || in.kind == 4) Input::FeedConfirm(in.kind == 3);
    else Input::FeedNavigate(glm::ivec2(in.position));
  }
  return true;
}

void Scenario::AfterFrame(const ScenarioHost& host) {
  // framesLeft_ counts down while frameInCommand_ counts up, which is how BeforeFrame reaches the
  // later inputs of the same command.
  if (framesLeft_ > 0) {
    --framesLeft_;
    ++frameInCommand_;
    if (framesLeft_ == 0) input_.clear();
    return;
  }
  if (untilActive_) {
    std::string err;
    auto v = EvaluateExpression(untilLine_.words[1], host, err);
    if (!v) {
      untilActive_ = false;
      Fail(untilLine_, err);
      return;
    }
    // Compared before the countdown, so a condition met in the last allowed frame still passes,
    // and "within 0" still gets one frame.
    if (Compare(*v, untilLine_.words[2], untilLine_.words[3], err)) {
      untilActive_ = false;
    } else if (--untilFramesLeft_ <= 0) {
      untilActive_ = false;
      std::printf("FAIL %s:%d: %s = %s, expected %s %s within %s s\n", file_.c_str(), untilLine_.number,
                  untilLine_.words[1].c_str(), ToString(*v).c_str(), untilLine_.words[2].c_str(),
                  untilLine_.words[3].c_str(), untilLine_.words.size() == 6 ? untilLine_.words[5].c_str() : "30");
      std::fflush(stdout);
      // A timeout counts like a failed expect: the run goes on with the next command.
      if (status_ == 0) status_ = 1;
    }
  }
}

}  // namespace eng
