/*
 * Recorder callbacks append strings to one shared log, which tests drain to check call order. The
 * Reflect functions give each component's base, order and field names to the engine. RegisterAll
 * has to run before loading a scene that names these types.
 */
#include "TestComponents.h"

namespace coretest {

// The static outlives each test, so undrained lines show up in the next one.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

std::vector<std::string> TakeEvents() {
  std::vector<std::string> out;
  // Swapping with an empty vector clears the log and hands over its strings without copying.
  out.swap(Events());
  return out;
}

ENG_DEFINE_COMPONENT(Recorder, "Recorder")
void Recorder::Reflect(eng::TypeBuilder<Recorder>&) {}

ENG_DEFINE_COMPONENT(EarlyRecorder, "EarlyRecorder")
void EarlyRecorder::Reflect(eng::TypeBuilder<EarlyRecorder>& b) {
  b.Base<Recorder>();
  // Recorder sets no order, so -10 runs ahead of it and 10 behind.
  b.Order(-10);
}

ENG_DEFINE_COMPONENT(LateRecorder, "LateRecorder")
void LateRecorder::Reflect(eng::TypeBuilder<LateRecorder>& b) {
  b.Base<Recorder>();
  b.Order(10);
}

// The name is read at call time: object "A" waking logs "A.Awake".
void Recorder::Note(const char* event) { Events().push_back(GetObject().Name() + "." + event); }
void Recorder::Awake() {
  awakePosition = GetObject().Position();
  Note("Awake");
}
void Recorder::OnEnable() {
  enablePosition = GetObject().Position();
  Note("OnEnable");
}
void Recorder::Start() { Note("Start"); }
void Recorder::Update() {
  Note("Update");
  // Calling an empty std::function throws, hence the test.
  if (onUpdate) onUpdate(*this);
}
void Recorder::OnDisable() { Note("OnDisable"); }
void Recorder::OnDestroy() {
  Note("OnDestroy");
  if (onDestroy) onDestroy(*this);
}

ENG_DEFINE_COMPONENT(Wired, "Wired")
void Wired::Reflect(eng::TypeBuilder<Wired>& b) {
  b.Field("count", &Wired::count);
  b.Field("speed", &Wired::speed);
  b.Field("flag", &Wired::flag);
  b.Field("label", &Wired::label);
  b.Field("size", &Wired::size);
  b.Field("offset", &Wired::offset);
  b.Field("tint", &Wired::tint);
  b.Field("mode", &Wired::mode);
  b.Field("nums", &Wired::nums);
  b.Field("modes", &Wired::modes);
  b.Field("objs", &Wired::objs);
  b.Field("target", &Wired::target);
  b.Field("templ", &Wired::templ);
  b.Field("other", &Wired::other);
  b.Field("recorder", &Wired::recorder);
  b.Field("note", &Wired::note);
}

ENG_DEFINE_COMPONENT(Needy, "Needy")
void Needy::Reflect(eng::TypeBuilder<Needy>& b) {
  // Unlike "optional", this field may not be omitted from the scene.
  b.Field("must", &Needy::must).Required();
  b.Field("optional", &Needy::optional);
}

void RegisterAll() {
  eng::RegisterType<Recorder>();
  eng::RegisterType<EarlyRecorder>();
  eng::RegisterType<LateRecorder>();
  eng::RegisterType<Wired>();
  eng::RegisterType<Needy>();
}

}  // namespace coretest
