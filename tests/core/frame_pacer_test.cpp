#include <cstdint>

#include <gtest/gtest.h>

#include "core/frame_pacer.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"

namespace {

TEST(FramePacerTest, IntervalIsTheFloatNearestOneSixtiethOfASecond) {
  EXPECT_EQ(static_cast<float>(FramePacer::kInterval), 1000.0f / 60.0f);
  EXPECT_DOUBLE_EQ(FramePacer::kInterval, 16.666666030883789);
}

// Frame k of a window is released once the clock passes trunc(start + k x
// interval); the float interval is a little under 1000/60, so frames 3 and 6
// are released at 50 and 100.
TEST(FramePacerTest, FramesAreReleasedOnTheirSlots) {
  HeadlessBackend backend;
  FramePacer pacer;
  const std::uint64_t released[] = {17, 34, 50, 67, 84, 100};
  for (std::uint64_t expected : released) {
    pacer.Wait();
    EXPECT_EQ(GetTickCount64Ms(), expected);
    EXPECT_EQ(pacer.drawFlag, 1);
  }
}

TEST(FramePacerTest, LateFrameDoesNotWaitAndIsNotDrawn) {
  HeadlessBackend backend;
  FramePacer pacer;
  pacer.Wait();  // frame 1 at 17
  backend.AdvanceMs(34);  // 51: more than one interval after frame 2's slot (33.3)
  const std::uint64_t before = GetTickCount64Ms();
  pacer.Wait();
  EXPECT_EQ(pacer.drawFlag, 0);
  EXPECT_EQ(GetTickCount64Ms(), before);
  // Frame 3's slot (49) has passed but it is not late by a whole interval.
  pacer.Wait();
  EXPECT_EQ(pacer.drawFlag, 1);
  EXPECT_EQ(GetTickCount64Ms(), before);
}

TEST(FramePacerTest, ScheduleIsRebasedAfterOneSecond) {
  HeadlessBackend backend;
  FramePacer pacer;
  pacer.Wait();
  backend.AdvanceMs(1200 - GetTickCount64Ms());
  pacer.Wait();  // late, and 1200 ms into the window
  EXPECT_EQ(pacer.count, 0u);
  EXPECT_EQ(pacer.start, 1200.0);
  pacer.Wait();  // frame 1 of the new window: the late debt is gone
  EXPECT_EQ(pacer.drawFlag, 1);
  EXPECT_EQ(GetTickCount64Ms(), 1217u);
}

// Hours into a run the start still holds the exact millisecond: a float
// would have rounded 2^24 + 1 down and released the frame a millisecond early.
TEST(FramePacerTest, StartStaysExactLongIntoTheRun) {
  HeadlessBackend backend;
  backend.AdvanceMs((1u << 24) + 1);
  FramePacer pacer;
  pacer.Wait();
  EXPECT_EQ(GetTickCount64Ms(), (1u << 24) + 1 + 17);
}

}  // namespace
