// Kills a writer of saved values at random moments and checks after each kill that the store
// holds exactly one whole frame: no older than the last one the writer reported written, no
// newer than the one after the last it handed over (killed between its Commit() and its
// report). A torn frame would show as keys from different frames, and a value without its
// record as a 0.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "save/SavedValues.h"
#include "tests/prefs/TestSupport.h"
#include "tests/save/KillWriterProtocol.h"
#include "tests/save/TestConfig.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Writer {
  pid_t pid = -1;
  int out = -1;  // read end of the writer's standard output
  std::string text;

  // Reads what is there, waiting at most `timeout`; false at end of output.
  bool ReadSome(std::chrono::milliseconds timeout) {
    pollfd p{out, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
    char buf[4096];
    const ssize_t n = ::read(out, buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, static_cast<size_t>(n));
    return true;
  }
};

Writer Spawn(const std::filesystem::path& file) {
  Writer w;
  int fds[2];
  if (::pipe(fds) != 0) return w;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::string exe = SPINDREL_KILL_WRITER, arg = file.string();
  char* argv[] = {exe.data(), arg.data(), nullptr};
  if (posix_spawn(&w.pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) w.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  w.out = fds[0];
  return w;
}

TEST(SavedValuesKill, EveryKeyHoldsAWholeCommittedFrameAfterSigkill) {
  testsupport::TempDir dir;
  const auto file = dir / "prefs.sqlite";
  const unsigned seed = 20261223;
  std::mt19937 rng(seed);
  int32_t stored = 0;  // the frame the store held at the last check
  int roundsWithCommits = 0;
  const auto started = Clock::now();

  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    Writer w = Spawn(file);
    ASSERT_GT(w.pid, 0) << "cannot start " << SPINDREL_KILL_WRITER;

    // Most rounds kill during the frame loop; every fourth one may land in start-up (open,
    // integrity check, WAL recovery).
    const bool duringLoop = round % 4 != 0;
    if (duringLoop) {
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (w.text.find("ready\n") == std::string::npos && Clock::now() < deadline)
        if (!w.ReadSome(std::chrono::milliseconds(50))) break;
      ASSERT_NE(w.text.find("ready\n"), std::string::npos) << "the writer never got ready:\n" << w.text;
    }
    const int delayMs = std::uniform_int_distribution<int>(0, duringLoop ? 100 : 30)(rng);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ASSERT_EQ(::kill(w.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(w.pid, &status, 0), w.pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself, status " << status << ":\n" << w.text;
    while (w.ReadSome(std::chrono::milliseconds(1000))) {
    }
    ::close(w.out);

    // The last frame the writer said was in the file, and the last it handed over, if any.
    int32_t written = -1, handed = -1;
    std::istringstream lines(w.text);
    for (std::string line; std::getline(lines, line) && !lines.eof();) {
      if (line == "ready") continue;
      if (line.rfind("written ", 0) == 0) written = std::stoi(line.substr(8));
      else handed = std::stoi(line);
    }

    auto prefs = eng::Prefs::Open(file);
    ASSERT_TRUE(prefs);
    save::SavedValues::Bind(prefs.get(), testsupport::TestConfig());
    save::SavedValues::InstallKeyTable();
    const int32_t frame = save::SavedValues::Read(killwriter::FrameKey);
    const int32_t low = written >= 0 ? written : stored;
    const int32_t high = (handed >= 0 ? handed : stored) + 1;
    EXPECT_GE(frame, low) << "a frame reported written was lost";
    EXPECT_LE(frame, high) << "a frame appeared that was never handed over";
    for (size_t j = 0; j < killwriter::Keys.size(); ++j)
      EXPECT_EQ(save::SavedValues::Read(killwriter::Keys[j]), killwriter::Value(j, frame))
          << killwriter::Keys[j] << " is not from frame " << frame;
    save::SavedValues::Bind(nullptr, {});
    prefs.reset();

    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      ASSERT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos)
          << "a kill left a file the store thought damaged: " << e.path();
    if (HasFailure()) return;
    if (frame > stored) ++roundsWithCommits;
    stored = frame;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  RecordProperty("frames", stored);
  std::printf("kill test: %d frames committed over 40 kills, %d rounds with commits, %.1f s\n", stored,
              roundsWithCommits, seconds);
  EXPECT_GE(roundsWithCommits, 10) << "too few kills landed after a commit for the test to mean much";
}

}  // namespace
