#pragma once
// A scene driven frame by frame as the main loop does it, and a component that routines and
// delayed calls run on.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Frame.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/time/Invoke.h"
#include "engine/time/Routine.h"
#include "engine/time/Time.h"

namespace timetest {

class Runner : public eng::Component {
  ENG_COMPONENT(Runner)
  /// "Op@frame" for every operation called.
  std::vector<std::string> calls;
  std::function<void(Runner&)> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate(*this);
  }
  void Ping();
  void Pong();
  void Add(int n);
  void Say(const std::string& text);
  /// Schedules Ping with no delay from inside a delayed call.
  void Chain();
};

/// What a routine body reports back.
struct Probe {
  int steps = 0;                      ///< statements reached
  std::vector<uint64_t> frames;       ///< frame count each time it ran
  bool finished = false;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Time::Reset();
    eng::Routines::Clear();
    eng::Invoke::Clear();
    eng::Scene::SetCurrent(&scene);
  }
  void TearDown() override {
    eng::Scene::SetCurrent(nullptr);
    eng::Routines::Clear();
    eng::Invoke::Clear();
    eng::Time::Reset();
  }
  /// One headless frame of the game's own frame function.
  void Frame() {
    eng::FrameFeed headless;
    eng::RunFrame(headless);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  Runner* NewRunner(const char* name, eng::Object* parent = nullptr) {
    return scene.CreateObject(name, parent)->AddComponent<Runner>();
  }
  eng::Scene scene{"time"};
};

}  // namespace timetest
