// Test helper: writes ever-increasing saved values, one Commit() per frame (every fifth frame
// waited for with Flush()), until it is killed.
// Usage: spindrel_save_kill_writer <prefs file>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "engine/platform/Random.h"
#include "engine/prefs/Prefs.h"
#include "save/SavedValues.h"
#include "tests/save/KillWriterProtocol.h"
#include "tests/save/TestConfig.h"

namespace {
// Unbuffered, so every line the test reads was really said after its Commit() or Flush() returned.
void Say(const std::string& line) {
  const std::string out = line + "\n";
  if (::write(STDOUT_FILENO, out.data(), out.size()) < 0) _exit(4);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <prefs file>\n", argv[0]);
    return 2;
  }
  eng::Random::Seed(static_cast<uint64_t>(::getpid()) * 2654435761u ^ static_cast<uint64_t>(std::time(nullptr)));
  auto prefs = eng::Prefs::Open(argv[1]);
  if (!prefs) return 3;
  save::SavedValues::Bind(prefs.get(), testsupport::TestConfig());
  save::SavedValues::InstallKeyTable();

  int32_t frame = save::SavedValues::Read(killwriter::FrameKey);
  Say("ready");
  for (;;) {
    ++frame;
    for (size_t j = 0; j < killwriter::Keys.size(); ++j)
      save::SavedValues::Write(killwriter::Keys[j], killwriter::Value(j, frame));
    save::SavedValues::Write(killwriter::FrameKey, frame);
    prefs->Commit();  // the end of the frame: handed to the writer thread
    Say(std::to_string(frame));
    if (frame % 5 == 0 && prefs->Flush()) Say("written " + std::to_string(frame));
  }
}
