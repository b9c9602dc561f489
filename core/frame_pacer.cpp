/*
 * Computes each frame's slot from the window's start and frame count, so truncation errors don't
 * add up within a window.
 */
#include "core/frame_pacer.h"

#include <cmath>

#include "platform/system.h"

namespace {
double Now() { return static_cast<double>(GetTickCount64Ms()); }
}  // namespace

FramePacer& GetFramePacer() {
  static FramePacer pacer;
  return pacer;
}

FramePacer::FramePacer() : start(Now()) {}

void FramePacer::Wait() {
  ++count;
  const double now = Now();
  // With start 0, frame 1 has slot 16 and is skipped only once the clock passes 33.3.
  if (now > start + interval * (static_cast<double>(count) + 1.0)) {
    drawFlag = 0;
  } else {
    const double slot = std::trunc(start + interval * static_cast<double>(count));
    SleepPast(static_cast<std::uint64_t>(slot));
    drawFlag = 1;
  }
  if (Now() - start >= 1000.0) {
    start = Now();
    count = 0;
  }
}
