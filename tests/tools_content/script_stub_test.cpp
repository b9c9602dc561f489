/*
 * Builds the stub script image once and follows its offset tables, checking that each offset stays
 * inside the image before the byte behind it is read.
 */
#include <gtest/gtest.h>

#include "script_stub.h"

namespace {

using namespace lumo::scriptstub;

// Reads a little-endian word without a bounds check. The top byte is cast first, because shifting
// it by 24 as an int could reach the sign bit.
std::uint32_t U32(const std::vector<std::uint8_t>& image, std::size_t at) {
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<std::uint32_t>(image[at + 3]) << 24;
}

TEST(ScriptStub, EveryEntryReturnsEveryStringIsEmptyAndKanjiSetsLieInside) {
  const std::vector<std::uint8_t> image = BuildScriptStub();
  const std::uint32_t entries = U32(image, 0), strings = U32(image, 4);
  // The last header word read below is at 116 + 4 * 2 = 124 and ends at 128, so the entry table
  // must not start earlier.
  ASSERT_GE(entries, 128u);
  ASSERT_LE(entries + 4u * kEntryCount, image.size());
  ASSERT_LE(strings + 4u * kStringCount, image.size());
  for (int e = 0; e < kEntryCount; ++e) {
    std::uint32_t at = U32(image, entries + 4 * e);
    ASSERT_LT(at, image.size());
    EXPECT_EQ(image[at], 0) << "entry " << e << " does not start with ret";
  }
  for (int s = 0; s < kStringCount; ++s) {
    std::uint32_t at = U32(image, strings + 4 * s);
    ASSERT_LT(at, image.size());
    EXPECT_EQ(image[at], 0) << "string " << s << " is not empty";
  }
  // Three header words, at 116, 120 and 124, each lead to 240 zero bytes.
  for (int k = 0; k < 3; ++k) {
    std::uint32_t at = U32(image, 116 + 4 * k);
    ASSERT_LE(at + 240u, image.size());
    for (int i = 0; i < 240; ++i) EXPECT_EQ(image[at + i], 0);
  }
  // The first byte is a small offset: the picture builder never takes the image for a PNG or JPEG.
  EXPECT_NE(image[0], 0x89);
  EXPECT_NE(image[0], 0xFF);
}

}  // namespace
