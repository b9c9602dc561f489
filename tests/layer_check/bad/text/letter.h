// A glyph quad; "text/" and "sound/" are siblings.
#pragma once

#include "drawables/square2d.h"
  #  include <sound/vox.h>
