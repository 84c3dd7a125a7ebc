#pragma once
// Puts the Korean texts into the widgets of two arrays wired in the scene, once, when it
// starts, if the system language (the environment's locale, or --lang) is Korean; for every
// other language the scene's own texts stay. Besides the fixed table, the scene pairs the rest
// of the game's words with their Korean (OtherText, OtherKorean), so no screen is half English. Only the text content changes. Every slot the
// Korean table names must hold a widget: the scene is refused at load otherwise.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

class LocalizingMnger : public eng::Component {
  ENG_COMPONENT(LocalizingMnger)

  /// Texts of the main menu and its sub-menus; at least 14 slots.
  std::vector<eng::Ref<eng::Text>> MainMenuText;
  /// Texts of the play screen; at least 2 slots.
  std::vector<eng::Ref<eng::Text>> PlayMenuText;
  /// Every other word the player reads (captions, the services' screens, the video), with its
  /// Korean in OtherKorean at the same place; both lists as long.
  std::vector<eng::Ref<eng::Text>> OtherText;
  std::vector<std::string> OtherKorean;

  void Start() override;

 private:
  void Korean();
};
