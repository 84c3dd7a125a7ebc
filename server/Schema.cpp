/*
 * Holds the schema as a numbered list of SQL scripts and brings a database up to the newest
 * number. Migrate does all its work in one transaction: it takes a lock, reads the highest number
 * recorded in schema_migrations, runs the scripts above it in list order and records each. A
 * failure rolls back the scripts and their records together, so the table tells truly which
 * scripts were applied.
 */
#include "server/Schema.h"

namespace server {

// Built once on first use and shared by reference. Entries must stand in ascending order with
// numbers from 1 up, because Migrate runs them as listed and takes 0 to mean an empty database.
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> all = {
      {1, "players, runs, boards, achievements", R"SQL(
CREATE TABLE players (
  id          text PRIMARY KEY,          -- hex SHA-256 of the public key
  public_key  text NOT NULL UNIQUE,      -- base64 of the 32-byte Ed25519 key
  name        text NOT NULL,
  created_at  timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE runs (
  id              bigserial PRIMARY KEY,
  player_id       text NOT NULL REFERENCES players(id),
  replay          bytea NOT NULL,
  replay_hash     text NOT NULL,
  claimed_metres  integer NOT NULL,
  claimed_coins   integer NOT NULL,
  status          text NOT NULL DEFAULT 'pending'
                  CHECK (status IN ('pending', 'accepted', 'refused')),
  reason          text,
  -- what the replay played to (filled in by the verifier)
  version         text,
  track           integer,
  skin            integer,
  level           integer,
  daily           date,
  metres          integer,
  coins           integer,
  frames          integer,
  submitted_at    timestamptz NOT NULL DEFAULT now(),
  verified_at     timestamptz,
  verified_by     text,
  UNIQUE (player_id, replay_hash)
);
CREATE INDEX runs_pending ON runs (id) WHERE status = 'pending';
CREATE INDEX runs_player ON runs (player_id, id);

-- One row per verdict, written in the same transaction as the run's status: a run verified
-- twice would show here as two rows.
CREATE TABLE verdicts (
  run_id    bigint NOT NULL REFERENCES runs(id),
  status    text NOT NULL,
  reason    text,
  verifier  text NOT NULL,
  at        timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX verdicts_run ON verdicts (run_id);

-- Each player's best accepted run per board: 'all', 'daily:YYYY-MM-DD', 'track:N'.
CREATE TABLE bests (
  board      text NOT NULL,
  player_id  text NOT NULL REFERENCES players(id),
  metres     integer NOT NULL,
  run_id     bigint NOT NULL REFERENCES runs(id),
  at         timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (board, player_id)
);
CREATE INDEX bests_rank ON bests (board, metres DESC, at);

CREATE TABLE achievements (
  player_id    text NOT NULL REFERENCES players(id),
  achievement  text NOT NULL,
  run_id       bigint NOT NULL REFERENCES runs(id),
  earned_at    timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (player_id, achievement)
);

-- Nonces of signed requests seen within the allowed clock skew (older ones are swept).
CREATE TABLE nonces (
  player_key  text NOT NULL,
  nonce       text NOT NULL,
  seen_at     timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (player_key, nonce)
);
CREATE INDEX nonces_seen ON nonces (seen_at);

-- Request counts per address and per player per minute: the service keeps no state itself.
CREATE UNLOGGED TABLE rate_counts (
  bucket        text NOT NULL,
  window_start  timestamptz NOT NULL,
  count         integer NOT NULL,
  PRIMARY KEY (bucket, window_start)
);
)SQL"},
  };
  return all;
}

int Migrate(pqxx::connection& c) {
  pqxx::work w(c);
  // Any number of copies may start at once: one applies, the others wait and find it done.
  w.exec("SELECT pg_advisory_xact_lock(727271)");
  // Runs under the lock because two sessions creating the same table at once can collide in
  // PostgreSQL even with IF NOT EXISTS.
  w.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (number integer PRIMARY KEY, name text NOT NULL, "
      "applied_at timestamptz NOT NULL DEFAULT now())");
  // Must come after the lock. At the default isolation level each statement sees what was
  // committed before it began, so a copy that had to wait reads the number the first copy left.
  int have = w.exec1("SELECT coalesce(max(number), 0) FROM schema_migrations")[0].as<int>();
  int applied = 0;
  for (const Migration& m : Migrations()) {
    // Only the highest number counts: with 1 recorded and 1, 2, 3 listed, 2 and 3 run and the
    // result is 2. A new entry numbered below the recorded maximum would be skipped.
    if (m.number <= have) continue;
    // Sent without parameters, since a script holds several statements and a parameterised call
    // accepts just one.
    w.exec(m.sql);
    w.exec_params("INSERT INTO schema_migrations (number, name) VALUES ($1, $2)", m.number, m.name);
    ++applied;
  }
  // Also releases the advisory lock, which belongs to the transaction; an exception before this
  // point releases it through the rollback.
  w.commit();
  return applied;
}

}  // namespace server
