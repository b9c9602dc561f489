// Whether the main window has the input focus, shared between the message
// queue (which learns it from the backend's focus events as they become
// messages) and the input devices (whose reads fail once focus was lost).
// Internal to platform/.
#pragma once

#include <cstdint>

// The window starts with the focus, as a freshly shown main window does.
void SetInputFocus(bool focused);
bool HasInputFocus();
// Counts focus losses; a device acquired at an older count has lost its input.
std::uint32_t InputFocusLosses();
// Back to the start state (focus, no losses).
void ResetInputFocus();
