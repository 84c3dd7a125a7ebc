// spindrel-server: the score server. `serve` answers HTTP, `verify` plays pending runs,
// `migrate` brings the schema up to date (serve and verify do that at start too).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <CLI/CLI.hpp>

#include "server/Config.h"
#include "server/Log.h"
#include "server/Schema.h"
#include "server/Service.h"
#include "server/Verifier.h"

namespace {
std::atomic<bool> gStop{false};
// Not owned. Null until the service has bound its port, so an earlier signal only sets gStop.
server::Service* gService = nullptr;

void OnSignal(int) {
  gStop = true;
  if (gService) gService->Stop();
}

// Migrates, waiting for the database for up to a minute (a host's boot starts both at once).
bool MigrateWithRetry(const server::Config& c) {
  // Sixty attempts a second apart make the minute. A signal sets gStop and also cuts the sleep
  // short, so a stop does not wait for the remaining attempts.
  for (int attempt = 0; attempt < 60 && !gStop; ++attempt) {
    try {
      pqxx::connection db(c.database);
      int n = server::Migrate(db);
      if (n) server::log::Info("applied {} migration(s)", n);
      return true;
    } catch (const pqxx::broken_connection& e) {
      // Only a broken connection is worth another attempt. This handler must stand before the one
      // for std::exception, its base, where a failed migration ends the wait at once.
      server::log::Error("database not reachable: {}", e.what());
      sleep(1);
    } catch (const std::exception& e) {
      server::log::Error("migration failed: {}", e.what());
      return false;
    }
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Spindrel's score server: verifies every run by replaying it"};
  app.require_subcommand(1);
  std::string configPath, name;
  app.add_option("--config", configPath, "settings file (key = value lines)");
  auto* serve = app.add_subcommand("serve", "answer HTTP requests");
  auto* verify = app.add_subcommand("verify", "play pending runs and accept or refuse them");
  verify->add_option("--name", name, "this verifier's name in the verdicts (default: host:pid)");
  auto* migrate = app.add_subcommand("migrate", "bring the database's schema up to date and exit");
  CLI11_PARSE(app, argc, argv);

  std::string why;
  auto config = server::LoadConfig(configPath, why);
  if (!config) {
    server::log::Error("{}", why);
    return 2;
  }
  // Installed before the migration so that the wait for the database can be interrupted.
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  // Writing to a connection the other side has closed would otherwise end the process; ignored,
  // the write just fails.
  signal(SIGPIPE, SIG_IGN);
  if (!MigrateWithRetry(*config)) return 1;
  if (migrate->parsed()) return 0;

  if (verify->parsed()) {
    if (access(config->game.c_str(), X_OK) != 0) {
      server::log::Error("the game {} cannot be run", config->game);
      return 2;
    }
    if (name.empty()) {
      // The zeroed array and the one byte held back keep the name terminated even if it is cut.
      char host[256] = {};
      gethostname(host, sizeof host - 1);
      name = std::string(host) + ":" + std::to_string(getpid());
    }
    server::log::Info("verifier {} playing with {}", name, config->game);
    server::Verifier(*config, name).Run(gStop);
    return 0;
  }

  (void)serve;
  server::Service service(*config);
  if (!service.Bind()) {
    server::log::Error("cannot listen on {}:{}", config->listen, config->port);
    return 1;
  }
  gService = &service;
  // Catches a signal that came before gService was set: it had no service to stop, and Serve would
  // then block with nobody to end it.
  if (gStop) return 0;
  server::log::Info("listening on {}:{}", config->listen, service.Port());
  service.Serve();
  return 0;
}
