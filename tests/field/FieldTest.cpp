#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "field/BallControl.h"
#include "game/GameMnger.h"
#include "tests/field/PlayHarness.h"

namespace fieldtest {
TEST(Debug, OnePlay) {
  std::string error;
  ASSERT_TRUE(PlayHarness::Boot(error)) << error;
  PlayHarness h;
  h.Launch();
  GameMnger& gm = h.Gm();
  gm.OBJ_StageGroup = {gm.OBJ_StageGroup.at(1)};
  gm.Num_BestScore = 1;
  gm.Num_UserLevel = 69;
  h.Frame();
  gm.GameStart();
  std::printf("NextBlockTime %.2f\n", gm.Num_NextBlockTime);
  eng::Object& cyl = h.Cylinder();
  int f = 0;
  for (; f < 600; ++f) {
    h.Frame();
    if (f % 10 == 0 || gm.GS != GameState::Gameplay) {
      std::printf("f %d t %.2f GS %d children %d\n", f, eng::Time::GameTime(), (int)gm.GS, cyl.ChildCount());
      for (int i = 1; i < cyl.ChildCount(); ++i)
        for (eng::Object* p : cyl.Child(i)->Children()) {
          glm::vec3 r = p->Position() - cyl.Position();
          std::printf("   %s/%s %s x %.2f angle %.1f\n", cyl.Child(i)->Name().c_str(), p->Name().c_str(), p->Layer().c_str(),
                      p->Position().x, glm::degrees(std::atan2(r.z, r.y)));
        }
    }
    if (gm.GS != GameState::Gameplay) break;
  }
}
}  // namespace fieldtest
