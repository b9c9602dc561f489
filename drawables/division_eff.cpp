/*
 * Moves eight strips in and out of fixed screen layouts. StartIn sets the colour first, because
 * Reset and ShowStrip copy it into the strips, and then a pattern hands its table of flights to
 * FlyIn or places the strips directly. StartOut sends the strips on to targets listed in the same
 * order. The strips carry the state of the motion and fade themselves, so nothing here counts
 * frames.
 */
#include "drawables/division_eff.h"

// Size, start and end of one strip, with positions at its top-left corner: {19, 600, 391, -600,
// 391, 0} is a 19x600 strip dropping from above the screen to y 0.
struct DivisionEff::Flight {
  float w, h;
  float fromX, fromY;
  float toX, toY;
};

DivisionEff::DivisionEff() : strips(new Square2D[kStripCount]) { Reset(0); }

DivisionEff::~DivisionEff() { delete[] strips; }

HRESULT DivisionEff::StartIn(std::int32_t pattern, std::uint32_t frames) {
  if (pattern < 0 || pattern >= kPatternCount) return S_OK;
  colour[0] = 0.0f;
  colour[1] = 0.0f;
  colour[2] = 0.0f;
  colour[3] = 1.0f;
  switch (pattern) {
    case 0: Reset(frames); break;
    case 1: StartInPattern1(frames); break;
    case 2: StartInPattern2(frames); break;
    case 3: StartInPattern3(frames); break;
    case 4: StartInPattern4(frames); break;
    case 5: StartInPattern5(frames); break;
    case 6: StartInPattern6(frames); break;
    case 7: StartInPattern7(frames); break;
  }
  return S_OK;
}

// The layout must be the one the strips flew in with, since targets are matched by index: leaving
// layout 3 by pattern 1 would send the wide strip at (0, 291) diagonally to (391, -600).
HRESULT DivisionEff::StartOut(std::uint32_t frames, std::int32_t layoutPattern) {
  if (layoutPattern < 0 || layoutPattern >= kPatternCount) return S_OK;
  switch (layoutPattern) {
    case 1: StartOutPattern1(frames); break;
    case 2: StartOutPattern2(frames); break;
    case 3: StartOutPattern3(frames); break;
    case 4: StartOutPattern4(frames); break;
    case 5: StartOutPattern5(frames); break;
    case 7: StartOutPattern7(frames); break;
    default: StartOutNone(frames); break;  // 0 and 6
  }
  return S_OK;
}

HRESULT DivisionEff::StartFade(std::uint32_t frames, float fromAlpha, float toAlpha) {
  for (int k = 0; k < kStripCount; ++k) strips[k].StartAlphaFade(frames, fromAlpha, toAlpha);
  return S_OK;
}

HRESULT DivisionEff::Draw() {
  TextureHolder none;
  for (int k = 0; k < kStripCount; ++k) strips[k].DrawQuad(none);
  return S_OK;
}

void DivisionEff::Reset(std::uint32_t) {
  for (int k = 0; k < kStripCount; ++k) {
    strips[k].SetRect(0.0f, 0.0f, 0.0f, 0.0f);
    for (int c = 0; c < 4; ++c) strips[k].colour[c] = colour[c];
  }
}

// Lays a strip out in the effect's colour, invisible until its next update
// and opaque from then on.
void DivisionEff::ShowStrip(Square2D& strip, float x, float y, float w, float h) {
  strip.SetRect(x, y, w, h);
  for (int c = 0; c < 4; ++c) strip.colour[c] = colour[c];
  strip.fadeFrom[3] = 0.0f;
  // Has to follow the colour copy, which has just written the effect's alpha of 1.
  strip.colour[3] = 0.0f;
  strip.fadeTo[3] = 1.0f;
  strip.fadeCounter = 0;
  strip.fadeLength = 1;
  strip.fadeMode = 0;
}

// Strips beyond `count` fly as empty rectangles at (0, 0).
void DivisionEff::FlyIn(const Flight* flights, int count, std::uint32_t frames) {
  for (int k = 0; k < kStripCount; ++k) {
    // All eight strips are rewritten, so that those of a fuller layout, such as pattern 6, do not
    // remain beside a layout of two.
    const Flight f = k < count ? flights[k] : Flight{0, 0, 0, 0, 0, 0};
    Square2D& strip = strips[k];
    ShowStrip(strip, f.fromX, f.fromY, f.w, f.h);
    strip.StartMove(frames, f.fromX, f.fromY, f.toX, f.toY);
  }
}

// Strips beyond `count` go to (0, 0).
void DivisionEff::FlyOut(const float (*targets)[2], int count, std::uint32_t frames) {
  for (int k = 0; k < kStripCount; ++k) {
    Square2D& strip = strips[k];
    const float toX = k < count ? targets[k][0] : 0.0f;
    const float toY = k < count ? targets[k][1] : 0.0f;
    // Starting from the current position lets a strip that is still flying in turn back without a
    // jump.
    strip.StartMove(frames, strip.position[0], strip.position[1], toX, toY);
  }
}

// The vertical strip drops in at x 391 and the horizontal one comes from the right to x 410, which
// is 391 + 19, where the vertical one ends. This leaves one tall panel on the left and two on the
// right.
void DivisionEff::StartInPattern1(std::uint32_t frames) {
  static constexpr Flight kFlights[] = {{19, 600, 391, -600, 391, 0}, {391, 19, 800, 291, 410, 291}};
  FlyIn(kFlights, 2, frames);
}

void DivisionEff::StartInPattern2(std::uint32_t frames) {
  static constexpr Flight kFlights[] = {{19, 600, 391, -600, 390, 0}, {391, 19, -390, 291, 0, 291}};
  FlyIn(kFlights, 2, frames);
}

// The lower strip rises to y 310, just under the horizontal one (291 + 19), and its 290 pixels end
// at the screen's bottom edge, 600.
void DivisionEff::StartInPattern3(std::uint32_t frames) {
  static constexpr Flight kFlights[] = {{800, 19, -800, 291, 0, 291}, {19, 290, 391, 600, 391, 310}};
  FlyIn(kFlights, 2, frames);
}

void DivisionEff::StartInPattern4(std::uint32_t frames) {
  static constexpr Flight kFlights[] = {{800, 19, -800, 290, 0, 290}, {19, 291, 391, -310, 391, 0}};
  FlyIn(kFlights, 2, frames);
}

void DivisionEff::StartInPattern5(std::uint32_t frames) {
  static constexpr Flight kFlights[] = {{19, 600, 391, -600, 391, 0}, {800, 19, -800, 291, 0, 291}};
  FlyIn(kFlights, 2, frames);
}

// Strips 4 to 7 form a closed frame from (257, 137) to (544, 465), and strips 0 to 3 join it to
// the four screen edges. The result is a centre panel with four around it, shown without any
// flight.
void DivisionEff::StartInPattern6(std::uint32_t) {
  // x, y, w, h of the eight fixed strips.
  static constexpr float kStrips[kStripCount][4] = {
      {0, 291, 257, 19},   {391, 0, 19, 137},   {391, 465, 19, 135}, {544, 291, 256, 19},
      {257, 137, 287, 19}, {525, 156, 19, 290}, {257, 446, 287, 19}, {257, 156, 19, 290}};
  for (int k = 0; k < kStripCount; ++k) {
    ShowStrip(strips[k], kStrips[k][0], kStrips[k][1], kStrips[k][2], kStrips[k][3]);
  }
}

// One horizontal and two vertical strips make six panels; the columns between them are 257, 249
// and 256 pixels wide.
void DivisionEff::StartInPattern7(std::uint32_t frames) {
  static constexpr Flight kFlights[] = {
      {800, 19, -800, 291, 0, 291}, {19, 600, 257, -600, 257, 0}, {19, 600, 525, -600, 525, 0}};
  FlyIn(kFlights, 3, frames);
}

void DivisionEff::StartOutNone(std::uint32_t) {}

// The rows follow the strip order of StartInPattern1, vertical first; swapped rows would cross the
// two paths.
void DivisionEff::StartOutPattern1(std::uint32_t frames) {
  static constexpr float kTargets[][2] = {{391, -600}, {800, 291}};
  FlyOut(kTargets, 2, frames);
}

void DivisionEff::StartOutPattern2(std::uint32_t frames) {
  static constexpr float kTargets[][2] = {{391, -600}, {-390, 291}};
  FlyOut(kTargets, 2, frames);
}

void DivisionEff::StartOutPattern3(std::uint32_t frames) {
  static constexpr float kTargets[][2] = {{-800, 291}, {391, 600}};
  FlyOut(kTargets, 2, frames);
}

void DivisionEff::StartOutPattern4(std::uint32_t frames) {
  static constexpr float kTargets[][2] = {{-800, 291}, {391, -310}};
  FlyOut(kTargets, 2, frames);
}

void DivisionEff::StartOutPattern5(std::uint32_t frames) {
  static constexpr float kTargets[][2] = {{391, -600}, {-800, 291}};
  FlyOut(kTargets, 2, frames);
}

void DivisionEff::StartOutPattern7(std::uint32_t frames) {
  static constexpr float kTargets[][2] = {{-800, 290}, {257, -600}, {525, -600}};
  FlyOut(kTargets, 3, frames);
}
