#pragma once
// What the player sees of a run beyond the game's own texts: a "+2" that rises from the ball
// and a bounce of the coin counter at each pickup, and the results card of the game-over
// panel (this run's metres, the best, a NEW BEST badge when it is beaten, the coins collected
// in the run, the seconds left to continue, and the skip control in the accent colour as the
// way back to the menu when no offer is open). Reads the game manager; changes none of its values.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "base/GameState.h"

namespace eng {
class Text;
class Image;
class LayoutBox;
}  // namespace eng

class GameMnger;

class RunFeedback : public eng::Component {
  ENG_COMPONENT(RunFeedback)

  // --- Fields (scene-wired ones marked) ---
  eng::Ref<GameMnger> GM;            ///< the game manager (scene)
  int Num_RunCoins = 0;              ///< coins collected on the road in the current or last run
  // Pickups
  eng::ObjectRef OBJ_CoinPopup;      ///< the "+2" text, laid out from the canvas's bottom-left (scene)
  eng::ObjectRef OBJ_CoinCounter;    ///< the coin display that bounces (scene)
  float PopupSeconds = 0.7f;         ///< real seconds the "+2" rises and fades
  float PopupRise = 110.0f;          ///< canvas units it rises
  // Results card
  eng::Ref<eng::Text> TXT_RunScore;  ///< this run's metres, "{0}m" (scene)
  eng::Ref<eng::Text> TXT_RunBest;   ///< the best, counting this run, "{0}m" (scene)
  eng::Ref<eng::Text> TXT_RunCoins;  ///< coins collected in the run, "+{0}" (scene)
  eng::ObjectRef OBJ_NewBest;        ///< the NEW BEST badge, shown while this run beats the best (scene)
  eng::Ref<eng::Text> TXT_Countdown; ///< whole seconds left of the continue countdown (scene)
  eng::Ref<eng::Text> TXT_Skip;      ///< the skip control's label: "SKIP" with an offer open, "MENU" without (scene)
  eng::Ref<eng::Image> Img_Skip;     ///< the skip control's face (scene)
  glm::vec4 MenuColor{1.0f, 0.702f, 0.0f, 1.0f};  ///< its face when no offer is open: the way home
  // Where the card and the offer go: at their place in the scene when that leaves the crash in
  // view, else just below the ball.
  eng::Ref<eng::LayoutBox> Rect_Stack;  ///< the card and the offer, anchored at the top (scene)
  float ClearAbove = 320.0f;  ///< canvas units above the ball's centre that the crash needs
  float ClearBelow = 90.0f;   ///< and below it (the NEW BEST badge stands out over the card)
  float KeepBottom = 170.0f;  ///< canvas units at the bottom kept for the skip control

  // --- Callbacks ---
  void Start() override;
  void Update() override;

 private:
  void Pickup(int coins);
  void FillResults();
  void PlaceStack();

  int lastCoins_ = 0;
  GameState lastState_ = GameState::Main;
  float popupAge_ = -1.0f;      // < 0: no popup
  glm::vec2 popupFrom_{0.0f};   // canvas units from the bottom-left
  glm::vec4 popupColor_{1.0f};
  glm::vec4 skipColor_{1.0f};
  float stackY_ = 0.0f;  // the stack's place in the scene
  bool panelOpen_ = false;
};
