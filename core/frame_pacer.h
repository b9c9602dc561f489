// Frame pacing at 1000/60 ms per frame against the millisecond clock.
#pragma once

#include <bit>
#include <cstdint>

class FramePacer {
 public:
  // The float nearest 1000/60 ms, the frame interval the schedule is built
  // on; widened to double so that every slot lands where the float one does.
  static constexpr double kInterval = static_cast<double>(std::bit_cast<float>(0x41855555u));

  // Starts the first one-second window at the current clock reading.
  FramePacer();

  // Waits for the next frame's slot (until the clock passes it). A frame whose
  // wait begins more than one interval after its slot does not wait and is
  // not drawn (drawFlag 0). About once a second the schedule is re-based on
  // the clock, which also drops the debt of late frames.
  void Wait();

  double interval = kInterval;  // milliseconds per frame
  // Milliseconds since program start at which the current window began. The
  // program-start clock held in a double stays exact for any run length.
  double start = 0.0;
  std::uint32_t count = 0;   // frames counted in the current window
  std::int32_t drawFlag = 1;  // 1 when the current frame is to be drawn
};

FramePacer& GetFramePacer();
