#pragma once
// The scenario runner: a text file of commands, one a line, that drives a headless run and
// checks what happened (grammar in docs/SCENARIOS.md). Commands run between frames; those
// that need frames (frames, wait, until, tap, press, release, back, click) hand control back
// to the main loop until their frames have run.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Reflection.h"

namespace eng {

class Prefs;

struct ScenarioLine {
  int number = 0;
  std::vector<std::string> words;  ///< the command and its arguments, quotes removed
};

/// What the runner needs from the application around it.
struct ScenarioHost {
  std::function<void()> restart;                         ///< quit and launch again, same data folder
  std::function<bool(const std::string&)> screenshot;    ///< false when no renderer (headless)
  std::function<Prefs*()> prefs;
  std::function<bool(const Object&, glm::vec4&)> screenRect;  ///< x, y (bottom-left), w, h in pixels
  std::function<std::optional<Value>(const std::string&)> extraRoot;  ///< game-level expression roots
  std::function<bool(const std::string&, const std::string&)> setExtraRoot;
  std::function<int(const std::string&)> readSaved;      ///< pref.KEY as the game reads it
  std::function<void(const std::string&, int)> writeSaved;
  std::function<void(bool focused)> setFocus;            ///< the window loses (false) or regains focus
};

class Scenario {
 public:
  /// Parses a scenario file; on failure returns nullopt and sets error to "FILE:LINE: reason".
  static std::optional<Scenario> Load(const std::string& path, std::string& error);

  /// Runs commands until one needs frames or the scenario ends. Call once before each frame.
  /// Feeds this frame's pointer and back key. Returns false once the scenario has ended.
  bool BeforeFrame(const ScenarioHost& host);
  /// Call after each frame (checks `until`).
  void AfterFrame(const ScenarioHost& host);

  bool Finished() const { return finished_; }
  /// 0 when every expect held, 1 when one failed, 2 when a line could not be run.
  int ExitStatus() const { return status_; }
  const std::string& File() const { return file_; }

 private:
  bool RunCommand(const ScenarioLine& line, const ScenarioHost& host);
  void Fail(const ScenarioLine& line, const std::string& reason);
  /// The screen centre of the shown UI control that expr names; false (and the run stops) otherwise.
  bool ControlCentre(const ScenarioLine& line, const std::string& expr, const ScenarioHost& host, glm::vec2& centre);

  std::string file_;
  std::vector<ScenarioLine> lines_;
  size_t next_ = 0;
  bool finished_ = false;
  int status_ = 0;

  // Frames still to run for the current command, and input to feed in them.
  int framesLeft_ = 0;
  struct PendingInput {
    int frame;          ///< 0 = the next frame
    int kind;           ///< 0 down, 1 up, 2 back, 3/4 tap button down/up, 5 direction (in position)
    glm::vec2 position;
  };
  std::vector<PendingInput> input_;
  int frameInCommand_ = 0;
  // until
  bool untilActive_ = false;
  ScenarioLine untilLine_;
  int untilFramesLeft_ = 0;
};

/// Evaluates a scenario expression ("GameMnger.OBJ_Ball.position.y", "time.scale", ...).
/// Returns nullopt and sets error when it names something that does not exist.
std::optional<Value> EvaluateExpression(const std::string& expr, const ScenarioHost& host, std::string& error);
/// Sets what an expression names; false and error when it cannot be set.
bool SetExpression(const std::string& expr, const std::string& value, const ScenarioHost& host, std::string& error);

}  // namespace eng
