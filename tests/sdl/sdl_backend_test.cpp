/*
 * Tests the SDL platform layer, from its plain conversions up to a whole backend. Two table tests
 * call free functions without creating a window: scancode to DirectInput code, and window point to
 * 800x600 client point. The last test takes one backend through window creation, presenting, mode
 * switches, events and input.
 */
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/dinput8.h"

namespace {

TEST(SdlKeys, ScancodesMapToDirectInputCodes) {
  // Scancodes are USB usage numbers; the keypad keeps codes of its own.
  struct Case {
    int scancode;
    std::uint8_t code;
  };
  const Case cases[] = {
      {40, DIK_RETURN},
      {41, DIK_ESCAPE},
      {82, DIK_UP},
      {81, DIK_DOWN},
      {4, 0x1E},    // A
      {39, 0x0B},   // 0
      {44, 0x39},   // space
      {58, 0x3B},   // F1
      {225, 0x2A},  // left shift
      {88, 0x9C},   // keypad Enter
      {96, 0x48},   // keypad 8
      {0, 0},       // none
  };
  for (const Case& c : cases) EXPECT_EQ(DirectInputKeyCode(c.scancode), c.code) << c.scancode;
}

TEST(SdlPointer, WindowPointsMapBackThroughTheLetterbox) {
  struct Case {
    int x, y, windowWidth, windowHeight;
    ClientPoint expected;
  };
  // At 1920x1080 the scale is min(2.4, 1.8) = 1.8, so the picture is 1440 wide with 240 pixel
  // bars: 1679 gives 1439 / 1.8 = 799. On the bar, 239 gives -0.55, which must round down to -1;
  // rounding towards zero would put it on the picture.
  const Case cases[] = {
      {0, 0, 800, 600, {0, 0}},               // a window: 1:1
      {-100, 700, 800, 600, {-100, 700}},     // and outside it
      {240, 0, 1920, 1080, {0, 0}},           // 1.8x, bars left and right
      {1679, 1079, 1920, 1080, {799, 599}},
      {239, 540, 1920, 1080, {-1, 300}},      // on the left bar
      {0, 60, 1600, 1320, {0, 0}},            // 2x, bars top and bottom
  };
  for (const Case& c : cases) {
    const ClientPoint point = ClientPointOfWindowPoint(c.x, c.y, c.windowWidth, c.windowHeight, 800, 600);
    EXPECT_EQ(point.x, c.expected.x) << c.x << "," << c.y;
    EXPECT_EQ(point.y, c.expected.y) << c.x << "," << c.y;
  }
}

TEST(SdlBackend, RunsOnTheDummyDriver) {
  // Set before the backend exists, because SDL picks its video driver when video starts.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlBackend backend;
  ASSERT_TRUE(backend.GraphicsAvailable());
  ASSERT_TRUE(backend.CreateMainWindow("ルモの灯", 800, 600, 0, 0));
  EXPECT_TRUE(backend.GraphicsAvailable());
  backend.ShowMainWindow();
  const std::vector<std::uint32_t> frame(800 * 600, 0xFF203040u);
  backend.Present(frame.data(), 800, 600, 800);
  EXPECT_TRUE(backend.SetDisplayMode(1));
  EXPECT_TRUE(backend.SetDisplayMode(0));
  backend.Present(frame.data(), 800, 600, 800);
  WindowEvent event;
  // Ends only when no event is left, so the input reads below follow a drained queue.
  while (backend.PollEvent(&event)) {
  }
  std::uint8_t keys[256];
  backend.ReadKeyboard(keys);
  EXPECT_EQ(keys[DIK_RETURN], 0);
  EXPECT_EQ(backend.ReadMouse().wheel, 0);
}

}  // namespace
