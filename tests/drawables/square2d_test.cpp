/*
 * Pins down the arithmetic of Square2D: pixel placement, colour bytes, and the fade, move, rotate,
 * scale and zoom animations. A test sets a rectangle, starts an animation, calls Update once per
 * frame and reads the public fields. Many comparisons are exact on purpose, because the results
 * depend on single-precision rounding and on the order of the steps. Corners and vertices are
 * listed top left, top right, bottom left, bottom right.
 */
#include "drawables/square2d.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// The first four values go to SetRect; the others are the vertex edges expected after one Update.
struct PositionCase {
  float x, y, w, h;
  float left, right, top, bottom;
};

TEST(Square2D, VerticesSitHalfAPixelBeforeTheFlooredCorners) {
  // In the first case the right edge is 10.7 + 50 = 60.7, floored to 60, less 0.5, giving 59.5.
  // The second needs a true floor: -0.5 goes down to -1 and ends at -1.5, where cutting off the
  // fraction would give -0.5.
  const PositionCase cases[] = {
      {10.7f, 20.2f, 50, 40, 9.5f, 59.5f, 19.5f, 59.5f},
      {-0.5f, -1.25f, 10, 10, -1.5f, 8.5f, -2.5f, 7.5f},
      {0, 0, 0, 0, -0.5f, -0.5f, -0.5f, -0.5f},
      // The sum is rounded to single precision before the floor: -1e-8 + 1
      // is 1.0f, so the right edge lands on 0.5, not -0.5.
      {-1e-8f, 0, 1, 1, -1.5f, 0.5f, -0.5f, 0.5f},
  };
  for (const PositionCase& c : cases) {
    Square2D quad;
    quad.SetRect(c.x, c.y, c.w, c.h);
    quad.Update();
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_EQ(quad.vertices[0].x, c.left);
    EXPECT_EQ(quad.vertices[1].x, c.right);
    EXPECT_EQ(quad.vertices[2].x, c.left);
    EXPECT_EQ(quad.vertices[3].x, c.right);
    EXPECT_EQ(quad.vertices[0].y, c.top);
    EXPECT_EQ(quad.vertices[1].y, c.top);
    EXPECT_EQ(quad.vertices[2].y, c.bottom);
    EXPECT_EQ(quad.vertices[3].y, c.bottom);
  }
}

TEST(Square2D, FreshQuadShowsItsDefaultsUntilItsFirstUpdate) {
  Square2D quad;
  EXPECT_EQ(quad.visible, 1);
  EXPECT_EQ(quad.fadeMode, 3);
  EXPECT_EQ(quad.size[0], 100.0f);
  EXPECT_EQ(quad.size[1], 100.0f);
  EXPECT_EQ(quad.uRight, 1.0f);
  EXPECT_EQ(quad.vBottom, 1.0f);
  EXPECT_EQ(quad.zoomPercent, 0);
  for (float c : quad.colour) EXPECT_EQ(c, 1.0f);
  // Columns are x, y, u, v. These initial vertices lack the half-pixel shift, which appears with
  // the first Update.
  const float expected[4][4] = {{0, 0, 0, 0}, {100, 0, 1, 0}, {0, 100, 0, 1}, {100, 100, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad.vertices[i].x, expected[i][0]);
    EXPECT_EQ(quad.vertices[i].y, expected[i][1]);
    EXPECT_EQ(quad.vertices[i].u, expected[i][2]);
    EXPECT_EQ(quad.vertices[i].v, expected[i][3]);
    EXPECT_EQ(quad.vertices[i].z, 0.0f);
    EXPECT_EQ(quad.vertices[i].rhw, 1.0f);
    EXPECT_EQ(quad.vertices[i].diffuse, 0xFFFFFFFFu);
  }
  quad.Update();  // no SetRect yet: every corner is at the position
  for (const QuadVertex& v : quad.vertices) {
    EXPECT_EQ(v.x, -0.5f);
    EXPECT_EQ(v.y, -0.5f);
  }
}

TEST(Square2D, ColourChannelsBecomeBytes) {
  // A value is scaled by 255, raised by 0.5 and cut to an integer: 0.5 gives 128 and 0.001 gives
  // 0. Values outside 0 to 1 are clamped, and NaN becomes 0.
  const struct {
    float value;
    int byte;
  } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.999f, 255}, {0.001f, 0}, {-0.2f, 0}, {1.5f, 255},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               // value * 255 + 0.5 in single precision reaches 129.0 here
               // (in double it stays just below and would give 128).
               {0x1.020202p-1f, 129}};
  for (const auto& c : cases) EXPECT_EQ(ColourByte(c.value), c.byte) << c.value;

  Square2D quad;
  // The alpha of 0.001 rounds to byte 0 and lands in the top byte, followed by red FF, green 80
  // and blue FF.
  const float rgba[4] = {1.0f, 0.5f, 0.999f, 0.001f};
  for (int i = 0; i < 4; ++i) quad.colour[i] = rgba[i];
  quad.Update();
  for (const QuadVertex& v : quad.vertices) EXPECT_EQ(v.diffuse, 0x00FF80FFu);
}

TEST(Square2D, AlphaFadeRampsThenSnapsOnTheUpdateAfterItsLastStep) {
  Square2D quad;
  quad.StartAlphaFade(10, 0.0f, 1.0f);
  // Each step subtracts (from - to) / n in single precision, so ten steps
  // overshoot to 1.0000001f; the snap on the 11th update makes it exact.
  float alpha = 0.0f;
  for (int k = 1; k <= 10; ++k) {
    quad.Update();
    // Repeats the expected subtraction in the same precision and order, so that the exact
    // comparison holds; 0.1f * k would be off in the last bits.
    alpha -= (0.0f - 1.0f) / 10.0f;
    EXPECT_EQ(quad.colour[3], alpha) << k;
    EXPECT_NEAR(quad.colour[3], 0.1f * static_cast<float>(k), 1e-6f) << k;
  }
  EXPECT_EQ(quad.colour[3], 1.0000001f);
  quad.Update();
  EXPECT_EQ(quad.colour[3], 1.0f);
  // After the snap no step is left, and a further call reports that with E_FAIL.
  EXPECT_EQ(quad.StepFadeSubtract(), E_FAIL);

  Square2D level;
  // Equal ends still start a fade: the mode leaves its initial 3, and steps of zero hold the alpha
  // at 0.5.
  level.StartAlphaFade(10, 0.5f, 0.5f);
  EXPECT_EQ(level.fadeMode, 1);
  for (int k = 0; k < 11; ++k) {
    level.Update();
    EXPECT_EQ(level.colour[3], 0.5f);
  }
}

TEST(Square2D, MovePlacesAtOnceThenStepsEvenly) {
  Square2D quad;
  quad.SetRect(30, 40, 10, 10);
  quad.StartMove(4, 0, 0, 100, 0);
  EXPECT_EQ(quad.position[0], 0.0f);
  // Four steps of 100 / 4 = 25, then a fifth update that must not overshoot. The earlier position
  // (30, 40) is dropped as soon as the move starts.
  const float expected[] = {25, 50, 75, 100, 100};
  for (float x : expected) {
    quad.Update();
    EXPECT_EQ(quad.position[0], x);
    EXPECT_EQ(quad.position[1], 0.0f);
  }
}

TEST(Square2D, RotationStartsUprightWhileTheAngleStartsAtFrom) {
  Square2D quad;
  quad.SetRect(0, 0, 100, 100);
  // Turns the quad beforehand, so the test can tell whether StartRotate discards an older
  // rotation.
  quad.RotateCorners(45.0f);
  quad.angle = 45.0f;
  quad.StartRotate(10, 20, 10);
  EXPECT_EQ(quad.angle, 10.0f);
  EXPECT_NEAR(quad.corners[0][0], 0.0f, 1e-4f);  // back upright
  EXPECT_NEAR(quad.corners[0][1], 0.0f, 1e-4f);
  // Ten steps of one degree take the angle from 10 to 20, but the corners began upright and so
  // have turned by only 10 degrees.
  for (int k = 0; k < 10; ++k) quad.Update();
  EXPECT_FLOAT_EQ(quad.angle, 20.0f);
  // The top-left corner (-50, -50) from the centre, turned 10 degrees clockwise.
  const double r = 10.0 * 3.14159265358979 / 180.0;
  // In numbers the corner ends near (9.44, -7.92): clockwise on a screen whose y axis points down,
  // it moves right and up.
  EXPECT_NEAR(quad.corners[0][0], 50 - 50 * std::cos(r) + 50 * std::sin(r), 1e-3);
  EXPECT_NEAR(quad.corners[0][1], 50 - 50 * std::cos(r) - 50 * std::sin(r), 1e-3);
}

TEST(Square2D, ZoomAtDoublesAboutTheCentre) {
  Square2D quad;
  quad.SetRect(0, 0, 800, 600);
  // On this fresh quad, whose zoomPercent is 0, a value of 100 doubles the size: the left edge
  // moves from 0 to -400 and the right from 800 to 1200.
  quad.StartZoomAt(100, 8, 400, 300);
  for (int k = 0; k < 8; ++k) quad.Update();
  const float expected[4][2] = {{-400, -300}, {1200, -300}, {-400, 900}, {1200, 900}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad.corners[i][0], expected[i][0]) << i;
    EXPECT_EQ(quad.corners[i][1], expected[i][1]) << i;
  }
  EXPECT_EQ(quad.position[0], 0.0f);
  EXPECT_EQ(quad.position[1], 0.0f);
  EXPECT_EQ(quad.vertices[3].x, 1199.5f);
}

TEST(Square2D, ZoomGrowsSidewaysAndUpFromTheBottomEdge) {
  // k = 0.5 in each case: px * k on each side, py * k above, (h - py) * k below.
  const struct {
    float w, h, px, py;
    float expected[4][2];
  } cases[] = {
      {200, 100, 100, 100, {{-50, -50}, {250, -50}, {-50, 100}, {250, 100}}},
      // A standing character: half its width across, its height up.
      {100, 200, 50, 200, {{-25, -100}, {125, -100}, {-25, 200}, {125, 200}}},
      {100, 200, 50, 100, {{-25, -50}, {125, -50}, {-25, 250}, {125, 250}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " about " << c.px << "," << c.py);
    Square2D quad;
    quad.SetRect(0, 0, c.w, c.h);
    // A fresh quad holds 0 here, while k = 0.5 stands for the way from 100 to 150.
    quad.zoomPercent = 100;
    quad.StartZoom(150, 2, c.px, c.py);
    quad.Update();
    quad.Update();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(quad.corners[i][0], c.expected[i][0]) << i;
      EXPECT_EQ(quad.corners[i][1], c.expected[i][1]) << i;
    }
    EXPECT_EQ(quad.zoomPercent, 150);
  }
}

TEST(Square2D, ZeroFrameAnimationsStoreNoStepAndChangeNothing) {
  Square2D quad;
  quad.SetRect(10, 20, 100, 50);
  quad.StartMove(0, 5, 6, 100, 100);
  quad.StartScale(100, 200, 0);
  quad.StartRotate(0, 90, 0);
  quad.StartZoom(300, 0, 50, 50);
  // With zero frames there is no count to divide by, so each stored step has to be exactly 0, not
  // infinity or NaN.
  for (float step : quad.moveStep) EXPECT_EQ(step, 0.0f);
  for (float step : quad.scaleStep) EXPECT_EQ(step, 0.0f);
  EXPECT_EQ(quad.rotateStep, 0.0f);
  for (const auto& step : quad.zoomStep) {
    EXPECT_EQ(step[0], 0.0f);
    EXPECT_EQ(step[1], 0.0f);
  }
  quad.Update();
  // The move still places the quad at its start (5, 6), not at the target, and zoomPercent takes
  // the new value although the corners keep their size.
  EXPECT_EQ(quad.position[0], 5.0f);
  EXPECT_EQ(quad.position[1], 6.0f);
  EXPECT_EQ(quad.zoomPercent, 300);
  const float rect[4][2] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad.corners[i][0], rect[i][0]);
    EXPECT_EQ(quad.corners[i][1], rect[i][1]);
  }

  // Here the zero-frame zoom also puts the quad back at the origin, so x goes from 5 to 0.
  quad.StartZoomAt(100, 0, 50, 25);
  for (float step : quad.moveStep) EXPECT_EQ(step, 0.0f);
  quad.Update();
  EXPECT_EQ(quad.position[0], 0.0f);
  EXPECT_EQ(quad.corners[3][0], 100.0f);

  // A zero-frame fade is different: the next update snaps the alpha to its end value.
  quad.StartAlphaFade(0, 1.0f, 0.25f);
  quad.Update();
  EXPECT_EQ(quad.colour[3], 0.25f);
}

TEST(Square2D, PointInRectIncludesEveryEdge) {
  // Comparisons with NaN are false, so such a point must count as outside.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float px, py;
    bool inside;
  } cases[] = {{10, 20, true},  {40, 60, true},  {10, 60, true},  {40, 20, true},   {25, 40, true},
               {9, 20, false},  {41, 20, false}, {10, 19, false}, {10, 61, false}, {nan, 30, false}};
  // The rectangle starts at (10, 20) and measures 30x40, so its inclusive far edges are x = 40 and
  // y = 60.
  for (const auto& c : cases) EXPECT_EQ(IsPointInRect(c.px, c.py, 10, 20, 30, 40), c.inside) << c.px << "," << c.py;
  // The right and bottom ends are single-precision sums: 0.1f + 0.2f is 0.3f.
  EXPECT_TRUE(IsPointInRect(0.3f, 0.3f, 0.1f, 0.1f, 0.2f, 0.2f));
}

}  // namespace
