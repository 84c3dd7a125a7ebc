#pragma once
// A throw-away PostgreSQL for a test run: initdb into a temporary folder, listening on the
// loopback address only. PostgreSQL refuses to run as root, so under root (CI) it runs as the
// unprivileged user nobody on a folder that user owns.
#include <string>

namespace testpg {

/// A free TCP port on 127.0.0.1 from [first, first + count).
int FreePort(int first, int count);

class Cluster {
 public:
  ~Cluster();
  /// initdb and start; false with why set when PostgreSQL cannot be started here.
  bool Start(int port, std::string& why);
  /// Stops and starts the server again on the same folder (the fault of a restart).
  bool Restart();
  void Stop();
  std::string Conninfo() const;
  int Port() const { return port_; }

 private:
  bool Run(const std::string& cmd) const;
  std::string bin_, dir_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace testpg
