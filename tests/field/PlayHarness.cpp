/*
 * Runs the real game scene headless for the field tests, one frame per call, with scripted taps in
 * place of a player. Boot prepares the engine and compiles the scene once per process, and must
 * have succeeded before Launch, which tears down the last run and loads the scene over a new save
 * database. Frame hands its tap to a shared feed, which the engine's frame loop asks for input,
 * elapsed time and the save store. The engine state, the boot state and the feed are global, so
 * harnesses must take turns. The last functions work out when a template's pieces reach the ball
 * and how many templates exist.
 */
#include "tests/field/PlayHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/app/Frame.h"
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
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
#include "field/BallControl.h"
#include "field/BoxControl.h"
#include "field/BoxTimer.h"
#include "field/ColliderFence.h"
#include "base/GameConfig.h"
#include "base/GameMnger.h"
#include "game/GameTypes.h"
#include "save/IntegrityConfig.h"
#include "save/SavedValues.h"

#ifndef FIELD_TEST_ASSET_ROOTS
#error "FIELD_TEST_ASSET_ROOTS names the test assets, the generated assets and the source assets"
#endif

namespace fieldtest {

namespace {
namespace fs = std::filesystem;
constexpr int kWidth = 720, kHeight = 1280;
constexpr float kFrame = eng::kHeadlessFrame;

struct Boot {
  bool done = false;
  bool ok = false;
  std::string error;
  save::IntegrityConfig integrity;
  fs::path dataDir;
  std::unique_ptr<eng::Prefs> prefs;
};
Boot& B() {
  static Boot b;
  return b;
}
}  // namespace

bool PlayHarness::Boot(std::string& error) {
  auto& b = B();
  // A later call repeats the first result, failure and message included, without trying again.
  if (b.done) return error = b.error, b.ok;
  b.done = true;
  eng::Assets::SetRoot(FIELD_TEST_ASSET_ROOTS);
  eng::Screen::SetSize(kWidth, kHeight);
  eng::Screen::SetResolution(0, 0, false);
  eng::RegisterPhysicsComponents();
  eng::RegisterUiComponents();
  eng::RegisterAudioComponents();
  eng::RegisterRenderComponents();
  RegisterGameTypes();
  eng::Audio::Init(true);
  eng::Ui::SetScreenSize(kWidth, kHeight);
  auto integrity = save::LoadIntegrityConfig(eng::Assets::Resolve("config/integrity.json"));
  if (!integrity) return error = b.error = integrity.error, false;
  b.integrity = *integrity.config;
  if (!GameConfig::Load(eng::Assets::Resolve("config/game.json"), b.error)) return error = b.error, false;
  const std::string scene = eng::Assets::Resolve("scenes/Play.json");
  if (scene.empty()) return error = b.error = "scenes/Play.json not found under " FIELD_TEST_ASSET_ROOTS, false;
  eng::LoadError le;
  auto plan = eng::CompileSceneFile(scene, le);
  if (!plan) return error = b.error = le.Message(), false;
  eng::SceneManager::AddPlan(plan);
  // The process id keeps test processes running in parallel off each other's save database.
  b.dataDir = fs::temp_directory_path() / ("spindrel-field-" + std::to_string(::getpid()));
  fs::create_directories(b.dataDir);
  b.ok = true;
  return true;
}

namespace {
// Scene and queues belong to the engine, not to a harness, so destroying one harness also ends a
// run launched through another.
void EndLaunch() {
  eng::SceneManager::Unload();
  eng::Routines::Clear();
  eng::Invoke::Clear();
  eng::Tweens::Clear();
  eng::Physics::Clear();
}
}  // namespace

namespace {
// A scripted tap at the screen's centre: down in its frame, up in the next.
class TapFeed : public eng::FrameFeed {
 public:
  bool tap = false;
  bool back = false;
  glm::vec2 at{kWidth * 0.5f, kHeight * 0.5f};  // where this frame's tap goes down
  glm::vec2 down = at;
  bool releaseNext = false;
  bool FeedInput() override {
    // The release goes first, so taps in frames 5 and 6 feed down, then up and down, then up in
    // frame 7. It uses the stored press position because the target has already gone back to the
    // centre.
    if (releaseNext) eng::Input::FeedPointerUp(down);
    releaseNext = tap;
    if (tap) eng::Input::FeedPointerDown(down = at);
    if (back) eng::Input::FeedBackKey();
    at = {kWidth * 0.5f, kHeight * 0.5f};
    return true;
  }
  std::optional<float> RealSeconds() override { return kFrame; }
  bool commits = true;
  // Looked up on each call, since every Launch replaces the database.
  eng::Prefs* SavedValues() override { return commits ? B().prefs.get() : nullptr; }
};
TapFeed& Feed() {
  static TapFeed feed;
  return feed;
}
}  // namespace

PlayHarness::~PlayHarness() { EndLaunch(); }

void PlayHarness::Launch() {
  auto& b = B();
  EndLaunch();
  eng::Time::Reset();
  eng::Input::Reset();
  eng::Ui::ResetInput();
  // Unbind first: the binding was given a raw pointer to the database that the next line destroys.
  save::SavedValues::Bind(nullptr, {});
  b.prefs.reset();
  std::error_code ec;
  fs::remove(b.dataDir / "prefs.sqlite", ec);
  b.prefs = eng::Prefs::Open(b.dataDir / "prefs.sqlite");
  save::SavedValues::Bind(b.prefs.get(), b.integrity);
  eng::Random::Seed(1);
  // A tap in the last frame of the previous run would otherwise send its release into this one.
  Feed().releaseNext = false;
  Feed().commits = true;
  eng::SceneManager::LoadNow("Play");
  Frame();
}

void PlayHarness::Frame(bool tap, bool back) {
  Feed().tap = tap;
  Feed().back = back;
  eng::RunFrame(Feed());
}

// Takes two frames, press and release. A control that is inactive or has no screen rectangle
// returns false with no frame run.
bool PlayHarness::Click(const eng::Object& control) {
  if (!control.ActiveInHierarchy()) return false;
  const auto rect = eng::Ui::ScreenRect(control);
  if (!rect) return false;
  Feed().at = rect->Center();
  Frame(true);
  Frame();
  return true;
}

void PlayHarness::SetCommits(bool on) { Feed().commits = on; }

// The small tolerance stops rounding from costing an extra frame. Game time must be advancing, or
// the loop does not end.
void PlayHarness::RunUntilGameTime(double t) {
  while (eng::Time::GameTime() + 1e-9 < t) Frame();
}

// Takes the inner face nearest the centre line on either side: a fence at x -3, 0.5 wide at scale
// 1, gives 2.75. With no fence the edge stays at 1e9.
float PlayHarness::RoadEdge() const {
  float edge = 1e9f;
  for (ColliderFence* fence : eng::Scene::Current()->FindAll<ColliderFence>()) {
    const eng::Object& o = fence->GetObject();
    const auto* box = o.GetComponent<eng::BoxCollider>();
    const float half = box ? 0.5f * box->Size().x * std::abs(o.LossyScale().x) : 0.0f;
    edge = std::min(edge, std::abs(o.Position().x) - half);
  }
  return edge;
}

GameMnger& PlayHarness::Gm() const { return *eng::Scene::Current()->FindAll<GameMnger>().at(0); }
BallControl& PlayHarness::Ball() const { return *eng::Scene::Current()->FindAll<BallControl>().at(0); }
eng::Object& PlayHarness::Cylinder() const { return *Gm().OBJ_Cylinder.Get(); }

// Reads the manager's live list, which Runner::Play cuts down to one entry, so template indices
// hold only straight after a Launch.
std::vector<eng::Object*> PlayHarness::Templates() const {
  std::vector<eng::Object*> out;
  for (const auto& t : Gm().OBJ_StageGroup) out.push_back(t.Get());
  return out;
}

// Converts angles around the drum's x axis into seconds after the first box's release. With the
// ball at 10 degrees, a piece at -80 has 90 degrees to turn and arrives 2 s after its own box is
// released.
TemplateTiming TimingOf(const eng::Object& templ, const eng::Object& cylinder, const eng::Object& ball) {
  const glm::vec3 rel = ball.Position() - cylinder.Position();
  const double ballAngle = glm::degrees(std::atan2(rel.z, rel.y));
  constexpr double kTurn = 45.0;  // degrees a second: a full turn in 8 s
  TemplateTiming t;
  t.firstArrival = 1e9;
  const auto* ctrl = templ.GetComponent<BoxControl>();
  double release = 0.0;
  for (const auto& ref : ctrl->OBJ_BoxCroup) {
    const eng::Object* box = ref.Get();
    ++t.boxes;
    for (const eng::Object* piece : box->Children()) {
      const glm::vec3 p = box->LocalPosition() + piece->LocalPosition();
      const double arrival = release + (ballAngle - glm::degrees(std::atan2(p.z, p.y))) / kTurn;
      t.lastArrival = std::max(t.lastArrival, arrival);
      t.firstArrival = std::min(t.firstArrival, arrival);
      ++t.pieces;
    }
    // Boxes go out in sequence, so the third is released after the first two start times plus two
    // frames.
    release += box->GetComponent<BoxTimer>()->Num_StartTime + kFrame;
  }
  return t;
}

}  // namespace fieldtest

#include <fstream>

#include <nlohmann/json.hpp>

namespace fieldtest {
// Called while the test list is being built, before Boot, so it sets the asset root itself. A
// missing or malformed scene file gives 0.
int CountTemplates() {
  eng::Assets::SetRoot(FIELD_TEST_ASSET_ROOTS);
  std::ifstream in(eng::Assets::Resolve("scenes/Play.json"));
  if (!in) return 0;
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  int n = 0;
  if (scene.is_object() && scene.contains("templates"))
    for (const auto& t : scene["templates"])
      if (t.value("name", std::string()).rfind("StageGroup", 0) == 0) ++n;
  return n;
}
}  // namespace fieldtest
