/*
 * Turns pending runs into verdicts by replaying each in a child process and comparing the result
 * with the claim. Run loops over Once, which locks a row, decodes its replay and hands it to
 * PlayWithGame. The Playback that comes back decides the rest: Played and Refused are written and
 * committed, while Failed rolls back and throws, so that Run drops the connection and waits. That
 * connection, kept between passes, is the only state a Verifier changes.
 */
#include "server/Verifier.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/signing/Signing.h"
#include "server/Log.h"

namespace server {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A private temporary folder, removed with its contents when it goes.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "spindrel-verify-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the mutable string; on failure path stays empty,
    // which PlayWithGame and the destructor both test.
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

}  // namespace

// The child's exit status picks the outcome: 127 is Failed, 2 is a refusal explained on stderr,
// another non-zero status or a signal is Refused, and 0 means stdout holds the JSON result.
// Outcome starts as Failed, so an early return need only set the reason.
Playback PlayWithGame(const std::string& game, const std::string& replay, int timeoutSeconds) {
  Playback p;
  TempDir dir;
  if (dir.path.empty()) {
    p.reason = "cannot make a temporary folder";
    return p;
  }
  fs::path file = dir.path / "run.sprp", out = dir.path / "out", err = dir.path / "err";
  {
    // The inner block closes the stream, flushing the replay to disk before the child opens it.
    std::ofstream f(file, std::ios::binary);
    f.write(replay.data(), std::streamsize(replay.size()));
    if (!f) {
      p.reason = "cannot write the replay";
      return p;
    }
  }
  // Taken before the fork so the child can compare: if the parent died before prctl took hold, no
  // death signal would come, but getppid has already changed.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    p.reason = "cannot start the game";
    return p;
  }
  if (pid == 0) {
    // The game dies with its verifier, so a killed verifier leaves nothing playing.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
    execl(game.c_str(), game.c_str(), "--headless", "--replay", file.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool timedOut = false;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      p.reason = "lost the game's process";
      return p;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The blocking waitpid after the kill reaps the child, so no zombie is left behind.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (timedOut) {
    p.outcome = Playback::Outcome::Refused;
    p.reason = "the replay did not finish playing in " + std::to_string(timeoutSeconds) + " s";
    return p;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    p.reason = "cannot run the game " + game;
    return p;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
    std::string line = ReadFile(err);
    line = line.substr(0, line.find('\n'));
    // "spindrel: replay FILE refused: REASON": keep the reason, not the verifier's file name.
    size_t at = line.find(" refused: ");
    p.outcome = Playback::Outcome::Refused;
    // The marker " refused: " is 10 characters long, so "spindrel: replay F refused: bad mark"
    // gives "bad mark"; without it the whole line is kept.
    p.reason = at == std::string::npos ? line : line.substr(at + 10);
    if (p.reason.empty()) p.reason = "the game refused the replay";
    return p;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The game stopped on this replay: the replay's doing as far as anyone can tell.
    p.outcome = Playback::Outcome::Refused;
    p.reason = WIFSIGNALED(status) ? "the game stopped on this replay (signal " + std::to_string(WTERMSIG(status)) + ")"
                                   : "the game stopped on this replay (status " + std::to_string(WEXITSTATUS(status)) + ")";
    return p;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value; the throw below sends it
  // to the same handler as a missing or mistyped field. The daily key must be present even when
  // null.
  json j = json::parse(ReadFile(out), nullptr, false);
  try {
    if (j.is_discarded()) throw std::runtime_error("not JSON");
    p.metres = j.at("metres").get<int>();
    p.coins = j.at("coins").get<int>();
    p.frames = j.at("frames").get<int>();
    p.track = j.at("track").get<int>();
    p.skin = j.at("skin").get<int>();
    p.level = j.at("level").get<int>();
    p.version = j.at("version").get<std::string>();
    if (!j.at("daily").is_null()) p.daily = j.at("daily").get<std::string>();
  } catch (const std::exception&) {
    p.reason = "the game's answer is not the replay contract's line";
    return p;
  }
  p.outcome = Playback::Outcome::Played;
  return p;
}

Verifier::Verifier(Config config, std::string name) : config_(std::move(config)), name_(std::move(name)) {}

bool Verifier::Once() {
  if (db_ && !db_->is_open()) db_.reset();
  if (!db_) db_ = std::make_unique<pqxx::connection>(config_.database);
  // Leaving without commit, by return or exception, rolls back and releases the row lock.
  pqxx::work w(*db_);
  auto r = w.exec(
      "SELECT id, player_id, encode(replay, 'base64'), claimed_metres, claimed_coins FROM runs "
      "WHERE status = 'pending' ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED");
  if (r.empty()) return false;
  int64_t id = r[0][0].as<int64_t>();
  std::string player = r[0][1].as<std::string>();
  // encode() breaks its base64 into lines of 76.
  std::string text;
  for (char c : r[0][2].as<std::string>())
    if (c != '\n') text.push_back(c);
  int claimedMetres = r[0][3].as<int>(), claimedCoins = r[0][4].as<int>();
  auto replay = sign::Base64Decode(text);
  Playback p = replay ? PlayWithGame(config_.game, *replay, config_.replayTimeout) : Playback{};
  if (p.outcome == Playback::Outcome::Failed) {
    // Not the run's fault: leave it pending and let the caller back off.
    log::Error("run {} left pending: {}", id, p.reason);
    w.abort();
    throw std::runtime_error(p.reason);
  }
  std::string status = "refused", reason = p.reason;
  if (p.outcome == Playback::Outcome::Played) {
    // Both numbers must match exactly: a claim of 500 m and 20 coins is refused if the replay
    // gives 500 m and 19.
    if (p.metres == claimedMetres && p.coins == claimedCoins) {
      status = "accepted";
      reason.clear();
    } else {
      reason = "claimed " + std::to_string(claimedMetres) + " m and " + std::to_string(claimedCoins) +
               " coins; the replay plays to " + std::to_string(p.metres) + " m and " + std::to_string(p.coins) +
               " coins";
    }
  }
  std::optional<std::string> why = reason.empty() ? std::nullopt : std::optional(reason);
  // A played run stores what the replay gave, even when the claim was wrong; a refused replay has
  // no such values to store.
  if (p.outcome == Playback::Outcome::Played)
    w.exec_params(
        "UPDATE runs SET status = $2, reason = $3, version = $4, track = $5, skin = $6, level = $7, daily = $8::date, "
        "metres = $9, coins = $10, frames = $11, verified_at = now(), verified_by = $12 WHERE id = $1 AND status = 'pending'",
        id, status, why, p.version, p.track, p.skin, p.level, p.daily, p.metres, p.coins, p.frames, name_);
  else
    w.exec_params(
        "UPDATE runs SET status = $2, reason = $3, verified_at = now(), verified_by = $4 WHERE id = $1 AND status = 'pending'",
        id, status, why, name_);
  w.exec_params("INSERT INTO verdicts (run_id, status, reason, verifier) VALUES ($1, $2, $3, $4)", id, status, why,
                name_);
  if (status == "accepted") {
    std::vector<std::string> boards = {"all", "track:" + std::to_string(p.track)};
    if (p.daily) boards.push_back("daily:" + *p.daily);
    // A daily run on track 2 enters three boards. The strict comparison means an equal distance
    // keeps the run already there.
    for (const auto& b : boards)
      w.exec_params(
          "INSERT INTO bests (board, player_id, metres, run_id) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT (board, player_id) DO UPDATE SET metres = EXCLUDED.metres, run_id = EXCLUDED.run_id, at = now() "
          "WHERE bests.metres < EXCLUDED.metres",
          b, player, p.metres, id);
    // The level the run started at was reached: its achievements are earned.
    for (int level : {1, 3, 5})
      if (p.level >= level)
        w.exec_params(
            "INSERT INTO achievements (player_id, achievement, run_id) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
            player, "level-" + std::to_string(level), id);
  }
  w.commit();
  log::Info("run {} {}{}{}", id, status, reason.empty() ? "" : ": ", reason);
  return true;
}

// An exception from Once ends the pass, not the loop. Stop is checked between passes and during
// waits, so a replay in progress finishes or times out first.
void Verifier::Run(const std::atomic<bool>& stop) {
  int backoffMs = 0;
  while (!stop) {
    bool did = false;
    try {
      did = Once();
      backoffMs = 0;
    } catch (const std::exception& e) {
      db_.reset();
      // Successive failures wait 250, 500, 1000, 2000, 4000 and then 5000 ms; a pass that does not
      // throw resets this to zero.
      backoffMs = std::min(5000, backoffMs ? backoffMs * 2 : 250);
      log::Error("verifier {}: {}; trying again in {} ms", name_, e.what(), backoffMs);
    }
    // Backoff comes first; after a verdict the next run is tried at once, and only an empty queue
    // waits pollMs.
    int waitMs = backoffMs ? backoffMs : did ? 0 : config_.pollMs;
    for (int t = 0; t < waitMs && !stop; t += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace server
