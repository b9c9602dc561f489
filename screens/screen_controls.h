// Small pieces the screens share: the hit test of their controls and the
// deletion of the plain quads they own.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"

// True when x..x+w holds px and y+dy..y+dy+h holds py, x, y, w, h being the
// quad's position and size truncated to integers (both edges inside).
inline bool IsPointerOn(const Square2D& quad, std::int32_t px, std::int32_t py, std::int32_t dy = 0) {
  const auto x = static_cast<std::int32_t>(quad.position[0]);
  const auto y = static_cast<std::int32_t>(quad.position[1]) + dy;
  const auto w = static_cast<std::int32_t>(quad.size[0]);
  const auto h = static_cast<std::int32_t>(quad.size[1]);
  return x <= px && px <= x + w && y <= py && py <= y + h;
}

// Deletes a quad made as a plain Square2D (its own destructor is the right
// one, though not virtual); the pointer becomes null.
inline void DeleteQuad(Square2D*& quad) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete quad;
#pragma GCC diagnostic pop
  quad = nullptr;
}
