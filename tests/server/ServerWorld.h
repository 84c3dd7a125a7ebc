#pragma once
// What the score server's tests share: one PostgreSQL for the whole run, the service on a
// thread of its own, replays recorded by the real game, and players that sign their requests.
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "PgCluster.h"
#include "engine/signing/Signing.h"
#include "server/Config.h"
#include "server/Service.h"

namespace testsrv {

struct Reply {
  int status = 0;  ///< 0: no answer
  nlohmann::json body;
};

/// A signed request before it is sent; a test may spoil any part of it.
struct Request {
  std::string method, path, body, key, time, nonce, signature;
};

struct Player {
  sign::KeyPair keys;
  std::string id;  ///< hex SHA-256 of the public key
  static Player Make();
  Request Signed(const std::string& method, const std::string& path, const std::string& body) const;
};

/// A recorded run: its replay and what it scored as played.
struct Run {
  std::string replay;
  int metres = 0, coins = 0;
};

struct World {
  testpg::Cluster pg;
  server::Config config;
  std::unique_ptr<server::Service> service;
  std::thread serving;
  Run shortRun, levelRun;  ///< two honest runs: 12 m at level 0, and a level-3 run on track 5

  static World& Get();
  bool Start(std::string& why);
  void Shutdown();

  Reply Send(const Request& r);
  Reply Get(const std::string& path);
  Reply Register(const Player& p, const std::string& name);
  Reply Submit(const Player& p, const std::string& replay, int metres, int coins);
  /// Verifies every pending run (in this process); how many.
  int VerifyAll();
};

/// The submission body for a replay and its claims.
std::string RunBody(const std::string& replay, int metres, int coins);
/// A file's bytes (empty when it cannot be read).
std::string ReadWhole(const std::filesystem::path& p);
/// Rewrites the replay's checksum after a change to its bytes.
std::string Reseal(std::string replay);

}  // namespace testsrv
