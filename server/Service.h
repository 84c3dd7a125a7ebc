#pragma once
// The HTTP service in front of the database: players, submitted runs, boards, achievements.
// It keeps no state of its own (rate counts and nonces live in the database too), so any
// number of copies can serve behind a load balancer. docs/SERVER.md lists the API.
#include <memory>
#include <string>

#include "server/Config.h"

namespace server {

class Service {
 public:
  explicit Service(Config config);
  ~Service();
  /// Binds the configured address and port (port 0: any free one); false when it cannot.
  bool Bind();
  int Port() const;
  /// Serves until Stop (from any thread).
  void Serve();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Whether name is a player name the boards show: 1 to 20 characters of letters (Latin or
/// Hangul), digits, spaces, '-', '_' and '.', with no space at either end or two together.
bool ValidName(const std::string& name);

/// Whether bytes look like a whole replay file: its mark and its checksum. What is in it is
/// for the game to judge when a verifier plays it.
bool LooksLikeReplay(const std::string& bytes);

}  // namespace server
