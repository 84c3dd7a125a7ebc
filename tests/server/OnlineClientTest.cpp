// The game's online scores against the real server: a run queued offline waits in the data
// folder across a quit and goes out once the server answers, is verified and ranked, and the
// player key is made once, private, and never read through a link.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "ServerWorld.h"
#include "engine/outside/Online.h"
#include "engine/outside/Outside.h"

namespace {

namespace fs = std::filesystem;
using testsrv::World;
namespace out = eng::outside;

bool WaitFor(const std::function<bool()>& pred, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

void Server(const std::string& url) {
  std::string why;
  ASSERT_TRUE(out::SetSetting("online.server", url, why)) << why;
  ASSERT_TRUE(out::SetSetting("online.name", "Online Tester", why)) << why;
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("spindrel-online-" + std::to_string(getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    out::OnlineClose();
    std::string why;
    out::SetSetting("online.server", "", why);
    fs::remove_all(path);
  }
};

size_t Queued(const fs::path& dir) {
  size_t n = 0;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir / "outbox", ec)) n += e.path().extension() == ".json";
  return n;
}

TEST(OnlineScores, ARunQueuedOfflineGoesOutWhenTheServerAnswersAndIsRanked) {
  World& w = World::Get();
  Folder data;
  // A port nothing listens on: offline.
  Server("http://127.0.0.1:" + std::to_string(testpg::FreePort(w.config.port + 50, 40)));
  out::OnlineOpen(data.path);
  EXPECT_TRUE(out::Online().configured);
  ASSERT_TRUE(out::SubmitRun(w.levelRun.replay, w.levelRun.metres, w.levelRun.coins));
  EXPECT_EQ(Queued(data.path), 1u);
  EXPECT_TRUE(WaitFor([] { return !out::Online().reachable && out::Online().queued == 1; }, 10));
  EXPECT_EQ(out::OnlineLine(out::Online()), "OFFLINE · 1 TO SEND");
  out::OnlineClose();  // a quit: the run stays in the data folder
  EXPECT_EQ(Queued(data.path), 1u);

  // The key was made once, private to the player.
  struct stat st{};
  ASSERT_EQ(stat((data.path / "player.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string key = testsrv::ReadWhole(data.path / "player.key");

  // The next launch has the server: the queued run goes out, is verified and ranked.
  Server("http://127.0.0.1:" + std::to_string(w.config.port));
  out::OnlineOpen(data.path);
  ASSERT_TRUE(WaitFor([&] { return Queued(data.path) == 0; }, 15)) << "the queued run was not sent";
  EXPECT_EQ(testsrv::ReadWhole(data.path / "player.key"), key) << "the key was made again";
  w.VerifyAll();
  ASSERT_TRUE(WaitFor([] { return out::Online().known && out::Online().allRank > 0; }, 15))
      << out::OnlineLine(out::Online());
  out::OnlineStatus s = out::Online();
  EXPECT_TRUE(s.reachable);
  EXPECT_EQ(s.allMetres, w.levelRun.metres);
  EXPECT_EQ(out::OnlineLine(s).rfind("WORLD #" + std::to_string(s.allRank) + " OF ", 0), 0u) << out::OnlineLine(s);
}

TEST(OnlineScores, AKeyOrOutboxThatIsALinkIsRefused) {
  World& w = World::Get();
  for (const char* what : {"player.key", "outbox"}) {
    Folder data;
    fs::create_directories(data.path / "elsewhere");
    fs::create_symlink(data.path / "elsewhere", data.path / what);
    Server("http://127.0.0.1:" + std::to_string(w.config.port));
    out::OnlineOpen(data.path);
    EXPECT_FALSE(out::Online().configured) << what;
    EXPECT_FALSE(out::SubmitRun(w.shortRun.replay, w.shortRun.metres, w.shortRun.coins)) << what;
    EXPECT_TRUE(fs::is_empty(data.path / "elsewhere")) << what << ": written through the link";
  }
}

TEST(OnlineScores, NoServerSetMeansNothingGoesOut) {
  Folder data;
  std::string why;
  ASSERT_TRUE(out::SetSetting("online.server", "", why));
  out::OnlineOpen(data.path);
  EXPECT_FALSE(out::Online().configured);
  EXPECT_FALSE(out::SubmitRun(World::Get().shortRun.replay, 1, 1));
  EXPECT_EQ(out::OnlineLine(out::Online()), "");
  EXPECT_FALSE(fs::exists(data.path / "player.key"));
  for (const char* bad : {"ftp://x", "http://a b", "127.0.0.1:80", "http://x:123456"})
    EXPECT_FALSE(out::SetSetting("online.server", bad, why)) << bad;
}

}  // namespace
