// Golden frames for the rendering tests: regions of the back buffer kept as
// 8-bit RGB PNG files under tests/data/drawables/.
//
// To regenerate them after an intended change of the output, run the test
// program with LUMO_UPDATE_GOLDEN=1 in the environment; every compared region
// is then written to its file instead of being compared. Check the new
// pictures by eye before committing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GoldenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, row 0 first
};

// Reads an 8-bit RGB, non-interlaced PNG; false (with a reason) otherwise.
bool ReadPng(const std::string& path, GoldenImage& image, std::string& error);
bool WritePng(const std::string& path, const GoldenImage& image);

// The region (left, top, width, height) of an 800-pixel-wide 0xFFRRGGBB frame.
GoldenImage CropFrame(const std::uint32_t* frame, int left, int top, int width, int height);

// A rectangle of pixels left out of a frame comparison.
struct MaskRect {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Compares two pictures of one size pixel for pixel outside the masks and
// returns how many pixels differ. `difference` becomes the expected picture
// dimmed to a third, with every differing pixel red and the masked ones dark
// blue.
long DifferencePicture(const GoldenImage& expected, const GoldenImage& actual, const std::vector<MaskRect>& masks,
                       GoldenImage& difference);

// Empty when the region matches tests/data/drawables/<name>.png pixel for
// pixel, else a description of the difference (the region actually drawn is
// then written beside the test program as <name>.actual.png). With
// LUMO_UPDATE_GOLDEN set, rewrites the file and returns empty.
std::string CompareWithGolden(const GoldenImage& actual, const std::string& name);
