/*
 * Polls the game manager once a frame and works out what happened by comparing it with values kept
 * from the frame before. Start takes the first baseline and saves the scene's colours and stack
 * position, which later code overwrites and restores from. In Update, a grown coin balance leads
 * to Pickup, which places the popup and sets its age to zero; Update then ages it until it hides.
 * The game-over panel going from closed to open triggers PlaceStack once, while FillResults runs
 * on each frame the panel is open.
 */
#include "game/RunFeedback.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutBox.h"
#include "engine/ui/Text.h"
#include "base/GameMnger.h"

ENG_DEFINE_COMPONENT(RunFeedback, "RunFeedback")

void RunFeedback::Reflect(eng::TypeBuilder<RunFeedback>& b) {
  b.Field("GM", &RunFeedback::GM).Required();
  b.Field("Num_RunCoins", &RunFeedback::Num_RunCoins);
  b.Field("OBJ_CoinPopup", &RunFeedback::OBJ_CoinPopup).Required();
  b.Field("OBJ_CoinCounter", &RunFeedback::OBJ_CoinCounter).Required();
  b.Field("PopupSeconds", &RunFeedback::PopupSeconds);
  b.Field("PopupRise", &RunFeedback::PopupRise);
  b.Field("TXT_RunScore", &RunFeedback::TXT_RunScore).Required();
  b.Field("TXT_RunBest", &RunFeedback::TXT_RunBest).Required();
  b.Field("TXT_RunCoins", &RunFeedback::TXT_RunCoins).Required();
  b.Field("OBJ_NewBest", &RunFeedback::OBJ_NewBest).Required();
  b.Field("TXT_Countdown", &RunFeedback::TXT_Countdown).Required();
  b.Field("TXT_Skip", &RunFeedback::TXT_Skip);
  b.Field("Img_Skip", &RunFeedback::Img_Skip).Required();
  b.Field("MenuColor", &RunFeedback::MenuColor);
  b.Field("Rect_Stack", &RunFeedback::Rect_Stack).Required();
  b.Field("ClearAbove", &RunFeedback::ClearAbove);
  b.Field("ClearBelow", &RunFeedback::ClearBelow);
  b.Field("KeepBottom", &RunFeedback::KeepBottom);
}

namespace {
// The countdown's step per frame (the ring runs from 1 to 0 in 250 frames).
constexpr float kRingStep = 0.004f;
constexpr float kFramesPerSecond = 60.0f;

// Looks at the object itself first, then up through its parents, so the nearest canvas wins; null
// when there is none.
const eng::Canvas* CanvasOf(const eng::Object& o) {
  for (const eng::Object* p = &o; p; p = p->Parent())
    if (const auto* c = p->GetComponent<eng::Canvas>()) return c;
  return nullptr;
}
}  // namespace

void RunFeedback::Start() {
  if (GameMnger* gm = GM.Get()) {
    lastCoins_ = gm->Num_Coins;
    lastState_ = gm->GS;
  }
  if (eng::Image* face = Img_Skip.Get()) skipColor_ = face->color;
  if (eng::LayoutBox* stack = Rect_Stack.Get()) stackY_ = stack->GetObject().LocalPosition().y;
  if (eng::Object* popup = OBJ_CoinPopup.Get()) {
    if (auto* t = popup->GetComponent<eng::Text>()) popupColor_ = t->color;
    popup->SetActive(false);
  }
}

void RunFeedback::Update() {
  GameMnger* gm = GM.Get();
  if (!gm) return;
  // A run begins when the menu hands over to play; a continue comes from the offer instead.
  if (gm->GS == GameState::Gameplay && lastState_ == GameState::Main) Num_RunCoins = 0;
  // During play the balance only grows by road coins (a continue for coins spends them in the
  // offer); on the menu it grows by reward coins, which bounce the counter too.
  if (gm->Num_Coins > lastCoins_) {
    // The gain is a difference between frames, so two pickups in one frame show as a single popup
    // with their sum.
    const int gained = gm->Num_Coins - lastCoins_;
    if (gm->GS == GameState::Gameplay) {
      Num_RunCoins += gained;
      Pickup(gained);
    }
    if (eng::Object* counter = OBJ_CoinCounter.Get()) {
      // Ends a bounce still running, so that two tweens don't drive the same scale.
      eng::Tweens::Kill(counter);
      counter->SetLocalScale(glm::vec3(1.3f));
      eng::Tweens::ScaleLocal(counter, glm::vec3(1.0f), 0.35f).SetEase(eng::Ease::OutElastic);
    }
  }
  // Stored when the balance falls too: after 50 drops to 30, a pickup to 32 counts as 2.
  lastCoins_ = gm->Num_Coins;
  lastState_ = gm->GS;

  if (popupAge_ >= 0.0f) {
    if (eng::Object* popup = OBJ_CoinPopup.Get()) {
      // Unscaled time keeps the popup's pace the same while the run's speed changes or a crash
      // slows the clock.
      popupAge_ += eng::Time::UnscaledDeltaTime();
      const float t = popupAge_ / std::max(PopupSeconds, 0.01f);
      if (t >= 1.0f) {
        popupAge_ = -1.0f;
        popup->SetActive(false);
      } else {
        const float rise = 1.0f - (1.0f - t) * (1.0f - t);  // eases out
        popup->SetLocalPosition({popupFrom_.x, popupFrom_.y + PopupRise * rise, 0.0f});
        if (auto* text = popup->GetComponent<eng::Text>()) {
          text->color = popupColor_;
          // Full alpha until two thirds of the way, then a straight fade: at t = 0.9 it is 0.3 of
          // the original.
          text->color.a = popupColor_.a * std::min(1.0f, 3.0f * (1.0f - t));
        }
      }
    }
  }
  const eng::Object* panel = gm->OBJ_GameoverMenu.Get();
  const bool open = panel && panel->ActiveInHierarchy();
  if (open && !panelOpen_) PlaceStack();
  panelOpen_ = open;
  if (open) FillResults();
}

// Needs a live GM, which Update has checked. Placed once per opening, so the card stays put if the
// ball then falls.
void RunFeedback::PlaceStack() {
  eng::LayoutBox* stack = Rect_Stack.Get();
  const eng::Object* ball = GM.Get()->OBJ_Ball.Get();
  const eng::Camera* cam = eng::Camera::Main();
  if (!stack || !ball || !cam) return;
  eng::Object& o = stack->GetObject();
  const eng::Canvas* canvas = CanvasOf(o);
  if (!canvas) return;
  glm::vec3 at = o.LocalPosition();
  // Starts from the scene's height, not from where an earlier crash moved the stack.
  at.y = stackY_;
  const glm::vec3 px = cam->WorldToScreenPoint(ball->Position());
  const float height = canvas->Size().y;
  // Screen points count pixels up from the bottom; the stack's offset counts canvas units down
  // from the top.
  const float ballFromTop = height - px.y / canvas->Scale();
  const float top = -stackY_, tall = stack->size.y;
  // What hit the ball came down the road toward it: it lies above the ball on the screen.
  if (px.z > 0.0f && top + tall > ballFromTop - ClearAbove) {
    const float below = ballFromTop + ClearBelow;
    // With the ball 1100 from the top of a 1920 canvas and a 500-tall stack, the stack starts at
    // 1190 and ends at 1690, within the 1750 limit. Without room below, it keeps its scene place.
    if (below + tall <= height - KeepBottom) at.y = -below;
  }
  o.SetLocalPosition(at);
}

void RunFeedback::Pickup(int coins) {
  eng::Object* popup = OBJ_CoinPopup.Get();
  eng::Object* ball = GM.Get() ? GM.Get()->OBJ_Ball.Get() : nullptr;
  if (!popup || !ball) return;
  const eng::Camera* cam = eng::Camera::Main();
  const eng::Canvas* canvas = CanvasOf(*popup);
  if (!cam || !canvas) return;
  const glm::vec3 px = cam->WorldToScreenPoint(ball->Position());
  if (px.z <= 0.0f) return;  // behind the camera
  popupFrom_ = glm::vec2(px) / canvas->Scale() + glm::vec2(0.0f, 60.0f);  // just above the ball
  popupAge_ = 0.0f;
  if (auto* text = popup->GetComponent<eng::Text>()) {
    text->text = fmt::format("+{}", coins);
    // The last popup's fade left the alpha low, so the colour is set anew.
    text->color = popupColor_;
  }
  popup->SetLocalPosition({popupFrom_.x, popupFrom_.y, 0.0f});
  popup->SetActive(true);
}

void RunFeedback::FillResults() {
  GameMnger* gm = GM.Get();
  // The best is written when the run ends; until then the card counts this run in.
  const bool newBest = gm->Num_Score > gm->Num_BestScore;
  auto set = [](const eng::Ref<eng::Text>& ref, std::string s) {
    if (eng::Text* t = ref.Get(); t && t->text != s) t->text = std::move(s);
  };
  set(TXT_RunScore, fmt::format("{}m", gm->Num_Score));
  set(TXT_RunBest, fmt::format("{}m", std::max(gm->Num_Score, gm->Num_BestScore)));
  set(TXT_RunCoins, fmt::format("+{}", Num_RunCoins));
  GameMnger::SetActive(OBJ_NewBest, newBest);

  // Rounding removes the drift of repeated subtraction. A full ring gives 249 frames, 4.15
  // seconds, shown as 5.
  if (const eng::Image* ring = gm->Img_CircleSlider.Get()) {
    // The ring shows f and is stepped once a frame; the run ends when it would reach 0.
    const float framesLeft = std::max(0.0f, std::round(ring->Fill() / kRingStep) - 1.0f);
    set(TXT_Countdown, fmt::format("{}", static_cast<int>(std::ceil(framesLeft / kFramesPerSecond))));
  }
  // The panel is open without an offer after a second crash, or once the video has been chosen.
  const eng::Object* offer = gm->OBJ_ContinueMenu.Get();
  const bool offerOpen = offer && offer->ActiveInHierarchy();
  if (TXT_Skip.Get()) set(TXT_Skip, offerOpen ? "SKIP" : "MENU");
  if (eng::Image* face = Img_Skip.Get()) face->color = offerOpen ? skipColor_ : MenuColor;
}
