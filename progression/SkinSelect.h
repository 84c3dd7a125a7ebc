#pragma once
// One slot of the skin menu: tapping it puts its skin on the ball. The random pick of the game
// manager uses the slots too (SelectSkin2), so every skin change goes through here.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameMnger;

class SkinSelect : public eng::Component {
  ENG_COMPONENT(SkinSelect)

  // --- Fields (scene) ---
  eng::Ref<GameMnger> GM;       ///< the game manager
  int Num_Skin = 0;             ///< the slot's skin number: its index in OBJ_Skins and Skins
  bool OK_SpecialSkin = false;  ///< writes the skin count text when the slot starts

  // --- Callbacks ---
  /// Installs the saved-values key table, then SkinStart.
  void Start() override;

  // --- Operations ---
  /// With OK_SpecialSkin: the skin count text reads "36/36".
  void SkinStart();
  /// The slot's tap: random mode off, then SelectSkin2.
  void SelectSkin();
  /// Wears this slot's skin: the worn one goes to the shelf, this one onto the ball.
  void SelectSkin2();
};
