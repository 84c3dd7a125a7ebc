// Scene files compiled into plans: a scene that uses every field form, templates inside templates
// and references by path; and the errors, each naming the file, the place and the reason.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestComponents.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"

namespace {

using coretest::Mode;
using coretest::Recorder;
using coretest::TextAsset;
using coretest::Wired;

// Scene shared by the wiring tests. Paths under "objects" start at the scene root, so Manager
// writes "G0/C1/Shine", while paths under "templates" start at the template's own root, so Group
// writes "C2/Shine". A leading "@" names a template instead of an object. Group uses Coin twice,
// BigCoin is Coin with changes, and G0 is Group renamed. Tests check names, positions, counts and
// array sizes from this text, so an edit here must be matched there.
constexpr const char* kWiringScene = R"({
  "name": "Wiring",
  "templates": [
    {"name": "Coin", "components": [{"type": "Wired", "target": "Shine", "count": 2}],
     "children": [{"name": "Shine", "components": [{"type": "Recorder"}]}]},
    {"name": "Group",
     "children": [{"use": "Coin", "name": "C1", "position": [1, 0, 0]},
                  {"use": "Coin", "name": "C2", "active": false}],
     "components": [{"type": "Wired", "objs": ["C1", "C2/Shine", "", null], "other": "C1",
                     "recorder": "C2/Shine", "templ": "@Coin"}]},
    {"name": "BigCoin", "use": "Coin", "scale": [2, 2, 2],
     "components": [{"type": "Wired", "target": "Shine", "count": 3}]}
  ],
  "objects": [
    {"name": "Manager", "components": [{"type": "Wired",
      "count": 7, "speed": 2.5, "flag": true, "label": "안녕 hello", "size": [1, 2],
      "offset": {"x": 1, "y": 2, "z": 3}, "tint": "#FF8000", "mode": "Fast",
      "nums": [1, 2, 3], "modes": ["Off", "Slow"], "objs": ["World/Cylinder", "G0/C1/Shine"],
      "target": "World", "templ": "@Group", "other": "G0", "recorder": "G0/C2/Shine",
      "note": "notes/hello.txt"}]},
    {"name": "World", "position": [0, -1, 0], "rotation": [0, 90, 0], "scale": [1, 2, 1], "layer": "Coll",
     "children": [{"name": "Cylinder"}]},
    {"use": "Group", "name": "G0", "position": [0, 0, 5], "children": [{"name": "Extra"}]},
    {"name": "Quiet", "components": [{"type": "Wired", "enabled": false, "tint": [0.5, 0.25, 1, 0.5]}]}
  ]
})";

// Gives each test the component types, the layer "Coll" and an asset folder holding one text file,
// then takes the scene, plans and assets down again. The engine state behind this is reached
// through static calls and so is shared by the tests of one process, which is why the clean-up
// matters. The error table runs on the same fixture.
class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::RegisterAll();
    // World uses this layer, and the undeclared-layer case expects the message to list exactly
    // 'Default' and 'Coll', so another layer declared here would change that text.
    eng::Layers::Declare({"Coll"});
    // The process id keeps test processes running at the same time from sharing, and deleting, one
    // another's folder.
    assetDir = std::filesystem::temp_directory_path() / ("spindrel-core-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assetDir / "notes");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a scene can ask for it.
    std::ofstream(assetDir / "notes/hello.txt") << "hi";
    // Scenes name assets relative to this root: "notes/hello.txt" is read from the notes folder
    // under assetDir.
    eng::Assets::SetRoot(assetDir.string());
    // Loader for the "text" asset kind. It reports failure by returning null with the reason in
    // err.
    eng::Assets::Register<TextAsset>("text", [](const std::string& path, std::string& err) -> std::shared_ptr<TextAsset> {
      std::ifstream in(path);
      if (!in) {
        err = "cannot read";
        return nullptr;
      }
      auto a = std::make_shared<TextAsset>();
      // Takes the first line without its newline, which is enough for the one-line file written
      // above.
      std::getline(in, a->text);
      return a;
    });
  }
  // Goes from user to source: the scene, whose components may hold a loaded asset, then the plans,
  // then the assets, and last the files they came from.
  void TearDown() override {
    eng::SceneManager::Unload();
    eng::SceneManager::ClearPlans();
    eng::Assets::Clear();
    std::filesystem::remove_all(assetDir);
    coretest::TakeEvents();
  }
  // Runs scene text the whole way: compile to a plan, add the plan, load it by the name the text
  // gives, and return the scene that is now current. The reference is good only while that scene
  // stays loaded, and TearDown unloads it.
  eng::Scene& Load(const char* text) {
    eng::LoadError err;
    auto plan = eng::CompileScene(text, "wiring.json", err);
    EXPECT_TRUE(plan) << err.Message();
    // ASSERT_TRUE cannot be used in a function that returns a value, and EXPECT_TRUE lets it run
    // on, so the exception is what stops the test before the null plan is used.
    if (!plan) throw std::runtime_error("scene did not compile");
    eng::SceneManager::AddPlan(plan);
    EXPECT_TRUE(eng::SceneManager::LoadNow(plan->name));
    return *eng::Scene::Current();
  }
  std::filesystem::path assetDir;
};

// Gives null both when the path finds nothing and when the object has no Wired. Callers that use
// the result at once rely on the scene text having both.
Wired* WiredAt(eng::Scene& s, const char* path) {
  eng::Object* o = s.Find(path);
  return o ? o->GetComponent<Wired>() : nullptr;
}

// Manager sets each kind of field once and the checks follow the order of its text. World then
// covers the object keys, and Quiet a disabled component and a colour given as numbers.
TEST_F(SceneLoaderTest, EveryFieldFormIsWired) {
  eng::Scene& s = Load(kWiringScene);
  Wired* m = WiredAt(s, "Manager");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->count, 7);
  EXPECT_FLOAT_EQ(m->speed, 2.5f);
  EXPECT_TRUE(m->flag);
  EXPECT_EQ(m->label, "안녕 hello");
  EXPECT_EQ(m->size, glm::vec2(1, 2));
  EXPECT_EQ(m->offset, glm::vec3(1, 2, 3));
  // Two hex digits a channel, divided by 255: FF gives 1, 80 is 128 and gives about 0.502, 00
  // gives 0. With no alpha in the text it is 1.
  EXPECT_EQ(m->tint, glm::vec4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
  EXPECT_EQ(m->mode, Mode::Fast);
  EXPECT_EQ(m->nums, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(m->modes, (std::vector<Mode>{Mode::Off, Mode::Slow}));
  // Must stop the test on failure, since the next lines index the array.
  ASSERT_EQ(m->objs.size(), 2u);
  // World and G0 stand after Manager in the text, so references have to be resolved once the later
  // objects are known, not while Manager is being read.
  EXPECT_EQ(m->objs[0].Get(), s.Find("World/Cylinder"));
  EXPECT_EQ(m->objs[1].Get(), s.Find("G0/C1/Shine"));
  EXPECT_EQ(m->target.Get(), s.Find("World"));
  // "@Group" is the template object itself, not G0, the copy the scene made of it.
  EXPECT_EQ(m->templ.Get(), s.TemplateObject("Group"));
  // The text gives an object's path but the field holds a component, so the Wired on that object
  // is what gets stored. The recorder field works the same way with Recorder.
  EXPECT_EQ(m->other.Get(), WiredAt(s, "G0"));
  EXPECT_EQ(m->recorder.Get(), s.Find("G0/C2/Shine")->GetComponent<Recorder>());
  ASSERT_TRUE(m->note);
  EXPECT_EQ(m->note->text, "hi");
  // The reference keeps the path as the scene wrote it, without the asset root.
  EXPECT_EQ(m->note.path, "notes/hello.txt");

  eng::Object* world = s.Find("World");
  EXPECT_EQ(world->LayerName(), "Coll");
  EXPECT_EQ(world->LocalPosition(), glm::vec3(0, -1, 0));
  // Rotation is in degrees: 90 about y turns +z, the unrotated forward, to +x. The sine and cosine
  // are not exact in floats, hence a distance with a tolerance instead of equality.
  EXPECT_NEAR(glm::distance(world->Forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  EXPECT_EQ(world->LocalScale(), glm::vec3(1, 2, 1));
  EXPECT_EQ(s.Find("Manager")->LayerName(), "Default");

  Wired* quiet = WiredAt(s, "Quiet");
  EXPECT_FALSE(quiet->Enabled());
  // The array form carries alpha as its fourth number, and the values are taken as they are, not
  // divided by 255.
  EXPECT_EQ(quiet->tint, glm::vec4(0.5f, 0.25f, 1.0f, 0.5f));
}

// Follows the same relative paths through three kinds of copy: one placed by the scene, one made
// at run time, and one from a template that itself starts from another.
TEST_F(SceneLoaderTest, TemplatesUsedInsideTemplatesKeepTheirPaths) {
  eng::Scene& s = Load(kWiringScene);
  // The scene's own copy of Group, renamed G0, with a child added in the scene.
  eng::Object* g0 = s.Find("G0");
  ASSERT_NE(g0, nullptr);
  EXPECT_EQ(g0->LocalPosition(), glm::vec3(0, 0, 5));
  ASSERT_NE(s.Find("G0/Extra"), nullptr);
  EXPECT_EQ(s.Find("G0/C1")->LocalPosition(), glm::vec3(1, 0, 0));
  // C2 is inactive, yet Find still reaches it and, further down, its child Shine.
  EXPECT_FALSE(s.Find("G0/C2")->ActiveSelf());
  Wired* g = WiredAt(s, "G0");
  // The null entry keeps its place as an empty reference, so indices match the text.
  ASSERT_EQ(g->objs.size(), 4u);
  // "C1" in Group becomes G0/C1 here: the path is followed from the root of the copy, whatever
  // that root is now called.
  EXPECT_EQ(g->objs[0].Get(), s.Find("G0/C1"));
  EXPECT_EQ(g->objs[1].Get(), s.Find("G0/C2/Shine"));
  EXPECT_EQ(g->objs[2].Get(), g0) << "an empty path names the template's root";
  EXPECT_FALSE(g->objs[3]);
  EXPECT_EQ(g->other.Get(), WiredAt(s, "G0/C1"));
  EXPECT_EQ(g->recorder.Get(), s.Find("G0/C2/Shine")->GetComponent<Recorder>());
  EXPECT_EQ(g->templ.Get(), s.TemplateObject("Coin"));
  // Two levels deep: "Shine" was written in Coin, so it is looked up from C1, Coin's root inside
  // Group, and not from G0.
  EXPECT_EQ(WiredAt(s, "G0/C1")->target.Get(), s.Find("G0/C1/Shine"));
  EXPECT_EQ(WiredAt(s, "G0/C1")->count, 2);

  // A run-time copy points into itself, not into the template or the scene's copy.
  eng::Object* copy = s.Instantiate(*s.TemplateObject("Group"), {0, 0, 0}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  Wired* cg = copy->GetComponent<Wired>();
  // Object::Find starts at the object itself, so these paths carry no name for the copy's root.
  EXPECT_EQ(cg->objs[0].Get(), copy->Find("C1"));
  EXPECT_EQ(cg->objs[1].Get(), copy->Find("C2/Shine"));
  EXPECT_EQ(cg->objs[2].Get(), copy);
  EXPECT_EQ(copy->Find("C1")->GetComponent<Wired>()->target.Get(), copy->Find("C1/Shine"));

  // A template made by "use" at its root: its own paths are still relative to its root.
  eng::Object* big = s.Instantiate(*s.TemplateObject("BigCoin"));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Name(), "BigCoin");
  EXPECT_EQ(big->LocalScale(), glm::vec3(2, 2, 2));
  // Components listed beside "use" are added after those of the used template and do not replace
  // them, even when the type is the same: first Coin's Wired with count 2, then BigCoin's with
  // count 3.
  ASSERT_EQ(big->Components().size(), 2u);
  for (const auto& c : big->Components())
    EXPECT_EQ(static_cast<Wired&>(*c).target.Get(), big->Find("Shine"));
  EXPECT_EQ(static_cast<Wired&>(*big->Components()[1]).count, 3);
}

// The two refer to each other in a circle, which is allowed because "templ" only points at a
// template. A circle through "use" would need endless copies, and the error table expects a
// template using itself to be refused.
TEST_F(SceneLoaderTest, TemplatesMayReferToEachOther) {
  // "Chain" is compiled and built before "Next"; a template reference must still resolve.
  eng::Scene& s = Load(R"({
    "name": "Chains",
    "templates": [
      {"name": "Chain", "components": [{"type": "Wired", "templ": "@Next"}]},
      {"name": "Next", "components": [{"type": "Wired", "templ": "@Chain"}]}
    ],
    "objects": [{"use": "Chain", "name": "First"}]
  })");
  EXPECT_EQ(s.TemplateObject("Chain")->GetComponent<Wired>()->templ.Get(), s.TemplateObject("Next"));
  EXPECT_EQ(s.TemplateObject("Next")->GetComponent<Wired>()->templ.Get(), s.TemplateObject("Chain"));
  // The copy in the scene shares the template it points at; a "@" reference is not turned towards
  // anything inside the copy.
  EXPECT_EQ(WiredAt(s, "First")->templ.Get(), s.TemplateObject("Next"));
}

// Reads and writes fields through the type's description, with values passed as text or numbers.
// An index of -1 means the field as a whole, and 0 or more picks an array element.
TEST_F(SceneLoaderTest, FieldsReadAndWriteByName) {
  eng::Scene& s = Load(kWiringScene);
  Wired* m = WiredAt(s, "Manager");
  const eng::TypeInfo& t = Wired::StaticType();
  auto read = [&](const char* field, int index = -1) { return eng::ToString(t.FindField(field)->get(*m, index)); };
  EXPECT_EQ(read("count"), "7");
  EXPECT_EQ(read("speed"), "2.5");
  EXPECT_EQ(read("flag"), "true");
  EXPECT_EQ(read("offset"), "(1, 2, 3)");
  EXPECT_EQ(read("mode"), "Fast");
  EXPECT_EQ(read("nums", 2), "3");
  // nums holds three elements, so index 3 is one past the end: reading there gives "none" instead
  // of failing.
  EXPECT_EQ(read("nums", 3), "none");
  EXPECT_EQ(t.FindField("nums")->size(*m), 3);
  EXPECT_EQ(read("target"), "World");
  // An object reference reads as its full path from the scene root; a component reference, below,
  // adds the type after a colon.
  EXPECT_EQ(read("objs", 1), "G0/C1/Shine");
  EXPECT_EQ(read("other"), "G0:Wired");
  EXPECT_EQ(read("note"), "notes/hello.txt");

  EXPECT_TRUE(t.FindField("mode")->set(*m, -1, std::string("Off")));
  EXPECT_EQ(m->mode, Mode::Off);
  // A refused write is told by the false return. Here the text is no name of the enum; further
  // down the index is past the end, and a lone number is offered to a vector.
  EXPECT_FALSE(t.FindField("mode")->set(*m, -1, std::string("Loud")));
  EXPECT_TRUE(t.FindField("nums")->set(*m, 0, 9));
  EXPECT_EQ(m->nums[0], 9);
  EXPECT_FALSE(t.FindField("nums")->set(*m, 5, 9));
  EXPECT_TRUE(t.FindField("speed")->set(*m, -1, std::string("0.25")));
  EXPECT_FLOAT_EQ(m->speed, 0.25f);
  EXPECT_FALSE(t.FindField("offset")->set(*m, -1, 3));

  // Once the referenced object is gone the field reads as none.
  s.DestroyImmediate(s.Find("World"));
  EXPECT_EQ(read("target"), "none");
  // objs[0] is World/Cylinder, which went with its parent although only World was destroyed by
  // name.
  EXPECT_EQ(read("objs", 0), "none");
  s.EndOfFrame();
}

// One broken scene and what its error must say. The first character of where picks the check: '/'
// means a JSON pointer, anything else a line and column.
struct BadCase {
  const char* label;
  const char* text;
  const char* where;   ///< the JSON pointer, or "LINE:COLUMN" for text that is not a document
  const char* reason;  ///< a part of the reason
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }

// Inherits the fixture's set-up because the cases depend on it: known component types, the
// declared layers, and an asset root without the missing file.
class SceneLoaderErrors : public SceneLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneLoaderErrors, NameTheFileThePlaceAndTheReason) {
  const BadCase& c = GetParam();
  eng::LoadError err;
  auto plan = eng::CompileScene(c.text, "bad.json", err);
  ASSERT_EQ(plan, nullptr) << "compiled although " << c.label;
  EXPECT_EQ(err.file, "bad.json");
  if (c.where[0] == '/') {
    EXPECT_EQ(err.where, c.where) << err.Message();
  } else {
    // Text that does not parse has no tree to point into, so the pointer stays empty and line and
    // column alone give the place.
    EXPECT_EQ(err.where, "") << err.Message();
    EXPECT_EQ(std::to_string(err.line) + ":" + std::to_string(err.column), c.where) << err.Message();
  }
  EXPECT_NE(err.reason.find(c.reason), std::string::npos) << err.Message();
  EXPECT_GT(err.line, 0) << err.Message();
  // The pointer goes in brackets between position and reason and is dropped whole when empty,
  // giving "bad.json:4:18: ..." for malformed text.
  const std::string pointer = err.where.empty() ? "" : " (" + err.where + ")";
  EXPECT_EQ(err.Message(), "bad.json:" + std::to_string(err.line) + ":" + std::to_string(err.column) + pointer + ": " +
                               err.reason);
}

// One object "A" with one Wired component whose extra keys are given.
#define TEN_BRACKETS "[[[[[[[[[["
// The scene object is already one level, so the hundredth bracket opens level 101. The brackets
// start at column 26, which puts that one at 125, the column the nesting case expects.
#define ONE_HUNDRED_BRACKETS TEN_BRACKETS TEN_BRACKETS TEN_BRACKETS TEN_BRACKETS TEN_BRACKETS TEN_BRACKETS \
  TEN_BRACKETS TEN_BRACKETS TEN_BRACKETS TEN_BRACKETS
// FIELDS must be a string literal, as it is joined to its neighbours by the compiler. A raw string
// is one token, so commas inside it do not split the macro argument. The fields start at column
// 74, so the number in "speed": 1e999 stands at 83.
#define ONE_WIRED(FIELDS) R"({"name": "S", "objects": [{"name": "A", "components": [{"type": "Wired", )" FIELDS R"(}]}]})"

// Columns count characters, not bytes: after the two Hangul letters, three bytes each, the stray
// brace is at 15, where bytes would give 19. In a pointer '/' is written ~1 and '~' is written ~0,
// so key a/b~ becomes a~1b~0. A bad array element is reported at the field, with its index in the
// reason. A missing object name points at the absent key, but a missing required field points at
// its component.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoaderErrors,
    ::testing::Values(
        BadCase{"malformed JSON", "{\n  \"name\": \"S\",\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
                "4:18", "malformed JSON"},
        BadCase{"malformed JSON after Hangul", "{\"name\": \"한글\",}", "1:15", "malformed JSON"},
        BadCase{"number beyond a double", ONE_WIRED(R"("speed": 1e999)"), "1:83", "number out of range: 1e999"},
        BadCase{"long integer beyond a double", "{\"name\": \"S\", \"x\": -1" "000000000000000000000000000000000000"
                "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000}",
                "1:20", "number out of range"},
        BadCase{"nesting too deep", "{\"name\": \"S\", \"objects\": " ONE_HUNDRED_BRACKETS "}", "1:125", "nested deeper than 100"},
        BadCase{"float field beyond a float", ONE_WIRED(R"("speed": 1e39)"), "/objects/0/components/0/speed",
                "out of range"},
        BadCase{"integer field beyond 32 bits", ONE_WIRED(R"("count": 1e20)"), "/objects/0/components/0/count",
                "out of 32-bit range"},
        BadCase{"not an object", "[1, 2]", "/", "one object"},
        BadCase{"unknown scene key", R"({"name": "S", "objcts": []})", "/objcts", "unknown key 'objcts'"},
        BadCase{"no scene name", R"({"objects": []})", "/name", "needs a \"name\""},
        BadCase{"scene name not a text", R"({"name": 5})", "/name", "needs a \"name\""},
        BadCase{"use with a name that is not a text", R"({"name": "S", "templates": [{"name": "T"}],
                "objects": [{"use": "T", "name": 5}]})", "/objects/0/name", "non-empty name"},
        BadCase{"use with a name holding a slash", R"({"name": "S", "templates": [{"name": "T"}],
                "objects": [{"use": "T", "name": "a/b"}]})", "/objects/0/name", "cannot contain '/'"},
        BadCase{"unknown key holding a slash", R"({"name": "S", "objects": [{"name": "A", "a/b~": 1}]})",
                "/objects/0/a~1b~0", "unknown key 'a/b~'"},
        BadCase{"object without name", R"({"name": "S", "objects": [{"position": [0, 0, 0]}]})", "/objects/0/name",
                "non-empty \"name\""},
        BadCase{"unknown object key", R"({"name": "S", "objects": [{"name": "A", "posiiton": [0, 0, 0]}]})",
                "/objects/0/posiiton", "unknown key 'posiiton'"},
        BadCase{"undeclared layer", R"({"name": "S", "objects": [{"name": "A", "layer": "Col"}]})",
                "/objects/0/layer", "unknown layer 'Col' (declared: 'Default', 'Coll')"},
        BadCase{"bad position", R"({"name": "S", "objects": [{"name": "A", "position": [0, 0]}]})",
                "/objects/0/position", "[x, y, z]"},
        BadCase{"unknown component type", R"({"name": "S", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "/objects/0/components/0/type", "unknown component type 'Nope'"},
        BadCase{"unknown field", ONE_WIRED(R"("speeed": 1)"), "/objects/0/components/0/speeed",
                "Wired has no field 'speeed'"},
        BadCase{"integer field given a text", ONE_WIRED(R"("count": "three")"), "/objects/0/components/0/count",
                "expected an integer, got string"},
        BadCase{"integer field given a fraction", ONE_WIRED(R"("count": 1.5)"), "/objects/0/components/0/count",
                "expected an integer"},
        BadCase{"flag given a text", ONE_WIRED(R"("flag": "yes")"), "/objects/0/components/0/flag",
                "expected true or false"},
        BadCase{"text given a number", ONE_WIRED(R"("label": 5)"), "/objects/0/components/0/label", "expected a text"},
        BadCase{"vector too short", ONE_WIRED(R"("offset": [1, 2])"), "/objects/0/components/0/offset",
                "expected [x, y, z]"},
        BadCase{"bad colour", ONE_WIRED(R"("tint": "#12345")"), "/objects/0/components/0/tint", "#RRGGBB"},
        BadCase{"unknown enum name", ONE_WIRED(R"("mode": "Medium")"), "/objects/0/components/0/mode",
                "Slow, Fast, Off"},
        BadCase{"bad array element", ONE_WIRED(R"("nums": [1, "x"])"), "/objects/0/components/0/nums",
                "[1]: expected an integer"},
        BadCase{"array given a scalar", ONE_WIRED(R"("nums": 1)"), "/objects/0/components/0/nums", "expected an array"},
        BadCase{"missing object", ONE_WIRED(R"("target": "Nowhere")"), "/objects/0/components/0/target",
                "no object at path 'Nowhere'"},
        BadCase{"missing object in an array", ONE_WIRED(R"("objs": ["A", "A/Gone"])"), "/objects/0/components/0/objs",
                "[1]: no object at path 'A/Gone'"},
        BadCase{"ambiguous path",
                R"({"name": "S", "objects": [{"name": "A", "children": [{"name": "X"}, {"name": "X"}],
                    "components": [{"type": "Wired", "target": "A/X"}]}]})",
                "/objects/0/components/0/target", "'A/X' names more than one object"},
        BadCase{"object without the component",
                R"({"name": "S", "objects": [{"name": "A", "children": [{"name": "B"}],
                    "components": [{"type": "Wired", "other": "A/B"}]}]})",
                "/objects/0/components/0/other", "object 'A/B' has no Wired"},
        BadCase{"missing template in use", R"({"name": "S", "objects": [{"use": "Ghost"}]})", "/objects/0/use",
                "no template named 'Ghost'"},
        BadCase{"missing template reference", ONE_WIRED(R"("templ": "@Ghost")"), "/objects/0/components/0/templ",
                "no template named 'Ghost'"},
        BadCase{"required field missing",
                R"({"name": "S", "objects": [{"name": "A", "components": [{"type": "Needy", "optional": 1}]}]})",
                "/objects/0/components/0", "Needy needs field 'must'"},
        BadCase{"required field null",
                R"({"name": "S", "objects": [{"name": "A", "components": [{"type": "Needy", "must": null}]}]})",
                "/objects/0/components/0", "Needy needs field 'must'"},
        BadCase{"error inside a template",
                R"({"name": "S", "templates": [{"name": "Fine"}, {"name": "Broken", "children": [{"name": "K",
                    "components": [{"type": "Wired", "count": "x"}]}]}]})",
                "/templates/1/children/0/components/0/count", "expected an integer"},
        BadCase{"template path leaving the template",
                R"({"name": "S", "templates": [{"name": "T", "components": [{"type": "Wired", "target": "World"}]}],
                    "objects": [{"name": "World"}]})",
                "/templates/0/components/0/target", "no object at path 'World' in template T"},
        BadCase{"template using itself", R"({"name": "S", "templates": [{"name": "T", "use": "T"}]})",
                "/templates/0/use", "template 'T' uses itself"},
        BadCase{"two templates of one name", R"({"name": "S", "templates": [{"name": "T"}, {"name": "T"}]})",
                "/templates/1/name", "two templates are named 'T'"},
        BadCase{"missing asset", ONE_WIRED(R"("note": "notes/missing.txt")"), "/objects/0/components/0/note",
                "'notes/missing.txt' not found"}));

TEST_F(SceneLoaderTest, MissingFileIsAnError) {
  eng::LoadError err;
  EXPECT_EQ(eng::CompileSceneFile("/nonexistent/scene.json", err), nullptr);
  // With no text there is no place to give, so line and column are both 0 and no pointer appears.
  // The end of the reason is the system's own message for a missing file.
  EXPECT_EQ(err.Message(), "/nonexistent/scene.json:0:0: cannot read the file: No such file or directory");
}

// The file lies in assetDir, so TearDown removes it. The plan is named by the text, not by the
// file, and keeps the path as it was passed.
TEST_F(SceneLoaderTest, CompilesAFileFromDisk) {
  const auto path = assetDir / "Wiring.json";
  std::ofstream(path) << kWiringScene;
  eng::LoadError err;
  auto plan = eng::CompileSceneFile(path.string(), err);
  ASSERT_NE(plan, nullptr) << err.Message();
  EXPECT_EQ(plan->name, "Wiring");
  EXPECT_EQ(plan->file, path.string());
  // Counts the templates the text declares; the uses of Coin inside Group and BigCoin add none.
  EXPECT_EQ(plan->templates.size(), 3u);
  EXPECT_NE(plan->FindTemplate("BigCoin"), nullptr);
}

}  // namespace

// Spread over several lines so that line and column are both put to the test. On the fourth line
// the key "count" starts at column 37 and its value at 46, and 46 is what the message must give.
// The reason also names the component type and field, as Wired.count.
TEST_F(SceneLoaderTest, AnErrorInsideTheDocumentGivesTheLineAndColumnOfItsValue) {
  const std::string text =
      "{\"name\": \"S\",\n \"objects\": [\n  {\"name\": \"A\",\n"
      "   \"components\": [{\"type\": \"Wired\", \"count\": \"x\"}]}]}";
  eng::LoadError err;
  ASSERT_EQ(eng::CompileScene(text, "bad.json", err), nullptr);
  EXPECT_EQ(err.Message(), "bad.json:4:46 (/objects/0/components/0/count): Wired.count: expected an integer, got string");
}
