#pragma once
// The hosted authentication service: a credential made from the game services' ID token, or an
// anonymous account. Sign-ins are asynchronous and their handlers run on a thread of the
// service, not the main thread: a handler may log and record analytics events, but anything
// that touches the scene goes through outside::PostToMain.
#include <functional>
#include <optional>
#include <string>

namespace eng::outside {

/// A credential for the platform's player accounts. Holds the ID token, a secret: it cannot be
/// printed or read back; only the authentication service looks inside.
class Credential {
 public:
  Credential() = default;
  bool Empty() const { return idToken_.empty(); }

 private:
  friend class LocalAuth;
  friend Credential MakePlayerCredential(std::string idToken, std::optional<std::string> accessToken);
  std::string idToken_;
  std::optional<std::string> accessToken_;
};

/// The credential of the provider for the platform's player accounts (the access token may be
/// absent).
Credential MakePlayerCredential(std::string idToken, std::optional<std::string> accessToken);

struct AuthUser {
  std::string displayName;
  std::string userId;
};

struct AuthError {
  std::string message;   ///< one line
  std::string fullText;  ///< the whole error, with its code
};

/// A finished sign-in task.
struct AuthResult {
  bool canceled = false;
  bool faulted = false;
  bool completed = false;    ///< finished with a user (neither canceled nor faulted)
  std::optional<AuthError> error;  ///< set when faulted (and for some cancellations)
  AuthUser user;             ///< valid when completed
};

using AuthHandler = std::function<void(const AuthResult&)>;

class Auth {
 public:
  virtual ~Auth() = default;
  /// Signs in with `credential`; `handler` runs once, on a thread of the service.
  virtual void SignInWithCredential(const Credential& credential, AuthHandler handler) = 0;
  /// Signs in with an anonymous account; `handler` runs once, on a thread of the service.
  virtual void SignInAnonymously(AuthHandler handler) = 0;
};

}  // namespace eng::outside
