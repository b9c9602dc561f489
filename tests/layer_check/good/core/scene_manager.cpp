// The top of the core may include every layer.
#include "core/scene_manager.h"
#include "sound/sound_sets.h"
#include "text/letter.h"
#include "screens/title_screen.h"
