/*
 * Runs a private PostgreSQL by calling its command line tools through the shell. Start finds the
 * tools, makes a temporary folder, initialises it and launches the server; the later calls work on
 * that same folder, and the destructor stops the server before deleting it. Under root the tools
 * are run as another user, who must own the folder first.
 */
#include "PgCluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testpg {

namespace fs = std::filesystem;

// Probes by binding and closing again, so the port is not reserved for the caller. FreePort(5000,
// 40) tries 5000 to 5039 and gives -1 if all are taken.
int FreePort(int first, int count) {
  for (int p = first; p < first + count; ++p) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(p));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (ok) return p;
  }
  return -1;
}

Cluster::~Cluster() {
  Stop();
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// Needs dir_ to be set, since the output is appended to a log there. The shell parses cmd, so
// arguments with spaces need their own quotes.
bool Cluster::Run(const std::string& cmd) const {
  std::string full = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " + cmd : cmd;
  return std::system((full + " >>" + dir_ + "/commands.log 2>&1").c_str()) == 0;
}

bool Cluster::Start(int port, std::string& why) {
  port_ = port;
  if (const char* b = std::getenv("SPINDREL_PG_BIN")) bin_ = b;
  if (bin_.empty()) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
      if (fs::exists(e.path() / "bin/initdb")) bin_ = (e.path() / "bin").string();
  }
  if (bin_.empty()) {
    why = "PostgreSQL's initdb is not installed (apt-get install postgresql, or set SPINDREL_PG_BIN)";
    return false;
  }
  std::string tmpl = (fs::temp_directory_path() / "spindrel-pg-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place.
  if (!mkdtemp(tmpl.data())) {
    why = "cannot make a temporary folder";
    return false;
  }
  dir_ = tmpl;
  if (geteuid() == 0 && chown(dir_.c_str(), 65534, 65534) != 0) {
    why = "cannot give the temporary folder to the user nobody";
    return false;
  }
  if (!Run(bin_ + "/initdb -D " + dir_ + "/data -A trust -U spindrel -E UTF8 --no-sync")) {
    why = "initdb failed (see " + dir_ + "/commands.log)";
    return false;
  }
  running_ = Run(bin_ + "/pg_ctl -D " + dir_ + "/data -w -t 30 -l " + dir_ + "/postgres.log -o \"-k " + dir_ +
                 " -p " + std::to_string(port_) +
                 " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200\" start");
  if (!running_) why = "PostgreSQL did not start (see " + dir_ + "/postgres.log)";
  return running_;
}

bool Cluster::Restart() {
  // The fast mode disconnects clients instead of waiting for them to leave.
  return Run(bin_ + "/pg_ctl -D " + dir_ + "/data -w -t 30 -m fast restart");
}

void Cluster::Stop() {
  // The immediate mode skips a clean shutdown.
  if (running_) Run(bin_ + "/pg_ctl -D " + dir_ + "/data -w -t 30 -m immediate stop");
  running_ = false;
}

std::string Cluster::Conninfo() const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=spindrel dbname=postgres connect_timeout=5";
}

}  // namespace testpg
