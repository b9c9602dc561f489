// A service of the core includes the platform.
#include "core/frame_pacer.h"
#include "platform/system.h"
