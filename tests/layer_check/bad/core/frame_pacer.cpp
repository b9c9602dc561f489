#include "core/frame_pacer.h"

#include <cstdint>

#include "platform/system.h"
#include "core/scene_manager.h"
