// Standing characters (archive 3): a body picture per id at its metrics size
// and, where the character has a face, three mouth and three eye pictures
// drawn at the same pixels as the head on the body.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters.h"
#include "paint_common.h"

namespace lumo::paint {

using namespace draw;

// The four faceless ids are tested first, so they stay None whatever the layout's face rule says
// about them.
FaceKind FaceKindOf(int id) {
  if (id == 4 || id == 5 || id == 9 || id == 41) return FaceKind::None;
  switch (layout::FaceRuleOf(id)) {
    case layout::FaceRule::Small: return FaceKind::Small;
    case layout::FaceRule::Large: return FaceKind::Large;
    case layout::FaceRule::BodySized: break;
  }
  return FaceKind::BodySized;
}

// The default case serves None as well as BodySized. The id indexes the metrics table unchecked,
// so it must be a valid character id.
void FacePictureSize(int id, int& w, int& h) {
  switch (FaceKindOf(id)) {
    case FaceKind::Small: w = h = 256; return;
    case FaceKind::Large: w = h = 512; return;
    default: w = kCharacterMetrics[id].textureWidth; h = kCharacterMetrics[id].textureHeight; return;
  }
}

namespace {

// The look of one character, derived wholly from its id and metrics, so the body and face pictures
// agree without sharing any stored state.
struct Appearance {
  Colour hair, outfit, accent, eyes, skin;
  bool longHair, twinTails, fullFigure, backView;
};

// Geometry in picture pixels from the top-left corner, with y growing downward. Everything drawn
// is placed relative to the head centre and scaled by r.
struct Figure {
  float cx, cy, r;  // head centre and radius
  float w, h;       // body rectangle
  Appearance look;
};

// Each palette is stepped through with its own multiplier and length, so neighbouring ids differ
// in several colours at once. Id 7 takes hair 7, outfit 35 % 6 = 5, accent 21 % 5 = 1 and eyes 49
// % 5 = 4. Hair, outfit and accent together repeat only after 120 ids, beyond the 43 in use.
Appearance AppearanceOf(int id) {
  static const std::uint32_t hair[8] = {0x3a2a24, 0xe8c27a, 0x6a3a2a, 0x2a2a3a, 0xd87a5a, 0x8a5ab0, 0x4a6a9a, 0xf0e0d0};
  static const std::uint32_t outfit[6] = {0x2a3a6a, 0xf0f0f4, 0x8a3a4a, 0x3a6a5a, 0xe0a0b8, 0x5a4a7a};
  static const std::uint32_t accent[5] = {0xe04a5a, 0xf2c46d, 0x4a8ae0, 0x5ac08a, 0xf08ab0};
  static const std::uint32_t eyes[5] = {0x4a7ac0, 0x7a4a2a, 0x3a9a6a, 0xa04a6a, 0x6a5ad0};
  Appearance l;
  l.hair = Rgb(hair[id % 8]);
  l.outfit = Rgb(outfit[(id * 5) % 6]);
  l.accent = Rgb(accent[(id * 3) % 5]);
  l.eyes = Rgb(eyes[(id * 7) % 5]);
  l.skin = Rgb(0xfbe3d3);
  l.longHair = id % 3 != 1;
  l.twinTails = id % 5 == 2;
  const CharacterMetrics& m = kCharacterMetrics[id];
  // A body 300 wide counts as a full figure when it is taller than 570; anything shorter is drawn
  // as a bust.
  l.fullFigure = m.bodyHeight > 1.9f * m.bodyWidth;
  // Both ids are also FaceKind::None, so no eye or mouth picture is ever made for a head seen from
  // behind.
  l.backView = id == 5 || id == 9;
  return l;
}

Figure FigureOf(int id) {
  const CharacterMetrics& m = kCharacterMetrics[id];
  Figure f;
  f.w = static_cast<float>(m.bodyWidth);
  f.h = static_cast<float>(m.bodyHeight);
  f.look = AppearanceOf(id);
  // Stays effectively unlimited for BodySized and None, whose head is simply centred on the body's
  // width.
  float limit = 1e9f;
  if (FaceKindOf(id) == FaceKind::Small) limit = 256;
  if (FaceKindOf(id) == FaceKind::Large) limit = 512;
  // A 400 x 500 bust gets r = min(96, 85) = 85. With Small faces the centre moves left from 200 to
  // 256 - 110.5 - 4 = 141.5, which puts the head's right edge at 226.5, inside the 256 pixel
  // picture.
  f.r = f.look.fullFigure ? std::min(f.w * 0.4f, f.h * 0.1f) : std::min(f.w * 0.24f, f.h * 0.17f);
  // The face must lie inside the face pictures: keep the head within the limit.
  f.cx = std::min(f.w * 0.5f, limit - f.r * 1.3f - 4.0f);
  // Hair rises up to about 1.19 r above the centre, so 1.3 r plus 6 keeps it below the top edge.
  f.cy = f.r * 1.3f + 6.0f;
  return f;
}

// Draws an elliptical arc as 14 straight pieces, angles in radians. Because y grows downward,
// angles between 0 and pi sag like a smile and those between pi and 2 pi arch like a brow.
void Arc(Canvas& c, float cx, float cy, float rx, float ry, float a0, float a1, float width, const Paint& paint) {
  const int steps = 14;
  for (int i = 0; i < steps; ++i) {
    float t0 = a0 + (a1 - a0) * i / steps, t1 = a0 + (a1 - a0) * (i + 1) / steps;
    c.DrawLine({cx + rx * std::cos(t0), cy + ry * std::sin(t0)}, {cx + rx * std::cos(t1), cy + ry * std::sin(t1)}, width, paint);
  }
}

Colour Darker(Colour c, float k) { return Mix(c, Rgb(0x1a1020), k); }

// Paints from back to front, later shapes hiding earlier ones: rear hair, neck, clothes, head,
// then fringe and locks. Reordering the steps changes what is visible.
void DrawBody(Canvas& c, const Figure& f, bool faceOnBody) {
  const Appearance& l = f.look;
  const float r = f.r, cx = f.cx, cy = f.cy;
  // Hair behind the head.
  if (l.longHair)
    c.FillRoundRect(cx - r * 1.15f, cy - r * 0.4f, r * 2.3f, std::min(f.h - cy, r * 3.0f), r * 0.9f,
                    LinearGradient({0, cy}, l.hair, {0, cy + r * 3}, Darker(l.hair, 0.3f)));
  if (l.twinTails)
    for (int side = -1; side <= 1; side += 2)
      c.FillEllipse(cx + side * r * 1.25f, cy + r * 1.2f, r * 0.38f, std::min(r * 1.6f, (f.h - cy) * 0.45f),
                    LinearGradient({0, cy}, l.hair, {0, cy + r * 3}, Darker(l.hair, 0.35f)));
  // The neck runs from 0.8 r to 1.4 r below the centre, overlapping both the head, which ends at
  // 1.06 r, and the shoulders at 1.3 r, so no gap shows.
  float neckTop = cy + r * 0.8f;
  c.FillRect(cx - r * 0.22f, neckTop, r * 0.44f, r * 0.6f, Solid(Darker(l.skin, 0.08f)));
  float shoulder = cy + r * 1.3f;
  if (l.fullFigure) {
    // Full figure: dress, legs, shoes, within the body rectangle.
    float waist = shoulder + (f.h - shoulder) * 0.38f;
    // With the shoulder at 200 and a height of 1200, the waist falls at 580, the hem at 820 and
    // the feet at 1194.
    float hem = shoulder + (f.h - shoulder) * 0.62f;
    float feet = f.h - 6;
    for (int side = -1; side <= 1; side += 2) {
      // Legs start 4 pixels above the hem and are drawn before the skirt, which hides their tops.
      c.FillRoundRect(cx + side * r * 0.35f - r * 0.16f, hem - 4, r * 0.32f, feet - hem, r * 0.12f, Solid(l.skin));
      c.FillRoundRect(cx + side * r * 0.35f - r * 0.22f, feet - r * 0.25f, r * 0.44f, r * 0.3f, r * 0.12f, Solid(Darker(l.outfit, 0.5f)));
      c.FillRoundRect(cx + side * r * 0.78f - r * 0.14f, shoulder + 4, r * 0.28f, (waist - shoulder) * 1.15f, r * 0.14f, Solid(l.skin));
    }
    c.FillPolygon({{cx - r * 0.62f, shoulder}, {cx + r * 0.62f, shoulder}, {cx + r * 0.5f, waist}, {cx - r * 0.5f, waist}},
                  LinearGradient({0, shoulder}, Mix(l.outfit, kWhite, 0.15f), {0, waist}, l.outfit));
    c.FillPolygon({{cx - r * 0.5f, waist}, {cx + r * 0.5f, waist}, {cx + r * 0.95f, hem}, {cx - r * 0.95f, hem}},
                  LinearGradient({0, waist}, l.outfit, {0, hem}, Darker(l.outfit, 0.3f)));
    // The belt straddles the waist line and covers the seam between bodice and skirt.
    c.FillRect(cx - r * 0.5f, waist - 3, r, 6, Solid(l.accent));
    DrawTriangle(c, cx - r * 0.25f, shoulder, r * 0.5f, r * 0.3f, 2, Solid(l.accent));
  } else {
    // Bust: shoulders and torso down to the bottom of the body rectangle.
    float bottom = f.h;
    float sw = r * 1.7f;
    c.FillPolygon({{cx - sw, bottom}, {cx - sw * 0.9f, shoulder + r * 0.3f}, {cx - r * 0.5f, shoulder - r * 0.05f},
                   {cx + r * 0.5f, shoulder - r * 0.05f}, {cx + sw * 0.9f, shoulder + r * 0.3f}, {cx + sw, bottom}},
                  LinearGradient({0, shoulder}, Mix(l.outfit, kWhite, 0.18f), {0, bottom}, Darker(l.outfit, 0.25f)));
    // The same outline again, this time with a sideways gradient that darkens both flanks and is
    // clear in the middle. Its points must match the torso above or the shading spills past the
    // cloth.
    c.FillPolygon({{cx - sw, bottom}, {cx - sw * 0.9f, shoulder + r * 0.3f}, {cx - r * 0.5f, shoulder - r * 0.05f},
                   {cx + r * 0.5f, shoulder - r * 0.05f}, {cx + sw * 0.9f, shoulder + r * 0.3f}, {cx + sw, bottom}},
                  LinearGradientStops({cx - sw, 0}, {cx + sw, 0},
                                      {{0.0f, WithAlpha(kNight, 0.25f)}, {0.3f, WithAlpha(kNight, 0.0f)},
                                       {0.7f, WithAlpha(kNight, 0.0f)}, {1.0f, WithAlpha(kNight, 0.3f)}}));
    // Sailor collar and ribbon.
    c.FillPolygon({{cx - r * 0.55f, shoulder - r * 0.05f}, {cx + r * 0.55f, shoulder - r * 0.05f}, {cx, shoulder + r * 0.9f}},
                  Solid(Mix(l.outfit, kWhite, 0.8f)));
    // Skin over the larger collar triangle leaves only a collar edge visible around an open
    // neckline.
    c.FillPolygon({{cx - r * 0.35f, shoulder}, {cx + r * 0.35f, shoulder}, {cx, shoulder + r * 0.55f}}, Solid(l.skin));
    c.FillPolygon({{cx, shoulder + r * 0.7f}, {cx - r * 0.45f, shoulder + r * 0.5f}, {cx - r * 0.4f, shoulder + r * 1.0f}}, Solid(l.accent));
    c.FillPolygon({{cx, shoulder + r * 0.7f}, {cx + r * 0.45f, shoulder + r * 0.5f}, {cx + r * 0.4f, shoulder + r * 1.0f}}, Solid(l.accent));
    // The knot covers the point where the two ribbon halves meet.
    c.FillEllipse(cx, shoulder + r * 0.72f, r * 0.1f, r * 0.1f, Solid(Darker(l.accent, 0.3f)));
    // Arm lines.
    for (int side = -1; side <= 1; side += 2)
      c.DrawLine({cx + side * sw * 0.72f, shoulder + r * 0.9f}, {cx + side * sw * 0.8f, bottom}, 2.0f, Solid(Darker(l.outfit, 0.45f)));
  }
  // Head.
  c.FillEllipse(cx, cy, r, r * 1.06f, RadialGradient({cx - r * 0.3f, cy - r * 0.3f}, r * 1.6f, l.skin, Darker(l.skin, 0.12f)));
  // The hair ellipse is larger than the head on every side, so it hides the skin completely.
  // Returning here also skips the smile, even though faceOnBody is true for these ids.
  if (l.backView) {
    c.FillEllipse(cx, cy - r * 0.05f, r * 1.12f, r * 1.14f, LinearGradient({0, cy - r}, Mix(l.hair, kWhite, 0.12f), {0, cy + r}, Darker(l.hair, 0.25f)));
    return;
  }
  // Cheeks and eyebrows.
  for (int side = -1; side <= 1; side += 2) {
    // Cheeks and brows belong to the body picture, so they stay the same through all eye and mouth
    // frames.
    c.FillEllipse(cx + side * r * 0.5f, cy + r * 0.42f, r * 0.16f, r * 0.08f, Solid(WithAlpha(kRose, 0.35f)));
    Arc(c, cx + side * r * 0.38f, cy - r * 0.05f, r * 0.2f, r * 0.08f, 3.6f, 5.8f, std::max(1.5f, r * 0.04f), Solid(Darker(l.hair, 0.3f)));
  }
  // Fringe over the forehead.
  c.FillPolygon({{cx - r * 1.08f, cy + r * 0.1f}, {cx - r * 1.05f, cy - r * 0.7f}, {cx - r * 0.4f, cy - r * 1.15f}, {cx + r * 0.5f, cy - r * 1.12f},
                 {cx + r * 1.05f, cy - r * 0.6f}, {cx + r * 1.08f, cy + r * 0.15f}, {cx + r * 0.8f, cy - r * 0.25f},
                 {cx + r * 0.45f, cy - r * 0.12f}, {cx + r * 0.2f, cy - r * 0.35f}, {cx - r * 0.1f, cy - r * 0.15f},
                 {cx - r * 0.45f, cy - r * 0.35f}, {cx - r * 0.8f, cy - r * 0.2f}},
                LinearGradient({0, cy - r * 1.2f}, Mix(l.hair, kWhite, 0.15f), {0, cy + r * 0.2f}, Darker(l.hair, 0.15f)));
  // A band of sheen across the crown.
  Arc(c, cx, cy - r * 0.25f, r * 0.78f, r * 0.62f, 3.75f, 5.65f, std::max(2.0f, r * 0.07f), Solid(WithAlpha(kWhite, 0.28f)));
  // Side locks framing the face.
  for (int side = -1; side <= 1; side += 2) {
    // Multiplying by side mirrors the lock: -1 gives the left one, 1 the right.
    float x0 = cx + side * r * 0.98f, x1 = cx + side * r * 0.72f;
    c.FillPolygon({{x0 + side * r * 0.12f, cy - r * 0.55f}, {x1, cy - r * 0.3f}, {x1 + side * r * 0.05f, cy + r * 0.85f},
                   {x0 + side * r * 0.02f, cy + r * 1.05f}},
                  LinearGradient({0, cy - r * 0.5f}, l.hair, {0, cy + r}, Darker(l.hair, 0.2f)));
  }
  // A hair clip in the accent colour.
  DrawStar(c, cx + r * 0.62f, cy - r * 0.62f, r * 0.16f, r * 0.07f, 0.2f, Solid(l.accent));
  if (faceOnBody) {
    // A character without face pictures smiles with closed eyes.
    for (int side = -1; side <= 1; side += 2)
      Arc(c, cx + side * r * 0.38f, cy + r * 0.2f, r * 0.16f, r * 0.1f, 3.3f, 6.1f, std::max(2.0f, r * 0.05f), Solid(Rgb(0x3a2430)));
    Arc(c, cx, cy + r * 0.5f, r * 0.14f, r * 0.09f, 0.3f, 2.8f, std::max(2.0f, r * 0.04f), Solid(Rgb(0x9a3a4a)));
  }
}

// Frame 0 is closed, 1 half closed and 2 open. Only the eyes are drawn, at the head position the
// body uses.
void DrawEyes(Canvas& c, const Figure& f, int frame) {
  const Appearance& l = f.look;
  const float r = f.r;
  for (int side = -1; side <= 1; side += 2) {
    float ex = f.cx + side * r * 0.38f, ey = f.cy + r * 0.2f;
    float rx = r * 0.16f, ry = r * 0.21f;
    // The floor of 2 pixels takes over for r below about 36, keeping lashes visible on small
    // heads.
    float lash = std::max(2.0f, r * 0.055f);
    if (frame == 0) {
      Arc(c, ex, ey - ry * 0.1f, rx * 1.1f, ry * 0.45f, 0.2f, 2.9f, lash, Solid(Rgb(0x2a1a28)));
      continue;
    }
    c.FillEllipse(ex, ey, rx, ry, Solid(kWhite));
    // Iris, pupil and highlight are stacked on the white. The iris sits slightly low but ends at
    // 0.94 ry, still inside it.
    c.FillEllipse(ex, ey + ry * 0.12f, rx * 0.78f, ry * 0.82f,
                  LinearGradient({0, ey - ry}, Darker(l.eyes, 0.45f), {0, ey + ry}, Mix(l.eyes, kWhite, 0.3f)));
    c.FillEllipse(ex, ey + ry * 0.15f, rx * 0.38f, ry * 0.4f, Solid(Darker(l.eyes, 0.7f)));
    c.FillEllipse(ex - rx * 0.3f, ey - ry * 0.3f, rx * 0.25f, ry * 0.22f, Solid(WithAlpha(kWhite, 0.95f)));
    // The whole eye is already painted, so the lid has to come after it. Its lower edge is exactly
    // ey, where the lash line then hides the cut.
    if (frame == 1) {
      // Half closed: the lid covers the upper half.
      c.FillRect(ex - rx * 1.3f, ey - ry * 1.4f, rx * 2.6f, ry * 1.4f, Solid(Darker(l.skin, 0.04f)));
      c.DrawLine({ex - rx * 1.15f, ey}, {ex + rx * 1.15f, ey}, lash, Solid(Rgb(0x2a1a28)));
    } else {
      Arc(c, ex, ey + ry * 0.05f, rx * 1.12f, ry * 1.02f, 3.4f, 6.05f, lash, Solid(Rgb(0x2a1a28)));
    }
  }
}

// Frame 0 is a closed smile; frames 1 and 2 open the mouth to half-heights of 0.06 r and 0.12 r,
// or 6 and 12 pixels at r = 100.
void DrawMouth(Canvas& c, const Figure& f, int frame) {
  const float r = f.r, mx = f.cx, my = f.cy + r * 0.55f;
  Colour lip = Rgb(0x9a3a4a);
  if (frame == 0) {
    Arc(c, mx, my - r * 0.05f, r * 0.12f, r * 0.07f, 0.4f, 2.7f, std::max(1.8f, r * 0.035f), Solid(lip));
  } else {
    float ry = frame == 1 ? r * 0.06f : r * 0.12f;
    c.FillEllipse(mx, my, r * 0.11f, ry, Solid(Rgb(0x7a2a3a)));
    // The tongue reaches down to 0.9 ry, so it stays within the opening.
    if (frame == 2) c.FillEllipse(mx, my + ry * 0.45f, r * 0.07f, ry * 0.45f, Solid(Rgb(0xe07a8a)));
  }
}

// The canvas has the texture size while the figure follows the body rectangle. Unless the kind is
// None, the head is left without eyes and mouth for the face pictures to supply.
Canvas BodyPicture(int id) {
  const CharacterMetrics& m = kCharacterMetrics[id];
  Canvas c(m.textureWidth, m.textureHeight);
  Figure f = FigureOf(id);
  DrawBody(c, f, FaceKindOf(id) == FaceKind::None);
  return c;
}

// FigureOf gives the same head position as for the body, and nothing is shifted or scaled to the
// canvas, so laying this picture over the body's top-left lines the features up.
Canvas FacePicture(int id, bool eyes, int frame) {
  int w, h;
  FacePictureSize(id, w, h);
  Canvas c(w, h);
  Figure f = FigureOf(id);
  if (eyes)
    DrawEyes(c, f, frame);
  else
    DrawMouth(c, f, frame);
  return c;
}

}  // namespace

// Appends 277 pictures: 43 bodies, plus six face pictures for each of the 39 ids that have a face.
// Names follow the pattern ch07_body, ch07_mouth0, ch07_eyes0.
void AddCharacterPictures(std::vector<Picture>& out) {
  for (int id = 1; id <= 43; ++id) {
    char name[32];
    std::snprintf(name, sizeof name, "ch%02d_body", id);
    // The drawing is deferred in a function that captures id by value, since it can be called
    // after the loop variable is gone.
    out.push_back({name, Format::Png, [id] { return BodyPicture(id); }});
    if (FaceKindOf(id) == FaceKind::None) continue;
    for (int frame = 0; frame < 3; ++frame) {
      std::snprintf(name, sizeof name, "ch%02d_mouth%d", id, frame);
      out.push_back({name, Format::Png, [id, frame] { return FacePicture(id, false, frame); }});
      std::snprintf(name, sizeof name, "ch%02d_eyes%d", id, frame);
      out.push_back({name, Format::Png, [id, frame] { return FacePicture(id, true, frame); }});
    }
  }
}

}  // namespace lumo::paint
