// The online scores' client for the desktop: cpp-httplib on a worker thread (see Online.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/outside/Online.h"
#include "engine/outside/Outside.h"
#include "engine/platform/Log.h"
#include "engine/signing/Signing.h"

namespace eng::outside {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A regular file that is not a link, read whole (at most limit bytes); false otherwise.
bool ReadPlain(const fs::path& p, std::string& out, size_t limit) {
  // O_NOFOLLOW makes the open fail on a link, and the type and size are then asked of the open
  // descriptor, so the checks and the read concern the same file even if the name changes
  // meanwhile.
  int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= limit;
  if (ok) {
    out.resize(size_t(st.st_size));
    ok = read(fd, out.data(), out.size()) == ssize_t(out.size());
  }
  close(fd);
  return ok;
}

// Written to NAME.tmp, synced and renamed over NAME: the old file or the new one, never half.
bool WriteWhole(const fs::path& p, const std::string& bytes) {
  fs::path tmp = p;
  tmp += ".tmp";
  // A .tmp left by an interrupted write would make O_EXCL fail below, so it is removed first.
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The bytes are synced before the rename; otherwise a crash could leave the new name on a file
  // whose content never reached the disk.
  bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
  close(fd);
  if (ok) ok = rename(tmp.c_str(), p.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// symlink_status looks at the entry itself and not at its target; a path that does not exist
// counts as no link.
bool IsLink(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

// The system user's name, kept to the characters a board takes.
std::string DefaultName() {
  const char* u = std::getenv("USER");
  std::string out;
  // Other characters are skipped, not replaced, and the limit of 20 counts the kept ones: "ann
  // lee" becomes "annlee".
  for (const char* c = u ? u : ""; *c && out.size() < 20; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' || *c == '.') out.push_back(*c);
  return out.empty() ? "Player" : out;
}

// Sends queued runs to the server and keeps the latest ranks. The outbox folder is the queue
// itself: Submit adds files on the caller's thread, and the worker sends and removes them. mu_
// guards status_, stop_ and wake_; the strings and outbox_ are set before the worker starts and
// then only read, so they need no lock.
class Client {
 public:
  // Each false return comes before the thread starts, so a client that failed to open can simply
  // be destroyed.
  bool Open(const fs::path& dataDir, const Settings& s) {
    server_ = s.onlineServer;
    name_ = s.onlineName.empty() ? DefaultName() : s.onlineName;
    outbox_ = dataDir / "outbox";
    if (!LoadKey(dataDir / "player.key")) return false;
    std::error_code ec;
    if (IsLink(outbox_)) {
      log::Error("online scores: {} is a link; runs are not queued through it", outbox_.string());
      return false;
    }
    fs::create_directories(outbox_, ec);
    chmod(outbox_.c_str(), 0700);
    {
      std::lock_guard l(mu_);
      status_.configured = true;
      // Counts the files on disk, so runs left from an earlier launch are included.
      status_.queued = int(Queue().size());
    }
    stop_ = false;
    worker_ = std::thread([this] { Work(); });
    log::Info("online scores with {} as player {}", server_, id_.substr(0, 12));
    return true;
  }

  void Close() {
    {
      std::lock_guard l(mu_);
      // Set under the mutex, so the worker cannot miss it between testing its condition and going
      // to sleep.
      stop_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  bool Submit(const std::string& replay, int metres, int coins) {
    if (!worker_.joinable()) return false;
    // The replay may hold any bytes while JSON text has to be UTF-8, hence Base64.
    std::string body = json{{"metres", metres}, {"coins", coins}, {"replay", sign::Base64Encode(replay)}}.dump();
    // Named by time and content, so the queue goes out in the order it was played.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The zero padding makes the order of names the order of time: 1234567890123 ms becomes
    // 0001234567890123, which Queue can sort as plain text.
    fs::path file = outbox_ / fmt::format("{:016}-{}.json", ms, sign::Sha256Hex(replay).substr(0, 12));
    if (IsLink(outbox_) || !WriteWhole(file, body)) {
      log::Error("online scores: cannot queue the run in {}", outbox_.string());
      return false;
    }
    {
      std::lock_guard l(mu_);
      ++status_.queued;
      // wake_ stays set if the worker is in the middle of a round, so its next wait ends at once
      // and the new run is not left for the full interval.
      wake_ = true;
    }
    cv_.notify_all();
    return true;
  }

  OnlineStatus Status() {
    std::lock_guard l(mu_);
    return status_;
  }

 private:
  bool LoadKey(const fs::path& file) {
    std::string text;
    // symlink_status also reports a link whose target is gone, so such a link is refused below
    // instead of being taken for a missing key.
    if (fs::exists(fs::symlink_status(file))) {
      if (IsLink(file) || !ReadPlain(file, text, 256)) {
        log::Error("online scores: {} is not a plain file; no runs go online", file.string());
        return false;
      }
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      auto seed = sign::Base64Decode(text);
      auto pub = seed ? sign::PublicOf(*seed) : std::nullopt;
      if (!pub) {
        // Never replaced silently: that key is the player's place on the boards.
        log::Error("online scores: {} does not hold a player key; no runs go online", file.string());
        return false;
      }
      key_ = *seed;
      pub_ = *pub;
    } else {
      auto kp = sign::Generate();
      if (!kp || !WriteWhole(file, sign::Base64Encode(kp->privateKey) + "\n")) {
        log::Error("online scores: cannot make a player key in {}", file.string());
        return false;
      }
      key_ = kp->privateKey;
      pub_ = kp->publicKey;
      log::Info("online scores: made a new player key");
    }
    // The id is the hash of the public key, so the same key file gives the same player; Round asks
    // for the ranks under it.
    id_ = sign::Sha256Hex(pub_);
    return true;
  }

  // A half-written run ends in .tmp and is passed over. is_regular_file follows links, so links
  // are tested for separately. A folder that cannot be read gives an empty list.
  std::vector<fs::path> Queue() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(outbox_, ec))
      if (e.path().extension() == ".json" && e.is_regular_file() && !e.is_symlink()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  // The signature covers method, path, time, nonce and body, so the caller has to send exactly the
  // strings passed here. Time and nonce are made afresh in each call, so a retry needs a new call
  // and not the old headers.
  httplib::Headers Signed(const std::string& method, const std::string& path, const std::string& body) const {
    std::string time = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::string nonce = sign::RandomHex(16);
    return {{sign::kKeyHeader, sign::Base64Encode(pub_)},
            {sign::kTimeHeader, time},
            {sign::kNonceHeader, nonce},
            {sign::kSignatureHeader, sign::Base64Encode(sign::Sign(key_, sign::Message(method, path, time, nonce, body)))}};
  }

  // One round: the name, the queue oldest first, then the ranks. False when the server did not
  // answer (or asked to wait), so the worker backs off.
  bool Round(httplib::Client& c) {
    if (!registered_) {
      std::string body = json{{"name", name_}}.dump();
      auto r = c.Put("/v1/players/me", Signed("PUT", "/v1/players/me", body), body, "application/json");
      // No answer, a server error and 429 (too many requests) all end the round before any run is
      // touched; the name is sent again next time.
      if (!r || r->status >= 500 || r->status == 429) return false;
      if (r->status >= 400) {
        log::Error("online scores: the server refused the name '{}' ({}); runs wait", name_, r->status);
        return false;
      }
      registered_ = true;
    }
    for (const fs::path& f : Queue()) {
      std::string body;
      // A file that cannot be read whole or is over 1 MiB (1 << 20 bytes) is passed over and stays
      // in the folder.
      if (!ReadPlain(f, body, 1 << 20)) continue;
      auto r = c.Post("/v1/runs", Signed("POST", "/v1/runs", body), body, "application/json");
      // The run's file is removed only further down, so leaving here keeps this run and those
      // after it for the next round.
      if (!r || r->status >= 500 || r->status == 429) return false;
      if (r->status == 401) {
        // Most likely this machine's clock: the run waits for a later try.
        log::Error("online scores: the server refused the request's signature or time; runs wait");
        return false;
      }
      // A run refused for another reason is removed like an accepted one, so it cannot hold up the
      // runs behind it.
      if (r->status >= 400) log::Error("online scores: the server refused a run ({}); dropped", r->status);
      std::error_code ec;
      fs::remove(f, ec);
      std::lock_guard l(mu_);
      status_.queued = std::max(0, status_.queued - 1);
    }
    auto r = c.Get(("/v1/players/" + id_).c_str());
    // An answer such as 404 still counts as reached, but the ranks stay as they were.
    if (!r || r->status != 200) return r && r->status < 500;
    // With exceptions off, a body that is not JSON gives a discarded value. JSON of an unexpected
    // shape can still throw below; Work catches that and counts the round as failed.
    json j = json::parse(r->body, nullptr, false);
    if (j.is_discarded()) return true;
    std::lock_guard l(mu_);
    // A missing board reads as null and gives zeros, which OnlineLine shows as no run yet.
    auto rank = [&](const char* board, int& place, int& of, int& metres) {
      const json& b = j["ranks"][board];
      place = b.is_object() ? b.value("rank", 0) : 0;
      of = b.is_object() ? b.value("of", 0) : 0;
      metres = b.is_object() ? b.value("metres", 0) : 0;
    };
    rank("all", status_.allRank, status_.allOf, status_.allMetres);
    rank("daily", status_.dailyRank, status_.dailyOf, status_.dailyMetres);
    status_.pending = j.value("pending", 0);
    status_.known = true;
    return true;
  }

  void Work() {
    httplib::Client c(server_);
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(4, 0);
    c.set_write_timeout(4, 0);
    int backoff = 2;
    for (;;) {
      bool ok = false;
      try {
        ok = Round(c);
      } catch (const std::exception& e) {
        log::Error("online scores: {}", e.what());
      }
      int pending;
      {
        std::lock_guard l(mu_);
        status_.reachable = ok;
        pending = status_.pending;
      }
      // Repeated failures wait 4, 8, 16, 32 and then 60 seconds; one good round sets it back to 2.
      backoff = ok ? 2 : std::min(backoff * 2, 60);
      // Answered: look again soon while runs are being checked, else now and then.
      int wait = ok ? (pending > 0 ? 2 : 30) : backoff;
      std::unique_lock l(mu_);
      // A new run or a stop ends the wait early, the backoff included.
      cv_.wait_for(l, std::chrono::seconds(wait), [this] { return stop_ || wake_; });
      wake_ = false;
      if (stop_) return;
    }
  }

  std::string server_, name_, key_, pub_, id_;
  fs::path outbox_;
  bool registered_ = false;
  std::thread worker_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false, wake_ = false;
  OnlineStatus status_;
};

std::unique_ptr<Client> gClient;

}  // namespace

void OnlineOpen(const fs::path& dataDir) {
  // An earlier client is stopped first, so two workers never send from the same outbox.
  OnlineClose();
  const Settings& s = CurrentSettings();
  if (s.onlineServer.empty() || dataDir.empty()) return;
  auto c = std::make_unique<Client>();
  // If the key or the outbox is refused, gClient stays empty: SubmitRun then returns false and
  // Online reports no server.
  if (c->Open(dataDir, s)) gClient = std::move(c);
}

void OnlineClose() {
  // Close joins the worker before the client is destroyed; destroying a std::thread that is still
  // joinable ends the program.
  if (gClient) gClient->Close();
  gClient.reset();
}

bool SubmitRun(const std::string& replay, int metres, int coins) {
  return gClient && gClient->Submit(replay, metres, coins);
}

OnlineStatus Online() { return gClient ? gClient->Status() : OnlineStatus{}; }

}  // namespace eng::outside
