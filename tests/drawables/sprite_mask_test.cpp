/*
 * Checks sprites, colour masks and letterbox bars through their public fields, without setting up
 * a device. The animation tests start a slide or fade, call Update once per frame and then compare
 * positions, colours or vertices with values worked out by hand. The letterbox tests update both
 * bars themselves, since the box only starts their movements.
 */
#include <gtest/gtest.h>

#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "platform/direct3d9.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

TEST(Sprite, InitZoomsAboutTheCentre) {
  // Corners are listed top left, top right, bottom left, bottom right. At 200 percent a 100x50
  // sprite gains 50 on the left and right and 25 above and below.
  const struct {
    std::uint32_t zoom;
    float corners[4][2];
  } cases[] = {
      {200, {{-50, -25}, {150, -25}, {-50, 75}, {150, 75}}},
      {100, {{0, 0}, {100, 0}, {0, 50}, {100, 50}}},
  };
  for (const auto& c : cases) {
    Sprite sprite;
    sprite.Init(kWhite, c.zoom, nullptr, 100, 50, 0, 0, 0);
    EXPECT_EQ(sprite.zoomPercent, static_cast<std::int32_t>(c.zoom));
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(sprite.corners[i][0], c.corners[i][0]) << c.zoom << " corner " << i;
      EXPECT_FLOAT_EQ(sprite.corners[i][1], c.corners[i][1]) << c.zoom << " corner " << i;
    }
    EXPECT_EQ(sprite.vertices[0].x, c.corners[0][0] - 0.5f);  // ready without an update
  }
}

TEST(Sprite, InitTurnsTheCornersAtOnce) {
  Sprite sprite;
  sprite.Init(kWhite, 100, nullptr, 100, 100, 0, 0, 90);
  EXPECT_EQ(sprite.angle, 90.0f);
  // A quarter turn clockwise about (50, 50) takes the top left corner from (0, 0) to (100, 0). The
  // corners keep their index while they move.
  const float turned[4][2] = {{100, 0}, {100, 100}, {0, 0}, {0, 100}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(sprite.corners[i][0], turned[i][0], 1e-4f) << i;
    EXPECT_NEAR(sprite.corners[i][1], turned[i][1], 1e-4f) << i;
  }
}

TEST(Sprite, DrawSkipsAMissingTextureAndATransparentOne) {
  Sprite empty;
  empty.Init(kWhite, 100, nullptr, 10, 10, 0, 0, 0);
  // The return values tell the two skips apart: a missing texture counts as success, a fully
  // transparent sprite as E_FAIL.
  EXPECT_EQ(empty.Draw(), S_OK);

  Sprite clear;
  const float transparent[4] = {1, 1, 1, 0};
  clear.Init(transparent, 100, new IDirect3DTexture9(4, 4), 10, 10, 0, 0, 0);
  EXPECT_EQ(clear.Draw(), E_FAIL);
}

TEST(Mask, ColourFadeShowsItsStartColourAtOnce) {
  Mask mask;
  const float from[4] = {0, 0, 0, 0};
  const float to[4] = {0, 0, 0, 1};
  mask.StartColourFade(from, to, 800, 600, 0, 0, 1);
  EXPECT_EQ(mask.vertices[0].diffuse, 0x00000000u);
  mask.Update();
  EXPECT_EQ(mask.vertices[0].diffuse, 0xFF000000u);
  EXPECT_EQ(mask.vertices[3].x, 799.5f);

  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 1};
  mask.StartColourFade(red, blue, 10, 10, 0, 0, 2);
  mask.Update();
  // Half way, red and blue are both 0.5, which becomes byte 128, or 0x80.
  EXPECT_EQ(mask.vertices[0].diffuse, 0xFF800080u);
  mask.Update();
  EXPECT_EQ(mask.vertices[0].diffuse, 0xFF0000FFu);
}

// The inputs are the screen rows that the bars should reach; the other four are the y positions of
// the bars' upper edges before and after the slide.
struct Slide {
  float top, bottom;
  float topFrom, topTo, bottomFrom, bottomTo;
};

TEST(Letterbox, SlideInLetsBothBarsArriveTogether) {
  // The bars are 512 high, so a top of 100 means resting at 100 - 512 = -412. With top 50 the bar
  // still travels 100, from -562 to -462. In the last case the top bar moves up by 200 while the
  // bottom one stays at 800.
  const Slide cases[] = {
      {100, 500, -512, -412, 800, 500},
      {100, 550, -512, -412, 850, 550},
      {50, 500, -562, -462, 800, 500},
      {-512, 800, -824, -1024, 800, 800},
  };
  for (const Slide& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " bottom " << c.bottom);
    Letterbox box;
    box.SlideIn(30, c.top, c.bottom);
    EXPECT_EQ(box.bars[0].position[1], c.topFrom);
    EXPECT_EQ(box.bars[1].position[1], c.bottomFrom);
    for (int k = 0; k < 30; ++k) {
      box.bars[0].Update();
      box.bars[1].Update();
    }
    EXPECT_EQ(box.bars[0].colour[3], 1.0f);
    EXPECT_NEAR(box.bars[0].position[1], c.topTo, 1e-3f);
    EXPECT_NEAR(box.bars[1].position[1], c.bottomTo, 1e-3f);
  }
}

TEST(Letterbox, StartsInvisibleAndSlidesBackOut) {
  Letterbox box;
  box.bars[0].Update();
  EXPECT_EQ(box.bars[0].colour[3], 0.0f);
  EXPECT_EQ(box.bars[0].size[0], 800.0f);
  EXPECT_EQ(box.bars[0].size[1], 512.0f);

  // The bar with the shorter way back leaves from further out, so that both
  // leave the screen together.
  const Slide cases[] = {
      {100, 500, -412, -512, 500, 800},
      {100, 550, -412, -512, 550, 850},
      {50, 500, -462, -562, 500, 800},
  };
  // One box serves all cases, so each SlideIn must also restart bars that the previous SlideOut
  // has moved away.
  for (const Slide& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " bottom " << c.bottom);
    box.SlideIn(30, c.top, c.bottom);
    for (int k = 0; k < 30; ++k) {
      box.bars[0].Update();
      box.bars[1].Update();
    }
    box.bars[0].position[1] = c.topFrom;  // exactly where the slide ends
    box.bars[1].position[1] = c.bottomFrom;
    box.SlideOut(30);
    for (int k = 0; k < 30; ++k) {
      box.bars[0].Update();
      box.bars[1].Update();
    }
    EXPECT_NEAR(box.bars[0].position[1], c.topTo, 1e-3f);
    EXPECT_NEAR(box.bars[1].position[1], c.bottomTo, 1e-3f);
  }
}

TEST(Letterbox, FadeTakesBothBarsAwayWhereTheyStand) {
  Letterbox box;
  box.SlideIn(1, 100, 500);
  // The fade starts while the one-frame slide is pending. The first update advances both, so alpha
  // goes 0.75, 0.5, 0.25, 0, and the positions checked at the end show that the slide was not
  // lost.
  box.StartFade(4, 1, 0);
  for (int k = 0; k < 4; ++k) {
    box.bars[0].Update();
    box.bars[1].Update();
    for (int b = 0; b < 2; ++b) EXPECT_FLOAT_EQ(box.bars[b].colour[3], 0.75f - 0.25f * k) << "bar " << b;
  }
  EXPECT_EQ(box.bars[0].position[1], -412.0f);
  EXPECT_EQ(box.bars[1].position[1], 500.0f);
}

TEST(Letterbox, ZeroFrameSlideStaysAtTheStart) {
  Letterbox box;
  box.SlideIn(0, 100, 550);
  box.bars[1].Update();
  // With no frames to move in, the bar keeps the start position 850 and does not jump to 550.
  EXPECT_EQ(box.bars[1].position[1], 850.0f);
}

}  // namespace
