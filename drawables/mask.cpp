/*
 * Draws plain coloured quads for fades and for a pair of letterbox bars. StartColourFade shows its
 * first colour at once and leaves the rest to later updates. Letterbox creates its bars above the
 * screen; SlideIn positions them and SlideOut works from wherever they are then.
 */
#include "drawables/mask.h"

Mask fadeMask;

namespace {

constexpr float kBarWidth = 800.0f;
constexpr float kBarHeight = 512.0f;
constexpr float kScreenHeight = 600.0f;
constexpr float kTopAway = -512.0f;
constexpr float kBottomAway = 800.0f;

}  // namespace

HRESULT Mask::Draw() {
  TextureHolder none;
  DrawQuad(none);
  return S_OK;
}

HRESULT Mask::StartColourFade(const float from[4], const float to[4], float w, float h, float x, float y,
                              std::uint32_t frames) {
  for (int c = 0; c < 4; ++c) {
    colour[c] = from[c];
    fadeFrom[c] = from[c];
    fadeTo[c] = to[c];
  }
  fadeLength = frames;
  fadeCounter = 0;
  // Alpha alone picks the mode, 0 for rising and 1 for falling or equal, whatever the other
  // channels do.
  fadeMode = from[3] < to[3] ? 0 : 1;
  visible = 1;
  SetRect(x, y, w, h);
  UpdateColours();
  return S_OK;
}

Letterbox::Letterbox() : bars(new Mask[2]) {
  const float opaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 2; ++i) bars[i].StartColourFade(opaque, clear, kBarWidth, kBarHeight, 0.0f, kTopAway, 1);
}

Letterbox::~Letterbox() { delete[] bars; }

HRESULT Letterbox::SlideIn(std::uint32_t frames, float top, float bottom) {
  for (int i = 0; i < 2; ++i) {
    Mask& bar = bars[i];
    bar.fadeLength = 1;
    bar.fadeCounter = 0;
    bar.fadeFrom[3] = 0.0f;
    bar.colour[3] = 0.0f;
    bar.fadeTo[3] = 1.0f;
    bar.fadeMode = 0;
  }
  float topStart = kTopAway;
  float bottomStart = kBottomAway;
  // The height the lower bar covers. With top 60 and bottom 500 it is 100, so the upper bar starts
  // 40 higher, at -552, and travels 100 to -452. The lower bar's travel is 200 longer than the
  // upper one's in each case.
  const float reach = kScreenHeight - bottom;
  if (reach > top) {
    topStart = kTopAway - (reach - top);
  } else if (reach < top) {
    bottomStart = kBottomAway + (top - reach);
  }
  bars[0].StartMove(frames, 0.0f, topStart, 0.0f, top - kBarHeight);
  bars[1].StartMove(frames, 0.0f, bottomStart, 0.0f, bottom);
  return S_OK;
}

HRESULT Letterbox::SlideOut(std::uint32_t frames) {
  // Recovers SlideIn's top value from the bar itself: 512 - 452 = 60. The targets then equal
  // SlideIn's starting points, so finished bars retrace their path.
  const float topEdge = bars[0].size[1] + bars[0].position[1];
  const float reach = kScreenHeight - bars[1].position[1];
  float topTarget = kTopAway;
  float bottomTarget = kBottomAway;
  if (reach > topEdge) {
    topTarget = kTopAway - (reach - topEdge);
  } else if (reach < topEdge) {
    bottomTarget = kBottomAway + (topEdge - reach);
  }
  bars[0].StartMove(frames, 0.0f, bars[0].position[1], 0.0f, topTarget);
  bars[1].StartMove(frames, 0.0f, bars[1].position[1], 0.0f, bottomTarget);
  return S_OK;
}

HRESULT Letterbox::StartFade(std::uint32_t frames, float fromAlpha, float toAlpha) {
  for (int i = 0; i < 2; ++i) bars[i].StartAlphaFade(frames, fromAlpha, toAlpha);
  return S_OK;
}
