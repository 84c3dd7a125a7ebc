/*
 * Fills two engine tables: the layer names and the component types. RegisterGameTypes declares the
 * layers first, then registers the types named here and calls the field and presentation
 * registrations for theirs.
 */
#include "game/GameTypes.h"

#include "engine/core/Reflection.h"
#include "base/GameMnger.h"
#include "base/Layers.h"
#include "field/FieldTypes.h"
#include "game/BlobShadow.h"
#include "game/DailyCard.h"
#include "game/ResumeGuard.h"
#include "game/RunFeedback.h"
#include "game/SceneMoveLogo.h"
#include "presentation/PresentationTypes.h"
#include "presentation/ScreenEdgeMarker.h"
#include "progression/SkinSelect.h"
#include "services/AdsMnger.h"
#include "services/ServiceScreens.h"
#include "services/SocialMnger.h"

void layers::Declare() {
  std::vector<std::string> names;
  // Starts at 1, so kNames[0] is never passed on; with names {a, b, c} the engine gets b and c, in
  // that order.
  for (size_t i = 1; i < kNames.size(); ++i) names.emplace_back(kNames[i]);
  eng::Layers::Declare(names);
}

void RegisterGameTypes() {
  layers::Declare();
  eng::RegisterType<GameMnger>();
  eng::RegisterType<SceneMoveLogo>();
  eng::RegisterType<ResumeGuard>();
  eng::RegisterType<DailyCard>();
  eng::RegisterType<BlobShadow>();
  eng::RegisterType<RunFeedback>();
  eng::RegisterType<ScreenEdgeMarker>();
  eng::RegisterType<SkinSelect>();
  eng::RegisterType<AdsMnger>();
  eng::RegisterType<SocialMnger>();
  eng::RegisterType<RewardVideoScreen>();
  eng::RegisterType<LeaderboardScreen>();
  eng::RegisterType<AchievementScreen>();
  RegisterFieldTypes();
  RegisterPresentationTypes();
}
