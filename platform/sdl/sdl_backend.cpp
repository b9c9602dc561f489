#include "platform/sdl/sdl_backend.h"

#include "platform/sdl/close_signals.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// SDL scancodes (physical keys, like DirectInput's codes) to DirectInput key
// codes. The keypad keeps its own codes: keypad Enter is not Return, keypad 8
// is not Up.
struct KeyMapping {
  SDL_Scancode scancode;
  std::uint8_t code;
};

constexpr KeyMapping kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// The window icon, drawn here: a small flame over an oil dish, 32x32 ARGB.
std::array<std::uint32_t, 32 * 32> DrawIcon() {
  std::array<std::uint32_t, 32 * 32> pixels{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float px = static_cast<float>(x) + 0.5f - 16.0f;
      const float py = static_cast<float>(y) + 0.5f;
      std::uint32_t colour = 0;
      // The flame: a drop, round at the bottom (centre y = 19, radius 7),
      // narrowing to a tip at y = 3.
      const float width = py < 19.0f ? 7.0f * std::sqrt(std::max(0.0f, (py - 3.0f) / 16.0f))
                                     : std::sqrt(std::max(0.0f, 49.0f - (py - 19.0f) * (py - 19.0f)));
      if (py >= 3.0f && py <= 26.0f && width > 0.0f && std::fabs(px) < width) {
        const float inner = 1.0f - std::fabs(px) / width;  // 1 on the axis, 0 at the edge
        const float heat = std::min(1.0f, inner * 1.4f * std::min(1.0f, (py - 3.0f) / 10.0f));
        const auto red = static_cast<std::uint32_t>(230.0f + 25.0f * heat);
        const auto green = static_cast<std::uint32_t>(90.0f + 150.0f * heat);
        const auto blue = static_cast<std::uint32_t>(20.0f + 170.0f * heat * heat);
        const auto alpha = static_cast<std::uint32_t>(255.0f * std::min(1.0f, inner * 3.0f));
        colour = alpha << 24 | red << 16 | green << 8 | blue;
      }
      // The dish: a dark bronze band under the flame.
      if (y >= 26 && y <= 29 && std::fabs(px) < 13.0f - static_cast<float>(y - 26) * 2.0f) colour = 0xFF6A4A2Au;
      pixels[static_cast<std::size_t>(y * 32 + x)] = colour;
    }
  }
  return pixels;
}

}  // namespace

std::uint8_t DirectInputKeyCode(int scancode) {
  for (const KeyMapping& mapping : kKeyMap) {
    if (mapping.scancode == scancode) return mapping.code;
  }
  return 0;
}

ClientPoint ClientPointOfWindowPoint(int x, int y, int windowWidth, int windowHeight, int clientWidth, int clientHeight) {
  double scale = 1.0;
  if (windowWidth > 0 && windowHeight > 0 && clientWidth > 0 && clientHeight > 0) {
    scale = std::min(static_cast<double>(windowWidth) / clientWidth, static_cast<double>(windowHeight) / clientHeight);
  }
  const double barX = (windowWidth - clientWidth * scale) / 2.0;
  const double barY = (windowHeight - clientHeight * scale) / 2.0;
  return ClientPoint{static_cast<std::int32_t>(std::floor((x - barX) / scale)),
                     static_cast<std::int32_t>(std::floor((y - barY) / scale))};
}

WindowRect LetterboxRect(int windowWidth, int windowHeight, int clientWidth, int clientHeight) {
  if (windowWidth <= 0 || windowHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return WindowRect{};
  const double scale = std::min(static_cast<double>(windowWidth) / clientWidth,
                                static_cast<double>(windowHeight) / clientHeight);
  const int width = std::clamp(static_cast<int>(std::lround(clientWidth * scale)), 1, windowWidth);
  const int height = std::clamp(static_cast<int>(std::lround(clientHeight * scale)), 1, windowHeight);
  return WindowRect{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool HintForcesWindowSurface(const char* framebufferAcceleration) {
  if (framebufferAcceleration == nullptr) return false;
  const std::string hint = Lower(framebufferAcceleration);
  return hint == "0" || hint == "false" || hint == "software";
}

PresentPath ChoosePresentPath(const char* framebufferAcceleration, const RendererFacts& renderer) {
  if (HintForcesWindowSurface(framebufferAcceleration)) return PresentPath::WindowSurface;
  if (!renderer.exists) return PresentPath::WindowSurface;
  if (framebufferAcceleration != nullptr && *framebufferAcceleration != '\0') return PresentPath::Renderer;
  if (renderer.software || Lower(renderer.name) == "software") return PresentPath::WindowSurface;
  const std::string gl = Lower(renderer.glRenderer);
  for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (gl.find(rasteriser) != std::string::npos) return PresentPath::WindowSurface;
  }
  return PresentPath::Renderer;
}

namespace {

// What SDL's renderer is and, for OpenGL, on what its context draws.
RendererFacts DescribeRenderer(SDL_Renderer* renderer) {
  RendererFacts facts;
  SDL_RendererInfo info{};
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return facts;
  facts.exists = true;
  facts.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  facts.name = info.name != nullptr ? info.name : "";
  if (facts.name.rfind("opengl", 0) == 0 && SDL_GL_GetCurrentContext() != nullptr) {
    // The renderer's context is current: its GL_RENDERER names the driver
    // (llvmpipe and the like draw on the processor).
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
      if (const unsigned char* text = getString(kGlRenderer)) facts.glRenderer = reinterpret_cast<const char*>(text);
    }
  }
  return facts;
}

// The child's answer on the pipe: "1" or "0" for exists and software, the
// name and the GL renderer, each on a line of its own.
std::string EncodeFacts(const RendererFacts& facts) {
  auto line = [](std::string text) {
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    return text + '\n';
  };
  return line(facts.exists ? "1" : "0") + line(facts.software ? "1" : "0") + line(facts.name) + line(facts.glRenderer);
}

RendererFacts DecodeFacts(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  // A cut answer (the child died writing it) tells nothing.
  if (lines.size() != 4) return RendererFacts{};
  return RendererFacts{lines[0] == "1", lines[1] == "1", lines[2], lines[3]};
}

// How long the child may take: a driver's first start can be slow, a
// loaded machine slower.
constexpr int kProbeLimitMs = 15000;

[[noreturn]] void RunProbe(int answerFd, pid_t parent) {
  // It dies with the program, also when that is killed.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  // Its window is none of the program's windows.
  setenv("SDL_VIDEO_X11_WMCLASS", "lumo-probe", 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "lumo-probe", 1);
  RendererFacts facts;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    // As the program's window is made: hidden, then given the renderer.
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN)) {
      facts = DescribeRenderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED));
    }
  }
  const std::string answer = EncodeFacts(facts);
  for (std::size_t sent = 0; sent < answer.size();) {
    const ssize_t n = write(answerFd, answer.data() + sent, answer.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // No exit handlers, destructors or display shutdown of a copy of the
  // program: the process goes, and what it loaded with it.
  _exit(0);
}

}  // namespace

RendererProbe::RendererProbe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    RunProbe(fds[1], parent);
  }
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    return;
  }
  child_ = child;
  answerFd_ = fds[0];
}

RendererProbe::~RendererProbe() { EndChild(true); }

RendererFacts RendererProbe::Result() {
  if (answered_ || child_ <= 0) return facts_;
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeLimitMs);
  bool complete = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{answerFd_, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buffer[512];
    const ssize_t n = read(answerFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      complete = n == 0;  // the child closed the pipe: all of it is here
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  EndChild(!complete);
  facts_ = complete ? DecodeFacts(answer) : RendererFacts{};
  answered_ = true;
  return facts_;
}

void RendererProbe::EndChild(bool kill) {
  if (answerFd_ >= 0) close(answerFd_);
  answerFd_ = -1;
  if (child_ <= 0) return;
  if (kill) ::kill(child_, SIGKILL);
  while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}

SdlBackend::SdlBackend() {
  SDL_SetMainReady();
  // The frame pacer alone sets the pace: no waiting for the vertical blank.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Full screen must not change the display's mode or minimise on focus loss.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SIGTERM, SIGINT and SIGHUP are ours: each is a close request, and it
  // also ends a message box that is up (SDL's own handlers would only queue
  // a quit that nobody reads while the box waits).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The user's choice of present path, if any (SDL reads the hint from the
  // environment); then the window surface, where it is used, is the window's
  // own pixels and not a texture of yet another renderer (an environment
  // value still wins over this one).
  if (const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) {
    framebufferHint_ = hint;
    framebufferHintSet_ = true;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Where the renderer's kind decides the path (no hint, or an empty one),
  // a child process tries it now, while the program starts: one that draws
  // on the processor then never loads here.
  if (!framebufferHintSet_ || framebufferHint_.empty()) probe_ = std::make_unique<RendererProbe>();
  InstallCloseSignals();
  videoReady_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  if (!videoReady_) std::fprintf(stderr, "lumo: no video: %s\n", SDL_GetError());
}

SdlBackend::~SdlBackend() {
  DestroyRenderer();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoReady_) SDL_Quit();
  UninstallCloseSignals();
}

std::uint64_t SdlBackend::NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void SdlBackend::SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One sleep to the instant the clock turns past ms, not one wake-up a
// millisecond.
void SdlBackend::SleepPastMs(std::uint64_t ms) {
  std::this_thread::sleep_until(start_ + std::chrono::milliseconds(ms + 1));
}

DesktopRect SdlBackend::Desktop() {
  SDL_DisplayMode mode{};
  if (!videoReady_ || SDL_GetDesktopDisplayMode(0, &mode) != 0) return DesktopRect{800, 600};
  return DesktopRect{mode.w, mode.h};
}

bool SdlBackend::CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight, int /*x*/,
                                  int /*y*/) {
  // Without video there is no window, but the program goes on to the
  // graphics device, whose failure (GraphicsAvailable) it reports.
  if (!videoReady_) return true;
  if (window_ != nullptr) return false;
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  // Centred on the first display, as the caller's position would place it.
  window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                             clientWidth, clientHeight, SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    std::fprintf(stderr, "lumo: no window: %s\n", SDL_GetError());
    return false;
  }
  auto icon = DrawIcon();
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
  // The present path. Unless the hint chose the window surface, the
  // accelerated renderer is made here where the hint asks for it or the
  // probe found one that does not draw in software, and the path follows
  // what it is; where the probe could not be started, it is made to see
  // what it is and given up again when it draws in software.
  const char* hint = framebufferHintSet_ ? framebufferHint_.c_str() : nullptr;
  RendererFacts facts;
  if (!HintForcesWindowSurface(hint)) {
    const bool probed = probe_ != nullptr && probe_->Started();
    if (probed) facts = probe_->Result();
    probe_.reset();
    if (!probed || ChoosePresentPath(hint, facts) == PresentPath::Renderer) {
      facts = CreateRenderer() ? DescribeRenderer(renderer_) : RendererFacts{};
    }
  }
  path_ = ChoosePresentPath(hint, facts);
  if (path_ == PresentPath::WindowSurface) {
    DestroyRenderer();
    if (SDL_GetWindowSurface(window_) == nullptr) {
      // No window surface: a renderer after all, of any kind.
      path_ = PresentPath::Renderer;
      if (!CreateRenderer()) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (path_ == PresentPath::Renderer && renderer_ != nullptr) {
    // Letterboxing for full screen: the picture keeps its shape, black bars
    // fill the rest.
    SDL_RenderSetLogicalSize(renderer_, clientWidth, clientHeight);
    CreateFrameTexture(clientWidth, clientHeight);
  }
  graphicsReady_ = path_ == PresentPath::WindowSurface || renderer_ != nullptr;
  if (!graphicsReady_) std::fprintf(stderr, "lumo: no renderer: %s\n", SDL_GetError());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    if (void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
      x11QueryPointer_ = dlsym(xlib, "XQueryPointer");
      x11Display_ = info.info.x11.display;
      x11Window_ = info.info.x11.window;
    }
  }
  // Keys arrive as scancodes; an input method must not take them.
  SDL_StopTextInput();
  if (displayMode_ == 1) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  return true;
}

bool SdlBackend::CreateRenderer() {
  if (renderer_ != nullptr) return true;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  return renderer_ != nullptr;
}

void SdlBackend::DestroyRenderer() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
  textureCurrent_ = false;
}

bool SdlBackend::CreateFrameTexture(int width, int height) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureCurrent_ = false;
  textureWidth_ = texture_ != nullptr ? width : 0;
  textureHeight_ = texture_ != nullptr ? height : 0;
  return texture_ != nullptr;
}

void SdlBackend::ShowMainWindow() {
  if (window_ == nullptr) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

bool SdlBackend::SetDisplayMode(int mode) {
  if (mode != 0 && mode != 1) return false;
  displayMode_ = mode;
  if (window_ == nullptr) return true;
  if (mode == 1) {
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  } else {
    if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
    SDL_SetWindowSize(window_, clientWidth_, clientHeight_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
  }
  // The picture at the new size (and again when the window reports it).
  Reshow();
  return true;
}

bool SdlBackend::PollEvent(WindowEvent* event) {
  if (CloseSignalReceived() && !closeReported_) {
    closeReported_ = true;
    event->type = WindowEventType::Close;
    return true;
  }
  if (!videoReady_) return false;
  const Uint32 ourWindow = window_ != nullptr ? SDL_GetWindowID(window_) : 0;
  SDL_Event sdlEvent;
  // Each SDL_PollEvent takes in what has reached us first.
  eventsTakenAt_ = std::chrono::steady_clock::now();
  while (SDL_PollEvent(&sdlEvent) != 0) {
    switch (sdlEvent.type) {
      case SDL_QUIT:
        // Closing the window sends both a window close and a quit: one
        // Close is enough.
        if (closeReported_) break;
        closeReported_ = true;
        event->type = WindowEventType::Close;
        return true;
      case SDL_WINDOWEVENT:
        if (sdlEvent.window.windowID != ourWindow) break;
        switch (sdlEvent.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (closeReported_) break;
            closeReported_ = true;
            event->type = WindowEventType::Close;
            return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED: {
            // What is held as the window comes back reads as pressed; the
            // events that follow change it from there.
            bool left = false;
            bool right = false;
            QueryPointer(&left, &right);
            latches_.left.Set(left);
            latches_.right.Set(right);
            int count = 0;
            const Uint8* state = SDL_GetKeyboardState(&count);
            for (const KeyMapping& mapping : kKeyMap) {
              latches_.keys[mapping.code].Set(mapping.scancode < count && state[mapping.scancode] != 0);
            }
            event->type = WindowEventType::FocusGained;
            return true;
          }
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Releases may now go elsewhere: every key and button is up.
            wheel_ = 0;
            latches_.ReleaseAll();
            event->type = WindowEventType::FocusLost;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
            Reshow();
            event->type = WindowEventType::Exposed;
            return true;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Reshow();
            break;
          case SDL_WINDOWEVENT_ENTER:
            event->type = WindowEventType::CursorOverClient;
            return true;
          default:
            break;
        }
        break;
      default:
        TakeInputEvent(sdlEvent);
        break;
    }
  }
  return false;
}

namespace {

// `changed` clipped to a width x height frame.
SDL_Rect ClippedRect(const Rect& changed, int width, int height) {
  const int left = std::clamp<int>(changed.left, 0, width);
  const int top = std::clamp<int>(changed.top, 0, height);
  const int right = std::clamp<int>(changed.right, left, width);
  const int bottom = std::clamp<int>(changed.bottom, top, height);
  return SDL_Rect{left, top, right - left, bottom - top};
}

// Whether a surface of this format holds 0xFFRRGGBB pixels as they are.
bool SameLayout(Uint32 format) { return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888; }

}  // namespace

void SdlBackend::Present(const std::uint32_t* pixels, int width, int height, int pitch) {
  if (window_ == nullptr || pixels == nullptr || width <= 0 || height <= 0 || pitch < width) return;
  lastFrame_.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&lastFrame_[static_cast<std::size_t>(y) * width], pixels + static_cast<std::size_t>(y) * pitch,
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  lastWidth_ = width;
  lastHeight_ = height;
  if (!PresentOnPath(pixels, width, height, pitch, nullptr) && FallBack()) {
    PresentOnPath(pixels, width, height, pitch, nullptr);
  }
}

void SdlBackend::PresentRect(const std::uint32_t* pixels, int width, int height, int pitch, const Rect& changed) {
  if (window_ == nullptr || pixels == nullptr || width <= 0 || height <= 0 || pitch < width) return;
  if (width != lastWidth_ || height != lastHeight_) {
    Present(pixels, width, height, pitch);
    return;
  }
  const SDL_Rect rect = ClippedRect(changed, width, height);
  if (rect.w == 0 || rect.h == 0) return;
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    std::memcpy(&lastFrame_[static_cast<std::size_t>(y) * width + rect.x],
                pixels + static_cast<std::size_t>(y) * pitch + rect.x, static_cast<std::size_t>(rect.w) * 4);
  }
  if (!PresentOnPath(pixels, width, height, pitch, &changed) && FallBack()) {
    PresentOnPath(pixels, width, height, pitch, nullptr);
  }
}

void SdlBackend::Reshow() {
  if (window_ == nullptr || lastWidth_ == 0) return;
  surfaceCurrent_ = false;
  if (!PresentOnPath(lastFrame_.data(), lastWidth_, lastHeight_, lastWidth_, nullptr) && FallBack()) {
    PresentOnPath(lastFrame_.data(), lastWidth_, lastHeight_, lastWidth_, nullptr);
  }
}

bool SdlBackend::FallBack() {
  if (fellBack_) return false;
  fellBack_ = true;
  if (path_ == PresentPath::WindowSurface) {
    if (!CreateRenderer() && (renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE)) == nullptr) {
      return false;
    }
    SDL_RenderSetLogicalSize(renderer_, clientWidth_, clientHeight_);
    path_ = PresentPath::Renderer;
  } else {
    DestroyRenderer();
    path_ = PresentPath::WindowSurface;
    surfaceCurrent_ = false;
  }
  return true;
}

bool SdlBackend::PresentOnPath(const std::uint32_t* pixels, int width, int height, int pitch, const Rect* changed) {
  return path_ == PresentPath::WindowSurface ? PresentToSurface(pixels, width, height, pitch, changed)
                                             : PresentToRenderer(pixels, width, height, pitch, changed);
}

bool SdlBackend::PresentToSurface(const std::uint32_t* pixels, int width, int height, int pitch,
                                  const Rect* changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    surfaceCurrent_ = false;
    return false;
  }
  // A new surface (the window changed its size) holds nothing yet.
  const bool whole = changed == nullptr || !surfaceCurrent_ || surface != surfaceShown_ ||
                     surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
  surfaceCurrent_ = false;
  const Uint32 format = surface->format->format;
  bool ok = true;
  SDL_Rect shown{0, 0, surface->w, surface->h};
  if (surface->w == width && surface->h == height) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // One to one: the changed rows, as they are or converted.
    const SDL_Rect rect = whole ? SDL_Rect{0, 0, width, height} : ClippedRect(*changed, width, height);
    const std::uint32_t* from = pixels + static_cast<std::size_t>(rect.y) * pitch + rect.x;
    auto* to = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(rect.y) * surface->pitch +
               static_cast<std::size_t>(rect.x) * surface->format->BytesPerPixel;
    if (SameLayout(format)) {
      for (int y = 0; y < rect.h; ++y) {
        std::memcpy(to + static_cast<std::size_t>(y) * surface->pitch, from + static_cast<std::size_t>(y) * pitch,
                    static_cast<std::size_t>(rect.w) * 4);
      }
    } else if (rect.w > 0 && rect.h > 0) {
      ok = SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, from, pitch * 4, format, to,
                             surface->pitch) == 0;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    shown = rect;
  } else {
    // Full screen: the picture scaled to fit (linear, as the renderer
    // scales it) between black bars, drawn once for each new surface.
    const WindowRect box = LetterboxRect(surface->w, surface->h, width, height);
    SDL_Rect target{box.x, box.y, box.width, box.height};
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const Uint32 sourceFormat = SameLayout(format) ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                            pitch * 4, sourceFormat);
    ok = source != nullptr;
    if (ok) {
      // SDL's linear stretch wants one format on both sides; the nearest
      // one converts.
      if (!SameLayout(format) || SDL_SoftStretchLinear(source, nullptr, surface, &target) != 0) {
        ok = SDL_BlitScaled(source, nullptr, surface, &target) == 0;
      }
      SDL_FreeSurface(source);
    }
    if (!whole) shown = target;
  }
  if (!ok) return false;
  if (shown.w > 0 && shown.h > 0) {
    const bool all = shown.x == 0 && shown.y == 0 && shown.w == surface->w && shown.h == surface->h;
    if ((all ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &shown, 1)) != 0) {
      return false;
    }
  }
  surfaceShown_ = surface;
  surfaceWidth_ = surface->w;
  surfaceHeight_ = surface->h;
  surfaceCurrent_ = true;
  return true;
}

bool SdlBackend::PresentToRenderer(const std::uint32_t* pixels, int width, int height, int pitch,
                                   const Rect* changed) {
  if (renderer_ == nullptr) return false;
  if ((width != textureWidth_ || height != textureHeight_ || texture_ == nullptr) &&
      !CreateFrameTexture(width, height)) {
    return false;
  }
  // The texture keeps the last frame: only the changed rectangle goes up.
  const SDL_Rect rect = changed != nullptr && textureCurrent_ ? ClippedRect(*changed, width, height)
                                                              : SDL_Rect{0, 0, width, height};
  textureCurrent_ = false;
  if (rect.w == 0 || rect.h == 0) return true;
  if (SDL_UpdateTexture(texture_, &rect, pixels + static_cast<std::size_t>(rect.y) * pitch + rect.x,
                        pitch * static_cast<int>(sizeof(std::uint32_t))) != 0) {
    return false;
  }
  textureCurrent_ = true;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (SDL_RenderClear(renderer_) != 0 || SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlBackend::SetSystemCursorVisible(bool visible) {
  if (videoReady_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlBackend::VideoAvailable() { return videoReady_; }

bool SdlBackend::GraphicsAvailable() { return videoReady_ && (window_ == nullptr || graphicsReady_); }

void SdlBackend::TakeInputEvent(const SDL_Event& event) {
  const Uint32 ourWindow = window_ != nullptr ? SDL_GetWindowID(window_) : 0;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Key events go to the window that has the keyboard focus.
      if (event.key.windowID == ourWindow) {
        if (const std::uint8_t code = DirectInputKeyCode(event.key.keysym.scancode); code != 0) {
          latches_.keys[code].Set(event.type == SDL_KEYDOWN);
        }
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // A button pressed over our window is ours until it is released, also
      // outside the window.
      if (event.button.windowID == ourWindow) {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT) latches_.left.Set(down);
        if (event.button.button == SDL_BUTTON_RIGHT) latches_.right.Set(down);
      }
      break;
    case SDL_MOUSEWHEEL:
      // Only wheel turns given to our window while it has the focus.
      if (event.wheel.windowID == ourWindow && SDL_GetKeyboardFocus() == window_) {
        wheel_ += (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -120 : 120) * event.wheel.y;
      }
      break;
    default:
      break;
  }
}

void SdlBackend::TakeInputEvents() {
  // The events that reached us so far are taken in first, unless that was
  // done a moment ago (the keyboard's and the mouse's reads of one frame):
  // the latches, SDL's pointer and the focus are then those of this moment.
  const auto now = std::chrono::steady_clock::now();
  if (now - eventsTakenAt_ >= kMoment) {
    SDL_PumpEvents();
    eventsTakenAt_ = now;
  }
  SDL_Event events[32];
  for (const auto& [first, last] : {std::pair<Uint32, Uint32>{SDL_KEYDOWN, SDL_KEYUP},
                                    std::pair<Uint32, Uint32>{SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL}}) {
    int count = 0;
    while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, first, last)) > 0) {
      for (int i = 0; i < count; ++i) TakeInputEvent(events[i]);
    }
  }
}

void SdlBackend::ReadKeyboard(std::uint8_t keys[256]) {
  std::memset(keys, 0, 256);
  if (!videoReady_) return;
  TakeInputEvents();
  latches_.ReadKeys(keys);
  // Another program's keys never show here: SDL sends a window only the
  // keys given to it, and there is no global grab.
  if (window_ == nullptr || SDL_GetKeyboardFocus() != window_) std::memset(keys, 0, 256);
}

MouseSnapshot SdlBackend::ReadMouse() {
  MouseSnapshot snapshot;
  if (!videoReady_) return snapshot;
  TakeInputEvents();
  const PointerPosition pointer = QueryPointer(nullptr, nullptr);
  snapshot.x = pointer.x;
  snapshot.y = pointer.y;
  snapshot.wheel = wheel_;
  wheel_ = 0;
  // Buttons count only while our window has the focus (the pointer itself
  // is reported always).
  const bool focused = window_ != nullptr && SDL_GetKeyboardFocus() == window_;
  const bool left = latches_.left.Read();
  const bool right = latches_.right.Read();
  snapshot.left = focused && left;
  snapshot.right = focused && right;
  return snapshot;
}

PointerPosition SdlBackend::ReadPointer() {
  if (!videoReady_) return PointerPosition{};
  return QueryPointer(nullptr, nullptr);
}

PointerPosition SdlBackend::QueryPointer(bool* left, bool* right) {
  int windowWidth = 0;
  int windowHeight = 0;
  if (x11QueryPointer_ != nullptr) {
    int x = 0;
    int y = 0;
    // Over our window with no button down, SDL follows the pointer by the
    // window's own motion events: no question to the server is needed.
    // Anywhere else (also over the title bar or another window), while a
    // button is down (a drag may leave the window, where SDL would hold the
    // pointer at its edge), and when the buttons themselves are asked for,
    // the server says where the pointer is relative to our window and which
    // buttons are down.
    const bool buttonsAsked = left != nullptr || right != nullptr;
    bool known = !buttonsAsked && SDL_GetMouseFocus() == window_ && SDL_GetMouseState(&x, &y) == 0;
    if (!known) {
      // Each question is a round trip to the server; the reads of one
      // moment share its answer.
      const auto now = std::chrono::steady_clock::now();
      if (buttonsAsked || !pointerAnswered_ || now - pointerAskedAt_ >= kMoment) {
        using QueryPointerFunction = Bool (*)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*);
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        pointerAnswered_ = reinterpret_cast<QueryPointerFunction>(x11QueryPointer_)(
            static_cast<Display*>(x11Display_), x11Window_, &root, &child, &rootX, &rootY, &pointerX_, &pointerY_,
            &pointerMask_);
        pointerAskedAt_ = now;
      }
      known = pointerAnswered_;
      x = pointerX_;
      y = pointerY_;
      if (known && left != nullptr) *left = (pointerMask_ & Button1Mask) != 0;
      if (known && right != nullptr) *right = (pointerMask_ & Button3Mask) != 0;
    }
    if (known) {
      SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
      const ClientPoint client = ClientPointOfWindowPoint(x, y, windowWidth, windowHeight, clientWidth_, clientHeight_);
      return PointerPosition{client.x, client.y};
    }
  }
  int globalX = 0;
  int globalY = 0;
  // The global state: the pointer and the buttons also outside the window,
  // as the system's cursor position is.
  const Uint32 buttons = SDL_GetGlobalMouseState(&globalX, &globalY);
  if (left != nullptr) *left = (buttons & SDL_BUTTON_LMASK) != 0;
  if (right != nullptr) *right = (buttons & SDL_BUTTON_RMASK) != 0;
  if (window_ == nullptr) return PointerPosition{globalX, globalY};
  int windowX = 0;
  int windowY = 0;
  SDL_GetWindowPosition(window_, &windowX, &windowY);
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  // Scale 1 and no bars in a window; the letterbox in full screen.
  const ClientPoint client = ClientPointOfWindowPoint(globalX - windowX, globalY - windowY, windowWidth, windowHeight,
                                                      clientWidth_, clientHeight_);
  return PointerPosition{client.x, client.y};
}

void SdlBackend::ShowMessageBox(const std::string& text, const std::string& caption) {
  // One box at a time, from whichever thread asks. Once a close signal has
  // come no box is shown any more (one that is up is ended by it): the
  // program is closing. A text that no box showed to the end goes to
  // standard error.
  std::lock_guard lock(messageBoxMutex_);
  bool shown = false;
  if (!CloseSignalReceived()) {
    MessageBoxHelperScope helper;
    // A box ended by a close signal was not read. (SDL reports a helper
    // that failed as a box shown.)
    shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0 &&
            !CloseSignalReceived();
  }
  if (!shown) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
