/*
 * Answers the score server's HTTP requests from PostgreSQL. Each route goes through Impl::Wrap,
 * which counts the request against its address, runs the endpoint and turns its result or
 * exception into a JSON answer. Endpoints that change data first call Authenticate inside their
 * own transaction, so the nonce, the player's count and the data are committed together or not at
 * all. Submitted runs are only stored as pending here; their results are read back from columns a
 * verifier fills in. Worker threads share the Impl, but each has its own database connection.
 */
#include "server/Service.h"

#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <random>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "engine/signing/Signing.h"
#include "server/Log.h"

namespace server {

using nlohmann::json;

namespace {

// A request refused for a reason the client can act on.
struct Refusal {
  // The HTTP status; Wrap sends it with the reason, word for word, so a reason must hold nothing
  // internal.
  int status;
  std::string reason;
};

// One connection per HTTP worker thread, made on first use and remade after it breaks.
thread_local std::unique_ptr<pqxx::connection> tConnection;

// A connection carries one transaction at a time, so a caller must end its work object before
// another is opened on the same thread. is_open() may still be true after the server has gone
// away; that shows at the next query, and Wrap handles it.
pqxx::connection& Db(const std::string& conninfo) {
  if (tConnection && !tConnection->is_open()) tConnection.reset();
  if (!tConnection) tConnection = std::make_unique<pqxx::connection>(conninfo);
  return *tConnection;
}

// The upper length also protects the conversions that follow: 18 digits fit in 64 bits, so stoll
// cannot overflow.
bool AllDigits(std::string_view s, size_t lo, size_t hi) {
  if (s.size() < lo || s.size() > hi) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Lowercase only, so that one value has one spelling when it is compared as text.
bool AllHex(std::string_view s, size_t lo, size_t hi) {
  if (s.size() < lo || s.size() > hi) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Reads an integer field of a JSON object in [lo, hi].
int64_t IntField(const json& j, const char* key, int64_t lo, int64_t hi) {
  auto it = j.find(key);
  // A number written as 5.0 or 5e0 is parsed as floating point and is refused.
  if (it == j.end() || !it->is_number_integer())
    throw Refusal{400, fmt::format("'{}' must be a whole number", key)};
  // Values above INT64_MAX are clamped before the cast. Otherwise 18446744073709551615 would turn
  // into -1 and be judged as a negative number.
  int64_t v = it->is_number_unsigned() ? int64_t(std::min<uint64_t>(it->get<uint64_t>(), uint64_t(INT64_MAX)))
                                       : it->get<int64_t>();
  if (v < lo || v > hi) throw Refusal{400, fmt::format("'{}' must be between {} and {}", key, lo, hi)};
  return v;
}

std::string StringField(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) throw Refusal{400, fmt::format("'{}' must be a string", key)};
  return it->get<std::string>();
}

json ParseObject(const std::string& body) {
  // The false turns exceptions off: malformed text gives a discarded value, which becomes a 400
  // here, not a 500 in Wrap.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw Refusal{400, "the body must be a JSON object"};
  return j;
}

std::string TodayUtc() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // The _r form fills a local tm; plain gmtime shares one buffer among the worker threads.
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

bool ValidDate(const std::string& d) {
  // Compiled once, as building a regex is costly. It checks the form and the ranges of month and
  // day, not the length of the month.
  static const std::regex re(R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]))");
  return std::regex_match(d, re);
}

}  // namespace

// Walks the UTF-8 text one character at a time and counts characters, not bytes, so 20 Hangul
// syllables (60 bytes) fit the limit. Lead bytes of two- and four-byte sequences are refused at
// once, since no permitted character needs them.
bool ValidName(const std::string& name) {
  size_t chars = 0;
  bool lastSpace = true;  // also refuses a leading space
  for (size_t i = 0; i < name.size();) {
    unsigned char c = name[i];
    uint32_t cp;
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < name.size() + 0 && (name[i + 1] & 0xC0) == 0x80 &&
               (name[i + 2] & 0xC0) == 0x80) {
      // For example EA B0 80 gives 0xA000 + 0xC00 + 0 = 0xAC00, the first Hangul syllable.
      cp = (c & 0x0F) << 12 | (name[i + 1] & 0x3F) << 6 | (name[i + 2] & 0x3F);
      i += 3;
    } else {
      return false;
    }
    bool space = cp == ' ';
    bool ok = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
              cp == '-' || cp == '_' || cp == '.' || space || (cp >= 0xAC00 && cp <= 0xD7A3);
    // A space after a space is refused. As lastSpace starts true, this covers a leading space, and
    // the final test covers a trailing one.
    if (!ok || (space && lastSpace)) return false;
    lastSpace = space;
    ++chars;
  }
  return chars >= 1 && chars <= 20 && !lastSpace;
}

bool LooksLikeReplay(const std::string& b) {
  // The minimum size also keeps size() - 4 below from wrapping around.
  if (b.size() < 16 || b.compare(0, 4, "SPRP") != 0) return false;
  // The last four bytes are the checksum, low byte first: 78 56 34 12 reads as 0x12345678. The
  // uint8_t casts stop negative chars from spreading their sign bit over the other bytes.
  uint32_t want = uint8_t(b[b.size() - 4]) | uint8_t(b[b.size() - 3]) << 8 | uint8_t(b[b.size() - 2]) << 16 |
                  uint32_t(uint8_t(b[b.size() - 1])) << 24;
  // Covers everything before the checksum, so a cut or damaged upload is refused before it is
  // stored. The events inside are not examined.
  uint32_t got = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(b.data()), uInt(b.size() - 4)));
  return want == got;
}

struct Service::Impl {
  Config config;
  httplib::Server http;
  // Stays -1 until Bind succeeds.
  int port = -1;
  // Counted by all worker threads; its only use is to decide when to sweep.
  std::atomic<uint64_t> requests{0};

  explicit Impl(Config c) : config(std::move(c)) {}

  // --- Shared steps ---

  // Counts a request against bucket; refused once the minute's count passes limit.
  void Limit(pqxx::work& w, const std::string& bucket, int limit) {
    // The insert starts a minute's row at 1 and later requests add to it, in one statement, so
    // parallel requests cannot miss each other. The count includes this request: with a limit of
    // 60 the 60th passes and the 61st is refused. The caller's transaction decides whether the
    // count is kept, and holds the row's lock until it ends.
    int n = w.exec_params1(
                 "INSERT INTO rate_counts (bucket, window_start, count) VALUES ($1, date_trunc('minute', now()), 1) "
                 "ON CONFLICT (bucket, window_start) DO UPDATE SET count = rate_counts.count + 1 RETURNING count",
                 bucket)[0]
                .as<int>();
    if (n > limit) throw Refusal{429, "too many requests; try again in a minute"};
  }

  void Sweep(pqxx::work& w) {
    w.exec("DELETE FROM rate_counts WHERE window_start < now() - interval '2 minutes'");
    // A nonce must be kept as long as its request could still be accepted. With a skew of 300
    // seconds, a request stamped 300 ahead stays valid until 300 after its stamp, which is 600
    // seconds or twice the skew.
    w.exec_params("DELETE FROM nonces WHERE seen_at < now() - make_interval(secs => $1)", 2 * config.clockSkew);
  }

  // The address's count, for every request.
  void LimitAddress(const httplib::Request& req) {
    // A transaction of its own, committed before the endpoint runs, so the count stays even when
    // the endpoint fails and rolls back.
    pqxx::work w(Db(config.database));
    Limit(w, "addr:" + req.remote_addr, config.addressPerMinute);
    // The increment gives each thread a different number, so one request in a thousand does the
    // sweep.
    if (++requests % 1000 == 0) Sweep(w);
    w.commit();
  }

  // Checks a signed request and returns the sender's public key (base64) and player id.
  struct Sender {
    // The key is kept as the base64 text that was sent; the id is the hash of its decoded bytes.
    std::string key;
    std::string id;
  };
  // Goes from cheap checks of form to the signature and only then to the database. It writes
  // through the caller's transaction and does not commit, so an endpoint that never commits leaves
  // the request usable again.
  Sender Authenticate(const httplib::Request& req, pqxx::work& w) {
    std::string key = req.get_header_value(sign::kKeyHeader);
    std::string time = req.get_header_value(sign::kTimeHeader);
    std::string nonce = req.get_header_value(sign::kNonceHeader);
    std::string sig = req.get_header_value(sign::kSignatureHeader);
    if (key.empty() || time.empty() || nonce.empty() || sig.empty())
      throw Refusal{401, "the request is not signed"};
    // Padded base64 of 32 bytes is 44 characters and of 64 bytes is 88, so a wrong length is
    // refused without decoding.
    auto rawKey = key.size() == 44 ? sign::Base64Decode(key) : std::nullopt;
    auto rawSig = sig.size() == 88 ? sign::Base64Decode(sig) : std::nullopt;
    if (!rawKey || rawKey->size() != sign::kPublicKeySize) throw Refusal{401, "bad player key"};
    if (!rawSig || rawSig->size() != sign::kSignatureSize) throw Refusal{401, "bad signature"};
    if (!AllDigits(time, 1, 12)) throw Refusal{401, "bad request time"};
    if (!AllHex(nonce, 16, 64)) throw Refusal{401, "bad nonce"};
    int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    if (std::llabs(std::stoll(time) - now) > config.clockSkew)
      throw Refusal{401, "the request's time is too far from the server's"};
    // The target as sent, query and all: nothing in the request line is left unsigned.
    if (!sign::Verify(*rawKey, sign::Message(req.method, req.target, time, nonce, req.body), *rawSig))
      throw Refusal{401, "the signature does not match"};
    // Computed after the signature has matched, so only the holder of a key can use up that
    // player's requests.
    std::string id = sign::Sha256Hex(*rawKey);
    // In the request's own transaction: a request that fails leaves its nonce unused.
    Limit(w, "player:" + id, config.playerPerMinute);
    // The player_key column receives the id, not the base64 key. The primary key makes a repeated
    // nonce insert no row; a copy arriving at the same moment waits for the first transaction and
    // then sees the conflict.
    auto r = w.exec_params("INSERT INTO nonces (player_key, nonce) VALUES ($1, $2) ON CONFLICT DO NOTHING", id, nonce);
    if (r.affected_rows() == 0) throw Refusal{409, "this request was already sent"};
    return {key, id};
  }

  // --- Endpoints ---

  json PutPlayer(const httplib::Request& req, int& status) {
    pqxx::work w(Db(config.database));
    Sender s = Authenticate(req, w);
    json j = ParseObject(req.body);
    std::string name = StringField(j, "name");
    if (!ValidName(name))
      throw Refusal{400, "a name is 1 to 20 letters, digits, spaces, '-', '_' or '.'"};
    // PostgreSQL leaves xmax at 0 in a freshly inserted row and sets it when the conflict path
    // updates one, so the returned flag tells a new player (201) from a rename (200).
    auto r = w.exec_params1(
        "INSERT INTO players (id, public_key, name) VALUES ($1, $2, $3) "
        "ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name RETURNING (xmax = 0)",
        s.id, s.key, name);
    w.commit();
    status = r[0].as<bool>() ? 201 : 200;
    return {{"player", s.id}, {"name", name}};
  }

  json PostRun(const httplib::Request& req, int& status) {
    pqxx::work w(Db(config.database));
    Sender s = Authenticate(req, w);
    json j = ParseObject(req.body);
    // The upper bound of 100 million also fits the 32-bit integer columns.
    int64_t metres = IntField(j, "metres", 0, 100'000'000);
    int64_t coins = IntField(j, "coins", 0, 100'000'000);
    std::string text = StringField(j, "replay");
    // Bounds the text before decoding it. For 32768 bytes, 32768 / 3 * 4 + 4 is 43692, exactly the
    // padded length. Unpadded, that many characters can hold 32769 bytes, hence the exact test
    // after decoding.
    if (text.size() > size_t(config.maxReplay) / 3 * 4 + 4) throw Refusal{413, "the replay is too large"};
    auto replay = sign::Base64Decode(text);
    if (!replay) throw Refusal{400, "the replay is not base64"};
    if (replay->size() > size_t(config.maxReplay)) throw Refusal{413, "the replay is too large"};
    if (!LooksLikeReplay(*replay)) throw Refusal{400, "not a whole Spindrel replay"};
    std::string hash = sign::Sha256Hex(*replay);
    // Without this test the insert would break the foreign key to players and the client would get
    // a 500 with no hint.
    if (w.exec_params("SELECT 1 FROM players WHERE id = $1", s.id).empty())
      throw Refusal{403, "unknown player; choose a name first"};
    // The same replay sent again (an answer lost on the way) is the same run, never a second.
    auto r = w.exec_params(
        "INSERT INTO runs (player_id, replay, replay_hash, claimed_metres, claimed_coins) "
        "VALUES ($1, decode($2, 'base64'), $3, $4, $5) ON CONFLICT (player_id, replay_hash) DO NOTHING "
        "RETURNING id, status",
        s.id, text, hash, metres, coins);
    // No row back means the conflict path was taken. The stored run is returned with its present
    // status, and the claims of the first submission stay.
    if (r.empty()) {
      r = w.exec_params("SELECT id, status FROM runs WHERE player_id = $1 AND replay_hash = $2", s.id, hash);
      status = 200;
    } else {
      status = 202;
    }
    w.commit();
    return {{"run", r[0][0].as<int64_t>()}, {"status", r[0][1].as<std::string>()}};
  }

  json GetRun(const httplib::Request& req, int&) {
    std::string id = req.matches[1];
    // The route accepts any number of digits, so the length is limited here before stoll.
    if (!AllDigits(id, 1, 18)) throw Refusal{404, "no such run"};
    pqxx::work w(Db(config.database));
    auto r = w.exec_params(
        "SELECT id, player_id, status, reason, claimed_metres, claimed_coins, metres, coins, version, "
        "track, level, daily::text FROM runs WHERE id = $1",
        std::stoll(id));
    if (r.empty()) throw Refusal{404, "no such run"};
    auto row = r[0];
    // Columns are read by position and must stay in step with the SELECT above.
    json out = {{"run", row[0].as<int64_t>()},     {"player", row[1].as<std::string>()},
                {"status", row[2].as<std::string>()}, {"claimed_metres", row[4].as<int>()},
                {"claimed_coins", row[5].as<int>()}};
    if (!row[3].is_null()) out["reason"] = row[3].as<std::string>();
    // One null test stands for the whole result: whatever sets metres must also set coins,
    // version, track and level, or the conversions below throw. daily may stay null and is then
    // sent as null.
    if (!row[6].is_null()) {
      out["metres"] = row[6].as<int>();
      out["coins"] = row[7].as<int>();
      out["version"] = row[8].as<std::string>();
      out["track"] = row[9].as<int>();
      out["level"] = row[10].as<int>();
      out["daily"] = row[11].is_null() ? json(nullptr) : json(row[11].as<std::string>());
    }
    return out;
  }

  // The board named by the path: all, daily/YYYY-MM-DD (or daily/today), track/N.
  std::string BoardKey(const std::string& kind, const std::string& arg) {
    // The returned texts must match the board column of bests exactly.
    if (kind == "all" && arg.empty()) return "all";
    if (kind == "daily") {
      std::string day = arg == "today" ? TodayUtc() : arg;
      if (!ValidDate(day)) throw Refusal{404, "no such board"};
      return "daily:" + day;
    }
    // Converting to a number and back drops a leading zero, so "07" and "7" both name track:7.
    if (kind == "track" && AllDigits(arg, 1, 2) && std::stoi(arg) < 20) return "track:" + std::to_string(std::stoi(arg));
    throw Refusal{404, "no such board"};
  }

  json GetBoard(const httplib::Request& req, int&) {
    // The route for "all" has one capture group, so matches holds two entries and the argument
    // stays empty; the daily and track route has a second group.
    std::string board = BoardKey(req.matches[1], req.matches.size() > 2 ? std::string(req.matches[2]) : "");
    int limit = 20, offset = 0;
    if (req.has_param("limit")) {
      std::string v = req.get_param_value("limit");
      if (!AllDigits(v, 1, 3) || std::stoi(v) < 1 || std::stoi(v) > 100) throw Refusal{400, "limit is 1 to 100"};
      limit = std::stoi(v);
    }
    if (req.has_param("offset")) {
      std::string v = req.get_param_value("offset");
      if (!AllDigits(v, 1, 7)) throw Refusal{400, "offset is 0 to 9999999"};
      offset = std::stoi(v);
    }
    // The rank is computed over the whole board before LIMIT and OFFSET cut the page, so later
    // pages keep their true ranks. Scores 500, 400, 400, 300 rank 1, 2, 2, 4.
    pqxx::work w(Db(config.database));
    // Ties share a rank; among them the earlier best comes first.
    auto r = w.exec_params(
        "SELECT rank() OVER (ORDER BY b.metres DESC), b.player_id, p.name, b.metres FROM bests b "
        "JOIN players p ON p.id = b.player_id WHERE b.board = $1 ORDER BY b.metres DESC, b.at, b.player_id "
        "LIMIT $2 OFFSET $3",
        board, limit, offset);
    // Counts the whole board, not the page, so a client can tell how far it may go on.
    int64_t total = w.exec_params1("SELECT count(*) FROM bests WHERE board = $1", board)[0].as<int64_t>();
    json entries = json::array();
    for (auto row : r)
      entries.push_back({{"rank", row[0].as<int64_t>()},
                         {"player", row[1].as<std::string>()},
                         {"name", row[2].as<std::string>()},
                         {"metres", row[3].as<int>()}});
    return {{"board", board}, {"players", total}, {"entries", entries}};
  }

  json GetPlayer(const httplib::Request& req, int&) {
    std::string id = req.matches[1];
    if (!AllHex(id, 64, 64)) throw Refusal{404, "no such player"};
    pqxx::work w(Db(config.database));
    auto p = w.exec_params("SELECT name FROM players WHERE id = $1", id);
    if (p.empty()) throw Refusal{404, "no such player"};
    json ranks = json::object();
    for (auto [label, board] : {std::pair<std::string, std::string>{"all", "all"},
                                {"daily", "daily:" + TodayUtc()}}) {
      // One more than the number of better scores gives tied players the same rank as GetBoard
      // does.
      auto r = w.exec_params(
          "SELECT mine.metres, (SELECT count(*) FROM bests o WHERE o.board = $1 AND o.metres > mine.metres) + 1, "
          "(SELECT count(*) FROM bests o WHERE o.board = $1) FROM bests mine WHERE mine.board = $1 AND mine.player_id = $2",
          board, id);
      // A player with no accepted best on the board gets null, not a rank.
      if (r.empty())
        ranks[label] = nullptr;
      else
        ranks[label] = {{"metres", r[0][0].as<int>()}, {"rank", r[0][1].as<int64_t>()}, {"of", r[0][2].as<int64_t>()}};
    }
    json achievements = json::array();
    for (auto row : w.exec_params("SELECT achievement FROM achievements WHERE player_id = $1 ORDER BY achievement", id))
      achievements.push_back(row[0].as<std::string>());
    auto pending = w.exec_params1("SELECT count(*) FROM runs WHERE player_id = $1 AND status = 'pending'", id);
    return {{"player", id},
            {"name", p[0][0].as<std::string>()},
            {"ranks", ranks},
            {"achievements", achievements},
            {"pending", pending[0].as<int64_t>()},
            {"today", TodayUtc()}};
  }

  json Health(const httplib::Request&, int&) {
    // Asks the database on purpose: when it cannot be reached, Wrap answers 503 in place of ok.
    pqxx::work w(Db(config.database));
    int schema = w.exec1("SELECT coalesce(max(number), 0) FROM schema_migrations")[0].as<int>();
    return {{"ok", true}, {"schema", schema}};
  }

  // Wraps an endpoint: the address's rate limit first, then the endpoint; a refusal becomes its
  // status and reason, a lost database 503, anything else 500, never with its details.
  using Endpoint = json (Impl::*)(const httplib::Request&, int&);
  httplib::Server::Handler Wrap(Endpoint e) {
    // The handler keeps a pointer to this Impl. That holds because the server storing the handler
    // is a member of the same Impl.
    return [this, e](const httplib::Request& req, httplib::Response& res) {
      int status = 200;
      json body;
      try {
        // A connection found broken (the database restarted since this thread last used it)
        // is made again and the request tried once more: nothing of it was committed.
        for (int attempt = 0;; ++attempt) {
          try {
            LimitAddress(req);
            body = (this->*e)(req, status);
            break;
          } catch (const pqxx::broken_connection&) {
            // Unwinding has already destroyed the transaction object, so the connection can be
            // dropped here and Db makes a new one on the next attempt.
            tConnection.reset();
            // A second break goes on to the outer handler and becomes a 503.
            if (attempt > 0) throw;
          }
        }
      } catch (const Refusal& r) {
        status = r.status;
        body = {{"error", r.reason}};
      } catch (const pqxx::broken_connection& ex) {
        tConnection.reset();
        log::Error("database connection lost: {}", ex.what());
        status = 503;
        body = {{"error", "the service is unavailable; try again shortly"}};
      } catch (const std::exception& ex) {
        if (tConnection && !tConnection->is_open()) tConnection.reset();
        log::Error("{} {}: {}", req.method, req.path, ex.what());
        status = 500;
        body = {{"error", "internal error"}};
      }
      res.status = status;
      res.set_content(body.dump(), "application/json");
    };
  }
};

Service::Service(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {
  auto& h = impl_->http;
  auto& c = impl_->config;
  int threads = c.threads;
  // The server takes ownership of the pool it is given. As connections are per thread, this number
  // also limits the database connections used for requests.
  h.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
  h.set_payload_max_length(size_t(c.maxBody));
  // Five seconds and no microseconds; a slow client can then hold a worker only for a limited wait
  // at each read.
  h.set_read_timeout(5, 0);
  h.set_write_timeout(5, 0);
  h.set_idle_interval(0, 0);
  h.set_keep_alive_max_count(1000);
  h.set_keep_alive_timeout(5);
  // Called for error answers. Those from Wrap already have a body and are left alone; the rest,
  // such as an unknown path or a body over the limit, get the same JSON form here.
  h.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* why = res.status == 404   ? "no such resource"
                      : res.status == 413 ? "the request is too large"
                      : res.status == 405 ? "method not allowed"
                                          : "bad request";
    res.set_content(json{{"error", why}}.dump(), "application/json");
  });
  // Covers what escapes Wrap, for instance dump() throwing on text that is not valid UTF-8.
  h.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(json{{"error", "internal error"}}.dump(), "application/json");
  });
  using I = Impl;
  h.Get("/v1/health", impl_->Wrap(&I::Health));
  h.Put("/v1/players/me", impl_->Wrap(&I::PutPlayer));
  h.Post("/v1/runs", impl_->Wrap(&I::PostRun));
  // The capture groups of these patterns are what the endpoints read as req.matches.
  h.Get(R"(/v1/runs/(\d+))", impl_->Wrap(&I::GetRun));
  h.Get(R"(/v1/players/([0-9a-f]{64}))", impl_->Wrap(&I::GetPlayer));
  h.Get(R"(/v1/boards/(all))", impl_->Wrap(&I::GetBoard));
  // Ten characters are just enough for a date such as 2025-01-31.
  h.Get(R"(/v1/boards/(daily|track)/([0-9a-z-]{1,10}))", impl_->Wrap(&I::GetBoard));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Service::~Service() = default;

bool Service::Bind() {
  auto& c = impl_->config;
  // Port 0 lets the system pick a free port, and Port() then returns the number it chose.
  if (c.port == 0)
    impl_->port = impl_->http.bind_to_any_port(c.listen.c_str());
  else
    impl_->port = impl_->http.bind_to_port(c.listen.c_str(), c.port) ? c.port : -1;
  return impl_->port > 0;
}

int Service::Port() const { return impl_->port; }
// Blocks until Stop is called from elsewhere, and needs a successful Bind before it.
void Service::Serve() { impl_->http.listen_after_bind(); }
void Service::Stop() { impl_->http.stop(); }

}  // namespace server
