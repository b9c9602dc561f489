#include "text/letter.h"

#include <string>

namespace {
const char* kText = "a; [b] c";  // ; and brackets must not upset the line count
}  // namespace

#include "core/application_object.h"
#include "core/graphics_device.h"
