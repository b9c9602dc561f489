#include "text/letter.h"

#include <vector>

#include "core/graphics_device.h"
#include "drawables/square2d.h"
// #include "core/scene_manager.h" is only a comment here.
