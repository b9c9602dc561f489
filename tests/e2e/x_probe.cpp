// What the end-to-end test asks of the X server about the game's window,
// beyond what xdotool and xwininfo can do:
//
//   x_probe repaints WINDOW  paints the window's client area white from
//                            outside, then waits up to 30 s (a loaded
//                            machine, a sanitized build) for the game to
//                            present a frame over it; 0 once it has.
//   x_probe close WINDOW     sends the window a close request
//                            (WM_PROTOCOLS / WM_DELETE_WINDOW), as a window
//                            manager's close button does.
//
// WINDOW is an X window id in decimal or 0x hex, as xdotool prints it.
// Exit 0 on success, 1 on failure, 2 on bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr unsigned long kWhite = 0xFFFFFF;

// A few points of the client area: the centre and near each corner.
bool AllWhite(Display* display, Window window, int width, int height) {
  const int points[][2] = {{width / 2, height / 2}, {4, 4}, {width - 5, 4}, {4, height - 5}, {width - 5, height - 5}};
  for (const auto& point : points) {
    XImage* image = XGetImage(display, window, point[0], point[1], 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    if (pixel != kWhite) return false;
  }
  return true;
}

int Repaints(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
    std::fprintf(stderr, "x_probe: window 0x%lx is not viewable\n", window);
    return 1;
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, kWhite);
  XSetSubwindowMode(display, gc, IncludeInferiors);
  // The game presents about 60 times a second, so the white may already be
  // gone when it is read back: paint again until it is seen once, then wait
  // for it to go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool painted = false;
  bool repainted = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!painted) {
      XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(attributes.width),
                     static_cast<unsigned>(attributes.height));
      XSync(display, False);
      painted = AllWhite(display, window, attributes.width, attributes.height);
    } else if (!AllWhite(display, window, attributes.width, attributes.height)) {
      repainted = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(painted ? 20 : 1));
  }
  XFreeGC(display, gc);
  if (!painted) {
    std::fprintf(stderr, "x_probe: the white painted over the window never read back\n");
    return 1;
  }
  if (!repainted) {
    std::fprintf(stderr, "x_probe: no frame was presented over the white within 30 s\n");
    return 1;
  }
  std::puts("x_probe: a frame was presented over the white");
  return 0;
}

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
    std::fprintf(stderr, "x_probe: the close request could not be sent\n");
    return 1;
  }
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x_probe repaints|close WINDOW\n");
    return 2;
  }
  char* end = nullptr;
  const Window window = std::strtoul(argv[2], &end, 0);
  if (end == argv[2] || *end != '\0' || window == 0) {
    std::fprintf(stderr, "x_probe: not a window id: %s\n", argv[2]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_probe: no X display\n");
    return 1;
  }
  int result = 2;
  if (std::strcmp(argv[1], "repaints") == 0) {
    result = Repaints(display, window);
  } else if (std::strcmp(argv[1], "close") == 0) {
    result = Close(display, window);
  } else {
    std::fprintf(stderr, "x_probe: unknown command %s\n", argv[1]);
  }
  XCloseDisplay(display);
  return result;
}
