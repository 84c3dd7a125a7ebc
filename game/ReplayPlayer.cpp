/*
 * Plays a recorded run back through the real game code, calling the game's own methods at the
 * frame and phase each event was recorded in. ReplayDriver watches the engine's frames: it waits
 * for the main menu, restores the recorded start, then feeds events until Recorder says playback
 * has ended. The headless path boots the engine once per process, loads the play scene afresh for
 * each replay and runs frames itself, while a windowed replay leaves the frames to the
 * application. Recorder's playback state and the engine's globals are shared, so one replay must
 * be torn down before the next begins.
 */
#include "game/ReplayPlayer.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/app/BuildScenes.h"
#include "engine/app/Frame.h"
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/platform/Random.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderRegistration.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "base/GameConfig.h"
#include "base/GameMnger.h"
#include "game/GameTypes.h"
#include "game/ResumeGuard.h"
#include "field/BallControl.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "replay/Recorder.h"
#include "save/IntegrityConfig.h"
#include "save/Keys.h"
#include "save/SavedValues.h"

#ifndef SPINDREL_VERSION
// Fallback when the build defines no version; LoadReplay then accepts only recordings marked
// 0.0.0.
#define SPINDREL_VERSION "0.0.0"
#endif

namespace replay {

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 720, kHeight = 1280;

// State kept for the whole process by headless play. The destructor's order matters: SavedValues
// lets go of the store before it is destroyed, and the store is closed before its folder is
// deleted.
struct Booted {
  bool tried = false;
  bool ok = false;
  std::string error;
  save::IntegrityConfig integrity;
  fs::path dataDir;
  std::unique_ptr<eng::Prefs> prefs;
  ~Booted() {
    save::SavedValues::Bind(nullptr, {});
    prefs.reset();
    std::error_code ec;
    if (!dataDir.empty()) fs::remove_all(dataDir, ec);
  }
};
Booted& B() {
  static Booted b;
  return b;
}

// Does its work once per process. Later calls return the first outcome and its error text, and
// their roots argument has no effect.
bool Boot(const std::string& roots, std::string& error) {
  Booted& b = B();
  if (b.tried) return error = b.error, b.ok;
  b.tried = true;
  // Keeps the reason in b.error as well, so a later call reports the same failure instead of an
  // empty one.
  auto fail = [&](std::string why) { return error = b.error = std::move(why), false; };
  eng::Assets::SetRoot(roots.empty() ? DefaultAssetRoots() : roots);
  eng::Screen::SetSize(kWidth, kHeight);
  eng::Screen::SetResolution(0, 0, false);
  eng::app::RegisterEngineTypes();
  RegisterGameTypes();
  eng::Audio::Init(true);
  eng::Ui::SetScreenSize(kWidth, kHeight);
  const std::string integrityFile = eng::Assets::Resolve("config/integrity.json");
  if (integrityFile.empty()) return fail("config/integrity.json not found under " + eng::Assets::Root());
  auto integrity = save::LoadIntegrityConfig(integrityFile);
  if (!integrity.config) return fail(integrity.error);
  b.integrity = *integrity.config;
  const std::string game = eng::Assets::Resolve("config/game.json");
  if (game.empty()) return fail("config/game.json not found under " + eng::Assets::Root());
  std::string why;
  if (!GameConfig::Load(game, why)) return fail(why);
  const std::string scene = eng::Assets::Resolve("scenes/Play.json");
  if (scene.empty()) return fail("scenes/Play.json not found under " + eng::Assets::Root());
  eng::LoadError le;
  auto plan = eng::CompileSceneFile(scene, le);
  if (!plan) return fail(le.Message());
  eng::SceneManager::AddPlan(plan);
  std::string tmpl = (fs::temp_directory_path() / "spindrel-replay-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return fail("cannot make a temporary folder for the replay's saved values");
  b.dataDir = tmpl;
  b.ok = true;
  return true;
}

// Clears what a launch leaves in the engine's globals. It runs before each launch and again on
// every way out after one, so routines, delayed calls and tweens do not outlive their scene.
void EndLaunch() {
  eng::SceneManager::Unload();
  eng::Routines::Clear();
  eng::Invoke::Clear();
  eng::Tweens::Clear();
  eng::Physics::Clear();
}

// A fresh launch whose saved values are those the run started with.
void Launch(const RunRecord& r) {
  Booted& b = B();
  EndLaunch();
  eng::Time::Reset();
  eng::Input::Reset();
  eng::Ui::ResetInput();
  // Unbound before the reset, so SavedValues never holds a pointer to a destroyed store.
  save::SavedValues::Bind(nullptr, {});
  b.prefs.reset();
  std::error_code ec;
  // SQLite's -wal and -shm side files go with the database; one left behind could bring the
  // previous replay's data into the new file. A missing file is no error here, as ec is ignored.
  for (const char* f : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm"}) fs::remove(b.dataDir / f, ec);
  b.prefs = eng::Prefs::Open(b.dataDir / "prefs.sqlite");
  save::SavedValues::Bind(b.prefs.get(), b.integrity);
  // The saved values and the random seed are both in place before LoadNow, so whatever the scene
  // reads or draws while starting comes from the recording.
  ReplayDriver::WriteStartValues(r);
  eng::Random::Seed(r.seed);
  eng::SceneManager::LoadNow("Play");
}

// Puts back the state the recorded run started from (before its GameStart is called).
void RestoreStart(GameMnger& gm, const RunRecord& r) {
  // Zero stands for a run that is not a daily one.
  gm.Num_DailyDate = r.daily ? static_cast<int>(r.dailyDate) : 0;
  if (r.daily) gm.PutTrackOnCylinder(r.track);
  gm.Num_UserLevel = r.level;
  gm.Num_BestScore = r.bestBefore;
  gm.Num_Coins = r.coinsBefore;
  gm.Num_NextBlockTime = r.nextBlockTime;
  gm.Ok_Continue = false;
  // The clock, the scene's own time and the physics remainder are restored together; if one were
  // left out, timers or physics steps would fall on other frames than in the recording.
  eng::Time::SetTimeScale(r.timeScale);
  eng::Time::SetGameTime(r.gameTime);
  if (eng::Scene* scene = eng::Scene::Current()) scene->SetNow(r.gameTime);
  eng::Physics::SetAccumulated(r.physicsCarry);
  if (eng::Object* cyl = gm.OBJ_Cylinder.Get()) {
    // The tween's elapsed time is set first and the recorded rotation last, so the recorded
    // rotation is what stands when the run starts.
    eng::Tweens::SetElapsed(cyl, r.cylinderElapsed);
    cyl->SetLocalRotation(glm::quat(r.cylinderRotation[0], r.cylinderRotation[1], r.cylinderRotation[2], r.cylinderRotation[3]));
  }
  if (eng::Object* ball = gm.OBJ_Ball.Get()) {
    ball->SetLocalPosition({r.ballPosition[0], r.ballPosition[1], r.ballPosition[2]});
    if (auto* col = ball->GetComponent<eng::Collider>()) col->SetTrigger(r.ballFlags & kBallTrigger);
    if (auto* body = ball->GetComponent<eng::Rigidbody>()) {
      body->SetVelocity({r.ballVelocity[0], r.ballVelocity[1], r.ballVelocity[2]});
      body->SetUseGravity(r.ballFlags & kBallGravity);
    }
  }
  if (BallControl* ctrl = gm.BallC.Get()) ctrl->B_Leftmove = r.ballFlags & kBallLeftmove;
  gm.OK_TouchLock = r.ballFlags & kBallTouchLock;
}

// Log lines would mix with the one line the caller reads: quiet while a replay plays.
class QuietLog {
 public:
  // Remembers the current level, and the destructor restores it on every return path of the
  // function holding it.
  QuietLog() : level_(spdlog::get_level()) { spdlog::set_level(spdlog::level::off); }
  ~QuietLog() { spdlog::set_level(level_); }

 private:
  spdlog::level::level_enum level_;
};

}  // namespace

// The engine keeps this driver's address until Stop, so the object must stay where it is while it
// plays.
ReplayDriver::ReplayDriver(RunRecord rec) : r_(std::move(rec)) { eng::SetFrameWatcher(this); }

ReplayDriver::~ReplayDriver() { Stop(); }

// May be called more than once: headless play calls it before unloading the scene, and the
// destructor calls it again.
void ReplayDriver::Stop() {
  if (stopped_) return;
  stopped_ = true;
  eng::SetFrameWatcher(nullptr);
  Recorder::EndPlayback();
}

bool ReplayDriver::Ended() const { return armed_ && Recorder::PlaybackEnded(); }

// Writes into whichever store SavedValues is bound to, so binding comes first. Both experience
// values get the same number: level 3 gives 100 * 3 * 3 - 1 = 899, and level 0 gives 0.
void ReplayDriver::WriteStartValues(const RunRecord& r) {
  save::SavedValues::InstallKeyTable();
  namespace k = save::keys;
  // Experience at the start of the level's bar, so the menu counts nothing up.
  const int exp = r.level == 0 ? 0 : 100 * r.level * r.level - 1;
  const std::pair<std::string_view, int> values[] = {
      {k::Bgm, 1}, {k::Sfx, 1}, {k::Coin, r.coinsBefore}, {k::BestScore, r.bestBefore}, {k::LastScore, 0},
      {k::NewBestScore, 0}, {k::CurrentUserExp, exp}, {k::OldUserExp, exp}, {k::UserLevel, r.level},
      {k::Track, r.track}, {k::RandomTrack, 0}, {k::SelectSkin, r.skin}, {k::RandomSkin, 0}, {k::FromLogo, 1}};
  for (const auto& [key, value] : values) save::SavedValues::Write(key, value);
}

void ReplayDriver::At(eng::FramePhase phase) {
  if (stopped_) return;
  switch (phase) {
    case eng::FramePhase::Between:
      // Counts down once per frame after the end, and the post-decrement makes Quit fire a single
      // time: from 2, the third check sees 0 and quits, leaving -1, which turns the countdown off.
      if (Ended() && quitAfter_ >= 0 && quitAfter_-- == 0) eng::Application::Quit();
      if (!armed_) {
        // The frame that arms stays frame 0; counting begins at the next Between.
        Arm();
        if (!armed_) return;
      } else {
        ++frame_;
      }
      // Recorder learns the frame number before any event of that frame is applied.
      Recorder::SetPlaybackFrame(frame_);
      Apply(Phase::Between);
      break;
    case eng::FramePhase::Clock: Apply(Phase::Clock); break;
    case eng::FramePhase::Ui:
      // One engine phase serves two recorded ones, interface events before update events.
      Apply(Phase::Ui);
      Apply(Phase::Updates);
      break;
    case eng::FramePhase::Late: Apply(Phase::Late); break;
    default: break;
  }
}

// The run starts once the play scene has stood on its main menu for a few frames (every
// start-up done), as a player's run starts from the menu.
void ReplayDriver::Arm() {
  eng::Scene* scene = eng::Scene::Current();
  if (!scene) return;
  if (!gm_) {
    auto all = scene->FindAll<GameMnger>();
    if (all.empty()) return;
    gm_ = all.front();
  }
  // The counter moves only on frames where the state is Main, because the first test
  // short-circuits.
  if (gm_->GS != GameState::Main || ++settled_ < kSettleFrames) return;
  armed_ = true;
  frame_ = 0;
  Recorder::BeginPlayback(r_);
}

// Called once for each recorded phase of a frame. The run starts in the phase it was recorded to
// start in, and events of that same frame and phase follow within the same call.
void ReplayDriver::Apply(Phase phase) {
  if (!armed_ || !gm_ || Recorder::PlaybackEnded()) return;
  if (!started_ && r_.startPhase == phase) {
    started_ = true;
    // The start state must be back before GameStart, which begins the run from it.
    RestoreStart(*gm_, r_);
    gm_->GameStart();
  }
  if (!started_) return;
  // Events must be in frame order. next_ stops at the current frame's first event, so each phase
  // rescans that frame: with events at frames 4, 7 and 7, frame 7 sets next_ to 1 and both later
  // events are tested in every phase.
  for (; next_ < r_.events.size() && r_.events[next_].frame < frame_; ++next_) {
  }
  for (size_t i = next_; i < r_.events.size() && r_.events[i].frame == frame_; ++i) {
    const Event& e = r_.events[i];
    // Taps are not applied here; the other kinds wait for their own phase.
    if (e.phase != phase || e.kind == Kind::Tap) continue;
    switch (e.kind) {
      case Kind::CoinContinue: gm_->Continue_Coin(); break;
      case Kind::VideoStart: gm_->Continue_Ad(); break;
      case Kind::VideoContinue: gm_->Continue(); break;
      case Kind::Hold:
        if (ResumeGuard* g = Guard()) g->Hold();
        break;
      case Kind::Release:
        if (ResumeGuard* g = Guard()) g->Release();
        break;
      case Kind::End:
        if (!Recorder::PlaybackEnded()) gm_->Replay();
        break;
      case Kind::VideoShown:
        // The scale in force is kept so that closing the video can restore it. A negative
        // videoScale_ means none is kept, and a close without a showing leaves the clock alone.
        videoScale_ = eng::Time::TimeScale();
        eng::Time::SetTimeScale(0.0f);
        break;
      case Kind::VideoClosed:
        if (videoScale_ >= 0.0f) eng::Time::SetTimeScale(videoScale_);
        videoScale_ = -1.0f;
        break;
      case Kind::Tap: break;
    }
    // An event can itself end the run; the rest of the frame's events are then dropped.
    if (Recorder::PlaybackEnded()) return;
  }
}

ResumeGuard* ReplayDriver::Guard() const {
  eng::Scene* scene = eng::Scene::Current();
  if (!scene) return nullptr;
  auto all = scene->FindAll<ResumeGuard>();
  return all.empty() ? nullptr : all.front();
}

std::string DefaultAssetRoots() { return eng::app::AssetRoots(); }

// On a version mismatch, out has already been filled in, so callers must go by the return value
// and not by its contents.
bool LoadReplay(std::string_view bytes, RunRecord& out, std::string& why) {
  if (!Decode(bytes, out, why)) return false;
  // The match is exact, since any change to the game's rules could make the same events give
  // another result.
  if (out.version != SPINDREL_VERSION) {
    why = fmt::format("recorded by Spindrel {}; this is Spindrel {}, whose runs may play differently", out.version,
                      SPINDREL_VERSION);
    return false;
  }
  return true;
}

// Checks the bytes before booting, so a bad replay costs no start-up. ok becomes true only at the
// very end; on every earlier return, why holds the reason.
PlayResult PlayReplayHeadless(std::string_view bytes, const PlayOptions& options) {
  PlayResult out;
  if (!LoadReplay(bytes, out.record, out.why)) return out;
  const RunRecord& r = out.record;
  QuietLog quiet;
  std::string error;
  if (!Boot(options.assetRoots, error)) {
    out.why = "the game cannot start: " + error;
    return out;
  }
  Launch(r);
  GameMnger* gm = nullptr;
  if (eng::Scene* scene = eng::Scene::Current()) {
    auto all = scene->FindAll<GameMnger>();
    if (!all.empty()) gm = all.front();
  }
  if (!gm) {
    out.why = "the play scene has no game manager";
    EndLaunch();
    return out;
  }
  // The recorded order has one entry per stage group, so a different count cannot be dealt in this
  // scene.
  if (r.stageOrder.size() != gm->OBJ_StageGroup.size()) {
    out.why = fmt::format("the replay deals {} stage groups; this game has {}", r.stageOrder.size(),
                          gm->OBJ_StageGroup.size());
    EndLaunch();
    return out;
  }
  // Created after the scene is loaded and before the first frame, so it sees every frame from the
  // start.
  ReplayDriver driver(r);
  eng::Object* ball = gm->OBJ_Ball.Get();
  struct Feed : eng::FrameFeed {
    eng::Prefs* SavedValues() override { return B().prefs.get(); }
  } feed;
  // A run plays at most to its recorded end, and a little past it should it not end there.
  const uint32_t last = r.frames + 2;
  // Waits at most 600 frames for the menu, so a scene that never gets there cannot hang the
  // caller.
  for (int guard = 0; guard < 600 && !driver.Armed(); ++guard) eng::RunFrame(feed);
  // Frame 0 has already been run by the loop above, so it is reported here; the next loop reports
  // from frame 1.
  if (driver.Armed() && options.eachFrame && ball) options.eachFrame(0, ball->Position(), ball->Rotation());
  // With 100 recorded frames, last is 102, and a run that has not ended stops once the driver
  // reaches frame 103.
  while (driver.Armed() && !driver.Ended() && driver.Frame() <= last) {
    eng::RunFrame(feed);
    if (options.eachFrame && ball) options.eachFrame(driver.Frame(), ball->Position(), ball->Rotation());
  }
  if (!driver.Armed()) {
    out.why = "the play scene never reached its main menu";
    EndLaunch();
    return out;
  }
  if (!driver.Ended()) gm->Replay();  // never ended as recorded: the run stops here
  // The results are read after the run is over but before Stop and EndLaunch, as EndLaunch unloads
  // the scene that gm belongs to.
  out.metres = gm->Num_LastScore;
  out.coins = Recorder::PlaybackCoins();
  out.frames = driver.Frame();
  driver.Stop();
  EndLaunch();
  out.ok = true;
  return out;
}

// The ordered type keeps the keys in the order written here, and dump() without an indent gives a
// single line. daily is a date text for a daily run and null otherwise.
std::string ResultJson(const PlayResult& p) {
  const RunRecord& r = p.record;
  nlohmann::ordered_json j;
  j["format"] = kFormat;
  j["version"] = r.version;
  j["seed"] = r.seed;
  j["track"] = r.track;
  j["skin"] = r.skin;
  j["level"] = r.level;
  j["daily"] = r.daily ? nlohmann::ordered_json(DateText(r.dailyDate)) : nlohmann::ordered_json(nullptr);
  j["metres"] = p.metres;
  j["coins"] = p.coins;
  j["frames"] = p.frames;
  return j.dump();
}

}  // namespace replay
