/*
 * Checks the bar layouts that DivisionEff flies in, holds and flies out again over an 800 by 600
 * screen. StartIn places the strips for a pattern and gives them their motion, StartOut sends them
 * off, and StartFade changes their alpha. Nothing moves until the strips themselves are updated,
 * so the tests step them directly and compare positions or covered pixels after a known number of
 * frames. A later Start call acts on whatever the earlier one left standing, and several tests
 * rely on that.
 */
#include "drawables/division_eff.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

void UpdateStrips(DivisionEff& eff, int frames) {
  for (int k = 0; k < frames; ++k) {
    // Steps all strips, used or not, so that leftovers from an earlier pattern would show.
    for (int s = 0; s < DivisionEff::kStripCount; ++s) eff.strips[s].Update();
  }
}

// The pixel edges a strip covers: left, top, right, bottom (exclusive).
void ExpectCovers(const Square2D& strip, float left, float top, float right, float bottom) {
  // Adding back the half pixel that the vertices are shifted by gives whole pixel edges. Vertex 0
  // is the top left corner and vertex 3 the bottom right.
  EXPECT_EQ(strip.vertices[0].x + 0.5f, left);
  EXPECT_EQ(strip.vertices[0].y + 0.5f, top);
  EXPECT_EQ(strip.vertices[3].x + 0.5f, right);
  EXPECT_EQ(strip.vertices[3].y + 0.5f, bottom);
}

bool IsEmpty(const Square2D& strip) {
  return strip.vertices[0].x == strip.vertices[3].x && strip.vertices[0].y == strip.vertices[3].y;
}

TEST(DivisionEff, PatternOneFliesInFromTheEdges) {
  DivisionEff eff;
  eff.StartIn(1, 30);
  // Right after StartIn the strip is still transparent; the first update makes it opaque.
  EXPECT_EQ(eff.strips[0].colour[3], 0.0f);
  UpdateStrips(eff, 1);
  EXPECT_EQ(eff.strips[0].colour[3], 1.0f);
  EXPECT_EQ(eff.strips[1].colour[3], 1.0f);
  EXPECT_EQ(eff.strips[0].vertices[0].diffuse, 0xFF000000u);
  // One update has already run, so 29 more complete the 30 frames.
  UpdateStrips(eff, 29);
  ExpectCovers(eff.strips[0], 391, 0, 410, 600);
  ExpectCovers(eff.strips[1], 410, 291, 801, 310);
  for (int s = 2; s < DivisionEff::kStripCount; ++s) EXPECT_TRUE(IsEmpty(eff.strips[s])) << s;

  // The arguments are swapped between the two calls: StartIn takes pattern then frames, StartOut
  // takes frames then pattern.
  eff.StartOut(30, 1);
  UpdateStrips(eff, 30);
  ExpectCovers(eff.strips[0], 391, -600, 410, 0);
  ExpectCovers(eff.strips[1], 800, 291, 1191, 310);
}

TEST(DivisionEff, EachPatternFliesItsBarsInAndBackOut) {
  struct Bar {
    float w, h;
    // The exit point is listed on its own because it can differ from the entry by a pixel: the
    // first bar of pattern 4 enters at y 290 and leaves at 291.
    float fromX, fromY, toX, toY, outX, outY;
  };
  const struct {
    std::int32_t pattern;
    std::vector<Bar> bars;
  } cases[] = {
      {1, {{19, 600, 391, -600, 391, 0, 391, -600}, {391, 19, 800, 291, 410, 291, 800, 291}}},
      {2, {{19, 600, 391, -600, 390, 0, 391, -600}, {391, 19, -390, 291, 0, 291, -390, 291}}},
      {3, {{800, 19, -800, 291, 0, 291, -800, 291}, {19, 290, 391, 600, 391, 310, 391, 600}}},
      {4, {{800, 19, -800, 290, 0, 290, -800, 291}, {19, 291, 391, -310, 391, 0, 391, -310}}},
      {5, {{19, 600, 391, -600, 391, 0, 391, -600}, {800, 19, -800, 291, 0, 291, -800, 291}}},
      {7,
       {{800, 19, -800, 291, 0, 291, -800, 290},
        {19, 600, 257, -600, 257, 0, 257, -600},
        {19, 600, 525, -600, 525, 0, 525, -600}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern);
    DivisionEff eff;
    eff.StartIn(6, 0);  // the eight bars of the last layout stand: the new one clears them
    UpdateStrips(eff, 1);
    eff.StartIn(c.pattern, 10);
    // StartIn puts the bars at their entry points at once, before any update.
    for (std::size_t s = 0; s < c.bars.size(); ++s) {
      EXPECT_EQ(eff.strips[s].position[0], c.bars[s].fromX) << s;
      EXPECT_EQ(eff.strips[s].position[1], c.bars[s].fromY) << s;
    }
    UpdateStrips(eff, 10);
    for (int s = 0; s < DivisionEff::kStripCount; ++s) {
      // Strips beyond the pattern's own bars must have zero size and position, or bars of pattern
      // 6 would remain on screen.
      const Bar bar = s < static_cast<int>(c.bars.size()) ? c.bars[s] : Bar{};
      EXPECT_EQ(eff.strips[s].size[0], bar.w) << s;
      EXPECT_EQ(eff.strips[s].size[1], bar.h) << s;
      EXPECT_NEAR(eff.strips[s].position[0], bar.toX, 1e-3f) << s;
      EXPECT_NEAR(eff.strips[s].position[1], bar.toY, 1e-3f) << s;
    }
    eff.StartOut(10, c.pattern);
    UpdateStrips(eff, 10);
    for (std::size_t s = 0; s < c.bars.size(); ++s) {
      EXPECT_NEAR(eff.strips[s].position[0], c.bars[s].outX, 1e-3f) << s;
      EXPECT_NEAR(eff.strips[s].position[1], c.bars[s].outY, 1e-3f) << s;
    }
  }
}

TEST(DivisionEff, PatternSixStandsAfterOneUpdate) {
  DivisionEff eff;
  eff.StartIn(6, 40);
  UpdateStrips(eff, 1);
  // Strips 4 to 7 frame the area from (257, 137) to (544, 465). Strips 0 to 3 join that frame to
  // the left, top, bottom and right screen edges.
  const float expected[8][4] = {{0, 291, 257, 310},   {391, 0, 410, 137},   {391, 465, 410, 600},
                                {544, 291, 800, 310}, {257, 137, 544, 156}, {525, 156, 544, 446},
                                {257, 446, 544, 465}, {257, 156, 276, 446}};
  for (int s = 0; s < 8; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(eff.strips[s].colour[3], 1.0f);
    ExpectCovers(eff.strips[s], expected[s][0], expected[s][1], expected[s][2], expected[s][3]);
  }
}

TEST(DivisionEff, PatternsWithoutAnEffectLeaveTheStripsAlone) {
  // 0 clears; 0 and 6 have no fly-out; numbers outside 0..7 do nothing.
  DivisionEff cleared;
  cleared.StartIn(1, 10);
  // Replaces a fly-in that has not had a single update yet.
  cleared.StartIn(0, 10);
  UpdateStrips(cleared, 10);
  for (int s = 0; s < 8; ++s) EXPECT_TRUE(IsEmpty(cleared.strips[s])) << s;

  for (std::int32_t pattern : {8, 100, -1}) {
    SCOPED_TRACE(pattern);
    DivisionEff eff;
    eff.StartIn(6, 1);
    UpdateStrips(eff, 1);
    // A marker value: a StartIn that reset the colour would overwrite it.
    eff.colour[3] = 0.25f;
    eff.StartIn(pattern, 30);
    EXPECT_EQ(eff.colour[3], 0.25f);  // not even the colour changes
    for (std::int32_t layout : {0, 6, pattern}) eff.StartOut(30, layout);
    UpdateStrips(eff, 30);
    ExpectCovers(eff.strips[3], 544, 291, 800, 310);
    EXPECT_EQ(eff.strips[3].colour[3], 1.0f);
  }
}

TEST(DivisionEff, ZeroFrameFlyInStaysAtTheStartOpaque) {
  DivisionEff eff;
  eff.StartIn(7, 0);
  // Zero frames means no travel, not an instant arrival: after five updates the bars are still at
  // their entry points.
  UpdateStrips(eff, 5);
  ExpectCovers(eff.strips[0], -800, 291, 0, 310);
  ExpectCovers(eff.strips[2], 525, -600, 544, 0);
  EXPECT_EQ(eff.strips[2].colour[3], 1.0f);
}

TEST(DivisionEff, FadeTakesAllStripsAway) {
  DivisionEff eff;
  eff.StartIn(6, 0);
  // One update makes the bars opaque before the fade begins.
  UpdateStrips(eff, 1);
  // Four frames, from alpha 1 to 0.
  eff.StartFade(4, 1, 0);
  UpdateStrips(eff, 4);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(eff.strips[s].colour[3], 0.0f);
}

}  // namespace
