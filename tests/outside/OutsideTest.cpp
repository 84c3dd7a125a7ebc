// The outside services' local stand-ins, driven frame by frame as the main loop drives them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/outside/Local.h"
#include "engine/outside/Outside.h"
#include "engine/time/Time.h"

namespace fs = std::filesystem;
using namespace eng;
using namespace eng::outside;

namespace {

const char* kBoard = "CgkIs5Xm7u0ZEAIQAQ";
const char* kLevel1 = "CgkIs5Xm7u0ZEAIQAg";
const char* kLevel3 = "CgkIs5Xm7u0ZEAIQAw";

class OutsideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("spindrel-outside-") + info->name() + "-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Registration r;
    r.adsGameId = "1234567";
    r.placements = {"rewardedVideo"};
    r.leaderboards = {kBoard};
    r.achievements = {kLevel1, kLevel3};
    Register(r);
    std::string error;
    for (auto [k, v] : {std::pair{"ads.mode", "ok"}, {"games.signin", "ok"}, {"games.token", "ok"},
                        {"games.score", "ok"}, {"games.achievement", "ok"}, {"auth.mode", "ok"},
                        {"analytics.mode", "ok"}, {"analytics.maxBytes", "262144"}})
      ASSERT_TRUE(SetSetting(k, v, error)) << error;
    Launch();
  }
  void TearDown() override {
    Close();
    fs::remove_all(dir_);
  }
  void Launch() {
    Time::Reset();
    Open(dir_, dir_ / "prefs.sqlite");
  }
  void Relaunch() {
    Close();
    Launch();
  }
  // One main-loop frame of `seconds` real time.
  void Frame(float seconds = 1.0f / 60.0f) {
    Input::BeginFrame();
    Time::BeginFrame(seconds);
    Update();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until pred holds (at most n); true when it did.
  template <class P>
  bool FramesUntil(P pred, int n = 600) {
    for (int i = 0; i < n && !pred(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // the auth worker's turn
    }
    return pred();
  }
  void SignIn() {
    Games().InitializeInstance(ClientConfigBuilder().RequestIdToken().Build());
    Games().Activate();
    bool done = false, ok = false;
    Games().Authenticate([&](bool s) { done = true, ok = s; });
    ASSERT_TRUE(FramesUntil([&] { return done; }));
    ASSERT_TRUE(ok);
  }
  fs::path dir_;
};

TEST_F(OutsideTest, AchievementReportsAreKeptAndReachedOnesSurviveARelaunch) {
  // Before sign-in the services refuse, but the report is still on record.
  int answers = 0;
  bool last = true;
  Games().ReportProgress(kLevel1, 100.0, [&](bool ok) { ++answers, last = ok; });
  EXPECT_EQ(answers, 0) << "answers come in a later frame, never inside the request";
  Frames(3);
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(last);
  SignIn();
  Games().ReportProgress(kLevel1, 100.0, [&](bool ok) { ++answers, last = ok; });
  Games().ReportProgress("NotOurs", 100.0, [&](bool ok) { ++answers, last = ok; });
  Games().ReportProgress(kLevel3, 40.0, nullptr);
  Frames(3);
  EXPECT_EQ(answers, 3);
  EXPECT_FALSE(last) << "an achievement the game is not registered for is refused";
  const auto& reports = LocalGames()->ProgressReports();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[1].id, kLevel1);
  EXPECT_DOUBLE_EQ(reports[1].value, 100.0);
  EXPECT_TRUE(reports[1].accepted);
  EXPECT_FALSE(reports[2].accepted);
  EXPECT_TRUE(LocalGames()->Reached(kLevel1));
  EXPECT_FALSE(LocalGames()->Reached(kLevel3));

  std::string error;
  Relaunch();
  EXPECT_TRUE(LocalGames()->ProgressReports().empty()) << "the record of reports is per launch";
  EXPECT_TRUE(LocalGames()->Reached(kLevel1)) << "reached achievements are kept in the database";
  EXPECT_FALSE(LocalGames()->Progress(kLevel1).reachedAt.empty());
  EXPECT_NEAR(LocalGames()->Progress(kLevel3).percent, 40.0, 1e-9);
  EXPECT_FALSE(LocalGames()->SignedIn());
}

TEST_F(OutsideTest, ScenarioRootReadsReportsAndTakesSettings) {
  SignIn();
  Games().ReportProgress(kLevel1, 100.0, nullptr);
  std::string error;
  auto n = Read("games.report", error);
  ASSERT_TRUE(n) << error;
  EXPECT_EQ(std::get<int>(*n), 1);
  auto id = Read("games.report[0].id", error);
  ASSERT_TRUE(id) << error;
  EXPECT_EQ(std::get<std::string>(*id), kLevel1);
  auto pct = Read("games.report[0].percent", error);
  ASSERT_TRUE(pct) << error;
  EXPECT_FLOAT_EQ(std::get<float>(*pct), 100.0f);
  EXPECT_FALSE(Read("games.report[1].id", error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);

  EXPECT_TRUE(Write("ads.mode", "skip", error)) << error;
  EXPECT_EQ(std::get<std::string>(*Read("ads.mode", error)), "skip");
  EXPECT_FALSE(Write("ads.mode", "sometimes", error));
  EXPECT_NE(error.find("not one of"), std::string::npos);
  EXPECT_FALSE(Write("games.tokenFrames", "2.5", error));
  EXPECT_FALSE(Write("nothing.here", "1", error));
  EXPECT_NE(error.find("unknown"), std::string::npos);
}

}  // namespace
