// The outside services' local stand-ins, driven frame by frame as the main loop drives them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Frame.h"
#include "engine/input/Input.h"
#include "engine/outside/Local.h"
#include "engine/outside/Outside.h"
#include "engine/outside/ServiceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "tests/prefs/SyncCounter.h"

namespace fs = std::filesystem;
using namespace eng;
using namespace eng::outside;

namespace {

const char* kBoard = "CgkIs5Xm7u0ZEAIQAQ";
const char* kLevel1 = "CgkIs5Xm7u0ZEAIQAg";
const char* kLevel3 = "CgkIs5Xm7u0ZEAIQAw";

// Gives each test a folder and database of its own, with every service set to answer normally.
// Tests make requests, then step frames until the answers come. A test that needs a failure or a
// delay changes the setting itself, and one that checks what is kept on disk calls Relaunch and
// signs in again.
class OutsideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep test processes that run side by side out of each other's
    // files. The folder is cleared first in case an earlier process with the same id left one
    // behind.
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
    // Tests change several of these modes, so each set-up puts them back instead of relying on
    // what the test before left. Settings not listed here, such as ads.readyDelay or
    // auth.slowFrames, must be set by the test that depends on them.
    for (auto [k, v] : {std::pair{"ads.mode", "ok"}, {"games.signin", "ok"}, {"games.token", "ok"},
                        {"games.score", "ok"}, {"games.achievement", "ok"}, {"auth.mode", "ok"},
                        {"analytics.mode", "ok"}, {"analytics.maxBytes", "262144"}})
      ASSERT_TRUE(SetSetting(k, v, error)) << error;
    Launch();
  }
  void TearDown() override {
    // The services are closed before the folder goes, so the database is not deleted while they
    // are using it.
    Close();
    fs::remove_all(dir_);
  }
  void Launch() {
    Time::Reset();
    Open(dir_, dir_ / "prefs.sqlite");
  }
  // Keeps dir_ and its files, so whatever the services still know afterwards was read back from
  // disk. It does not repeat the registration or the settings from SetUp.
  void Relaunch() {
    Close();
    Launch();
  }
  // One frame of the game's frame function, `seconds` of real time long, the back key going
  // down in it when backKey is set. No scene: the services deliver in phase 4 as in the game.
  struct Feed : FrameFeed {
    float seconds = 1.0f / 60.0f;
    bool backKey = false;
    bool FeedInput() override {
      if (backKey) Input::FeedBackKey();
      return true;
    }
    // Hands the frame a chosen length instead of a measured one, so frame counts convert exactly
    // to seconds: 60 default frames are 1 s however fast the test runs.
    std::optional<float> RealSeconds() override { return seconds; }
  };
  // Builds a new feed for each frame, so the back key is fed in that one frame and is not carried
  // into the next.
  void Frame(float seconds = 1.0f / 60.0f, bool backKey = false) {
    Feed feed;
    feed.seconds = seconds;
    feed.backKey = backKey;
    RunFrame(feed);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until pred holds (at most n); true when it did.
  template <class P>
  bool FramesUntil(P pred, int n = 600) {
    // The condition is tested before each frame, so no frame runs if it already holds. With the
    // default n the wait is at most 600 frames, or 10 s of game time.
    for (int i = 0; i < n && !pred(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // the auth worker's turn
    }
    // Asked once more because the last frame may be the one that made it true. The condition is
    // therefore evaluated repeatedly and must not change anything.
    return pred();
  }
  void SignIn() {
    Games().InitializeInstance(ClientConfigBuilder().RequestIdToken().Build());
    Games().Activate();
    // Two flags tell a sign-in that was refused (done, not ok) from one that never answered (not
    // done).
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
  // Starts true, so the check for false below passes only if the callback really delivered a
  // refusal.
  bool last = true;
  Games().ReportProgress(kLevel1, 100.0, [&](bool ok) { ++answers, last = ok; });
  EXPECT_EQ(answers, 0) << "answers come in a later frame, never inside the request";
  Frames(3);
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(last);
  SignIn();
  Games().ReportProgress(kLevel1, 100.0, [&](bool ok) { ++answers, last = ok; });
  Games().ReportProgress("NotOurs", 100.0, [&](bool ok) { ++answers, last = ok; });
  // A report may go without a callback. It adds nothing to answers, so the total below is 1 from
  // before the sign-in plus 2 from the reports above, which makes 3.
  Games().ReportProgress(kLevel3, 40.0, nullptr);
  Frames(3);
  EXPECT_EQ(answers, 3);
  EXPECT_FALSE(last) << "an achievement the game is not registered for is refused";
  const auto& reports = LocalGames()->ProgressReports();
  // In order: the refused report from before the sign-in, the accepted 100, the unregistered id
  // and the 40. Refused reports take a place too, so the accepted one is at index 1.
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
  // Progress short of 100 is kept across launches as well, not only reached achievements.
  EXPECT_NEAR(LocalGames()->Progress(kLevel3).percent, 40.0, 1e-9);
  EXPECT_FALSE(LocalGames()->SignedIn());

  // A lower report later never takes progress back, reached or not.
  SignIn();
  Games().ReportProgress(kLevel1, 30.0, nullptr);
  // Both lower reports are below what is stored, 30 against 100 and 10 against 40, so the stored
  // values must stay as they are.
  Games().ReportProgress(kLevel3, 10.0, nullptr);
  Frames(3);
  EXPECT_TRUE(LocalGames()->Reached(kLevel1));
  EXPECT_NEAR(LocalGames()->Progress(kLevel1).percent, 100.0, 1e-9);
  EXPECT_NEAR(LocalGames()->Progress(kLevel3).percent, 40.0, 1e-9);
}

// The fresh tables and the local user's id are written without waiting on the disk; the
// scores and achievements after them must still be synced.
TEST(ServiceStore, ScoresAndProgressAreSyncedAfterTheUnsyncedSetUp) {
  testsupport::SyncCounter syncs;
  const fs::path dir = fs::temp_directory_path() / ("spindrel-service-sync-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    // SQLite records WAL mode in the database file itself, so the store opened next on the same
    // file uses it too, and its syncs show up in the WAL count.
    auto prefs = Prefs::Open(dir / "prefs.sqlite");  // sets WAL on the file, as in the game
    ASSERT_TRUE(prefs);
    auto store = ServiceStore::Open(dir / "prefs.sqlite");
    ASSERT_TRUE(store);
    // Only the growth across one write is compared, so syncs made while opening the files do not
    // matter.
    int before = syncs.WalSyncs();
    ASSERT_TRUE(store->AddScore(kBoard, 12, "2026-12-24"));
    EXPECT_GT(syncs.WalSyncs(), before) << "a score right after the tables are made";
    ASSERT_TRUE(store->SetProfile("userId", "local-1"));
    // Counted afresh after the user id is written, so a sync from that write cannot pass for one
    // made by SetProgress.
    before = syncs.WalSyncs();
    ASSERT_TRUE(store->SetProgress(kLevel1, 100.0, "2026-12-24"));
    EXPECT_GT(syncs.WalSyncs(), before) << "an achievement right after the user's id is kept";
  }
  // The inner scope has ended by now, so the store and the preferences are released before their
  // folder is removed.
  fs::remove_all(dir);
}

TEST_F(OutsideTest, ScenarioRootReadsReportsAndTakesSettings) {
  SignIn();
  Games().ReportProgress(kLevel1, 100.0, nullptr);
  std::string error;
  auto n = Read("games.report", error);
  ASSERT_TRUE(n) << error;
  // Each path yields its own type: int for the number of reports, string for an id, float for a
  // percentage. std::get throws on any other type, which also fails the test.
  EXPECT_EQ(std::get<int>(*n), 1);
  auto id = Read("games.report[0].id", error);
  ASSERT_TRUE(id) << error;
  EXPECT_EQ(std::get<std::string>(*id), kLevel1);
  auto pct = Read("games.report[0].percent", error);
  ASSERT_TRUE(pct) << error;
  EXPECT_FLOAT_EQ(std::get<float>(*pct), 100.0f);
  // Indexes start at 0, so with one report [1] is past the end. The read gives an error rather
  // than an empty value.
  EXPECT_FALSE(Read("games.report[1].id", error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);

  EXPECT_TRUE(Write("ads.mode", "skip", error)) << error;
  EXPECT_EQ(std::get<std::string>(*Read("ads.mode", error)), "skip");
  EXPECT_FALSE(Write("ads.mode", "sometimes", error));
  EXPECT_NE(error.find("not one of"), std::string::npos);
  // Values are written as text and checked against the setting: a count of frames does not take a
  // fraction.
  EXPECT_FALSE(Write("games.tokenFrames", "2.5", error));
  EXPECT_FALSE(Write("nothing.here", "1", error));
  EXPECT_NE(error.find("unknown"), std::string::npos);
}

TEST_F(OutsideTest, AuthAnswersOnItsOwnThreadAndHandsWorkToTheMainThread) {
  SignIn();
  // The end of the sign-in does not promise the id token yet, so the test waits for it separately
  // before building a credential from it.
  ASSERT_TRUE(FramesUntil([] { return !Games().IdToken().empty(); }));
  const auto mainId = std::this_thread::get_id();
  // Atomic because the auth thread writes it and the main thread reads it. posted can be a plain
  // bool, since the posted work sets it on the main thread, where it is also read.
  std::atomic<bool> answered{false};
  std::thread::id handlerThread, postedThread;
  AuthResult result;
  bool posted = false;
  Authentication().SignInWithCredential(MakePlayerCredential(Games().IdToken(), std::nullopt),
                                        [&](const AuthResult& r) {
                                          handlerThread = std::this_thread::get_id();
                                          // Stored before the work is posted; the main thread
                                          // looks at result only after that work has run.
                                          result = r;
                                          PostToMain([&] {
                                            postedThread = std::this_thread::get_id();
                                            posted = true;
                                          });
                                          answered = true;
                                        });
  ASSERT_TRUE(FramesUntil([&] { return posted; }));
  EXPECT_TRUE(answered);
  EXPECT_NE(handlerThread, mainId);
  EXPECT_EQ(postedThread, mainId);
  EXPECT_TRUE(result.completed);
  EXPECT_FALSE(result.canceled || result.faulted);
  EXPECT_EQ(result.user.userId.size(), 28u);
  EXPECT_FALSE(result.user.displayName.empty());
  // Copied because the later sign-ins overwrite result.
  const std::string firstId = result.user.userId;

  // The same user id at the next launch; a token the services did not issue is refused.
  Relaunch();
  SignIn();
  posted = false;
  Authentication().SignInWithCredential(MakePlayerCredential(std::string(64, 'a'), std::nullopt),
                                        [&](const AuthResult& r) {
                                          result = r;
                                          PostToMain([&] { posted = true; });
                                        });
  ASSERT_TRUE(FramesUntil([&] { return posted; }));
  EXPECT_TRUE(result.faulted);
  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->fullText.find("17004"), std::string::npos);
  posted = false;
  Authentication().SignInAnonymously([&](const AuthResult& r) {
    result = r;
    PostToMain([&] { posted = true; });
  });
  ASSERT_TRUE(FramesUntil([&] { return posted; }));
  EXPECT_TRUE(result.completed);
  // firstId comes from before the relaunch, so this match shows that the user id was kept on disk.
  // The guest id is that same id with a prefix.
  EXPECT_EQ(result.user.userId, "guest-" + firstId);
}

TEST_F(OutsideTest, AuthModesCancelFailSlowAndNever) {
  struct Case {
    const char* mode;
    bool answers, canceled, faulted;
  };
  for (Case c : {Case{"cancel", true, true, false}, Case{"fail", true, false, true}, Case{"slow", true, false, false},
                 Case{"never", false, false, false}}) {
    SCOPED_TRACE(c.mode);
    std::string error;
    ASSERT_TRUE(SetSetting("auth.mode", c.mode, error));
    ASSERT_TRUE(SetSetting("auth.slowFrames", "40", error));
    std::atomic<bool> answered{false};
    AuthResult result;
    Authentication().SignInAnonymously([&](const AuthResult& r) {
      // Written before the atomic flag is set, so once the main thread sees answered as true it
      // also sees the complete result.
      result = r;
      answered = true;
    });
    if (std::string(c.mode) == "slow") {
      // 30 frames are fewer than the 40 set above, and the short sleep gives the worker real time
      // in which a premature answer would show.
      Frames(30);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(answered) << "a slow answer waits for its frames";
    }
    // For "slow" the 30 frames already run plus up to 120 here go well past 40. For "never" all
    // 120 run out and got stays false.
    const bool got = FramesUntil([&] { return answered.load(); }, 120);
    EXPECT_EQ(got, c.answers);
    if (!got) continue;
    EXPECT_EQ(result.canceled, c.canceled);
    EXPECT_EQ(result.faulted, c.faulted);
    EXPECT_EQ(result.completed, !c.canceled && !c.faulted);
    EXPECT_EQ(result.error.has_value(), c.faulted) << "a cancelled task carries no error";
  }
}

TEST_F(OutsideTest, AnalyticsWritesJsonLinesAndRotatesAtItsLimit) {
  std::string error;
  ASSERT_TRUE(SetSetting("analytics.maxBytes", "400", error));
  // Even turns log a name with quotes and a newline, odd turns "Login", 15 of each. Without
  // escaping, the newline would split a record over two lines and the parse below would throw.
  for (int i = 0; i < 30; ++i) Events().LogEvent(i % 2 ? "Login" : "Say \"hi\"\n");
  const fs::path file = dir_ / "analytics.jsonl";
  fs::path old = file;
  // Appends to the file name itself, giving analytics.jsonl.1 in the same folder; the / operator
  // would have made it a path below the file.
  old += ".1";
  ASSERT_TRUE(fs::exists(file));
  ASSERT_TRUE(fs::exists(old));
  EXPECT_LE(fs::file_size(file), 400u);
  EXPECT_LE(fs::file_size(old), 400u);
  std::ifstream in(file);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line);  // every line is one JSON object
    EXPECT_TRUE(j["event"].is_string());
    EXPECT_EQ(j["time"].get<std::string>().back(), 'Z');
    ++lines;
  }
  EXPECT_GT(lines, 0);
  // The count covers all 30 calls, not just the lines left in the current file after rotation.
  EXPECT_EQ(LocalAnalyticsService()->Count("Login"), 15);
  // A folder where the file should be: logged once, the game goes on.
  ASSERT_TRUE(SetSetting("analytics.maxBytes", "262144", error));
  LocalAnalyticsService()->SetFile(dir_);
  Events().LogEvent("Login");
  // The event is counted even though it could not be written to the file.
  EXPECT_EQ(LocalAnalyticsService()->Count("Login"), 16);
}

TEST_F(OutsideTest, RewardedVideoHoldsTheClockAndAudioAndReportsHowItWent) {
  std::string error;
  ASSERT_TRUE(SetSetting("ads.readyDelay", "1", error));
  ASSERT_TRUE(SetSetting("ads.duration", "3", error));
  ASSERT_TRUE(SetSetting("ads.closeAfter", "1", error));
  Ads& ads = Advertising();
  EXPECT_FALSE(ads.IsReady("rewardedVideo")) << "not before initialise";
  ads.Initialize("7654321", false);
  // 120 frames are 2 s, longer than the ready delay of 1 s, so only the unregistered id can be
  // what keeps the ad from being ready.
  Frames(120);
  EXPECT_FALSE(ads.IsReady("rewardedVideo")) << "a game id that is not registered";
  ads.Initialize("1234567", false);
  EXPECT_FALSE(ads.IsReady("rewardedVideo")) << "ready shortly after initialise, not at once";
  Frames(61);
  EXPECT_TRUE(ads.IsReady("rewardedVideo"));
  EXPECT_FALSE(ads.IsReady("otherPlacement"));

  struct Case {
    const char* mode;
    bool closeEarly;
    ShowResult expected;
  };
  for (Case c : {Case{"ok", false, ShowResult::Finished}, Case{"ok", true, ShowResult::Skipped},
                 Case{"skip", false, ShowResult::Skipped}, Case{"fail", false, ShowResult::Failed}}) {
    SCOPED_TRACE(std::string(c.mode) + (c.closeEarly ? " closed early" : ""));
    ASSERT_TRUE(SetSetting("ads.mode", c.mode, error));
    // A speed other than 1, so that restoring the earlier speed can be told from merely resetting
    // the clock to normal.
    Time::SetTimeScale(0.3f);
    int results = 0;
    ShowResult got{};
    ads.Show("rewardedVideo", ShowOptions{[&](ShowResult r) { ++results, got = r; }});
    LocalAds* local = LocalAdsService();
    EXPECT_TRUE(local->Showing());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    // Asked for at once, before the 1 s of ads.closeAfter has passed, so it must have no effect. A
    // failing ad may already be gone after the next frame, hence the exception in the check.
    local->Close();
    Frame();
    EXPECT_TRUE(local->Showing() || c.expected == ShowResult::Failed) << "no closing before the close control";
    if (c.closeEarly) {
      // With the frame above this makes 61 frames, just over the 1 s after which the ad can be
      // closed. Time scale is 0 here, so the ad has to count real seconds.
      Frames(60);
      ASSERT_TRUE(local->Closable());
      Frame(1.0f / 60.0f, true);  // the back key closes it now
    }
    // Up to 240 frames are 4 s, enough for the 3 s video to end by itself. The loop stops at the
    // first result.
    for (int i = 0; i < 240 && results == 0; ++i) Frame();
    EXPECT_EQ(results, 1);
    EXPECT_EQ(got, c.expected);
    EXPECT_FALSE(local->Showing());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.3f) << "the clock goes back to its speed";
  }
  ASSERT_TRUE(SetSetting("ads.mode", "none", error));
  EXPECT_FALSE(ads.IsReady("rewardedVideo"));
  int failed = 0;
  // Showing an ad that is not ready still gets an answer, Failed. Only that result adds to the
  // count.
  ads.Show("rewardedVideo", ShowOptions{[&](ShowResult r) { failed += r == ShowResult::Failed; }});
  EXPECT_EQ(failed, 0) << "the answer comes in a later frame";
  Frame();
  EXPECT_EQ(failed, 1);
}

}  // namespace
