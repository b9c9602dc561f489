// The switch between a window and full screen that the title's and the
// right-click menu's display buttons make.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

// Replaces the graphics device's Direct3D object by a new one, releasing the
// old one, then switches the device's main window to `mode` (0 windowed,
// 1 full screen; the mode in force switches nothing). When no new object can
// be made the old one stays and nothing is switched: E_FAIL, and the player
// is told nothing.
HRESULT SwitchDisplayMode(std::int32_t mode);
