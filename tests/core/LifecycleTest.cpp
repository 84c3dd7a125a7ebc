// Lifecycle order of components (awake, enable, start, update, disable, destroy), activation of
// ancestors, execution order, the three ways to destroy, handles and template copies.
#include <algorithm>

#include <gtest/gtest.h>

#include "TestComponents.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"

namespace {

using coretest::EarlyRecorder;
using coretest::LateRecorder;
using coretest::Recorder;
using coretest::TakeEvents;
using Lines = std::vector<std::string>;

// Tests compare whole event lists, so the order of objects here matters: a parent comes before its
// children and siblings run in file order. C is switched off as an object while D is active with
// only its component disabled, which are different cases: D wakes at load, C does not.
constexpr const char* kLifeScene = R"({
  "name": "Life",
  "templates": [
    {"name": "Coin", "position": [0, 5, 0], "components": [{"type": "Recorder"}],
     "children": [{"name": "Shine", "components": [{"type": "Recorder"}]}]}
  ],
  "objects": [
    {"name": "A", "components": [{"type": "Recorder"}], "children": [
      {"name": "B", "components": [{"type": "Recorder"}]},
      {"name": "C", "active": false, "components": [{"type": "Recorder"}]},
      {"name": "D", "components": [{"type": "Recorder", "enabled": false}]}
    ]}
  ]
})";

// O is a name that Life does not use, so after a switch each event line shows which scene it came
// from.
constexpr const char* kOtherScene = R"({"name": "Other", "objects": [{"name": "O", "components": [{"type": "Recorder"}]}]})";

// Recorders write to one shared event list, and TakeEvents hands over what has gathered since the
// last call. A test therefore loads or builds a scene, runs steps, and compares the list after
// each one; an uncollected line would turn up in the next comparison.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::RegisterAll();
    AddScene(kLifeScene);
    AddScene(kOtherScene);
    TakeEvents();
  }
  // Unloading a scene runs OnDisable and OnDestroy, so the list is emptied after it, or those
  // lines would leak into the next test.
  void TearDown() override {
    eng::SceneManager::Unload();
    eng::SceneManager::ClearPlans();
    TakeEvents();
  }
  // ASSERT_TRUE needs a void function and leaves only this helper; a text that fails to compile
  // reports its message and its plan is not added.
  static void AddScene(const char* text) {
    eng::LoadError err;
    auto plan = eng::CompileScene(text, "test.json", err);
    ASSERT_TRUE(plan) << err.Message();
    eng::SceneManager::AddPlan(plan);
  }
  eng::Scene& Load() {
    EXPECT_TRUE(eng::SceneManager::LoadNow("Life"));
    return *eng::Scene::Current();
  }
  // One frame of the start/update and end-of-frame phases at fixed 1/60 s.
  void Frame(eng::Scene& scene) {
    // The step is the float 1/60 widened to double, about 0.0166666675, slightly more than the
    // exact value. Sixty steps therefore add up to just over 1 s and never fall short through
    // rounding, which the delayed destroy test depends on.
    now += static_cast<double>(1.0f / 60.0f);
    scene.SetNow(now);
    scene.RunStartsAndUpdates();
    scene.EndOfFrame();
  }
  // Gives null for a path that names no object, and paths start at a root, as in "A/D".
  static Recorder* Rec(eng::Scene& scene, const char* path) {
    eng::Object* o = scene.Find(path);
    return o ? o->GetComponent<Recorder>() : nullptr;
  }
  // Game time of this test; googletest builds a new fixture for each test, so it starts from zero.
  double now = 0.0;
};

TEST_F(LifecycleTest, SceneLoadAwakesActiveObjectsAndStartsBeforeTheFirstUpdate) {
  eng::Scene& scene = Load();
  // C is inactive: nothing. D's component is disabled: it wakes but is not enabled.
  EXPECT_EQ(TakeEvents(), (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "D.Awake"}));
  // Both Starts come before the first Update, so in its first Update a component can count on the
  // others having started.
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"A.Start", "B.Start", "A.Update", "B.Update"}));
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"A.Update", "B.Update"}));
  EXPECT_EQ(scene.ObjectCount(), 4) << "templates are not counted";
  // The inactive C and the disabled D are found as well, while the Recorders of Coin and Shine are
  // left out.
  EXPECT_EQ(scene.FindAll<Recorder>().size(), 4u);
}

TEST_F(LifecycleTest, ActivationOfAnAncestorReachesEveryLevel) {
  eng::Scene& scene = Load();
  Frame(scene);
  TakeEvents();
  eng::Object* a = scene.Find("A");
  // D gives no OnDisable because its component was never enabled, and C none because it never
  // woke.
  a->SetActive(false);
  EXPECT_EQ(TakeEvents(), (Lines{"A.OnDisable", "B.OnDisable"}));
  // ActiveSelf is the object's own switch and stays on; ActiveInHierarchy also needs every
  // ancestor to be on.
  EXPECT_FALSE(scene.Find("A/B")->ActiveInHierarchy());
  EXPECT_TRUE(scene.Find("A/B")->ActiveSelf());
  Frame(scene);
  EXPECT_TRUE(TakeEvents().empty()) << "nothing updates below an inactive object";

  // C switched on below an inactive parent: still nothing until the parent comes back.
  scene.Find("A/C")->SetActive(true);
  EXPECT_TRUE(TakeEvents().empty());
  a->SetActive(true);
  EXPECT_EQ(TakeEvents(), (Lines{"A.OnEnable", "B.OnEnable", "C.Awake", "C.OnEnable"}));
  // A and B had their Start in the first frame and do not get another after coming back; C still
  // owes its own.
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"C.Start", "A.Update", "B.Update", "C.Update"}));
  a->SetActive(true);  // no change, no callbacks
  EXPECT_TRUE(TakeEvents().empty());

  // Re-parenting under an inactive object switches off, and back on when it comes back.
  eng::Object* off = scene.CreateObject("Off");
  off->SetActive(false);
  eng::Object* b = scene.Find("A/B");
  // B's own switch is untouched by the move, so only the state of its new ancestors decides. It
  // has already woken, so coming back gives OnEnable without a second Awake.
  b->SetParent(off);
  EXPECT_EQ(TakeEvents(), (Lines{"B.OnDisable"}));
  b->SetParent(a);
  EXPECT_EQ(TakeEvents(), (Lines{"B.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentStartsWhenFirstEnabled) {
  eng::Scene& scene = Load();
  Frame(scene);
  Frame(scene);
  TakeEvents();
  // D woke at load but was never enabled, so its Start is still pending after two whole frames.
  Recorder* d = Rec(scene, "A/D");
  EXPECT_FALSE(d->IsActiveAndEnabled());
  EXPECT_FALSE(d->Started());
  d->SetEnabled(true);
  EXPECT_EQ(TakeEvents(), (Lines{"D.OnEnable"}));
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"D.Start", "A.Update", "B.Update", "D.Update"}));
  // Switching off and on within one frame is not merged into nothing: both callbacks run at once,
  // in order.
  d->SetEnabled(false);
  d->SetEnabled(true);
  EXPECT_EQ(TakeEvents(), (Lines{"D.OnDisable", "D.OnEnable"}));
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"A.Update", "B.Update", "D.Update"})) << "Start runs once only";
}

// Execution order sorts Start and Update only. Awake and OnEnable run inside AddComponent, so they
// follow creation order L, N, E.
TEST_F(LifecycleTest, ExecutionOrderRulesStartAndUpdate) {
  eng::Scene scene("order");
  // Created late-first so that creation order and execution order disagree.
  scene.CreateObject("L")->AddComponent<LateRecorder>();
  scene.CreateObject("N")->AddComponent<Recorder>();
  scene.CreateObject("E")->AddComponent<EarlyRecorder>();
  EXPECT_EQ(TakeEvents(), (Lines{"L.Awake", "L.OnEnable", "N.Awake", "N.OnEnable", "E.Awake", "E.OnEnable"}));
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"E.Start", "N.Start", "L.Start", "E.Update", "N.Update", "L.Update"}));

  // One more early component added later still updates before the plain and late ones.
  scene.CreateObject("E2")->AddComponent<EarlyRecorder>();
  TakeEvents();
  Frame(scene);
  // E2 has the same order as E, so the one created first updates first.
  EXPECT_EQ(TakeEvents(), (Lines{"E2.Start", "E.Update", "E2.Update", "N.Update", "L.Update"}));
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
  eng::Scene& scene = Load();
  Frame(scene);
  TakeEvents();
  // A updates before B, so X is made in the middle of the update pass. It wakes on the spot, but
  // its Start and Update wait for the next frame.
  Rec(scene, "A")->onUpdate = [&scene](Recorder& self) {
    scene.CreateObject("X")->AddComponent<Recorder>();
    // Clearing the hook keeps a second X from being made. It is the last statement because
    // resetting the function may destroy this lambda along with its captures.
    self.onUpdate = nullptr;
  };
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"A.Update", "X.Awake", "X.OnEnable", "B.Update"}));
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"X.Start", "A.Update", "B.Update", "X.Update"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  eng::Scene& scene = Load();
  Frame(scene);
  TakeEvents();
  eng::Object* b = scene.Find("A/B");
  // The handles can be asked whether their target still exists; the raw pointer b dangles after
  // the end of the frame and must not be used then.
  const eng::ObjectRef bRef(b);
  const eng::Ref<Recorder> bRec(b->GetComponent<Recorder>());
  // The request comes from A, which updates before B, so B's own Update in that frame shows that
  // destruction is put off.
  Rec(scene, "A")->onUpdate = [&scene, b](Recorder&) { scene.Destroy(b); };

  // Frame is spelled out here so that the state between the updates and EndOfFrame can be checked.
  now += 1.0 / 60;
  scene.SetNow(now);
  scene.RunStartsAndUpdates();
  EXPECT_EQ(TakeEvents(), (Lines{"A.Update", "B.Update"})) << "B still updates in the frame it was destroyed";
  EXPECT_TRUE(bRef);
  EXPECT_TRUE(bRec);
  scene.EndOfFrame();
  EXPECT_EQ(TakeEvents(), (Lines{"B.OnDisable", "B.OnDestroy"}));
  EXPECT_FALSE(bRef);
  EXPECT_EQ(bRef.Get(), nullptr);
  EXPECT_FALSE(bRec);
  EXPECT_EQ(bRec.Get(), nullptr);
  EXPECT_EQ(scene.Find("A/B"), nullptr);
  EXPECT_EQ(scene.Find("A")->ChildCount(), 2);
  EXPECT_EQ(scene.ObjectCount(), 3);

  // The hook still holds the pointer to the destroyed B, so it has to go before another frame
  // runs.
  Rec(scene, "A")->onUpdate = nullptr;
  Frame(scene);
  EXPECT_EQ(TakeEvents(), (Lines{"A.Update"}));
}

TEST_F(LifecycleTest, DestroyImmediateRunsCallbacksBeforeReturning) {
  eng::Scene& scene = Load();
  Frame(scene);
  TakeEvents();
  eng::Object* a = scene.Find("A");
  // C is watched through a handle because it never woke and gives no event; only the handle shows
  // that it went with its parent.
  const eng::ObjectRef aRef(a), cRef(scene.Find("A/C"));
  scene.DestroyImmediate(a);
  // Every live component is disabled first, then every woken one destroyed; C never woke.
  EXPECT_EQ(TakeEvents(), (Lines{"A.OnDisable", "B.OnDisable", "A.OnDestroy", "B.OnDestroy", "D.OnDestroy"}));
  EXPECT_FALSE(aRef);
  EXPECT_FALSE(cRef);
  EXPECT_EQ(scene.ObjectCount(), 0);
  EXPECT_TRUE(scene.Roots().empty());
  // Null is accepted by both ways to destroy and does nothing.
  scene.Destroy(nullptr);
  scene.DestroyImmediate(nullptr);
  Frame(scene);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(LifecycleTest, DestroyAfterADelayOfGameTime) {
  eng::Scene& scene = Load();
  Frame(scene);
  eng::Object* b = scene.Find("A/B");
  const eng::ObjectRef bRef(b);
  scene.Destroy(b, 1.0f);
  scene.Destroy(b, 5.0f);  // a second request does not keep it alive longer
  // The cap turns a request that never fires into a failed count instead of an endless loop. If
  // the 5 s request replaced the first, B would need 300 frames and the loop would stop at 200.
  int frames = 0;
  while (bRef && frames < 200) {
    Frame(scene);
    ++frames;
  }
  EXPECT_EQ(frames, 60) << "1 s at 1/60 s frames ends at the end of the 60th frame";
  EXPECT_FALSE(bRef);
}

TEST_F(LifecycleTest, StaleHandlesStayEmptyWhenTheSlotIsReused) {
  eng::Scene scene("handles");
  eng::Object* o = scene.CreateObject("Old");
  Recorder* r = o->AddComponent<Recorder>();
  const eng::ObjectRef ref(o);
  const eng::Ref<Recorder> rec(r);
  // The id is copied out first, since o is gone after DestroyImmediate.
  const eng::ObjectId oldId = o->Id();
  EXPECT_EQ(ref.Get(), o);
  EXPECT_EQ(rec.Get(), r);
  scene.DestroyImmediate(o);

  eng::Object* fresh = scene.CreateObject("New");
  // The new object gets a Recorder too, so a handle that looked only at slot and type would
  // wrongly find this one.
  fresh->AddComponent<Recorder>();
  EXPECT_EQ(fresh->Id().index, oldId.index) << "the slot is reused";
  // The index is equal but the ids differ, so the rest of the id tells the old object from the new
  // one in the same slot.
  EXPECT_NE(fresh->Id(), oldId);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(rec);
  EXPECT_FALSE(eng::ObjectRef());
  EXPECT_FALSE(eng::Ref<Recorder>());
  scene.EndOfFrame();
}

TEST_F(LifecycleTest, ObjectsMadeWhileTheSceneIsTornDownGoWithIt) {
  // Declared outside the block so that it outlives the scene and can be asked afterwards.
  eng::ObjectRef spawned;
  {
    eng::Scene scene("teardown");
    Recorder* r = scene.CreateObject("Dying")->AddComponent<Recorder>();
    r->onDestroy = [&scene, &spawned](Recorder&) {
      spawned = scene.CreateObject("Spark");
      spawned->AddComponent<Recorder>();
    };
    // Drops the wake-up lines, so the first line left comes from the teardown.
    TakeEvents();
  }
  EXPECT_FALSE(spawned) << "a handle must not outlive the scene that owned its object";
  const Lines events = TakeEvents();
  EXPECT_EQ(events.front(), "Dying.OnDisable");
  EXPECT_EQ(events.back(), "Spark.OnDestroy");

  // One that spawns another every time it goes still lets the scene end.
  struct Spawner {
    // A named function is used because the hook has to install itself on each object it creates.
    static void Hook(Recorder& self) {
      eng::Scene& scene = self.GetObject().GetScene();
      scene.CreateObject("Again")->AddComponent<Recorder>()->onDestroy = &Spawner::Hook;
    }
  };
  { eng::Scene("endless").CreateObject("Seed")->AddComponent<Recorder>()->onDestroy = &Spawner::Hook; }
  // Only an upper bound is checked: the teardown must end, however many rounds of new objects it
  // goes through.
  EXPECT_LT(TakeEvents().size(), 100u);
}

TEST_F(LifecycleTest, InstantiateAtThePoseOfTheTemplate) {
  eng::Scene& scene = Load();
  TakeEvents();
  eng::Object* templ = scene.TemplateObject("Coin");
  ASSERT_NE(templ, nullptr);
  EXPECT_TRUE(templ->IsTemplate());
  EXPECT_FALSE(templ->ActiveInHierarchy());

  eng::Object* copy = scene.Instantiate(*templ);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsTemplate());
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_EQ(scene.Find("Coin"), copy);
  EXPECT_EQ(scene.Find("Coin/Shine"), copy->Child(0));
  EXPECT_EQ(copy->Position(), glm::vec3(0, 5, 0));
  EXPECT_EQ(TakeEvents(), (Lines{"Coin.Awake", "Coin.OnEnable", "Shine.Awake", "Shine.OnEnable"}));
  // The four objects of the scene plus the copied Coin and its Shine.
  EXPECT_EQ(scene.ObjectCount(), 6);

  // Under a parent, the template's pose is local to it.
  eng::Object* p = scene.CreateObject("P");
  p->SetLocalPosition({10, 0, 0});
  p->SetLocalScale({2, 2, 2});
  eng::Object* under = scene.Instantiate(*templ, p);
  EXPECT_EQ(under->Parent(), p);
  EXPECT_EQ(scene.Find("P/Coin"), under);
  // The template's (0, 5, 0) is scaled by 2 and moved by 10 along x: (10 + 0, 0 + 2 * 5, 0).
  EXPECT_EQ(under->Position(), glm::vec3(10, 10, 0));

  Frame(scene);
  const Lines frame = TakeEvents();
  // Only the two copies may start and update; a third line would mean that the template had run.
  EXPECT_EQ(std::count(frame.begin(), frame.end(), "Coin.Start"), 2);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), "Coin.Update"), 2);
  EXPECT_EQ(templ->ChildCount(), 1) << "the template itself is untouched";
  EXPECT_EQ(templ->GetComponent<Recorder>()->Started(), false);
}

TEST_F(LifecycleTest, InstantiateAtAPositionAndRotation) {
  eng::Scene& scene = Load();
  eng::Object* templ = scene.TemplateObject("Coin");
  const glm::quat turn = eng::QuatFromEuler({0, 90, 0});

  eng::Object* root = scene.Instantiate(*templ, {1, 2, 3}, turn);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_NEAR(glm::distance(root->Position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(root->Forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  // The copy is where it was asked to be before any of its callbacks run.
  Recorder* rec = root->GetComponent<Recorder>();
  EXPECT_NEAR(glm::distance(rec->awakePosition, glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(rec->enablePosition, glm::vec3(1, 2, 3)), 0.0f, 1e-5f);

  // A moved, turned and unevenly scaled parent: the pose asked for is in world space, so it must
  // be converted to the parent's space to come out as (1, 2, 3) again.
  eng::Object* p = scene.CreateObject("P");
  p->SetLocalPosition({10, 0, 0});
  p->SetLocalEulerAngles({0, 0, 45});
  p->SetLocalScale({2, 3, 2});
  eng::Object* child = scene.Instantiate(*templ, {1, 2, 3}, turn, p);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Parent(), p);
  EXPECT_NEAR(glm::distance(child->Position(), glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(child->Rotation(), turn)), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(child->GetComponent<Recorder>()->awakePosition, glm::vec3(1, 2, 3)), 0.0f, 1e-4f);

  // Only templates can be copied.
  EXPECT_EQ(scene.Instantiate(*p, {0, 0, 0}, turn), nullptr);
}

TEST_F(LifecycleTest, CopiesUnderAnInactiveParentWaitForIt) {
  eng::Scene& scene = Load();
  eng::Object* p = scene.CreateObject("P");
  p->SetActive(false);
  TakeEvents();
  // The copy is returned complete, but its callbacks are held back until P is switched on, and
  // then run parent first.
  eng::Object* copy = scene.Instantiate(*scene.TemplateObject("Coin"), p);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_FALSE(copy->ActiveInHierarchy());
  p->SetActive(true);
  EXPECT_EQ(TakeEvents(), (Lines{"Coin.Awake", "Coin.OnEnable", "Shine.Awake", "Shine.OnEnable"}));
}

TEST_F(LifecycleTest, LoadingASceneReplacesTheCurrentOne) {
  Load();
  Frame(*eng::Scene::Current());
  TakeEvents();
  // LoadScene only records the request. ApplyPending carries it out and returns true if the scene
  // changed, so a second call with nothing waiting returns false.
  eng::SceneManager::LoadScene("Other");
  EXPECT_EQ(eng::Scene::Current()->Name(), "Life") << "the switch waits for the end of the frame";
  EXPECT_TRUE(eng::SceneManager::ApplyPending());
  EXPECT_EQ(eng::Scene::Current()->Name(), "Other");
  const Lines events = TakeEvents();
  // The old scene's live components are switched off and destroyed; template prototypes never
  // woke, so they get no callbacks; then the new scene wakes.
  EXPECT_EQ(events, (Lines{"A.OnDisable", "B.OnDisable", "A.OnDestroy", "B.OnDestroy", "D.OnDestroy",
                           "O.Awake", "O.OnEnable"}));
  EXPECT_FALSE(eng::SceneManager::ApplyPending());
  eng::SceneManager::LoadScene("NoSuchScene");  // logged and ignored
  EXPECT_FALSE(eng::SceneManager::ApplyPending());
  EXPECT_EQ(eng::Scene::Current()->Name(), "Other");
}

}  // namespace
