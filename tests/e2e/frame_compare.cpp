// Compares a screenshot of the game's window with an expected frame, pixel
// for pixel, leaving out masked rectangles (what moves in real time):
//
//   frame_compare [--mask X,Y,W,H]... [--diff FILE] EXPECTED ACTUAL
//
// Both are 8-bit RGB PNG files of the same size. Exit 0 when every unmasked
// pixel is the same, 1 when some differ (their count on standard output;
// with --diff the difference picture is written: the expected frame dimmed,
// each differing pixel red, masked pixels dark blue, as the play-through
// runner draws it), 2 on bad use or an unreadable file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawables/golden_image.h"

namespace {

bool ParseRect(const std::string& text, MaskRect& rect) {
  int values[4];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= text.size()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str() + at, &end, 10);
    const std::size_t used = static_cast<std::size_t>(end - (text.c_str() + at));
    if (used == 0 || v < -100000 || v > 100000) return false;
    values[i] = static_cast<int>(v);
    at += used;
    if (i < 3) {
      if (at >= text.size() || text[at] != ',') return false;
      ++at;
    }
  }
  if (at != text.size() || values[2] < 0 || values[3] < 0) return false;
  rect = MaskRect{values[0], values[1], values[2], values[3]};
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: frame_compare [--mask X,Y,W,H]... [--diff FILE] EXPECTED ACTUAL\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<MaskRect> masks;
  std::string diffPath;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mask" && i + 1 < argc) {
      MaskRect rect{};
      if (!ParseRect(argv[++i], rect)) {
        std::fprintf(stderr, "frame_compare: not a rectangle X,Y,W,H: %s\n", argv[i]);
        return 2;
      }
      masks.push_back(rect);
    } else if (arg == "--diff" && i + 1 < argc) {
      diffPath = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return Usage();

  GoldenImage expected;
  GoldenImage actual;
  std::string error;
  if (!ReadPng(files[0], expected, error) || !ReadPng(files[1], actual, error)) {
    std::fprintf(stderr, "frame_compare: %s\n", error.c_str());
    return 2;
  }
  if (expected.width != actual.width || expected.height != actual.height) {
    std::printf("%s is %dx%d, %s is %dx%d\n", files[0].c_str(), expected.width, expected.height, files[1].c_str(),
                actual.width, actual.height);
    return 1;
  }

  GoldenImage difference;
  const long differing = DifferencePicture(expected, actual, masks, difference);
  if (differing == 0) return 0;
  std::printf("%ld pixels differ\n", differing);
  if (!diffPath.empty() && !WritePng(diffPath, difference)) {
    std::fprintf(stderr, "frame_compare: cannot write %s\n", diffPath.c_str());
    return 2;
  }
  return 1;
}
