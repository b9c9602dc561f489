/*
 * Asks the layout rules what belongs at an archive and entry and compares the answer with tables
 * written out by hand. The first test covers the characters of archive 3, where texture 0 is the
 * body and textures 1 to 6 are the faces; the second samples places in the other archives, among
 * them entries for which no rule is known.
 */
#include <gtest/gtest.h>

#include "content_layout.h"

namespace {

using lumo::layout::ExpectedPlace;
using lumo::layout::PlaceRule;
using lumo::layout::TextureUse;

// The engine's face rule by the body texture's width, with its exceptions.
TEST(ContentLayoutTest, FacePicturesFollowTheBodyTexture) {
  struct Case {
    int id;
    int width, height;
  };
  // Width and height here are those of the faces. Without an exception they are squares of half
  // the body's width: entry 6 has a body 512 wide and faces of 256 x 256, and entry 27 keeps 256 x
  // 256 although its body is 1024 high. The exceptions use the body's full size, as entry 42 does
  // with 512 x 1024.
  const Case cases[] = {
      {1, 512, 512},    // 512 wide, an exception: body-sized
      {6, 256, 256},    // 512 wide
      {27, 256, 256},   // 512 x 1024
      {42, 512, 1024},  // 512 x 1024, an exception
      {11, 512, 512},   // 1024 wide
      {4, 1024, 1024},  // 1024 wide, an exception
      {22, 1024, 512},  // 1024 x 512, an exception
      {41, 512, 512},
  };
  for (const Case& c : cases) {
    const PlaceRule place = ExpectedPlace(3, c.id);
    ASSERT_TRUE(place.known) << c.id;
    EXPECT_EQ(place.textures[0].use, TextureUse::Required) << c.id;
    EXPECT_EQ(place.textures[0].width, lumo::layout::kCharacterMetrics[c.id].textureWidth) << c.id;
    // Faces are optional, so a character may come without them, but their size is still fixed.
    for (int t = 1; t < 7; ++t) {
      EXPECT_EQ(place.textures[t].use, TextureUse::Optional) << c.id;
      EXPECT_EQ(place.textures[t].width, c.width) << c.id;
      EXPECT_EQ(place.textures[t].height, c.height) << c.id;
    }
  }
}

TEST(ContentLayoutTest, PlacesGiveTheEngineSizes) {
  struct Case {
    int archive, entry;
    bool known;
    int width, height;  // texture 0
    int used;           // textures the engine draws
  };
  const Case cases[] = {
      {1, 0, true, 256, 256, 1},    {1, 5, true, 64, 32, 1},      {1, 13, true, 512, 512, 1},
      {1, 15, false, 0, 0, 0},      {2, 0, false, 0, 0, 0},       {2, 14, true, 1024, 1024, 1},
      {2, 21, true, 2048, 1024, 1}, {2, 29, true, 256, 256, 1},   {3, 0, false, 0, 0, 0},
      {4, 1, true, 256, 128, 1},    {4, 11, true, 1024, 1024, 2}, {4, 15, true, 1024, 1024, 3},
      {4, 16, true, 0, 0, 1},       {4, 33, true, 1024, 1024, 5}, {5, 1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const PlaceRule place = ExpectedPlace(c.archive, c.entry);
    ASSERT_EQ(place.known, c.known) << c.archive << " " << c.entry;
    // An unknown place has no sizes to compare.
    if (!c.known) continue;
    EXPECT_EQ(place.textures[0].width, c.width) << c.archive << " " << c.entry;
    EXPECT_EQ(place.textures[0].height, c.height) << c.archive << " " << c.entry;
    // Entry 11 of archive 4 has used = 2: textures 0 and 1 are required and the rest up to
    // textureCount must be marked unused.
    for (int t = 0; t < place.textureCount; ++t) {
      EXPECT_EQ(place.textures[t].use, t < c.used ? TextureUse::Required : TextureUse::Unused)
          << c.archive << " " << c.entry << " texture " << t;
    }
  }
  // This place gives 0 x 0 in the table above, as it fixes the proportion of the picture and not
  // its size.
  EXPECT_TRUE(ExpectedPlace(4, 16).textures[0].twiceAsWide);
}

}  // namespace
