// The score server against a real PostgreSQL and the real game: honest runs accepted and
// ranked, runs that claim what their replay does not earn refused with a reason, signatures
// checked, bad input refused with a 4xx, and the faults a host meets (a verifier killed, the
// database restarted) losing nothing and verifying nothing twice.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include "ServerWorld.h"
#include "server/Service.h"
#include "server/Verifier.h"

namespace {

using nlohmann::json;
using testsrv::Player;
using testsrv::Reply;
using testsrv::World;
namespace fs = std::filesystem;

World& W() { return World::Get(); }

// Starts the database and the service once for the whole program, so the tests share players,
// boards and the queue of pending runs. A test therefore registers its own players and does not
// count on an empty board.
class ServerEnv : public testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!W().Start(why)) {
      // Depends on the wording of the message from Cluster::Start: a machine without PostgreSQL
      // skips the tests, while any other start failure fails them.
      if (why.find("not installed") != std::string::npos) GTEST_SKIP() << "score server tests skipped: " << why;
      FAIL() << why;
    }
  }
  void TearDown() override { W().Shutdown(); }
};

// Asks the database directly, past the service, so a test can see rows that no reply mentions. The
// argument is bound as text, which is why callers comparing a run number write $1::bigint. The
// query must give exactly one row, or exec_params1 throws.
int64_t Count(const std::string& sql, const std::string& arg) {
  pqxx::connection c(W().config.database);
  pqxx::work w(c);
  return w.exec_params1(sql, arg)[0].as<int64_t>();
}

// Makes a new key pair and registers it. 201 means a player was created; renaming a known one
// gives 200.
Player Registered(const std::string& name) {
  Player p = Player::Make();
  Reply r = W().Register(p, name);
  EXPECT_EQ(r.status, 201) << r.body.dump();
  return p;
}

// Looks up the current state of a run from the reply to its submission. The reply must carry a run
// number, so callers check the status first; on an error body the conversion throws.
json RunOf(const Reply& submitted) { return W().Get("/v1/runs/" + std::to_string(submitted.body["run"].get<int64_t>())).body; }

TEST(Server, HonestRunsAreAcceptedAndRanked) {
  auto& run = W().shortRun;
  // Which recorded run is longer is decided here and not assumed. The references are compared by
  // address below to tell which of the two each one is.
  auto& longer = W().shortRun.metres > W().levelRun.metres ? W().shortRun : W().levelRun;
  auto& shorter = &longer == &W().shortRun ? W().levelRun : W().shortRun;
  Player a = Registered("Ada"), b = Registered("Bo 보");
  Reply ra = W().Submit(a, longer.replay, longer.metres, longer.coins);
  Reply rb = W().Submit(b, shorter.replay, shorter.metres, shorter.coins);
  ASSERT_EQ(ra.status, 202) << ra.body.dump();
  ASSERT_EQ(rb.status, 202) << rb.body.dump();
  EXPECT_EQ(RunOf(ra)["status"], "pending");
  // Nothing is on a board before it is verified.
  EXPECT_TRUE(W().Get("/v1/players/" + a.id).body["ranks"]["all"].is_null());

  // At least 2 and not exactly 2, as the queue is shared with the other tests.
  EXPECT_GE(W().VerifyAll(), 2);
  json ja = RunOf(ra);
  EXPECT_EQ(ja["status"], "accepted") << ja.dump();
  EXPECT_EQ(ja["metres"], longer.metres);
  EXPECT_EQ(RunOf(rb)["status"], "accepted");

  // Ranked among everyone on the all-time board (other tests' players are on it too).
  json pa = W().Get("/v1/players/" + a.id).body, pb = W().Get("/v1/players/" + b.id).body;
  ASSERT_FALSE(pa["ranks"]["all"].is_null()) << pa.dump();
  EXPECT_EQ(pa["ranks"]["all"]["metres"], longer.metres);
  // A smaller rank is better. Both players must also see the same total, because they are on the
  // same board.
  EXPECT_LT(pa["ranks"]["all"]["rank"].get<int>(), pb["ranks"]["all"]["rank"].get<int>());
  EXPECT_EQ(pa["ranks"]["all"]["of"], pb["ranks"]["all"]["of"]);
  EXPECT_TRUE(pa["ranks"]["daily"].is_null()) << "not a daily run";

  json board = W().Get("/v1/boards/all?limit=100").body;
  bool seen = false;
  for (auto& e : board["entries"])
    if (e["player"] == a.id) {
      seen = true;
      EXPECT_EQ(e["name"], "Ada");
      EXPECT_EQ(e["rank"], pa["ranks"]["all"]["rank"]);
    }
  EXPECT_TRUE(seen) << board.dump();

  // The per-track board holds the run on its own track; the level-3 run earned levels 1 and 3.
  json track5 = W().Get("/v1/boards/track/5").body;
  json track0 = W().Get("/v1/boards/track/0").body;
  // The level run went to Ada if it was the longer one, otherwise to the other player.
  const Player& levelPlayer = &longer == &W().levelRun ? a : b;
  auto has = [](const json& list, const std::string& id) {
    for (auto& e : list["entries"])
      if (e["player"] == id) return true;
    return false;
  };
  EXPECT_TRUE(has(track5, levelPlayer.id)) << track5.dump();
  EXPECT_FALSE(has(track0, levelPlayer.id)) << track0.dump();
  EXPECT_EQ(W().Get("/v1/players/" + levelPlayer.id).body["achievements"], json({"level-1", "level-3"}));

  // A better run moves the player's best; a worse one leaves it.
  Player c = Registered("Cy");
  W().Submit(c, shorter.replay, shorter.metres, shorter.coins);
  // Verifying between the two submissions puts the shorter run on the board first, so the longer
  // one has a best to replace.
  W().VerifyAll();
  W().Submit(c, longer.replay, longer.metres, longer.coins);
  W().VerifyAll();
  EXPECT_EQ(W().Get("/v1/players/" + c.id).body["ranks"]["all"]["metres"], longer.metres);
  (void)run;
}

TEST(Server, ClaimsTheReplayDoesNotEarnAreRefused) {
  const auto& run = W().shortRun;
  struct Case {
    // The claim has to match exactly: one metre too few is refused just like one too many, and so
    // are right metres with two extra coins.
    int metres, coins;
  } cases[] = {{run.metres + 1, run.coins}, {run.metres * 10, run.coins}, {run.metres, run.coins + 2},
               {run.metres - 1, run.coins}};
  for (const Case& c : cases) {
    // A new player for each case. The same replay from the same player would be answered with the
    // earlier run, and the new claim would not be judged.
    Player p = Registered("Cheat");
    Reply r = W().Submit(p, run.replay, c.metres, c.coins);
    ASSERT_EQ(r.status, 202) << r.body.dump();
    W().VerifyAll();
    json j = RunOf(r);
    EXPECT_EQ(j["status"], "refused") << c.metres << " m " << c.coins << " coins";
    // The reason names the metres the replay really gives, so the same text is expected when only
    // the coins were wrong.
    EXPECT_NE(j.value("reason", "").find("the replay plays to " + std::to_string(run.metres) + " m"), std::string::npos)
        << j.dump();
    EXPECT_TRUE(W().Get("/v1/players/" + p.id).body["ranks"]["all"].is_null()) << "a refused run is on the board";
  }
}

TEST(Server, AReplayOfAnotherVersionIsRefusedWithItsReason) {
  std::string b = W().shortRun.replay;
  // Byte 5 is the length of the version text that starts at byte 6. With a length of 5, the first
  // six bytes are kept, the new version goes in, and the copy resumes at byte 11, whatever the old
  // length was.
  int n = uint8_t(b[5]);
  b = b.substr(0, 6) + "9.9.9" + b.substr(6 + n);
  b[5] = 5;
  Player p = Registered("Time Traveller");
  // Resealing makes the checksum match again. Without it the upload would be turned away as
  // damaged with a 400 and would not reach the verifier, whose reason is tested here.
  Reply r = W().Submit(p, testsrv::Reseal(b), W().shortRun.metres, W().shortRun.coins);
  ASSERT_EQ(r.status, 202) << r.body.dump();
  W().VerifyAll();
  json j = RunOf(r);
  EXPECT_EQ(j["status"], "refused");
  EXPECT_NE(j.value("reason", "").find("recorded by Spindrel 9.9.9"), std::string::npos) << j.dump();
}

TEST(Server, SpoiledSignaturesAreRefused) {
  // The second player only lends a key pair and is not registered.
  Player p = Registered("Signer"), other = Player::Make();
  const std::string body = testsrv::RunBody(W().shortRun.replay, W().shortRun.metres, W().shortRun.coins);
  using R = testsrv::Request;
  struct Case {
    const char* what;
    // A std::function and not a plain pointer, because one of the cases captures the other player.
    std::function<void(R&)> spoil;
    int status;
  } cases[] = {
      {"body changed after signing", [](R& r) { r.body[r.body.size() / 2] ^= 1; }, 401},
      {"signed for another path", [](R& r) { r.path = "/v1/runs?x=1"; }, 401},
      {"another player's key", [&](R& r) { r.key = sign::Base64Encode(other.keys.publicKey); }, 401},
      {"signature flipped", [](R& r) { r.signature[10] = r.signature[10] == 'A' ? 'B' : 'A'; }, 401},
      {"time an hour old", [](R& r) { r.time = std::to_string(std::stoll(r.time) - 3600); }, 401},
      {"no signature", [](R& r) { r.signature.clear(); }, 401},
      {"key not base64", [](R& r) { r.key = std::string(44, '!'); }, 401},
      {"nonce too short", [](R& r) { r.nonce = "abc"; }, 401},
  };
  for (auto& c : cases) {
    // Signed anew for each case, so the spoiled part is all that separates it from a good request.
    R r = p.Signed("POST", "/v1/runs", body);
    c.spoil(r);
    Reply got = W().Send(r);
    EXPECT_EQ(got.status, c.status) << c.what << ": " << got.body.dump();
    EXPECT_TRUE(got.body.contains("error")) << c.what;
  }
  // A refused request must leave no trace in the database, which the status alone would not show.
  EXPECT_EQ(Count("SELECT count(*) FROM runs WHERE player_id = $1", p.id), 0);

  // The same signed request sent twice: the copy is refused.
  R once = p.Signed("POST", "/v1/runs", body);
  EXPECT_EQ(W().Send(once).status, 202);
  Reply again = W().Send(once);
  EXPECT_EQ(again.status, 409) << again.body.dump();
  EXPECT_EQ(Count("SELECT count(*) FROM runs WHERE player_id = $1", p.id), 1);
  // Empties the queue. The test that kills a verifier expects VerifyAll to find nothing else to
  // do, so a test that submits runs must not leave them pending.
  W().VerifyAll();
}

TEST(Server, BadRequestsAreRefusedWithAReason) {
  Player p = Registered("Tester"), stranger = Player::Make();
  const std::string replay = W().shortRun.replay;
  std::string damaged = replay;
  // Byte 8 lies inside the version text, and the checksum is left as it was, so it no longer
  // matches.
  damaged[8] ^= 0x40;
  // The cases mix bodies that are not JSON objects, fields with a wrong type or range, replays
  // that cannot be decoded, and sizes over a limit. 1e30 is a valid JSON number but fits no
  // integer type, so it must be refused before it is converted.
  struct Case {
    const char* what;
    const Player* who;
    std::string body;
    int status;
  } cases[] = {
      {"not JSON", &p, "{metres: 3", 400},
      {"an array", &p, "[1,2]", 400},
      {"metres missing", &p, json{{"coins", 1}, {"replay", sign::Base64Encode(replay)}}.dump(), 400},
      {"metres a string", &p, json{{"metres", "12"}, {"coins", 1}, {"replay", sign::Base64Encode(replay)}}.dump(), 400},
      {"metres negative", &p, json{{"metres", -1}, {"coins", 1}, {"replay", sign::Base64Encode(replay)}}.dump(), 400},
      {"metres huge", &p, json{{"metres", 1e30}, {"coins", 1}, {"replay", sign::Base64Encode(replay)}}.dump(), 400},
      {"replay not base64", &p, json{{"metres", 1}, {"coins", 1}, {"replay", "!!!!"}}.dump(), 400},
      {"replay damaged", &p, testsrv::RunBody(damaged, 1, 1), 400},
      {"replay not a replay", &p, testsrv::RunBody(std::string(100, 'x'), 1, 1), 400},
      {"replay too large", &p, testsrv::RunBody(testsrv::Reseal("SPRP" + std::string(40000, 'x')), 1, 1), 413},
      {"body too large", &p, std::string(70000, ' '), 413},
      {"unknown player", &stranger, testsrv::RunBody(replay, 1, 1), 403},
  };
  for (auto& c : cases) {
    // The sender signs properly in every case, so the refusal comes from the body or the player
    // and not from the signature. The stranger's key is good but unknown, which gives 403 and not
    // 401.
    Reply r = W().Send(c.who->Signed("POST", "/v1/runs", c.body));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.dump();
    EXPECT_TRUE(r.body.is_object() && r.body.contains("error")) << c.what;
  }
  for (const char* path : {"/v1/boards/week", "/v1/boards/track/20", "/v1/boards/daily/2027-13-01", "/v1/runs/999999999",
                           "/v1/players/abc", "/v1/nothing"})
    EXPECT_EQ(W().Get(path).status, 404) << path;
  // A path that names nothing gives 404, but a bad query value on a real board gives 400. A limit
  // of 0 is refused, not raised to 1.
  EXPECT_EQ(W().Get("/v1/boards/all?limit=0").status, 400);
  EXPECT_EQ(W().Get("/v1/boards/all?limit=x").status, 400);
  // None of the refused bodies may have been stored as a run.
  EXPECT_EQ(Count("SELECT count(*) FROM runs WHERE player_id = $1", p.id), 0);
}

// Twenty letters pass and twenty-one do not. Spaces are allowed only singly and inside the name.
// Hangul is accepted but an accented Latin letter is not. The last two cases are a character that
// reverses the text direction and a UTF-8 sequence cut after two of its three bytes.
TEST(Server, NamesAreLimitedInLengthAndCharacters) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {{"Ada", true},        {"a", true},         {"Bo Lee-2_x.", true}, {"한글이름", true},
               {"", false},          {" Ada", false},     {"Ada ", false},       {"A  B", false},
               {std::string(21, 'a'), false}, {std::string(20, 'a'), true}, {"<script>", false}, {"Ada\n", false},
               {"Zoë", false},       {"\xe2\x80\xae" "evil", false}, {"\xed\x9e", false}};
  for (auto& c : cases) EXPECT_EQ(server::ValidName(c.name), c.ok) << "'" << c.name << "'";
  Player p = Player::Make();
  // The refused name must not have created the player: the next request still gets 201, and only
  // the one after it counts as a rename with 200.
  EXPECT_EQ(W().Register(p, "no;drop table").status, 400);
  EXPECT_EQ(W().Register(p, "Renamed").status, 201);
  EXPECT_EQ(W().Register(p, "Renamed Again").status, 200);
  EXPECT_EQ(W().Get("/v1/players/" + p.id).body["name"], "Renamed Again");
}

TEST(Server, TheSameReplaySentAgainIsTheSameRun) {
  Player p = Registered("Retry");
  const auto& run = W().shortRun;
  Reply first = W().Submit(p, run.replay, run.metres, run.coins);
  // Signed a second time, so it is not taken for a repeated request. The player and the replay
  // identify the run, and the reply carries the same run number.
  Reply second = W().Submit(p, run.replay, run.metres, run.coins);
  EXPECT_EQ(first.status, 202);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(first.body["run"], second.body["run"]);
  W().VerifyAll();
  // After the verdict, a further retry reports the result and does not put the run back in the
  // queue, so the count below stays at 1.
  EXPECT_EQ(W().Submit(p, run.replay, run.metres, run.coins).body["status"], "accepted");
  EXPECT_EQ(Count("SELECT count(*) FROM verdicts WHERE run_id = $1::bigint", std::to_string(first.body["run"].get<int64_t>())), 1);
}

TEST(Server, RequestsPastTheRateLimitAreRefused) {
  // A copy, so the low limit applies to this second service alone. It uses the same database but
  // needs a port of its own.
  server::Config c = W().config;
  c.port = testpg::FreePort(c.port + 1, 40);
  c.playerPerMinute = 3;
  server::Service limited(c);
  ASSERT_TRUE(limited.Bind());
  // Serve blocks until Stop is called, so it needs its own thread. The thread must be joined
  // before the service goes out of scope.
  std::thread t([&] { limited.Serve(); });
  Player p = Player::Make();
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) {
    testsrv::Request r = p.Signed("PUT", "/v1/players/me", json{{"name", "Eager"}}.dump());
    // The request is sent by hand because it has to reach the second service. A missing reply is
    // recorded as 0 and so fails the comparison.
    httplib::Client cl("127.0.0.1", c.port);
    httplib::Headers h = {{sign::kKeyHeader, r.key}, {sign::kTimeHeader, r.time}, {sign::kNonceHeader, r.nonce},
                          {sign::kSignatureHeader, r.signature}};
    auto res = cl.Put(r.path.c_str(), h, r.body, "application/json");
    got.push_back(res ? res->status : 0);
  }
  limited.Stop();
  t.join();
  // The limit is 3: the first request creates the player, the next two rename, and the fourth and
  // fifth are over the limit. The creating request counts as well.
  EXPECT_EQ(got, (std::vector<int>{201, 200, 200, 429, 429}));
}

// Waits up to seconds for pred.
bool WaitFor(const std::function<bool()>& pred, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts.
  return pred();
}

TEST(Server, AVerifierKilledMidRunLeavesItPendingForAnother) {
  Player p = Registered("Patient");
  const auto& run = W().shortRun;
  Reply r = W().Submit(p, run.replay, run.metres, run.coins);
  ASSERT_EQ(r.status, 202);
  std::string id = std::to_string(r.body["run"].get<int64_t>());

  // A game that says it has begun and then takes its time, so the verifier is mid-run when killed.
  fs::path dir = fs::temp_directory_path() / ("spindrel-srv-kill-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path slow = dir / "slow-game", began = dir / "began";
  // Writing a path to a stream puts it in double quotes, so the shell reads it as one word. The
  // marker file appears before the sleep, which leaves about 30 seconds in which the run is
  // certainly in progress.
  std::ofstream(slow) << "#!/bin/sh\ntouch " << began << "\nsleep 30\nexec " << SPINDREL_GAME << " \"$@\"\n";
  fs::permissions(slow, fs::perms::owner_all);
  pid_t pid = fork();
  if (pid == 0) {
    // Set in the child only, so this process and its own verifier keep their settings.
    setenv("SPINDREL_SERVER_DATABASE", W().config.database.c_str(), 1);
    setenv("SPINDREL_SERVER_GAME", slow.c_str(), 1);
    execl(SPINDREL_SERVER_BIN, SPINDREL_SERVER_BIN, "verify", "--name", "doomed", static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit leaves without running the test
    // program's exit handlers a second time in the child.
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return fs::exists(began); }, 20)) << "the verifier never began the run";
  // While it plays, the run is locked: another verifier skips it and finds nothing to do.
  EXPECT_EQ(W().VerifyAll(), 0);
  // SIGKILL cannot be caught, so the verifier gets no chance to hand the run back. Waiting for it
  // makes sure it is gone before the state is read.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(RunOf(r)["status"], "pending");
  // The database notices the lost connection at once and lets the lock go.
  EXPECT_TRUE(WaitFor([&] { return W().VerifyAll() > 0; }, 10));
  EXPECT_EQ(RunOf(r)["status"], "accepted");
  EXPECT_EQ(Count("SELECT count(*) FROM verdicts WHERE run_id = $1::bigint", id), 1);
  // The killed verifier must not have recorded anything under its own name.
  EXPECT_EQ(Count("SELECT count(*) FROM verdicts WHERE verifier = $1", "doomed"), 0);
  fs::remove_all(dir);
}

TEST(Server, ADatabaseRestartLosesNoRun) {
  Player p = Registered("Steady");
  const auto& run = W().shortRun;
  // Left unverified on purpose, so it has to get through the restart as a pending run.
  Reply before = W().Submit(p, run.replay, run.metres, run.coins);
  ASSERT_EQ(before.status, 202);
  ASSERT_TRUE(W().pg.Restart());
  // The service's connections broke; it says so (503) and then answers again.
  int status = 0;
  EXPECT_TRUE(WaitFor([&] { return (status = W().Get("/v1/health").status) == 200; }, 20)) << status;
  Reply after = W().Submit(p, W().levelRun.replay, W().levelRun.metres, W().levelRun.coins);
  EXPECT_EQ(after.status, 202) << after.body.dump();
  W().VerifyAll();
  EXPECT_EQ(RunOf(before)["status"], "accepted");
  EXPECT_EQ(RunOf(after)["status"], "accepted");
}

TEST(Server, FuzzedRequestsGetAFourHundredNeverAFiveHundred) {
  // A fixed seed, so the generator gives the same numbers each time the test runs.
  std::mt19937 rng(27);
  // Gives 0 to n - 1. n must be above 0, as the remainder by zero is undefined.
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  Player p = Registered("Fuzz");
  const std::string replay = W().shortRun.replay;
  const std::string good = testsrv::RunBody(replay, W().shortRun.metres, W().shortRun.coins);
  // Fragments that are awkward for a JSON parser: lone brackets, wrong types, bytes that are not
  // UTF-8, and numbers just past or far past the range of their type. 9223372036854775808 is one
  // more than the largest signed 64-bit value.
  const char* junk[] = {"", "{", "}", "null", "[]", "\"x\"", "1e999", "-0", "{\"metres\":{}}", "\xff\xfe", "\\u0000",
                        "{\"replay\":null}", "{\"metres\":1,\"coins\":1,\"replay\":\"U1BSUA==\"}", "9223372036854775808"};
  // Makes one to four edits: replace a byte, erase up to eight, insert a fragment, or cut the rest
  // off. A cut at position 0 empties the string and ends the loop, because there is no position
  // left to pick.
  auto mutate = [&](std::string s) {
    int edits = 1 + pick(4);
    for (int i = 0; i < edits && !s.empty(); ++i) {
      size_t at = size_t(pick(int(s.size())));
      switch (pick(4)) {
        case 0: s[at] = char(rng()); break;
        case 1: s.erase(at, size_t(1 + pick(8))); break;
        case 2: s.insert(at, junk[pick(int(std::size(junk)))]); break;
        default: s = s.substr(0, at); break;
      }
    }
    return s;
  };
  std::map<int, int> statuses;
  int resealed = 0;
  for (int i = 0; i < 3000; ++i) {
    testsrv::Request r;
    // The six kinds take turns, so 3000 rounds give 500 of each.
    switch (i % 6) {
      case 0:  // a mutated body, signed, so it reaches the parser
        r = p.Signed("POST", "/v1/runs", mutate(good));
        break;
      case 1: {  // a mutated replay, its checksum made good, so it reaches the verifier
        std::string b = mutate(replay);
        // Only replays that still have their mark and enough bytes are resealed. The cap of 25
        // limits how many the verifier may have to play at the end; without it up to 500 could be
        // waiting.
        if (b.size() >= 16 && b.compare(0, 4, "SPRP") == 0 && resealed < 25) {
          b = testsrv::Reseal(b);
          ++resealed;
        }
        r = p.Signed("POST", "/v1/runs", testsrv::RunBody(b, pick(100), pick(100)));
        break;
      }
      case 2:  // random bytes, signed
        r = p.Signed(pick(2) ? "POST" : "PUT", pick(2) ? "/v1/runs" : "/v1/players/me", mutate(std::string(1 + pick(200), 'a')));
        break;
      case 3: {  // spoiled headers
        r = p.Signed("POST", "/v1/runs", good);
        // Source and target are picked separately, so a header may also end up with a changed copy
        // of another header's value.
        std::string* fields[] = {&r.key, &r.time, &r.nonce, &r.signature};
        *fields[pick(4)] = mutate(*fields[pick(4)]);
        break;
      }
      case 4:  // a mutated name
        r = p.Signed("PUT", "/v1/players/me", mutate(json{{"name", "Fuzz"}}.dump()));
        break;
      default:  // mutated paths and queries
        r = {"GET", "/" + mutate(std::string("v1/boards/daily/2027-01-04?limit=5&offset=1")), "", "", "", "", ""};
        // These characters would break the request line itself, so the path is swapped for a
        // harmless unknown one.
        if (r.path.find_first_of(" \r\n") != std::string::npos || r.path.find('\0') != std::string::npos) r.path = "/v1/x";
        break;
    }
    Reply got = W().Send(r);
    ++statuses[got.status];
    // Success is allowed because an edit may leave the request valid, such as a name with one
    // letter changed. What must not appear is a 5xx or a status below 200.
    ASSERT_TRUE(got.status >= 200 && got.status < 500) << "case " << i << ": " << r.method << " " << r.path << " -> "
                                                       << got.status << " " << got.body.dump();
    if (got.status >= 400) {
      ASSERT_TRUE(got.body.is_object() && got.body.contains("error")) << "case " << i;
    }
  }
  // Whatever the mutated replays hold, every one gets a verdict and the verifier goes on.
  W().VerifyAll();
  // A replay that upsets the verifier must still end in a verdict. One left pending would be tried
  // again on each later pass.
  EXPECT_EQ(Count("SELECT count(*) FROM runs WHERE player_id = $1 AND status = 'pending'", p.id), 0);
  EXPECT_EQ(W().Get("/v1/health").status, 200);
  // Makes sure the edits do real damage: more than a third of the requests have to be turned away
  // as malformed or badly signed.
  EXPECT_GT(statuses[400] + statuses[401], 1000);
}

}  // namespace

// A main of its own, because the environment must be registered before the tests run. GoogleTest
// takes ownership of the object and deletes it.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new ServerEnv);
  return RUN_ALL_TESTS();
}
