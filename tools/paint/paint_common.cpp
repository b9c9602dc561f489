/*
 * Draws the building blocks that other pictures are composed of: labels, buttons, menu rows,
 * stars, panels and a complete screen backdrop. The widgets paint straight onto the caller's
 * canvas, back to front, so the order of calls decides what covers what. Buttons, menu rows and
 * headings choose a face from the calling thread's fonts and set its size, which stays set
 * afterwards. The two shadow text functions instead use the face as they get it, so the caller
 * must set its size first. The backdrop makes and returns its own canvas, varied by a seed.
 */
#include "paint_common.h"

#include <cmath>

namespace lumo::paint {

using namespace draw;

// The fonts are created at a thread's first call and destroyed when it ends, so the reference must
// not be kept or handed to another thread.
Fonts& ThreadFonts() {
  thread_local Fonts fonts;
  return fonts;
}

void DrawShadowText(Canvas& c, FontFace& face, std::string_view text, float x, float baseline, Colour colour) {
  // The shadow goes first so the text covers it. Its alpha follows the text's: a label at 0.8 gets
  // a shadow at 0.64, and a faded label does not leave a strong shadow behind.
  face.DrawText(c, text, x + 1, baseline + 1, WithAlpha(kNight, 0.8f * colour.a));
  face.DrawText(c, text, x, baseline, colour);
}

void DrawShadowTextCentred(Canvas& c, FontFace& face, std::string_view text, float x, float y, float w, float h,
                           Colour colour) {
  face.DrawTextCentred(c, text, x + 1, y + 1, w, h, WithAlpha(kNight, 0.8f * colour.a));
  face.DrawTextCentred(c, text, x, y, w, h, colour);
}

void DrawButton(Canvas& c, float x, float y, float w, float h, std::string_view label, Look look, int fontPx) {
  FontFace& face = ThreadFonts().bold;
  face.SetPixelSize(fontPx);
  float inset = 2.0f;
  float bx = x + inset, by = y + inset, bw = w - 2 * inset, bh = h - 2 * inset;
  // Low buttons get fully round ends, and the radius stops at 10: a height of 20 leaves 16 inside
  // the inset and gives 8, a height of 36 gives 10.
  float radius = std::min(bh * 0.5f, 10.0f);
  Colour top = kPanelLight, bottom = kPanel, border = WithAlpha(kWhite, 0.55f), text = kWhite;
  // Pressed sets this to 1, and it is added to the face, border, gloss and label alike, so the
  // whole button sinks by one pixel.
  float off = 0.0f;
  switch (look) {
    case Look::Normal: break;
    case Look::Lit:
      top = Mix(kGold, kWhite, 0.25f);
      bottom = Mix(kGold, kPanel, 0.35f);
      border = kWhite;
      text = kNight;
      break;
    case Look::Pressed:
      top = Mix(kGold, kPanel, 0.45f);
      bottom = Mix(kGold, kPanel, 0.2f);
      border = kGold;
      off = 1.0f;
      break;
    case Look::Greyed:
      top = Mix(kGrey, kPanel, 0.6f);
      bottom = Mix(kGrey, kPanel, 0.8f);
      border = WithAlpha(kGrey, 0.6f);
      text = WithAlpha(kGrey, 0.9f);
      break;
  }
  c.FillRoundRect(bx, by + off, bw, bh, radius,
                  LinearGradient({0, by}, WithAlpha(top, 0.92f), {0, by + bh}, WithAlpha(bottom, 0.92f)));
  c.StrokeRoundRect(bx + 0.5f, by + 0.5f + off, bw - 1, bh - 1, radius, 1.2f, Solid(border));
  // A thin gloss along the top edge.
  c.FillRoundRect(bx + 3, by + 2 + off, bw - 6, bh * 0.35f, radius * 0.6f, Solid(WithAlpha(kWhite, 0.10f)));
  face.DrawTextCentred(c, label, x, y + off, w, h, text);
}

void DrawMenuRow(Canvas& c, float x, float y, float w, float h, std::string_view label, Look look, int fontPx,
                 float indent) {
  FontFace& face = ThreadFonts().bold;
  face.SetPixelSize(fontPx);
  float my = y + (h - 24) * 0.5f;  // the label sits in the middle 24 pixels of the row
  if (look == Look::Lit) {
    // The bar starts 12 pixels before the label and ends 8 short of the row's right edge.
    c.FillRect(x + indent - 12, my + 1, w - indent + 4, 22,
               LinearGradient({x + indent - 12, 0}, WithAlpha(kGold, 0.55f), {x + w, 0}, WithAlpha(kGold, 0.0f)));
    c.DrawLine({x + indent - 12, my + 23}, {x + w - 20, my + 23}, 1.2f,
               LinearGradient({x + indent, 0}, WithAlpha(kWhite, 0.9f), {x + w - 20, 0}, WithAlpha(kWhite, 0.0f)));
  }
  Colour text = look == Look::Greyed ? WithAlpha(kGrey, 0.85f) : (look == Look::Lit ? kWhite : Mix(kWhite, kSky, 0.15f));
  // The baseline lies 0.38 of the font size below the middle of the 24-pixel band, so labels of
  // different sizes stay centred by eye. Size 18 puts it about 19 below my.
  float baseline = my + 12 + fontPx * 0.38f;
  DrawShadowText(c, face, label, x + indent, baseline, text);
}

void DrawStar(Canvas& c, float cx, float cy, float outer, float inner, float rotation, const Paint& paint) {
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) {
    float r = i % 2 == 0 ? outer : inner;
    // Ten corners 36 degrees apart alternate between the two radii. Subtracting a quarter turn
    // makes an unrotated star point straight up, as y grows downwards.
    float a = rotation + static_cast<float>(i) * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  c.FillPolygon(points, paint);
}

void DrawPressIcon(Canvas& c, float x, float y) {
  c.FillEllipse(x + 18, y + 18, 15, 15, RadialGradient({x + 18, y + 18}, 15, WithAlpha(kGold, 0.55f), WithAlpha(kGold, 0.0f)));
  c.StrokeEllipse(x + 18, y + 18, 11, 11, 1.5f, Solid(WithAlpha(kWhite, 0.85f)));
  DrawStar(c, x + 18, y + 18, 9, 4, 0, LinearGradient({0, y + 9}, kWhite, {0, y + 27}, kGold));
}

void DrawTriangle(Canvas& c, float x, float y, float w, float h, int direction, const Paint& paint) {
  std::vector<Point> p;
  switch (direction) {
    case 0: p = {{x + w * 0.5f, y}, {x + w, y + h}, {x, y + h}}; break;
    case 1: p = {{x, y}, {x + w, y + h * 0.5f}, {x, y + h}}; break;
    case 2: p = {{x, y}, {x + w, y}, {x + w * 0.5f, y + h}}; break;
    // Any direction other than 0, 1 or 2 points left.
    default: p = {{x + w, y}, {x + w, y + h}, {x, y + h * 0.5f}}; break;
  }
  c.FillPolygon(p, paint);
}

void DrawPanel(Canvas& c, float x, float y, float w, float h, float radius, float alpha) {
  c.FillRoundRect(x, y, w, h, radius,
                  LinearGradient({0, y}, WithAlpha(kPanelLight, alpha), {0, y + h}, WithAlpha(kPanel, alpha)));
  c.StrokeRoundRect(x + 1, y + 1, w - 2, h - 2, radius, 1.5f, Solid(WithAlpha(kWhite, 0.6f)));
  // The inner gold line follows the frame with a smaller radius, kept at 2 or more for panels with
  // tight corners.
  c.StrokeRoundRect(x + 4, y + 4, w - 8, h - 8, std::max(2.0f, radius - 3), 1.0f, Solid(WithAlpha(kGold, 0.35f)));
}

void DrawHeading(Canvas& c, std::string_view text, float x, float baseline) {
  FontFace& face = ThreadFonts().serif;
  face.SetPixelSize(34);
  DrawShadowText(c, face, text, x, baseline, kWhite);
  // Measured after the size is set, since the underline runs 60 pixels past the text and fades out
  // there.
  float w = static_cast<float>(face.MeasureText(text));
  c.DrawLine({x, baseline + 10}, {x + w + 60, baseline + 10}, 2.0f,
             LinearGradient({x, 0}, kGold, {x + w + 60, 0}, WithAlpha(kGold, 0.0f)));
}

Canvas DrawScreenBackdrop(std::uint32_t seed, Colour top, Colour bottom) {
  Canvas c(800, 600);
  c.FillRect(0, 0, 800, 600, LinearGradient({0, 0}, top, {0, 600}, bottom));
  // The orbs and the sparkles share this generator, so changing the number of orbs also moves the
  // sparkles.
  Random rng(seed);
  // Soft light orbs.
  for (int i = 0; i < 14; ++i) {
    float x = rng.Uniform(0, 800), y = rng.Uniform(0, 600), r = rng.Uniform(30, 140);
    Colour tint = i % 3 == 0 ? kGold : (i % 3 == 1 ? kSky : kRose);
    c.FillEllipse(x, y, r, r, RadialGradient({x, y}, r, WithAlpha(tint, rng.Uniform(0.05f, 0.16f)), WithAlpha(tint, 0.0f)));
  }
  // Fine diagonal lines.
  for (int i = -600; i < 800; i += 24)
    c.DrawLine({static_cast<float>(i), 600}, {static_cast<float>(i + 600), 0}, 1.0f, Solid(WithAlpha(kWhite, 0.025f)));
  // Small sparkles.
  for (int i = 0; i < 40; ++i) {
    float x = rng.Uniform(0, 800), y = rng.Uniform(0, 600), r = rng.Uniform(1.0f, 2.5f);
    c.FillEllipse(x, y, r, r, Solid(WithAlpha(kWhite, rng.Uniform(0.2f, 0.6f))));
  }
  return c;
}

}  // namespace lumo::paint
