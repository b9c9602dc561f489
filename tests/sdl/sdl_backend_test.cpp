#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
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

TEST(SdlPresent, TheLetterboxIsWhereThePointerMapsFrom) {
  struct Case {
    int windowWidth, windowHeight;
    WindowRect expected;
  };
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}},       // a window
      {1920, 1080, {240, 0, 1440, 1080}}, // bars left and right
      {1600, 1320, {0, 60, 1600, 1200}},  // bars top and bottom
      {1366, 768, {171, 0, 1024, 768}},   // an odd bar width
      {0, 600, {0, 0, 0, 0}},             // no window yet
  };
  for (const Case& c : cases) {
    const WindowRect box = LetterboxRect(c.windowWidth, c.windowHeight, 800, 600);
    EXPECT_EQ(box.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(box.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(box.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(box.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
    if (box.width == 0) continue;
    // The picture's corners map back to the client's corners.
    const ClientPoint first = ClientPointOfWindowPoint(box.x, box.y, c.windowWidth, c.windowHeight, 800, 600);
    const ClientPoint last = ClientPointOfWindowPoint(box.x + box.width - 1, box.y + box.height - 1, c.windowWidth,
                                                      c.windowHeight, 800, 600);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(last.x, 799);
    EXPECT_EQ(last.y, 599);
  }
}

TEST(SdlPresent, PathFollowsTheHintThenWhatTheRendererDrawsOn) {
  auto renderer = [](const char* name, bool software, const char* gl) {
    return RendererFacts{true, software, name, gl};
  };
  const RendererFacts none;
  const RendererFacts gpu = renderer("opengl", false, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)");
  const RendererFacts llvmpipe = renderer("opengl", false, "llvmpipe (LLVM 15.0.6, 256 bits)");
  struct Case {
    const char* hint;
    RendererFacts renderer;
    PresentPath expected;
  };
  const Case cases[] = {
      {nullptr, gpu, PresentPath::Renderer},
      {nullptr, renderer("opengles2", false, "Mali-G52"), PresentPath::Renderer},
      {nullptr, llvmpipe, PresentPath::WindowSurface},
      {nullptr, renderer("opengl", false, "softpipe"), PresentPath::WindowSurface},
      {nullptr, renderer("opengles2", false, "Software Rasterizer"), PresentPath::WindowSurface},
      {nullptr, renderer("opengl", false, "Mesa X11 swrast"), PresentPath::WindowSurface},
      {nullptr, renderer("software", true, ""), PresentPath::WindowSurface},
      {nullptr, none, PresentPath::WindowSurface},
      {"0", gpu, PresentPath::WindowSurface},
      {"false", gpu, PresentPath::WindowSurface},
      {"Software", gpu, PresentPath::WindowSurface},
      {"1", llvmpipe, PresentPath::Renderer},
      {"opengl", llvmpipe, PresentPath::Renderer},
      {"1", none, PresentPath::WindowSurface},  // nothing to force
      {"", llvmpipe, PresentPath::WindowSurface},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePresentPath(c.hint, c.renderer), c.expected)
        << (c.hint != nullptr ? c.hint : "(unset)") << " " << c.renderer.name << " " << c.renderer.glRenderer;
  }
}

// Whether this process has any OpenGL or EGL library, or a driver of Mesa's,
// mapped.
std::string GlMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    for (const char* library : {"/libGL.", "/libGLX", "/libEGL", "/libLLVM", "_dri.so"}) {
      if (line.find(library) != std::string::npos) return line;
    }
  }
  return "";
}

// SDL's offscreen driver draws with OpenGL through EGL, which Mesa gives on
// llvmpipe where there is no GPU: the probe learns that in its child, and the
// program takes the window surface with nothing of OpenGL loaded.
TEST(SdlPresent, ASoftwareRendererIsLearnedWithoutLoadingIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  const RendererFacts facts = RendererProbe().Result();
  if (!facts.exists || ChoosePresentPath(nullptr, facts) != PresentPath::WindowSurface) {
    GTEST_SKIP() << "the offscreen driver has no software renderer here: '" << facts.name << "' '"
                 << facts.glRenderer << "'";
  }
  EXPECT_EQ(GlMapped(), "");
  SdlBackend backend;
  ASSERT_TRUE(backend.CreateMainWindow("ルモの灯", 800, 600, 0, 0));
  ASSERT_TRUE(backend.GraphicsAvailable());
  EXPECT_EQ(backend.CurrentPresentPath(), PresentPath::WindowSurface);
  const std::vector<std::uint32_t> frame(800 * 600, 0xFF203040u);
  backend.Present(frame.data(), 800, 600, 800);
  EXPECT_EQ(GlMapped(), "");
}

// The window of the backend (the only one on the dummy driver).
SDL_Window* OnlyWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

std::uint32_t SurfacePixel(SDL_Surface* surface, int x, int y) {
  return *reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                 y * surface->pitch + x * 4) &
         0xFFFFFFu;
}

TEST(SdlPresent, WindowSurfaceShowsTheFrameAndThenOnlyTheChangedRectangle) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlBackend backend;
  ASSERT_TRUE(backend.CreateMainWindow("ルモの灯", 800, 600, 0, 0));
  ASSERT_TRUE(backend.GraphicsAvailable());
  // The dummy driver has no accelerated renderer.
  EXPECT_EQ(backend.CurrentPresentPath(), PresentPath::WindowSurface);
  SDL_Window* window = OnlyWindow();
  ASSERT_NE(window, nullptr);
  std::vector<std::uint32_t> frame(800 * 600, 0xFF203040u);
  backend.Present(frame.data(), 800, 600, 800);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->format->BytesPerPixel, 4);
  EXPECT_EQ(SurfacePixel(surface, 0, 0), 0x203040u);
  EXPECT_EQ(SurfacePixel(surface, 799, 599), 0x203040u);
  // A rectangle of the frame changes, and a pixel outside it too: only
  // the rectangle is shown again.
  for (int y = 100; y < 120; ++y) {
    for (int x = 200; x < 260; ++x) frame[y * 800 + x] = 0xFFFF8000u;
  }
  frame[0] = 0xFF00FF00u;
  backend.PresentRect(frame.data(), 800, 600, 800, Rect{200, 100, 260, 120});
  EXPECT_EQ(SurfacePixel(surface, 200, 100), 0xFF8000u);
  EXPECT_EQ(SurfacePixel(surface, 259, 119), 0xFF8000u);
  EXPECT_EQ(SurfacePixel(surface, 260, 119), 0x203040u);
  EXPECT_EQ(SurfacePixel(surface, 0, 0), 0x203040u);
  // A rectangle reaching outside the frame is clipped to it.
  backend.PresentRect(frame.data(), 800, 600, 800, Rect{-50, -50, 1, 1});
  EXPECT_EQ(SurfacePixel(surface, 0, 0), 0x00FF00u);
  // Full screen (the dummy display is 1024x768): the picture scaled.
  ASSERT_TRUE(backend.SetDisplayMode(1));
  backend.Present(frame.data(), 800, 600, 800);
  surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  const WindowRect box = LetterboxRect(surface->w, surface->h, 800, 600);
  EXPECT_EQ(SurfacePixel(surface, box.x + box.width / 2, box.y + box.height / 2), 0x203040u);
  EXPECT_EQ(SurfacePixel(surface, box.x + box.width * 230 / 800, box.y + box.height * 110 / 600), 0xFF8000u);
  ASSERT_TRUE(backend.SetDisplayMode(0));
  backend.PresentRect(frame.data(), 800, 600, 800, Rect{0, 0, 0, 0});
  surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->w, 800);
  // The window's new surface holds the last frame again.
  EXPECT_EQ(SurfacePixel(surface, 230, 110), 0xFF8000u);
  EXPECT_EQ(SurfacePixel(surface, 0, 0), 0x00FF00u);
}

// The frame pacer's wait: one sleep, ending once the clock reads past the
// millisecond.
TEST(SdlBackend, SleepsUntilTheClockPassesTheMillisecond) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlBackend backend;
  for (int i = 0; i < 20; ++i) {
    const std::uint64_t until = backend.NowMs() + static_cast<std::uint64_t>(i % 3);
    backend.SleepPastMs(until);
    EXPECT_GT(backend.NowMs(), until);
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
