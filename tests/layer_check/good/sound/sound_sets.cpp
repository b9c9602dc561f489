#include "sound/sound_sets.h"
#include "core/load_batch.h"
