// AudioSource without a device (headless runs): what `playing`, `muted`, `time` and `clip`
// read as the unscaled clock advances, through play, mute, pause, stop and pausing all.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Asset.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/time/Time.h"

namespace {

using namespace audio_test;
using eng::AudioSource;
using eng::Time;

// Drives one AudioSource in a small scene with audio initialised headless, so playback position
// comes from the clock alone. Tests start the source, advance time in steps of 1/60 s, and compare
// its state and position with the frames counted. The clips last 1.0 s and 0.5 s, so 60 and 30
// frames are their ends; checks stay a frame or more to either side of an end, where float
// rounding could decide. State is read through the getters or, by field name, through reflection.
class HeadlessSource : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::RegisterAudioComponents();
    eng::Audio::Init(true);
    Time::Reset();
    dir_ = ScratchDir();
    // The files and the asset root must be in place before SetClipPath below, which loads from
    // them.
    WriteFile(dir_ / "one.wav", ToneWav(1.0));
    WriteFile(dir_ / "half.wav", ToneWav(0.5));
    eng::Assets::SetRoot(dir_.string());
    scene_ = std::make_unique<eng::Scene>("audio");
    src_ = scene_->CreateObject("speaker")->AddComponent<AudioSource>();
    src_->SetClipPath("one.wav");
  }
  void TearDown() override {
    // The scene goes first, so the source is destroyed while audio is still initialised; src_
    // dangles from here on.
    scene_.reset();
    eng::Audio::Shutdown();
    eng::Assets::Clear();
    fs::remove_all(dir_);
  }
  /// Runs frames of 1/60 s of real time, as a headless run does, under any time scale.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Time::BeginFrame(1.0f / 60.0f);
  }
  // Reads a field as text by its reflected name. An unknown name fails the test and gives an empty
  // string; ASSERT_TRUE cannot be used in a function that returns a value.
  std::string Read(const char* field) const {
    const eng::FieldInfo* f = AudioSource::StaticType().FindField(field);
    EXPECT_TRUE(f) << field;
    return f ? eng::ToString(f->get(*src_, -1)) : "";
  }

  fs::path dir_;
  std::unique_ptr<eng::Scene> scene_;
  // Owned by scene_, not by the fixture.
  AudioSource* src_ = nullptr;
};

TEST_F(HeadlessSource, PlayingLastsTheClipsLengthOnTheUnscaledClock) {
  EXPECT_FALSE(eng::Audio::IsOpen());
  EXPECT_EQ(Read("playing"), "false");
  Time::SetTimeScale(0.3f);  // slow motion does not stretch sound
  src_->Play();
  EXPECT_EQ(Read("playing"), "true");
  // 57 frames are 0.95 s, and the 4 after them reach 1.017 s, past the end. On the scaled clock
  // those 61 frames would be only about 0.3 s and the clip would still be playing.
  Frames(57);
  EXPECT_TRUE(src_->IsPlaying());
  EXPECT_NEAR(src_->Time(), 0.95, 1e-4);
  Frames(4);
  EXPECT_FALSE(src_->IsPlaying());
  EXPECT_EQ(src_->Time(), 0.0);

  src_->SetLoop(true);
  src_->Play();
  // 90 frames are 1.5 s: one full pass and half of the next, so the position wraps to 0.5.
  Frames(90);
  EXPECT_TRUE(src_->IsPlaying());
  EXPECT_NEAR(src_->Time(), 0.5, 1e-4);
}

TEST_F(HeadlessSource, NewPlayRestartsAndSetClipStops) {
  src_->Play();
  Frames(45);
  src_->Play();  // cuts off and starts over
  // Without the restart the two runs would add up to 1.5 s and the clip would have ended; counted
  // from the second Play it stands at 0.75 s.
  Frames(45);
  EXPECT_TRUE(src_->IsPlaying());
  EXPECT_NEAR(src_->Time(), 0.75, 1e-4);

  src_->SetClipPath("half.wav");
  EXPECT_FALSE(src_->IsPlaying());
  EXPECT_EQ(Read("clip"), "half.wav");
  src_->Play();
  // 31 frames are 0.517 s, just past the end of the new clip but well inside the old one, so this
  // also shows which clip is in use.
  Frames(31);
  EXPECT_FALSE(src_->IsPlaying());
}

TEST_F(HeadlessSource, MutedSourceKeepsItsPlace) {
  src_->Play();
  Frames(15);
  src_->SetMute(true);
  EXPECT_EQ(Read("muted"), "true");
  EXPECT_EQ(Read("mute"), "true");
  Frames(30);
  EXPECT_TRUE(src_->IsPlaying());  // silent, still running
  src_->SetMute(false);
  // 15 frames before muting and 30 while muted make 0.75 s; had muting held the clock, this would
  // read 0.25.
  EXPECT_NEAR(src_->Time(), 0.75, 1e-4);
  Frames(16);
  EXPECT_FALSE(src_->IsPlaying());
}

TEST_F(HeadlessSource, PauseHoldsAndUnPauseGoesOn) {
  src_->Play();
  Frames(30);
  src_->Pause();
  EXPECT_FALSE(src_->IsPlaying());
  EXPECT_EQ(Read("paused"), "true");
  // Two seconds, longer than the whole clip, so a pause that let time run would show.
  Frames(120);
  EXPECT_NEAR(src_->Time(), 0.5, 1e-4);
  src_->UnPause();
  EXPECT_TRUE(src_->IsPlaying());
  // 30 frames before the pause and 29 after make 0.983 s, still playing; two more pass the end.
  Frames(29);
  EXPECT_TRUE(src_->IsPlaying());
  Frames(2);
  EXPECT_FALSE(src_->IsPlaying());

  src_->UnPause();  // nothing held: no-op
  EXPECT_FALSE(src_->IsPlaying());
  src_->Play();
  src_->Stop();
  src_->Stop();
  EXPECT_FALSE(src_->IsPlaying());
  EXPECT_EQ(src_->Time(), 0.0);
}

TEST_F(HeadlessSource, PauseAllFreezesEverySourceWhereItWas) {
  AudioSource* other = scene_->CreateObject("other")->AddComponent<AudioSource>();
  other->SetClipPath("one.wav");
  src_->Play();
  other->Play();
  Frames(30);
  other->Pause();  // paused on its own before the window lost focus
  eng::Audio::PauseAll(true);
  // Ten seconds, ten times the clip's length, must leave both positions untouched.
  Frames(600);
  EXPECT_NEAR(src_->Time(), 0.5, 1e-4);
  eng::Audio::PauseAll(false);
  Frames(15);
  EXPECT_NEAR(src_->Time(), 0.75, 1e-4);
  // Lifting the global pause must not release a source that was paused on its own.
  EXPECT_TRUE(other->IsPaused());
  EXPECT_NEAR(other->Time(), 0.5, 1e-4);
}

TEST_F(HeadlessSource, DisablingStopsAndPlayOnAwakeStartsOnEnable) {
  eng::Object& obj = src_->GetObject();
  src_->Play();
  obj.SetActive(false);
  EXPECT_FALSE(src_->IsPlaying());
  // Set while the object is inactive, so it is the activation below that starts the clip, not the
  // setter.
  src_->SetPlayOnAwake(true);
  obj.SetActive(true);
  EXPECT_TRUE(src_->IsPlaying());
}

TEST_F(HeadlessSource, ScenarioOperationsAndFieldsByName) {
  const eng::TypeInfo& type = AudioSource::StaticType();
  for (const char* op : {"Play", "Pause", "UnPause", "Stop", "SetClip"}) EXPECT_TRUE(type.FindOp(op)) << op;
  EXPECT_TRUE(type.FindField("playing")->readOnly);
  // A value of the wrong type is refused through the return value, while an out-of-range volume
  // further down is accepted and clamped to 1.
  EXPECT_FALSE(type.FindField("muted")->set(*src_, -1, eng::Value{std::string("x")}));
  ASSERT_TRUE(type.FindField("muted")->set(*src_, -1, eng::Value{true}));
  EXPECT_TRUE(src_->Mute());
  ASSERT_TRUE(type.FindField("volume")->set(*src_, -1, eng::Value{3.0f}));
  EXPECT_EQ(src_->Volume(), 1.0f);

  type.FindOp("SetClip")->call(*src_, std::string("half.wav"));
  type.FindOp("Play")->Call(*src_);
  EXPECT_EQ(Read("clip"), "half.wav");
  EXPECT_EQ(Read("playing"), "true");

  // A clip that does not load leaves the source empty (and logged), never half-set.
  type.FindOp("SetClip")->call(*src_, std::string("nope.wav"));
  EXPECT_EQ(Read("clip"), "none");
  // Play on a source with no clip does nothing.
  src_->Play();
  EXPECT_FALSE(src_->IsPlaying());
}

TEST_F(HeadlessSource, SceneWiresTheSourceAndRefusesAClipThatDoesNotLoad) {
  const char* scene = R"({"name": "Sound", "objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "clip": "one.wav", "loop": true, "volume": 0.5, "mute": true, "playOnAwake": true}]}]})";
  eng::LoadError err;
  auto plan = eng::CompileScene(scene, "Sound.json", err);
  ASSERT_TRUE(plan) << err.Message();
  eng::SceneManager::AddPlan(plan);
  ASSERT_TRUE(eng::SceneManager::LoadNow("Sound"));
  auto* music = eng::Scene::Current()->Find("Music")->GetComponent<AudioSource>();
  ASSERT_TRUE(music);
  EXPECT_EQ(music->Clip().path, "one.wav");
  EXPECT_TRUE(music->Loop());
  EXPECT_EQ(music->Volume(), 0.5f);
  EXPECT_TRUE(music->IsPlaying());  // muted, yet playing
  // Five seconds, five times the clip's length, so only the loop flag from the scene can keep it
  // playing.
  Frames(300);
  EXPECT_TRUE(music->IsPlaying());
  // The scene manager is shared state outside the fixture, so the test unloads its scene and plans
  // itself; music must not be used after this.
  eng::SceneManager::Unload();
  eng::SceneManager::ClearPlans();

  const char* bad = R"({"name": "Bad", "objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "clip": "audio/nothing.wav"}]}]})";
  // The clip is checked when the scene is compiled, so a bad path is reported before the scene is
  // ever loaded, with the component's place in the JSON and the clip's path.
  EXPECT_FALSE(eng::CompileScene(bad, "Bad.json", err));
  EXPECT_EQ(err.file, "Bad.json");
  EXPECT_NE(err.where.find("/objects/0/components/0"), std::string::npos) << err.Message();
  EXPECT_NE(err.reason.find("audio/nothing.wav"), std::string::npos) << err.Message();
}

}  // namespace
