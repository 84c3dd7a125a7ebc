#pragma once
// A stage group: releases its boxes one by one onto the turning cylinder, then sends out the
// next group of the run's stage order and removes itself.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/time/Routine.h"

class GameMnger;

class BoxControl : public eng::Component {
  ENG_COMPONENT(BoxControl)

  eng::Ref<GameMnger> GM;                   ///< looked up on the main camera when the release begins
  std::vector<eng::ObjectRef> OBJ_BoxCroup; ///< the group's boxes in release order (switched off)
  int Num_Box = 0;                          ///< index of the next box to release

  /// Starts the release routine "BoxCtrl"; it runs at once up to its first wait.
  void GameStart();
  /// Stops this group's "BoxCtrl" routine, if it runs.
  void BoxCtrlStop();
  /// Removes the group's object (with any boxes not yet released) at the end of this frame;
  /// its routine stops now, so no box comes out after the run has been cleared.
  void GameoverDestroy();

  /// The release routine (see GameStart).
  eng::Routine BoxCtrl();
};
