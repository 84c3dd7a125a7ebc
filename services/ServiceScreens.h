#pragma once
// What the local outside services put on screen, drawn by the game as plain UI objects (so a
// headless run reads them too): the rewarded video, the leaderboard and the achievements. Each
// component sits on an always-active object and switches its screen on while its service
// shows it. When a platform back-end replaces a stand-in, these stay hidden.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace eng {
class Text;
class Image;
}  // namespace eng

/// The rewarded video: a promo card of the maker's other game with a countdown, and a close
/// control once closing is allowed.
class RewardVideoScreen : public eng::Component {
  ENG_COMPONENT(RewardVideoScreen)

  eng::ObjectRef OBJ_Screen;             ///< the full-screen overlay
  eng::Ref<eng::Text> TXT_Countdown;     ///< whole seconds left
  eng::ObjectRef OBJ_CloseBtn;           ///< shown once the video may be closed
  eng::Ref<eng::Image> Img_Progress;     ///< fills as the video plays (Horizontal fill)
  eng::ObjectRef OBJ_Spinner;            ///< turns while the video plays (degrees a second below)
  eng::ObjectRef OBJ_Bounce;             ///< bobs up and down while the video plays
  float SpinSpeed = 90.0f;               ///< degrees a real second
  float BounceHeight = 40.0f;            ///< reference units

  void Update() override;
  /// The close control: skips the video.
  void Close();

 private:
  float bounceBaseY_ = 0.0f;
  bool bounceBaseKnown_ = false;
};

/// The leaderboard: the player's best scores, best first, with the day each was reached.
class LeaderboardScreen : public eng::Component {
  ENG_COMPONENT(LeaderboardScreen)

  eng::ObjectRef OBJ_Screen;                   ///< the screen
  std::vector<eng::Ref<eng::Text>> TXT_Rank;   ///< one per row: "1", "2", ...
  std::vector<eng::Ref<eng::Text>> TXT_Score;  ///< one per row: "123m"
  std::vector<eng::Ref<eng::Text>> TXT_Date;   ///< one per row: "2026-12-23"
  eng::ObjectRef OBJ_Empty;                    ///< shown while the board holds nothing
  eng::Ref<eng::Text> TXT_Online;              ///< the player's place among everyone, or "OFFLINE"; empty with no server

  void Update() override;
  /// The close control.
  void Close();
};

/// The achievements: one row per achievement (levels 1, 3 and 5), reached or not.
class AchievementScreen : public eng::Component {
  ENG_COMPONENT(AchievementScreen)

  eng::ObjectRef OBJ_Screen;                   ///< the screen
  std::vector<eng::Ref<eng::Text>> TXT_Title;  ///< one per achievement, by level
  std::vector<eng::Ref<eng::Text>> TXT_State;  ///< "REACHED 2026-12-23" or "LEVEL n"
  std::vector<eng::Ref<eng::Image>> Img_Badge; ///< bright when reached, dim when not
  int Num_Reached = 0;                         ///< rows shown as reached (read-only)

  void Update() override;
  /// The close control.
  void Close();
};
