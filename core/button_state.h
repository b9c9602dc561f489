// The state of one key or mouse button as seen in the current frame.
#pragma once

#include <cstdint>

enum ButtonState : std::int32_t {
  ButtonUp = 0,        // up, and up (or released) in the previous frame
  ButtonReleased = 1,  // went up in this frame
  ButtonPressed = 2,   // went down in this frame
  ButtonHeld = 3,      // down, and not up in the previous frame
};

// The state of this frame from the previous one and whether the button is
// down now. A button released in one frame and down again in the next is
// held, never pressed.
inline constexpr ButtonState NextButtonState(std::int32_t previous, bool down) {
  if (down) return previous == ButtonUp ? ButtonPressed : ButtonHeld;
  return (previous == ButtonPressed || previous == ButtonHeld) ? ButtonReleased : ButtonUp;
}
