#pragma once
// The database's schema as numbered migrations, applied in order at start by whichever copy
// of the service or verifier starts first (under an advisory lock, so copies starting together
// do not race). A migration is never edited once it has shipped: a change is a new one.
#include <string>
#include <vector>

#include <pqxx/pqxx>

namespace server {

struct Migration {
  int number;
  const char* name;
  const char* sql;
};

const std::vector<Migration>& Migrations();

/// Applies every migration the database lacks; returns how many it applied.
int Migrate(pqxx::connection& c);

}  // namespace server
