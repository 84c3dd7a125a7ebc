/*
 * Hands the play field's component classes to the engine's type registry, one call per class; a
 * class added to the field needs both its header included above and its own line in the function
 * below.
 */
#include "field/FieldTypes.h"

#include "field/AirplaneRotate.h"
#include "field/BallControl.h"
#include "field/BoxControl.h"
#include "field/BoxDestroy.h"
#include "field/BoxScale.h"
#include "field/BoxTimer.h"
#include "field/CoinMoving.h"
#include "field/ColliderFence.h"
#include "field/FollowObject.h"
#include "field/PlayerMovement.h"
#include "field/RestCue.h"

void RegisterFieldTypes() {
  eng::RegisterType<BallControl>();
  eng::RegisterType<ColliderFence>();
  eng::RegisterType<AirplaneRotate>();
  eng::RegisterType<PlayerMovement>();
  eng::RegisterType<BoxControl>();
  eng::RegisterType<BoxTimer>();
  eng::RegisterType<BoxDestroy>();
  eng::RegisterType<BoxScale>();
  eng::RegisterType<FollowObject>();
  eng::RegisterType<CoinMoving>();
  eng::RegisterType<RestCue>();
}
