#pragma once
// The game manager: the one component that runs the play scene. It sits on the main camera,
// owns the game state and the run's counters, and holds the references to every menu, text,
// effect and play-field object. This declaration is its face, below every room of the game that
// uses it (docs/ARCHITECTURE.md, "The house"). Its operations are split over files by subsystem:
//   game/GameMnger.cpp     start-up, music, back key, reflection table
//   game/RunFlow.cpp       run start, speed and score; crash, continue and replay
//   game/Options.cpp       option and exit menus, store links
//   field/StageOrder.cpp   the run's stage order; what the play field may change
//   progression/*.cpp      levels, tracks and skins
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/time/Routine.h"
#include "base/GameState.h"

namespace eng {
class AudioSource;
class AudioClip;
class Text;
class Image;
class LayoutBox;
class ProgressBar;
class Material;
}  // namespace eng

class BallControl;

class GameMnger : public eng::Component {
  ENG_COMPONENT(GameMnger)

  // --- State and counters (numbers start at 0, flags false, GS at Main) ---
  GameState GS = GameState::Main;   ///< current state
  int Num_Score = 0;                ///< metres run in the current run
  int Num_LastScore = 0;            ///< metres of the last finished run ("lastScore")
  int Num_BestScore = 0;            ///< best run in metres ("bestScore"); 0 = none yet
  int Num_Coins = 0;                ///< coin balance ("coin")
  float PlaySpeed = 0.0f;           ///< time scale of the current run
  bool Ok_Continue = false;         ///< the current run has used its one continue
  bool OK_TouchLock = false;        ///< taps on the play field are ignored while set
  int Num_Bgm = 0;                  ///< 1 while the music is muted ("bgm")
  int Num_Sfx = 0;                  ///< 1 while the effects are muted ("sfx")
  int Num_Quality = 0;              ///< the scene's scale ("quality"): 0 the game's choice, 1 100 %, 2 75 %, 3 50 %
  std::vector<int> Num_RandomLevel; ///< the run's stage order (indices into OBJ_StageGroup)
  int Num_ClearStage = 0;           ///< position in Num_RandomLevel of the stage releasing now
  float Num_NextBlockTime = 0.0f;   ///< wait before the next box release, scaled seconds
  eng::ObjectRef OBJ_TempBoxCtrl;   ///< the stage group releasing boxes now

  // --- Sound (scene) ---
  eng::Ref<eng::AudioSource> AS;                 ///< music source
  std::vector<eng::Asset<eng::AudioClip>> Sound; ///< music clips: 0 menu, 1 run
  eng::Ref<BallControl> BallC;                   ///< the ball; its source plays every effect
  std::vector<eng::ObjectRef> OBJ_SoundIMG;      ///< 0 music on, 1 music off, 2 effects on, 3 effects off
  eng::Ref<eng::Text> TXT_Quality;               ///< the option menu's scene scale: "AUTO", "100%", "75%", "50%"

  // --- Play field (scene) ---
  eng::ObjectRef OBJ_Cylinder;       ///< the turning cylinder; released boxes follow its first child
  eng::ObjectRef OBJ_Ball;
  eng::ObjectRef OBJ_BallShieldEff;
  std::vector<eng::ObjectRef> OBJ_StageGroup;  ///< stage group templates
  eng::ObjectRef OBJ_GameoverEff;
  eng::ObjectRef OBJ_GetcoinEff;
  eng::ObjectRef OBJ_BestScoreEff;
  eng::ObjectRef OBJ_BestScoreIcon;

  // --- Menus, texts and controls (scene) ---
  eng::ObjectRef OBJ_MainMenu;
  eng::ObjectRef OBJ_GameMenu;
  eng::ObjectRef OBJ_TitleText;
  eng::ObjectRef OBJ_BestScore;
  eng::Ref<eng::Text> TXT_BestScore;
  eng::Ref<eng::Text> TXT_Score;
  eng::Ref<eng::Text> TXT_Coins;
  eng::Ref<eng::LayoutBox> Rect_Coins;
  eng::ObjectRef OBJ_TapGuide;
  eng::ObjectRef OBJ_GameoverMenu;
  eng::ObjectRef OBJ_ContinueMenu;
  eng::ObjectRef OBJ_ContinueAdBtn;
  eng::ObjectRef OBJ_SkipBtn;
  eng::Ref<eng::Image> Img_CircleSlider;
  eng::ObjectRef OBJ_OptionMenu;
  eng::ObjectRef OBJ_ExitMenu;
  eng::ObjectRef OBJ_SkinMenu;
  eng::ObjectRef OBJ_TrackMenu;

  // --- Layout (scene) ---
  eng::ObjectRef StandardPos;  ///< its world x yields the upper layout offset
  eng::Ref<eng::LayoutBox> Rect_UpperMainUi;
  eng::Ref<eng::LayoutBox> Rect_UpperSkinUi;
  eng::Ref<eng::LayoutBox> Rect_UpperTrackUi;
  eng::Ref<eng::LayoutBox> Rect_StartBtn;

  // --- Experience, tracks and skins ---
  int Num_UserLevel = 0;       ///< the player's level ("userLevel")
  int Num_CurrentUserExp = 0;  ///< all experience earned ("currentUserExp")
  int Num_OldUserExp = 0;      ///< experience already counted into the bar ("oldUserExp")
  int Num_NextUserExp = 0;     ///< experience at which the current bar is full
  int Num_TempScore = 0;       ///< metres shown by the score count-up
  int Num_CurrentTrack = 0;    ///< chosen track ("track")
  int Num_RandomTrack = 0;     ///< 1 while tracks are random ("randomtrack")
  int Num_TempTrack = 0;       ///< the track on show
  int Num_CurrentSkin = 0;     ///< chosen skin ("selectskin")
  int Num_RandomSkin = 0;      ///< 1 while skins are random ("randomskin")
  int Num_DailyDate = 0;       ///< the day (YYYYMMDD, UTC) of the daily run being played; 0 in other runs
  int Num_DailyTrack = -1;     ///< the track of the daily run being played (-1: none)
  int Num_DailyNews = 0;       ///< 1 when the daily run just ended was the day's best

  // --- Levels (scene; progression/Levels.cpp) ---
  eng::Ref<eng::ProgressBar> UserLevelSlider;  ///< the experience bar of the current level
  eng::Ref<eng::Text> Txt_UserLevel;           ///< the level, "{0}"
  eng::Ref<eng::Text> Txt_UserExp;             ///< counted experience " / " threshold
  eng::ObjectRef OBJ_TouchLockImg;             ///< blocks the menu while a count or celebration runs
  eng::ObjectRef OBJ_PresentImg;               ///< the level-up picture
  eng::ObjectRef OBJ_PresentEff;               ///< level-up effect; the reward coins sit under it
  eng::ObjectRef OBJ_PresentEff2;              ///< shown while a count or celebration runs

  // --- Tracks (scene; progression/Tracks.cpp) ---
  std::vector<eng::Asset<eng::Material>> Mat_Cylinder;  ///< one cylinder material per track
  eng::Ref<eng::Text> Txt_CurrentTrack;        ///< the viewed track, counted from 1
  eng::Ref<eng::Text> Txt_UnlockAllTrck;       ///< the track count, "20/20"
  eng::ObjectRef OBJ_TrackSelectBtnR;          ///< browse right
  eng::ObjectRef OBJ_TrackSelectBtnL;          ///< browse left
  eng::ObjectRef OBJ_TrackSelectIMG;           ///< the selected mark
  eng::ObjectRef OBJ_TrackRandomIMG;           ///< the random mark

  // --- Skins (scene; progression/Skins.cpp) ---
  std::vector<eng::ObjectRef> OBJ_Skins;       ///< the skin menu's slots by skin number
  eng::ObjectRef OBJ_SkinSelect;               ///< the selection mark
  eng::ObjectRef OBJ_RandomBTN;                ///< the skin menu's random button
  eng::Ref<eng::Text> Txt_UnlockSkin;          ///< the skin count

  // --- Start-up, music, back key (game/GameMnger.cpp) ---
  void Start() override;
  /// Plays music clip Nem from its beginning on AS, replacing what played.
  void SoundPlay(int Nem);
  /// Shows the skip control (0.3 s after a crash).
  void HomeBtnON();
  /// Timed routine: answers the back key once a frame, by state.
  eng::Routine BackKey();
  /// The upper layout offset D = (0.4 - x) * 1000, x the world x of StandardPos.
  float UpperLayoutOffset() const;
  void ApplyUpperLayout();

  // --- Run start, speed and score (game/RunFlow.cpp) ---
  void GameStart();
  /// The main menu's daily card: today's run (its stage order and track drawn from the date).
  void DailyStart();
  void GameStart2();
  void TapGuideClose();
  void ScoreTimerStart();
  void ScoreTimerStop();
  eng::Routine ScoreTimer();
  /// Speed ceiling for a score in metres.
  static float SpeedCeiling(int score);
  /// The last ceiling and one step over it: the score routine never runs the game faster, and
  /// neither does a continue.
  static float TopSpeed();

  // --- Crash, continue and replay (game/RunFlow.cpp) ---
  void ReplayCount();
  eng::Routine ReplayCountTimer();
  void Continue_Coin();
  void Continue_Ad();
  void Continue();
  void PlayerShieldOff();
  void Replay();
  void BoxDelete();
  void BallPosReset();

  // --- Options and exit (game/Options.cpp) ---
  void OptionMenuOpen();
  void OptionMenuClose();
  void OptionBGM();
  void OptionSFX();
  /// The next scene scale (the game's choice, 100 %, 75 %, 50 %, round again); saved at once.
  void OptionQuality();
  /// Applies Num_Quality to the renderer's scale and the option menu's text.
  void ApplyQuality();
  void ExitOpen();
  void ExitClose();
  void Exit();
  void GoReview();
  void GoCorvella();

  // --- Stage order (field/StageOrder.cpp) ---
  void NoRandomIdx();
  void RandomIdx();

  // --- What the play field changes (field/StageOrder.cpp): field/ writes no field above ---
  /// Adds n coins to the balance and shows it.
  void AddCoins(int n);
  /// Writes the balance under "coin" (reward coins that reached the counter are kept).
  void SaveCoins();
  /// Taps on the play field are ignored while locked (a fence bounce locks them briefly).
  void LockTouch(bool locked);
  /// group is the stage group releasing boxes now (OBJ_TempBoxCtrl).
  void SetLiveStageGroup(eng::Object& group);
  /// The wait before the next box release, scaled seconds (Num_NextBlockTime).
  void SetNextBlockTime(float seconds);
  /// Moves the stage order on by one, back to its start after the last (Num_ClearStage), and
  /// returns the template of the group now due; nullptr when the order names none.
  eng::Object* NextStageGroup();

  // --- Levels (progression/Levels.cpp) ---
  /// Timed routine: sets up the level bar from the saved values, celebrates a new best score,
  /// puts the track on the cylinder and starts ExpCount while experience is left to count.
  eng::Routine UserLevel();
  /// Timed routine: counts the run's experience into the bar; raises the level on a full bar.
  eng::Routine ExpCount();
  /// Reports the level achievements for the current level.
  void Achive_LevelUp();
  /// Plays a sound effect through the ball (BallC).
  void PlayBallSound(int index);

  // --- Tracks (progression/Tracks.cpp) ---
  /// The sky colour of track Num_TempTrack (nothing outside 0..19).
  void TrackColor();
  /// A random track other than the one in use, on the cylinder and the sky; not saved.
  void RandomTrack();
  void TrackMenuOpen();
  /// Menu text, cylinder, marks and browse buttons for the viewed track.
  void TrackBtnCheck();
  void TrackBtnR();
  void TrackBtnL();
  /// The viewed track becomes the track in use; saved, random mode off.
  void TrackSelect();
  /// Random mode on (saved); the pick comes when the menu closes.
  void TrackRandomSelect();
  void TrackMenuClose();
  /// Gives the cylinder the material of track `track` (nothing when there is none).
  void PutTrackOnCylinder(int track);

  // --- Skins (progression/Skins.cpp) ---
  void SkinMenuOpen();
  void SkinMenuClose();
  /// Random mode on; the pick comes when the menu closes.
  void SelectRandomSkin();
  /// Puts on a random skin other than the one worn (random mode).
  void RandomSkins();
  /// Moves the selection mark onto an object's place.
  void MoveSkinMark(const eng::ObjectRef& onto);

  // --- Helpers shared by the files above ---
  static void SetActive(const eng::ObjectRef& o, bool active);
  void SetText(const eng::Ref<eng::Text>& t, const std::string& s);
  void ShowCoins();
};

/// The game manager on the main camera of the current scene (nullptr when none).
GameMnger* FindGameManager();
