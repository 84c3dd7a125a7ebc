// Load on the score server: N clients, each a player of its own, submit runs and read the
// all-time board for a bounded time, on the loopback address only. Every submission is a
// distinct replay of one recorded run (its recorded frame count changed, which playback does
// not read), so each is stored and verified. Prints submit and board latencies, then waits
// (bounded) for the verifiers and prints accepted runs a second. bench/server.sh runs it.
//
// server_load PORT REPLAY_FILE METRES COINS CLIENTS SECONDS [DRAIN_SECONDS] [IDS_FILE]
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/signing/Signing.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Signer {
  sign::KeyPair keys = *sign::Generate();
  std::string id = sign::Sha256Hex(keys.publicKey);
  httplib::Headers Headers(const std::string& method, const std::string& path, const std::string& body) const {
    std::string time = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::string nonce = sign::RandomHex(16);
    return {{sign::kKeyHeader, sign::Base64Encode(keys.publicKey)},
            {sign::kTimeHeader, time},
            {sign::kNonceHeader, nonce},
            {sign::kSignatureHeader,
             sign::Base64Encode(sign::Sign(keys.privateKey, sign::Message(method, path, time, nonce, body)))}};
  }
};

// The replay with its recorded frame count set to n (the last varint before the checksum).
std::string Variant(const std::string& replay, uint64_t n) {
  size_t end = replay.size() - 4, start = end - 1;
  while (start > 0 && (uint8_t(replay[start - 1]) & 0x80)) --start;
  std::string v;
  do {
    uint8_t b = n & 0x7f;
    n >>= 7;
    v.push_back(char(n ? b | 0x80 : b));
  } while (n);
  std::string out = replay.substr(0, start) + v;
  uint32_t c = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(out.data()), uInt(out.size())));
  for (int i = 0; i < 4; ++i) out.push_back(char(c >> (8 * i)));
  return out;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: server_load PORT REPLAY METRES COINS CLIENTS SECONDS [DRAIN] [IDS_FILE]\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string replay = ss.str();
  int metres = std::atoi(argv[3]), coins = std::atoi(argv[4]), clients = std::atoi(argv[5]);
  double seconds = std::atof(argv[6]), drain = argc > 7 ? std::atof(argv[7]) : 120;
  const char* idsFile = argc > 8 ? argv[8] : nullptr;

  std::mutex mu;
  std::vector<double> submitMs, boardMs;
  std::vector<int64_t> runIds;
  std::atomic<int> errors{0}, unavailable{0};
  std::atomic<uint64_t> serial{1'000'000};
  auto t0 = Clock::now();
  auto stopAt = t0 + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      Signer me;
      httplib::Client cl("127.0.0.1", port);
      cl.set_keep_alive(true);
      cl.set_read_timeout(10, 0);
      std::string body = json{{"name", "Load " + std::to_string(c)}}.dump();
      while (Clock::now() < stopAt) {
        auto r = cl.Put("/v1/players/me", me.Headers("PUT", "/v1/players/me", body), body, "application/json");
        if (r && r->status < 300) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      while (Clock::now() < stopAt) {
        std::string run = json{{"metres", metres}, {"coins", coins}, {"replay", sign::Base64Encode(Variant(replay, serial++))}}.dump();
        // A submission is sent until the server answers it (a lost answer is the same run again).
        for (;;) {
          auto a = Clock::now();
          auto r = cl.Post("/v1/runs", me.Headers("POST", "/v1/runs", run), run, "application/json");
          double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
          if (r && (r->status == 202 || r->status == 200)) {
            std::lock_guard l(mu);
            submitMs.push_back(ms);
            runIds.push_back(json::parse(r->body)["run"].get<int64_t>());
            break;
          }
          if (r && r->status < 500 && r->status != 429) {
            ++errors;
            std::fprintf(stderr, "submit refused: %d %s\n", r->status, r->body.c_str());
            break;
          }
          ++unavailable;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (Clock::now() > stopAt + std::chrono::seconds(30)) break;
        }
        auto a = Clock::now();
        auto b = cl.Get("/v1/boards/all?limit=20");
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
        if (b && b->status == 200) {
          std::lock_guard l(mu);
          boardMs.push_back(ms);
        } else {
          ++unavailable;
        }
      }
    });
  for (auto& t : threads) t.join();
  double loadSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

  if (idsFile) {
    std::ofstream ids(idsFile);
    for (int64_t id : runIds) ids << id << "\n";
  }
  std::printf("clients %d, %.1f s: %zu runs submitted (%.1f a second), %d refused, %d answers unavailable\n", clients,
              loadSeconds, runIds.size(), double(runIds.size()) / loadSeconds, errors.load(), unavailable.load());
  std::printf("submit: p50 %.1f ms, p99 %.1f ms; board: p50 %.1f ms, p99 %.1f ms (%zu reads)\n",
              Percentile(submitMs, 0.5), Percentile(submitMs, 0.99), Percentile(boardMs, 0.5),
              Percentile(boardMs, 0.99), boardMs.size());

  // Waits for the verifiers to finish what was submitted, counting from the first submission.
  httplib::Client cl("127.0.0.1", port);
  auto drainEnd = Clock::now() + std::chrono::duration<double>(drain);
  size_t done = 0, accepted = 0;
  std::vector<int64_t> left = runIds;
  while (!left.empty() && Clock::now() < drainEnd) {
    std::vector<int64_t> still;
    for (int64_t id : left) {
      auto r = cl.Get(("/v1/runs/" + std::to_string(id)).c_str());
      if (!r || r->status != 200) {
        still.push_back(id);
        continue;
      }
      std::string s = json::parse(r->body)["status"];
      if (s == "pending") still.push_back(id);
      else {
        ++done;
        accepted += s == "accepted";
      }
    }
    left.swap(still);
    if (!left.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  double all = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("verified %zu of %zu (%zu accepted) in %.1f s: %.1f accepted runs a second; %zu still pending\n", done,
              runIds.size(), accepted, all, double(accepted) / all, left.size());
  return left.empty() && errors == 0 ? 0 : 1;
}
