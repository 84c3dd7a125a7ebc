#pragma once
// On every box of a stage group: the wait before the next release, and the box's lifetime of
// six seconds once released.
#include "engine/core/Component.h"

class BoxTimer : public eng::Component {
  ENG_COMPONENT(BoxTimer)

  float Num_StartTime = 0.0f;  ///< seconds after this box's release before the next one

  /// Lifetime of a released box, seconds of game time.
  static constexpr float kLifetime = 6.0f;

  /// The release (the box is first switched on): its destruction is scheduled.
  void OnEnable() override;
  /// Removes the box at the end of this frame (end of a run); the game manager's BoxDelete
  /// relies on the cylinder's child count not changing while it loops.
  void GameoverDestroy();

 private:
  bool scheduled_ = false;
};
