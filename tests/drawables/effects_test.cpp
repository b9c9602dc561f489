/*
 * Steps the screen effects frame by frame and checks their timing and geometry without real
 * pictures, passing null textures throughout. ShockEff and BgAnimaEffect are judged by which frame
 * shows at each step, the flames and the curtain by where their quads stand. The flames share one
 * global phase that every flame's Update advances, so those tests reset or set it before they
 * measure and depend on the order of the updates.
 */
#include "drawables/effects.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

IDirect3DTexture9* const kNoTextures[5] = {};

// The steps on which the frame changes, and the step that reports done.
std::vector<int> ShockChanges(std::uint8_t type) {
  ShockEff shock;
  shock.Start(kNoTextures, type, 0, 0);
  std::vector<int> changes;
  int shown = shock.frame;
  // The limit ends the loop for an effect that never finishes; its list then lacks the negative
  // entry and the comparison fails.
  for (int step = 1; step <= 100; ++step) {
    const HRESULT hr = shock.Step();
    if (shock.frame != shown) {
      shown = shock.frame;
      if (hr == S_OK) changes.push_back(step);
    }
    if (hr == E_FAIL) {
      // The finishing step is stored negated: -20 means done on step 20. The return to frame 0 on
      // that step is not logged as a change.
      changes.push_back(-step);
      EXPECT_EQ(shock.frame, 0);
      break;
    }
  }
  return changes;
}

TEST(ShockEff, FramesFollowTheDurationsOfTheirType) {
  const std::vector<int> even = {4, 8, 12, 16, -20};
  // Frame lengths 4, 6, 4, 4, 4 add up to 4, 10, 14, 18, 22; type 6 uses 6, 4, 6, 4, 4.
  const std::vector<int> longSecond = {4, 10, 14, 18, -22};
  const std::vector<int> expected[9] = {even, even, even, longSecond, longSecond, even, {6, 10, 16, 20, -24},
                                        longSecond, even};
  // The int conversion makes a failure print the type as a number instead of a character.
  for (std::uint8_t type = 0; type < 9; ++type) EXPECT_EQ(ShockChanges(type), expected[type]) << int{type};
  // Types beyond the table take type 0's timing.
  EXPECT_EQ(ShockChanges(9), ShockChanges(0));
  EXPECT_EQ(ShockChanges(255), ShockChanges(0));
}

TEST(ShockEff, StartShowsTheTopLeftOfTheTexture) {
  ShockEff shock;
  shock.Start(kNoTextures, 200, 0, 0);
  EXPECT_EQ(shock.type, 0);
  shock.Update();
  EXPECT_EQ(shock.vertices[3].x, 799.5f);
  EXPECT_EQ(shock.vertices[3].y, 599.5f);
  // 800 / 1024 and 600 / 1024: the screen's share of the texture.
  EXPECT_EQ(shock.vertices[3].u, 0.78125f);
  EXPECT_EQ(shock.vertices[3].v, 0.5859375f);
}

TEST(BgAnimaEffect, ShowsEachPictureForThreeFramesThenNothing) {
  IDirect3DTexture9* const none[2] = {};
  BgAnimaEffect flicker;
  flicker.Init(none, 800, 600, 0, 0);
  std::vector<int> shown;
  for (int frame = 0; frame < 10; ++frame) {
    // Drawing before updating records the starting picture too. Three blank frames follow the two
    // pictures, so the cycle repeats after nine.
    const HRESULT hr = flicker.Draw();
    shown.push_back(hr == E_FAIL ? -1 : flicker.phase);
    flicker.Update();
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 1, 1, 1, -1, -1, -1, 0}));
}

TEST(Effect_Flame, BandsSwayOnOneRibbon) {
  ResetEffectGlobals();
  Effect_Flame flame;
  flame.CreateBands(2048, 1024, -300, 0, 150);
  EXPECT_EQ(flame.phaseStep, 4);
  flame.Update();
  // Update places the bands with the old phase and then advances it, so the positions below belong
  // to phase 0.
  EXPECT_EQ(flamePhase, 4);
  EXPECT_NEAR(flame.bands[0].vertices[0].x, -300.0f, 1e-3f);
  // Band 5 is a quarter turn ahead of band 0 and so shows the full sway: -300 + 150. Its right
  // edge is 2048 further on, at 1898.
  EXPECT_NEAR(flame.bands[5].vertices[0].x, -150.0f, 1e-3f);
  EXPECT_NEAR(flame.bands[5].vertices[1].x, 1898.0f, 1e-3f);
  EXPECT_NEAR(flame.reference.vertices[0].x, -300.0f, 1e-3f);
  // Each band's bottom edge is the next band's top edge, from the first band on.
  for (int i = 1; i < Effect_Flame::kBandCount; ++i) {
    EXPECT_EQ(flame.bands[i - 1].vertices[2].x, flame.bands[i].vertices[0].x) << i;
    EXPECT_EQ(flame.bands[i - 1].vertices[3].x, flame.bands[i].vertices[1].x) << i;
  }
  EXPECT_EQ(flame.bands[9].vertices[3].x, flame.reference.vertices[1].x);
  EXPECT_EQ(flame.bands[5].vertices[0].y, 511.5f);
  EXPECT_EQ(flame.bands[5].colour[3], 0.5f);
  EXPECT_EQ(flame.bands[5].vertices[0].v, flame.bands[4].vertices[2].v);
}

TEST(Effect_Flame, PairSwaysMirroredAndThePhaseStaysWithinOneTurn) {
  FlamePair pair;
  pair.Create(nullptr);
  ResetEffectGlobals();
  pair.flames[0].Update();
  pair.flames[1].Update();
  EXPECT_EQ(flamePhase, 8);

  // Flame 1 sways against flame 0, 4 degrees ahead of it.
  flamePhase = 86;
  pair.flames[0].Update();
  pair.flames[1].Update();
  // Flame 0 uses phase 86: 150 x sin 86 = 149.6346. It leaves 90 for flame 1, which sways the
  // other way by the full 150.
  EXPECT_NEAR(pair.flames[0].bands[0].vertices[0].x, -300.0f + 149.6346f, 1e-3f);
  EXPECT_NEAR(pair.flames[1].bands[0].vertices[0].x, -450.0f, 1e-3f);

  flamePhase = 352;
  pair.flames[0].Update();
  pair.flames[1].Update();
  // 352 + 4 + 4 = 360, which wraps to 0.
  EXPECT_EQ(flamePhase, 0);
  for (int k = 0; k < 2 * 45000; ++k) pair.flames[k % 2].Update();  // 1000 turns
  EXPECT_EQ(flamePhase, 0);
}

TEST(SlideCurtain, WaitsOffScreenUntilStarted) {
  IDirect3DTexture9* const none[3] = {};
  SlideCurtain curtain;
  curtain.Create(none);
  curtain.quad->Update();
  EXPECT_EQ(curtain.quad->position[0], 1024.0f);

  curtain.Start(2, 0);
  EXPECT_EQ(curtain.active, 1);
  EXPECT_EQ(curtain.slideLength, 50u);
  for (int k = 0; k < 50; ++k) curtain.quad->Update();
  // Style 2 marks the curtain active and sets the length, yet the quad stays put.
  EXPECT_EQ(curtain.quad->position[0], 1024.0f);

  const struct {
    std::int32_t style;
    std::uint8_t direction;
    float from, to;
  } cases[] = {{1, 0, -1024, -112}, {1, 1, -112, 800}, {0, 0, 800, -112}, {0, 7, -112, -1024}};
  // Style 1 travels right and style 0 left. Direction 0 brings the quad to -112 and a nonzero one,
  // 1 or 7 here, takes it away from there.
  for (const auto& c : cases) {
    curtain.Start(c.style, c.direction);
    EXPECT_EQ(curtain.quad->position[0], c.from);
    for (int k = 0; k < 50; ++k) curtain.quad->Update();
    EXPECT_NEAR(curtain.quad->position[0], c.to, 1e-3f) << c.style << "/" << int(c.direction);
  }
}

}  // namespace
