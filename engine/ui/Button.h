#pragma once
// A control that calls an operation by name when tapped: pointer down inside it and up inside
// it again, with nothing covering it. The operation is looked up once (when the button starts,
// or on its first tap if that comes sooner), never per tap.
//
// While pressed, the Image, Text and ProgressBar on the same object are tinted by
// pressedColor; while not interactable, by disabledColor (and taps on it do nothing, though
// it still covers what lies beneath).
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflection.h"

namespace eng {

class Button : public Component {
  ENG_COMPONENT(Button)

  // --- Fields ---
  ObjectRef target;            ///< "target": the object whose component receives the call
  /// "component": type name of that component; empty takes the first component of the target
  /// that has the operation.
  std::string component;
  std::string operation;       ///< "operation": the operation's name
  float argNumber = 0.0f;      ///< "argNumber": argument of an operation that takes a number (rounded for integers)
  std::string argText;         ///< "argText": argument of an operation that takes a text
  bool interactable = true;    ///< "interactable"
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};   ///< "pressedColor", tint while pressed
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};  ///< "disabledColor", tint while not interactable

  /// "pressed": held down on it and the pointer still over it (read-only).
  bool Pressed() const { return pressed_; }
  /// The tint the widgets on this object are drawn with now.
  glm::vec4 Tint() const;

  /// Looks the target and the operation up; false and a reason when either is missing.
  /// Done by Start; call it after loading to refuse a scene whose buttons are miswired.
  bool Wire(std::string* error = nullptr);
  /// Calls the operation now (nothing when miswired or the target is gone).
  void Click();
  /// What a completed tap or the keyboard's tap button on the focused control does.
  void Press();

  void Start() override;

 private:
  friend class Ui;
  bool pressed_ = false;
  bool wired_ = false;
  bool wireFailed_ = false;  // logged once, not per tap
  ObjectRef targetObject_;
  Component* targetComponent_ = nullptr;
  const OpInfo* op_ = nullptr;
  Value arg_;
};

}  // namespace eng
