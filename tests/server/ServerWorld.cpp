/*
 * Runs the score service inside the test process against a temporary PostgreSQL and gives tests
 * signed HTTP access to it. World::Start brings up the database, records two replays with the
 * game, then serves on a background thread; the tests share this one World. A request is signed by
 * a Player, sent over loopback by World::Send and comes back as a Reply. Submitted runs are
 * verified when a test calls VerifyAll, which works on the same database through the shared
 * config.
 */
#include "ServerWorld.h"

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/Schema.h"
#include "server/Verifier.h"

namespace testsrv {

namespace fs = std::filesystem;
using nlohmann::json;

Player Player::Make() {
  Player p;
  p.keys = *sign::Generate();
  // The id hashes the key bytes as they are, not the Base64 text that Signed puts in the request.
  p.id = sign::Sha256Hex(p.keys.publicKey);
  return p;
}

Request Player::Signed(const std::string& method, const std::string& path, const std::string& body) const {
  Request r{method, path, body, sign::Base64Encode(keys.publicKey), "", sign::RandomHex(16), ""};
  r.time = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
  // The time and nonce must be set before this, since the signature covers them with the method,
  // path and body. Changing one of these afterwards leaves a signature that no longer matches.
  r.signature = sign::Base64Encode(sign::Sign(keys.privateKey, sign::Message(method, path, r.time, r.nonce, body)));
  return r;
}

std::string RunBody(const std::string& replay, int metres, int coins) {
  // A replay is binary and JSON strings must be UTF-8, hence Base64. The claims are written as
  // given, so a test can claim more than the replay holds.
  return json{{"metres", metres}, {"coins", coins}, {"replay", sign::Base64Encode(replay)}}.dump();
}

std::string Reseal(std::string b) {
  // The last four bytes hold the checksum and stay out of the sum, so the replay must have at
  // least four bytes.
  uint32_t c = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(b.data()), uInt(b.size() - 4)));
  // Low byte first: a CRC of 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = char(c >> (8 * i));
  return b;
}

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

World& World::Get() {
  static World w;
  return w;
}

namespace {
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Plays a scenario with the real game and returns the run it recorded, as the game replays it.
bool Record(const std::string& scenario, int seed, Run& run, std::string& why) {
  // Process id and seed keep parallel test processes and the two recordings apart.
  fs::path dir = fs::temp_directory_path() / ("spindrel-srv-rec-" + std::to_string(getpid()) + "-" + std::to_string(seed));
  fs::remove_all(dir);
  std::string cmd = std::string(SPINDREL_GAME) + " --headless --seed " + std::to_string(seed) + " --data-dir " +
                    (dir / "data").string() + " --scenario " + scenario + " > " + (dir.string() + ".log") + " 2>&1";
  bool ok = std::system(cmd.c_str()) == 0;
  run.replay = ReadFile(dir / "data/replays/run-000001.sprp");
  fs::remove_all(dir);
  fs::remove(dir.string() + ".log");
  if (!ok || run.replay.empty()) {
    why = "the game did not record " + scenario;
    return false;
  }
  server::Playback p = server::PlayWithGame(SPINDREL_GAME, run.replay, 60);
  if (p.outcome != server::Playback::Outcome::Played) {
    why = "the game did not play back " + scenario + ": " + p.reason;
    return false;
  }
  // The scores come from the playback, not from the recording session.
  run.metres = p.metres;
  run.coins = p.coins;
  return true;
}
}  // namespace

bool World::Start(std::string& why) {
  int base = std::getenv("SPINDREL_TEST_PORT_BASE") ? std::atoi(std::getenv("SPINDREL_TEST_PORT_BASE")) : 18900;
  int dbPort = testpg::FreePort(base, 100);
  if (dbPort < 0 || !pg.Start(dbPort, why)) return false;
  config.database = pg.Conninfo();
  config.game = SPINDREL_GAME;
  config.listen = "127.0.0.1";
  // The search resumes after the database's port and ends at the same limit: with base 18900 and
  // dbPort 18903 it gets 18904 and 96.
  config.port = testpg::FreePort(dbPort + 1, base + 100 - dbPort - 1);
  config.addressPerMinute = 1'000'000;
  config.playerPerMinute = 1'000'000;
  config.threads = 4;
  {
    pqxx::connection c(config.database);
    server::Migrate(c);
  }
  if (!Record(std::string(SPINDREL_TEST_DIR) + "/../replay/short_run.scn", 1, shortRun, why)) return false;
  if (!Record(std::string(SPINDREL_TEST_DIR) + "/level_run.scn", 4, levelRun, why)) return false;
  service = std::make_unique<server::Service>(config);
  // Binding before the thread starts lets a failure reach the caller through why.
  if (!service->Bind()) {
    why = "the service cannot listen";
    return false;
  }
  serving = std::thread([this] { service->Serve(); });
  return true;
}

void World::Shutdown() {
  if (service) service->Stop();
  // The thread calls through service, so it must end before the reset; the checks also allow for a
  // Start that failed halfway.
  if (serving.joinable()) serving.join();
  service.reset();
  pg.Stop();
}

Reply World::Send(const Request& r) {
  httplib::Client c("127.0.0.1", config.port);
  c.set_read_timeout(10, 0);
  httplib::Headers h;
  // An empty field sends no header at all, so a test can leave one out by clearing it.
  if (!r.key.empty()) h.emplace(sign::kKeyHeader, r.key);
  if (!r.time.empty()) h.emplace(sign::kTimeHeader, r.time);
  if (!r.nonce.empty()) h.emplace(sign::kNonceHeader, r.nonce);
  if (!r.signature.empty()) h.emplace(sign::kSignatureHeader, r.signature);
  httplib::Result res = r.method == "PUT"    ? c.Put(r.path.c_str(), h, r.body, "application/json")
                        : r.method == "POST" ? c.Post(r.path.c_str(), h, r.body, "application/json")
                                             : c.Get(r.path.c_str(), h);
  Reply out;
  if (!res) return out;
  out.status = res->status;
  // With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
  out.body = json::parse(res->body, nullptr, false);
  return out;
}

Reply World::Get(const std::string& path) { return Send({"GET", path, "", "", "", "", ""}); }

Reply World::Register(const Player& p, const std::string& name) {
  return Send(p.Signed("PUT", "/v1/players/me", json{{"name", name}}.dump()));
}

Reply World::Submit(const Player& p, const std::string& replay, int metres, int coins) {
  return Send(p.Signed("POST", "/v1/runs", RunBody(replay, metres, coins)));
}

int World::VerifyAll() {
  server::Verifier v(config, "test");
  int n = 0;
  while (v.Once()) ++n;
  return n;
}

}  // namespace testsrv
