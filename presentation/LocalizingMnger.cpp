/*
 * Replaces widget texts with Korean ones from two fixed tables and one pair of lists wired in the
 * scene. Reflect wraps the loaders of the two menu fields, so the slots the tables name are
 * checked while the scene loads; Start later runs the replacement if the system language is
 * exactly "ko". Both steps read the same tables, so an entry added there is at once demanded of
 * the scene and written to it.
 */
#include "presentation/LocalizingMnger.h"

#include <algorithm>
#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"

ENG_DEFINE_COMPONENT(LocalizingMnger, "LocalizingMnger")

namespace {

// index is the place in the scene's widget list, not in the table, so gaps are fine: the main menu
// goes from 1 to 5. meaning appears only in the load error.
struct Slot {
  int index;
  const char* korean;
  const char* meaning;
};

constexpr std::array kMainMenu{
    Slot{0, "Spindrel", "the game's title"},
    Slot{1, "스킨", "skins"},
    Slot{5, "코인부족", "not enough coins"},
    Slot{6, "로드", "road"},
    Slot{7, "선택", "select"},
    Slot{11, "게임 나가기", "leave the game"},
    Slot{12, "코인이 부족합니다", "you do not have enough coins"},
    Slot{13, "미리보기", "preview"},
};
constexpr std::array kPlayMenu{
    Slot{0, "화면을 탭 하여 공의 방향을 바꿔보세요.", "tap the screen to change the ball's direction"},
    Slot{1, "계속하기", "continue"},
};

// Wraps an array field's loader so that a scene leaving a listed slot empty is refused with the
// slot and what it must show (the loader itself refuses too few slots: MinLength).
template <size_t N>
void CheckSlots(eng::FieldInfo& f, const std::array<Slot, N>& slots) {
  // Copied out before f.load is replaced, because the wrapper still has to run the field's own
  // loader first.
  auto load = f.load;
  f.load = [load, &slots](eng::Component* c, const nlohmann::json& j, eng::LoadContext& ctx, std::string& err) {
    if (!load(c, j, ctx, err)) return false;
    for (const Slot& s : slots)
      if (static_cast<size_t>(s.index) < j.size() && j[static_cast<size_t>(s.index)].is_null()) {
        err = "[" + std::to_string(s.index) + "]: empty; this slot must hold the text that shows " + s.meaning;
        return false;
      }
    return true;
  };
}

void SetAll(const std::vector<eng::Ref<eng::Text>>& widgets, const auto& slots) {
  for (const Slot& s : slots)
    if (static_cast<size_t>(s.index) < widgets.size())
      if (eng::Text* t = widgets[static_cast<size_t>(s.index)].Get()) t->text = s.korean;
}

}  // namespace

void LocalizingMnger::Reflect(eng::TypeBuilder<LocalizingMnger>& b) {
  // The minimum length is the table's highest index plus one (13 + 1 here); CheckSlots passes over
  // an index beyond the array.
  CheckSlots(b.Field("MainMenuText", &LocalizingMnger::MainMenuText).Required().MinLength(14), kMainMenu);
  CheckSlots(b.Field("PlayMenuText", &LocalizingMnger::PlayMenuText).Required().MinLength(2), kPlayMenu);
  b.Field("OtherText", &LocalizingMnger::OtherText);
  b.Field("OtherKorean", &LocalizingMnger::OtherKorean);
}

void LocalizingMnger::Start() {
  if (eng::Application::SystemLanguage() == "ko") Korean();
}

void LocalizingMnger::Korean() {
  SetAll(MainMenuText, kMainMenu);
  SetAll(PlayMenuText, kPlayMenu);
  if (OtherText.size() != OtherKorean.size())
    eng::log::Error("LocalizingMnger: {} other texts but {} Korean ones; the extra ones stay as they are",
                    OtherText.size(), OtherKorean.size());
  // Pairs by position up to the shorter list: with 5 texts and 3 Korean strings, places 0 to 2
  // change.
  for (size_t i = 0; i < std::min(OtherText.size(), OtherKorean.size()); ++i)
    if (eng::Text* t = OtherText[i].Get()) t->text = OtherKorean[i];
}
