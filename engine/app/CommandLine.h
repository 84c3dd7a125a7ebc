#pragma once
// The command line: what a run was asked for, checked before anything starts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng::app {

struct Options {
  bool headless = false;
  bool offscreen = false;
  std::string dataDir;
  uint64_t seed = 0;
  bool seedGiven = false;
  std::string lang;
  std::string screen = "720x1280";
  int screenW = 720, screenH = 1280;
  std::string scenario;
  long frames = -1;
  std::string screenshot;
  std::vector<std::string> outside;  // NAME=VALUE settings of the outside-service stand-ins
  bool fps = false;
  bool realClock = false;  // a scenario's frames last what the real clock says
};

/// Reads the command line into opt. nullopt: go on and run; otherwise the run is over with this
/// exit status (0 after --help or --version, 2 for a refused option, its reason printed).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& opt);

}  // namespace eng::app
