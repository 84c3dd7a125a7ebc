/*
 * Exercises the replay store against a real file system: which runs it keeps, how it picks the
 * best ones, and how it reads and writes single files. The fixture points the store's static
 * folder at a new temporary directory before each test and resets it afterwards, so two of these
 * tests cannot share a process at the same time. Small made-up records go in, and the tests then
 * look at what the store reads back, at the file names on disk, or at the files themselves.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "replay/ReplayStore.h"

namespace replay {
namespace {

namespace fs = std::filesystem;

// The length follows from the distance at 60 frames a metre, and the single End event sits on the
// last frame: RunOf(5) has 300 frames and ends at 300.
RunRecord RunOf(int metres, bool daily = false) {
  RunRecord r;
  r.version = "0.1.0";
  r.daily = daily;
  r.dailyDate = daily ? 20270104 : 0;
  r.stageOrder = {0};
  r.events = {{static_cast<uint32_t>(metres * 60), Kind::End, Phase::Late}};
  r.frames = static_cast<uint32_t>(metres * 60);
  r.metres = metres;
  return r;
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("spindrel-replay-store-" + std::to_string(::getpid()));
    // Clears what a killed test process with the same id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ReplayStore::SetFolder(dir_);
  }
  void TearDown() override {
    ReplayStore::SetFolder({});
    fs::remove_all(dir_);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    // Directory order is unspecified, so the names are sorted before a comparison. The iterator
    // throws when the folder does not exist.
    for (const auto& e : fs::directory_iterator(dir_ / "replays")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST_F(Store, KeepsTheLastTenAndTheBest) {
  const int metres[] = {30, 250, 12, 40, 41, 42, 43, 44, 45, 46, 47, 48};
  for (int m : metres) ASSERT_TRUE(ReplayStore::Keep(RunOf(m)));
  std::vector<std::string> expected;
  // Twelve runs are numbered from 1, so runs 1 and 2 have gone. The 250 m run was number 2: the
  // best must survive as its own file.
  for (int n = 3; n <= 12; ++n) expected.push_back(fmt::format("run-{:06}.sprp", n));
  expected.insert(expected.begin(), "best.sprp");
  EXPECT_EQ(Files(), expected);
  ASSERT_TRUE(ReplayStore::Best());
  EXPECT_EQ(ReplayStore::Best()->metres, 250);
  EXPECT_FALSE(ReplayStore::DailyBest(20270104));

  // A daily run goes to its day's best, not to the best normal run.
  ASSERT_TRUE(ReplayStore::Keep(RunOf(300, true)));
  ASSERT_TRUE(ReplayStore::Keep(RunOf(100, true)));
  EXPECT_EQ(ReplayStore::Best()->metres, 250);
  ASSERT_TRUE(ReplayStore::DailyBest(20270104));
  EXPECT_EQ(ReplayStore::DailyBest(20270104)->metres, 300);
}

TEST_F(Store, ADamagedBestIsReplacedByTheNextRun) {
  fs::create_directories(dir_ / "replays");
  // The right mark followed by nonsense. If an unreadable best still counted, the 5 m run below
  // could not replace it.
  std::ofstream(dir_ / "replays" / "best.sprp") << "SPRP\x01 cut short";
  EXPECT_FALSE(ReplayStore::Best());
  ASSERT_TRUE(ReplayStore::Keep(RunOf(5)));
  ASSERT_TRUE(ReplayStore::Best());
  EXPECT_EQ(ReplayStore::Best()->metres, 5);
}

// Links are refused, never followed: neither the folder nor a file is written through one.
TEST_F(Store, RefusesSymbolicLinks) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, dir_ / "replays");
  EXPECT_FALSE(ReplayStore::Keep(RunOf(10)));
  EXPECT_TRUE(fs::is_empty(elsewhere));
  fs::remove(dir_ / "replays");

  fs::create_directories(dir_ / "replays");
  const fs::path target = elsewhere / "target";
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, dir_ / "replays" / "best.sprp");
  std::string bytes, why;
  EXPECT_FALSE(ReplayStore::ReadFile(dir_ / "replays" / "best.sprp", bytes, why));
  EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
  EXPECT_FALSE(ReplayStore::WriteFile(dir_ / "replays" / "best.sprp", "x", why));
  std::ifstream in(target);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
  // Still a link, so the write did not replace it with a plain file either.
  EXPECT_TRUE(fs::is_symlink(dir_ / "replays" / "best.sprp"));
}

TEST_F(Store, AWriteLeavesTheWholeFileAndNoTemporary) {
  fs::create_directories(dir_ / "replays");
  const fs::path file = dir_ / "replays" / "x.sprp";
  std::string why;
  ASSERT_TRUE(ReplayStore::WriteFile(file, "first", why)) << why;
  // A leftover temporary must not block the next write, nor outlive it.
  std::ofstream(file.string() + ".tmp") << "a leftover";  // a write cut short before
  ASSERT_TRUE(ReplayStore::WriteFile(file, "second", why)) << why;
  std::string bytes;
  ASSERT_TRUE(ReplayStore::ReadFile(file, bytes, why));
  EXPECT_EQ(bytes, "second");
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace replay
