// The local authentication service. Sign-ins are answered on a worker thread of the service;
// "slow" answers wait for main-thread frames (counted by Tick), so runs stay repeatable.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/outside/Local.h"
#include "engine/outside/OutsideInternal.h"
#include "engine/outside/ServiceStore.h"
#include "engine/platform/Log.h"

namespace eng::outside {

Credential MakePlayerCredential(std::string idToken, std::optional<std::string> accessToken) {
  Credential c;
  c.idToken_ = std::move(idToken);
  c.accessToken_ = std::move(accessToken);
  return c;
}

namespace detail {
AuthUser LocalUser(ServiceStore* store) {
  AuthUser user;
  const Settings& settings = CurrentSettings();
  user.userId = settings.authUserId;
  if (store && user.userId.empty())
    if (auto id = store->Profile("userId")) user.userId = *id;
  if (user.userId.empty()) {
    user.userId = RandomHex(14);  // 28 characters, like the hosted service's ids
    if (store) store->SetProfile("userId", user.userId);
  }
  if (!settings.authUserName.empty()) user.displayName = settings.authUserName;
#ifdef __EMSCRIPTEN__
  else user.displayName = "Player";  // a browser has no system user (its stand-in is "web_user")
#else
  else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) user.displayName = pw->pw_name;
  else if (const char* name = std::getenv("USER"); name && *name) user.displayName = name;
  else user.displayName = "Player";
#endif
  return user;
}
}  // namespace detail

LocalAuth::LocalAuth() = default;

LocalAuth::~LocalAuth() { DropPending(); }

void LocalAuth::SetUser(AuthUser user) {
  std::lock_guard lock(mutex_);
  user_ = std::move(user);
}

void LocalAuth::SignInWithCredential(const Credential& credential, AuthHandler handler) {
  Job job;
  job.anonymous = false;
  // The hosted service checks the token with the game services that issued it.
  const LocalGameServices* games = LocalGames();
  job.tokenValid = !credential.Empty() && (!games || games->CheckToken(credential.idToken_));
  job.mode = CurrentSettings().authMode;
  job.handler = std::move(handler);
  Enqueue(std::move(job));
}

void LocalAuth::SignInAnonymously(AuthHandler handler) {
  Job job;
  job.anonymous = true;
  job.tokenValid = true;
  job.mode = CurrentSettings().authMode;
  job.handler = std::move(handler);
  Enqueue(std::move(job));
}

void LocalAuth::Enqueue(Job job) {
  ++requests_;
  if (job.mode == "never") return;  // the task never finishes
  std::lock_guard lock(mutex_);
  job.dueTick = ticks_ + (job.mode == "slow" ? static_cast<uint64_t>(CurrentSettings().authSlowFrames) : 0);
  jobs_.push_back(std::move(job));
#ifdef __EMSCRIPTEN__
  // A browser page has no threads without cross-origin isolation: Tick answers on the main thread.
  return;
#endif
  if (!worker_.joinable()) {
    stop_ = false;
    worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void LocalAuth::Tick() {
  std::unique_lock lock(mutex_);
  ++ticks_;
#ifdef __EMSCRIPTEN__
  while (!jobs_.empty() && jobs_.front().dueTick <= ticks_) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const AuthResult r = Answer(job);
    lock.unlock();
    lastOffMain_ = false;
    if (job.handler) job.handler(r);
    ++answered_;
    lock.lock();
  }
#endif
  // Wake the worker only for an answer that is due: a worker woken every frame would take the
  // lock every frame, and a process forked at that moment (the whole-run bot forks) would be
  // left with it held for good.
  const bool due = !jobs_.empty() && jobs_.front().dueTick <= ticks_;
  if (due) wake_.notify_one();
  if (!worker_.joinable()) return;
  idle_.wait_for(lock, std::chrono::milliseconds(200), [this] {
    return inFlight_ == 0 && (jobs_.empty() || jobs_.front().dueTick > ticks_);
  });
}

void LocalAuth::DropPending() {
  {
    std::lock_guard lock(mutex_);
    jobs_.clear();
    stop_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void LocalAuth::ResetCounters() {
  requests_ = 0;
  answered_ = 0;
  lastOffMain_ = false;
}

void LocalAuth::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || (!jobs_.empty() && jobs_.front().dueTick <= ticks_); });
    if (stop_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++inFlight_;
    const AuthResult r = Answer(job);
    lock.unlock();
    lastOffMain_ = !OnMainThread();
    if (job.handler) job.handler(r);
    ++answered_;
    lock.lock();
    --inFlight_;
    idle_.notify_all();
  }
}

AuthResult LocalAuth::Answer(const Job& job) const {
  AuthResult r;
  if (job.mode == "cancel") {
    r.canceled = true;
  } else if (job.mode == "fail") {
    r.faulted = true;
    r.error = AuthError{"An internal error has occurred.",
                        "AuthError (17499): An internal error has occurred. [the local service was told to fail]"};
  } else if (!job.tokenValid) {
    r.faulted = true;
    r.error = AuthError{"The supplied auth credential is malformed or has expired.",
                        "AuthError (17004): The supplied auth credential is malformed or has expired."};
  } else {
    r.completed = true;
    r.user = user_;
    if (job.anonymous) r.user = AuthUser{"Guest", "guest-" + user_.userId};
  }
  return r;
}

}  // namespace eng::outside
