// Effect pictures (archive 4): inset pictures, background-animation frame
// pairs, the eye-catch curtain, the flame picture and the shock frames.
#include <cmath>
#include <cstdio>

#include "paint_common.h"

namespace lumo::paint {

using namespace draw;

namespace {

// Single precision is enough here: the angles built from it only place shapes to within a fraction
// of a pixel.
constexpr float kPi = 3.14159265f;

// --- inset pictures, 256 x 128 -------------------------------------------------------
Canvas Inset(int n) {
  Canvas c(256, 128);
  // Indexed by n - 1, so n must be 1 to 10; anything else reads outside the table.
  static const std::uint32_t tints[10] = {0xf7e7c8, 0xdfeaf7, 0xf7dfe6, 0xe3f2dc, 0xf2ead8,
                                          0xe0e0f4, 0xf4e4d0, 0x1c2540, 0xf2efe6, 0x20284a};
  Colour paper = Rgb(tints[n - 1]);
  // These two pictures have the dark papers in the table above, 0x1c2540 and 0x20284a, so they
  // switch to a gold border and white ink. Changing a tint between light and dark means changing
  // this test too.
  bool dark = n == 8 || n == 10;
  c.FillRoundRect(2, 2, 252, 124, 10, LinearGradient({0, 0}, Mix(paper, kWhite, 0.3f), {0, 128}, paper));
  c.StrokeRoundRect(3, 3, 250, 122, 9, 2.0f, Solid(dark ? kGold : Rgb(0x8a7a6a)));
  Colour ink = dark ? kWhite : Rgb(0x3a3040);
  FontFace& serif = ThreadFonts().serif;
  // The serif face is shared by every picture drawn on this thread and keeps the last size set, so
  // the size has to be chosen again before text is drawn.
  serif.SetPixelSize(15);
  switch (n) {
    case 1:  // a letter
      c.FillRect(40, 24, 176, 84, Solid(kWhite));
      // The comparison counts as 0 or 1, so the lines are 140 wide except the fifth, which is 120,
      // like the end of a paragraph.
      for (int i = 0; i < 5; ++i) c.FillRect(54, 50.0f + 12 * i, 140 - 20 * (i == 4), 1.5f, Solid(WithAlpha(ink, 0.5f)));
      serif.DrawText(c, "親愛なる君へ", 56, 36, ink);
      break;
    case 2:  // a key
      c.StrokeEllipse(80, 64, 24, 24, 8, LinearGradient({56, 40}, kGold, {104, 88}, Rgb(0xa07a2a)));
      c.FillRect(104, 60, 90, 9, Solid(kGold));
      c.FillRect(170, 69, 9, 18, Solid(kGold));
      c.FillRect(185, 69, 9, 12, Solid(kGold));
      break;
    case 3:  // a photograph
      c.FillRect(64, 16, 128, 96, Solid(kWhite));
      c.FillRect(70, 22, 116, 72, LinearGradient({0, 22}, kSky, {0, 94}, Rgb(0x8cc46e)));
      c.FillEllipse(100, 58, 10, 10, Solid(Rgb(0xfbe3d3)));
      c.FillEllipse(150, 58, 10, 10, Solid(Rgb(0xfbe3d3)));
      break;
    case 4:  // a flower
      for (int i = 0; i < 6; ++i) {
        // Six steps of 60 degrees on a ring of radius 22. Neighbouring petals are 22 apart and 15
        // in radius, so they overlap.
        float a = i * kPi / 3;
        c.FillEllipse(128 + 22 * std::cos(a), 58 + 22 * std::sin(a), 15, 15, Solid(kRose));
      }
      // Drawn after the petals: they stop 7 pixels short of the middle, and this disc of radius 12
      // covers that gap and their inner ends.
      c.FillEllipse(128, 58, 12, 12, Solid(kGold));
      c.DrawLine({128, 80}, {128, 120}, 4, Solid(Rgb(0x4f9a4a)));
      break;
    case 5:  // a cup of tea
      c.FillRoundRect(96, 52, 64, 50, 12, Solid(kWhite));
      c.StrokeEllipse(166, 74, 12, 14, 4, Solid(kWhite));
      c.FillEllipse(128, 54, 30, 6, Solid(Rgb(0xb07a4a)));
      for (int i = 0; i < 3; ++i) c.DrawLine({114.0f + 14 * i, 44}, {118.0f + 14 * i, 22}, 2, Solid(WithAlpha(kGrey, 0.5f)));
      break;
    case 6:  // a phone message
      c.FillRoundRect(92, 10, 72, 108, 10, Solid(Rgb(0x2a2a3a)));
      c.FillRoundRect(98, 20, 60, 84, 4, Solid(Rgb(0xdfeaf7)));
      c.FillRoundRect(104, 30, 44, 16, 6, Solid(Rgb(0x8fd38f)));
      c.FillRoundRect(108, 54, 44, 16, 6, Solid(kWhite));
      break;
    case 7:  // a map
      c.FillRect(30, 18, 196, 92, Solid(Rgb(0xe8dcb8)));
      // Segment i ends at x 55 + 15i, which is where segment i + 1 starts, and both use the same
      // sine value there. The route is therefore unbroken from x 40 to x 220.
      for (int i = 0; i < 12; ++i) c.DrawLine({40.0f + 15 * i, 90 - 30 * std::sin(i * 0.6f)}, {55.0f + 15 * i, 90 - 30 * std::sin((i + 1) * 0.6f)}, 2.5f, Solid(Rgb(0xc04a4a)));
      DrawStar(c, 212, 30, 10, 4, 0, Solid(kRose));
      break;
    case 8:  // a night star
      DrawStar(c, 128, 64, 40, 16, 0, LinearGradient({0, 24}, kWhite, {0, 104}, kGold));
      break;
    case 9:  // a ticket
      c.FillRoundRect(40, 30, 176, 68, 6, Solid(Rgb(0xf29bb2)));
      c.FillRect(170, 30, 2, 68, Solid(kWhite));
      serif.SetPixelSize(20);
      serif.DrawText(c, "招待券", 64, 72, kWhite);
      break;
    case 10:  // the moon
      c.FillEllipse(128, 64, 40, 40, RadialGradient({116, 52}, 50, Rgb(0xfffbe8), Rgb(0xe8d8a0)));
      // A disc in the paper's base colour, shifted 18 right and 10 up, hides part of the moon and
      // leaves a crescent. It has to match the tenth tint.
      c.FillEllipse(146, 54, 34, 34, Solid(Rgb(0x20284a)));
      break;
  }
  return c;
}

// --- background animations: pairs of 1024 x 1024 overlays -----------------------------
enum class Particles { Rain, Snow, Petals, Sparkles, Rays, Bubbles, Fireflies, Leaves, Stars, Confetti, Fog, Hearts };

Particles ParticlesOf(int entry) {
  static const Particles order[12] = {Particles::Rain,  Particles::Snow,      Particles::Petals, Particles::Sparkles,
                                      Particles::Rays,  Particles::Bubbles,   Particles::Fireflies, Particles::Leaves,
                                      Particles::Stars, Particles::Confetti,  Particles::Fog,    Particles::Hearts};
  // Entries 11 to 14 become 0 to 3 and entries 17 to 24 become 4 to 11. 15 and 16 are the curtain
  // and the flames and must not come here: 15 would give 2, the petals.
  int k = entry <= 14 ? entry - 11 : entry - 17 + 4;
  return order[k];
}

Canvas Overlay(int entry, int frame) {
  Canvas c(1024, 1024);
  Particles kind = ParticlesOf(entry);
  // The seed depends on entry and frame alone, for example 1441 for entry 11 frame 0 and 1448 for
  // frame 1. The two frames of a pair therefore scatter their particles differently, without any
  // outside source of chance.
  Random rng(static_cast<std::uint32_t>(entry) * 131u + static_cast<std::uint32_t>(frame) * 7u);
  // Particles lie where the screen shows them (800 x 600) and a little beyond.
  const float w = 840, h = 640;
  switch (kind) {
    case Particles::Rain:
      for (int i = 0; i < 260; ++i) {
        // The declarators run from left to right, so x, y and length take their numbers in that
        // order. Adding or moving a draw shifts every particle after it.
        float x = rng.Uniform(-40, w), y = rng.Uniform(-40, h), len = rng.Uniform(18, 40);
        // A streak moves left by a quarter of its length as it falls: one 40 long ends 10 to the
        // left and 40 lower.
        c.DrawLine({x, y}, {x - len * 0.25f, y + len}, 1.4f, Solid(WithAlpha(Rgb(0xcfe2ff), rng.Uniform(0.3f, 0.6f))));
      }
      // Laid over the streaks, so the blue wash dims them together with the picture behind.
      c.FillRect(0, 0, w, h, Solid(WithAlpha(Rgb(0x20304a), 0.12f)));
      break;
    case Particles::Snow:
      for (int i = 0; i < 180; ++i) {
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(1.5f, 4.5f);
        c.FillEllipse(x, y, r, r, RadialGradient({x, y}, r, WithAlpha(kWhite, 0.95f), WithAlpha(kWhite, 0.2f)));
      }
      break;
    case Particles::Petals:
      for (int i = 0; i < 90; ++i) {
        // The angle stands for a petal turning in the air. Its cosine runs from 1 to -1, so the
        // half-width runs from r down to 0.2 r while the half-height stays at 0.6 r.
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(4, 8), a = rng.Uniform(0, kPi);
        c.FillEllipse(x, y, r * (0.6f + 0.4f * std::cos(a)), r * 0.6f, Solid(WithAlpha(Rgb(0xf8bcd0), 0.85f)));
      }
      break;
    case Particles::Sparkles:
      for (int i = 0; i < 70; ++i) {
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(4, 10);
        // The glow goes down before the star, which would otherwise be tinted gold by it.
        c.FillEllipse(x, y, r * 2, r * 2, RadialGradient({x, y}, r * 2, WithAlpha(kGold, 0.35f), WithAlpha(kGold, 0)));
        DrawStar(c, x, y, r, r * 0.3f, rng.Uniform(0, 1), Solid(WithAlpha(kWhite, 0.9f)));
      }
      break;
    case Particles::Rays:
      for (int i = 0; i < 6; ++i) {
        // The beams take nothing from the generator. Only the frame moves them: they start at x
        // 80, 210 and so on in frame 0, and 30 further right in frame 1.
        float x = 80.0f + 130 * i + (frame ? 30 : 0);
        // Starting at y -10 keeps the slanted beam's upper edge out of sight. Each beam widens
        // from 50 at the top to 120 at the bottom, where it has faded out.
        c.FillPolygon({{x, -10}, {x + 50, -10}, {x + 260, h}, {x + 140, h}},
                      LinearGradient({0, 0}, WithAlpha(Rgb(0xfff4c8), 0.35f), {0, h}, WithAlpha(Rgb(0xfff4c8), 0.0f)));
      }
      break;
    case Particles::Bubbles:
      for (int i = 0; i < 50; ++i) {
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(6, 22);
        c.StrokeEllipse(x, y, r, r, 1.5f, Solid(WithAlpha(kSky, 0.7f)));
        c.FillEllipse(x - r * 0.35f, y - r * 0.35f, r * 0.2f, r * 0.2f, Solid(WithAlpha(kWhite, 0.8f)));
      }
      break;
    case Particles::Fireflies:
      for (int i = 0; i < 45; ++i) {
        // Fireflies keep to the lower 70 percent of the area, y 192 to 640.
        float x = rng.Uniform(0, w), y = rng.Uniform(h * 0.3f, h), r = rng.Uniform(6, 14);
        c.FillEllipse(x, y, r, r, RadialGradient({x, y}, r, WithAlpha(Rgb(0xe8ff9a), 0.9f), WithAlpha(Rgb(0xe8ff9a), 0)));
      }
      break;
    case Particles::Leaves:
      for (int i = 0; i < 60; ++i) {
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(6, 11);
        Colour leaf = i % 2 ? Rgb(0xe0803a) : Rgb(0xd0a030);
        c.FillPolygon({{x, y - r}, {x + r * 0.6f, y}, {x, y + r}, {x - r * 0.6f, y}}, Solid(WithAlpha(leaf, 0.9f)));
      }
      break;
    case Particles::Stars:
      for (int i = 0; i < 120; ++i) {
        // Stars stay above y 448, so the lower part of the scene is left free of them.
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h * 0.7f), r = rng.Uniform(1, 3);
        c.FillEllipse(x, y, r * 3, r * 3, RadialGradient({x, y}, r * 3, WithAlpha(kWhite, 0.8f), WithAlpha(kWhite, 0)));
      }
      break;
    case Particles::Confetti:
      for (int i = 0; i < 140; ++i) {
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h);
        Colour col = i % 4 == 0 ? kRose : i % 4 == 1 ? kGold : i % 4 == 2 ? kSky : Rgb(0x8fd38f);
        c.FillRect(x, y, rng.Uniform(4, 9), rng.Uniform(3, 6), Solid(WithAlpha(col, 0.9f)));
      }
      break;
    case Particles::Fog:
      for (int i = 0; i < 24; ++i) {
        float x = rng.Uniform(0, w), y = rng.Uniform(h * 0.4f, h), r = rng.Uniform(80, 180);
        c.FillEllipse(x, y, r * 1.6f, r * 0.5f, RadialGradient({x, y}, r * 1.6f, WithAlpha(kWhite, 0.22f), WithAlpha(kWhite, 0)));
      }
      break;
    case Particles::Hearts:
      for (int i = 0; i < 30; ++i) {
        float x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(7, 14);
        // A heart is two discs and a triangle. The discs reach 1.1 r to each side; the triangle
        // starts slightly below their centres at 1.05 r, so its corners stay within their width,
        // and ends in the tip at 1.3 r.
        c.FillEllipse(x - r * 0.5f, y, r * 0.6f, r * 0.6f, Solid(WithAlpha(kRose, 0.8f)));
        c.FillEllipse(x + r * 0.5f, y, r * 0.6f, r * 0.6f, Solid(WithAlpha(kRose, 0.8f)));
        c.FillPolygon({{x - r * 1.05f, y + r * 0.2f}, {x + r * 1.05f, y + r * 0.2f}, {x, y + r * 1.3f}}, Solid(WithAlpha(kRose, 0.8f)));
      }
      break;
  }
  return c;
}

// --- eye-catch curtain, three frames of 1024 x 1024 -------------------------------------
Canvas Curtain(int frame) {
  Canvas c(1024, 1024, {0, 0, 0, 1});
  // Folds: a shading that waves a little from frame to frame.
  for (int x = 0; x < 1024; ++x) {
    float phase = frame * 0.7f;
    // One fold is about 214 pixels wide (2 pi times 34), and the slow inner sine makes the spacing
    // uneven. The phase of 0.7 per frame moves the folds about 24 pixels left. Halving and adding
    // 0.5 keeps the result within 0 to 1 for the mix.
    float fold = 0.5f + 0.5f * std::sin(x / 34.0f + phase + 0.6f * std::sin(x / 130.0f));
    Colour col = Mix(Rgb(0x5a0f1e), Rgb(0xc0304a), fold);
    // Each column is one pixel wide because the fold colour changes with x while the gradient runs
    // down the column, darker towards the bottom.
    c.FillRect(static_cast<float>(x), 0, 1, 1024, LinearGradient({0, 0}, Mix(col, kNight, 0.25f), {0, 1024}, Mix(col, kNight, 0.45f)));
  }
  c.FillRect(0, 0, 1024, 70, LinearGradient({0, 0}, Rgb(0x8a6a2a), {0, 70}, Rgb(0xe0b860)));
  // Sixteen scallops, each 64 wide and 64 apart, fill the 1024 pixels exactly. Their upper halves
  // lie on the gold band, so only the lower halves hang below it.
  for (int i = 0; i < 16; ++i) c.FillEllipse(32.0f + 64 * i, 70, 32, 18, Solid(Rgb(0xd0a850)));
  // The demo's emblem in the middle of the shown screen.
  float cx = 512, cy = 300;
  // The glow strengthens from 0.35 to 0.45 over the three frames while the star turns by 0.1
  // radian a frame.
  c.FillEllipse(cx, cy, 120, 120, RadialGradient({cx, cy}, 120, WithAlpha(kGold, 0.35f + 0.05f * frame), WithAlpha(kGold, 0.0f)));
  DrawStar(c, cx, cy, 46, 19, 0.1f * frame, LinearGradient({0, cy - 46}, kWhite, {0, cy + 46}, kGold));
  FontFace& serif = ThreadFonts().serif;
  serif.SetPixelSize(36);
  DrawShadowTextCentred(c, serif, "ひかりの庭", cx - 200, cy + 70, 400, 50, kWhite);
  return c;
}

// --- flames: 1024 x 512, light flames on black (drawn additively) ------------------------
// The engine stretches the picture to 2048 x 1024 from the screen's top edge,
// so the screen's bottom edge is row 300: the flames rise from there, and the
// rows below stay black.
Canvas Flames() {
  Canvas c(1024, 512, {0, 0, 0, 1});
  Random rng(16);
  for (int i = 0; i < 40; ++i) {
    float x = rng.Uniform(0, 1024), hgt = rng.Uniform(70, 220), wid = rng.Uniform(30, 80);
    float base = 300;
    std::vector<Point> tongue;
    // The outline climbs the left side to the tip, then the second loop comes down the right side,
    // so the polygon closes without crossing itself. Both loops must use the same formulas or the
    // two sides no longer match.
    for (int k = 0; k <= 16; ++k) {
      float t = k / 16.0f;
      float yy = base - hgt * t;
      // Half the width at height t. With wid 80 it is 48 at the base, about 53 a quarter of the
      // way up, 40 halfway and 0 at the tip, where both sides meet.
      float half = wid * (1.0f - t) * (0.6f + 0.4f * std::sin(t * kPi));
      // The sway is added equally on both sides, so it bends the tongue without changing its
      // width. The index i in the sine gives each tongue its own bend.
      tongue.push_back({x - half + 12 * std::sin(t * 6 + i), yy});
    }
    for (int k = 16; k >= 0; --k) {
      float t = k / 16.0f;
      float yy = base - hgt * t;
      float half = wid * (1.0f - t) * (0.6f + 0.4f * std::sin(t * kPi));
      tongue.push_back({x + half + 12 * std::sin(t * 6 + i), yy});
    }
    // The gradient follows this tongue's own height, so short and tall ones alike are transparent
    // at the tip.
    c.FillPolygon(tongue, LinearGradientStops({0, base}, {0, base - hgt},
                                              {{0.0f, WithAlpha(Rgb(0xfff0a0), 0.6f)}, {0.4f, WithAlpha(Rgb(0xff8a2a), 0.45f)}, {1.0f, WithAlpha(Rgb(0x801000), 0.0f)}}));
  }
  return c;
}

// --- shocks: nine types of five 1024 x 1024 frames (800 x 600 shown) -------------------
Canvas Shock(int type, int frame) {
  Canvas c(1024, 1024);
  const float w = 800, h = 600, cx = 400, cy = 300;
  // The last frame has t exactly 1, so effects scaled by 1 - t alone, such as the white flash and
  // the rings, end fully transparent.
  float t = frame / 4.0f;  // 0..1 over the five frames
  // The factor 17 exceeds the five frames of a type, so no two pictures share a seed. Type 4 frame
  // 2, for example, gets 70.
  Random rng(static_cast<std::uint32_t>(type) * 17u + static_cast<std::uint32_t>(frame));
  switch (type) {
    case 0:  // white flash
      c.FillRect(0, 0, w, h, Solid(WithAlpha(kWhite, 0.95f * (1.0f - t))));
      break;
    case 1:  // red flash with a vignette
      // The corners are 500 from the centre, so a radius of 520 brings them close to the
      // gradient's full edge colour.
      c.FillRect(0, 0, w, h, RadialGradient({cx, cy}, 520, WithAlpha(Rgb(0xff2a2a), 0.25f * (1 - t)), WithAlpha(Rgb(0x800000), 0.8f * (1 - t))));
      break;
    case 2:  // speed lines
    case 8:  // sparkle burst
      for (int i = 0; i < 60; ++i) {
        // The inner ends move out by 60 pixels over the five frames, which opens up the middle.
        float a = rng.Uniform(0, 2 * kPi), r0 = rng.Uniform(120, 260) + 60 * t;
        // The outer ends at 700 lie beyond the corners, which are 500 away, so every line runs off
        // the shown area.
        Point p0{cx + r0 * std::cos(a), cy + r0 * std::sin(a)}, p1{cx + 700 * std::cos(a), cy + 700 * std::sin(a)};
        Colour col = type == 2 ? kWhite : kGold;
        c.DrawLine(p0, p1, rng.Uniform(2, 7), LinearGradient(p0, WithAlpha(col, 0.0f), p1, WithAlpha(col, 0.8f * (1 - t * 0.7f))));
      }
      if (type == 8)
        for (int i = 0; i < 20; ++i) {
          // This ring of stars belongs to type 8 alone. It grows from radius 80 to 380 and fades
          // out as it goes.
          float a = rng.Uniform(0, 2 * kPi), r = 80 + 300 * t;
          DrawStar(c, cx + r * std::cos(a), cy + r * std::sin(a), 12, 4, a, Solid(WithAlpha(kWhite, 0.9f * (1 - t))));
        }
      break;
    case 3:  // darkening pulse
      // The middle darkens and clears again, with alpha about 0.2, 0.41, 0.5, 0.41 and 0.2 over
      // the frames. The edge stays at 0.95 throughout, so this effect does not fade away by
      // itself.
      c.FillRect(0, 0, w, h, RadialGradient({cx, cy}, 500, WithAlpha(kNight, 0.2f + 0.3f * std::sin(t * kPi)), WithAlpha(kNight, 0.95f)));
      break;
    case 4: {  // lightning
      // The burst of light comes in the second frame; the others have a weak glow that falls from
      // 0.15 to 0.
      c.FillRect(0, 0, w, h, Solid(WithAlpha(Rgb(0xdfe8ff), frame == 1 ? 0.7f : 0.15f * (1 - t))));
      Point p{rng.Uniform(250, 550), 0};
      for (int k = 0; k < 12; ++k) {
        // Twelve steps of 50 take the bolt from the top to y 600, the bottom of the shown area,
        // wandering up to 60 sideways at each step.
        Point q{p.x + rng.Uniform(-60, 60), p.y + 50};
        // The wide blue glow goes under the thin white core of the same segment.
        c.DrawLine(p, q, 12, Solid(WithAlpha(Rgb(0x9ab8ff), 0.35f * (1 - t))));
        c.DrawLine(p, q, 4, Solid(WithAlpha(kWhite, 0.95f * (1 - t * 0.8f))));
        p = q;
      }
      break;
    }
    case 5:  // cracks
      for (int i = 0; i < 14; ++i) {
        Point p{cx, cy};
        // The fourteen arms are about 0.45 radian apart. A shift of at most 0.2 either way
        // therefore cannot make two neighbours swap places.
        float a = i * 2 * kPi / 14 + rng.Uniform(-0.2f, 0.2f);
        for (int k = 0; k < 6; ++k) {
          Point q{p.x + 70 * std::cos(a), p.y + 70 * std::sin(a)};
          c.DrawLine(p, q, 3, Solid(WithAlpha(kWhite, 0.85f * (1 - t * 0.6f))));
          p = q;
          // Turning the direction after each 70-pixel piece makes the crack jagged. Six pieces can
          // reach at most 420 from the centre.
          a += rng.Uniform(-0.4f, 0.4f);
        }
      }
      c.FillRect(0, 0, w, h, Solid(WithAlpha(kWhite, 0.3f * (1 - t))));
      break;
    case 6:  // shock rings
      for (int k = 0; k < 3; ++k) {
        // The rings start at radii 60, 150 and 240 and each grows by 240. Outer rings are thinner
        // and fainter: the third has a third of the first one's alpha.
        float r = 60 + 240 * t + 90 * k;
        c.StrokeEllipse(cx, cy, r, r, 14 - 3 * k, Solid(WithAlpha(kWhite, 0.7f * (1 - t) / (1 + k))));
      }
      break;
    case 7:  // blue flash
      c.FillRect(0, 0, w, h, LinearGradient({0, 0}, WithAlpha(Rgb(0x6ab0ff), 0.8f * (1 - t)), {0, h}, WithAlpha(Rgb(0x2a4a9a), 0.5f * (1 - t))));
      break;
  }
  return c;
}

}  // namespace

void AddEffectPictures(std::vector<Picture>& out) {
  char name[32];
  for (int n = 1; n <= 10; ++n) {
    std::snprintf(name, sizeof name, "fx%02d", n);
    // The name is copied into the picture's string, so the buffer can be reused. The lambda must
    // capture n by value because it runs long after this loop has ended.
    out.push_back({name, Format::Png, [n] { return Inset(n); }});
  }
  // The list leaves out 15 and 16, which are added below, and must stay within what ParticlesOf
  // can map.
  for (int e : {11, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24})
    for (int f = 0; f < 2; ++f) {
      std::snprintf(name, sizeof name, "fx%02d_%d", e, f);
      out.push_back({name, Format::Png, [e, f] { return Overlay(e, f); }});
    }
  for (int f = 0; f < 3; ++f) {
    std::snprintf(name, sizeof name, "fx15_%d", f);
    out.push_back({name, Format::Jpeg, [f] { return Curtain(f); }});
  }
  out.push_back({"fx16", Format::Jpeg, Flames});
  for (int type = 0; type < 9; ++type)
    for (int f = 0; f < 5; ++f) {
      // Types 0 to 8 become the names fx25 to fx33, each with frames 0 to 4.
      std::snprintf(name, sizeof name, "fx%02d_%d", 25 + type, f);
      out.push_back({name, Format::Png, [type, f] { return Shock(type, f); }});
    }
}

}  // namespace lumo::paint
