// Scenery (archive 2 backgrounds), the start-up logo, the title picture, the
// gallery's thumbnail atlases and the default save thumbnail.
#include <cmath>
#include <map>
#include <string>

#include "paint_common.h"

namespace lumo::paint {

using namespace draw;

namespace {

enum class Time { Morning, Day, Sunset, Night };
// Every kind has its own case in PaintScene, and some of them share one.
enum class Kind { Town, Classroom, Room, Seaside, Park, School, Station, Field, Cafe, Corridor, Forest, Rooftop, Festival, TallTree };

// The sky and sun colours are used as they are, because they already belong to the time of day.
// Tint and brightness are applied to everything else through Shade.
struct Light {
  Colour skyTop, skyHorizon, sun, tint;
  float tintAmount;  // how much the scene is pulled towards the tint
  float brightness;
  bool night;
};

Light LightOf(Time t) {
  switch (t) {
    case Time::Morning: return {Rgb(0x7fb8ea), Rgb(0xfde2c8), Rgb(0xfff3d6), Rgb(0xffd9b0), 0.12f, 1.0f, false};
    case Time::Day: return {Rgb(0x4f98e0), Rgb(0xcfe9fb), Rgb(0xffffff), Rgb(0xffffff), 0.0f, 1.0f, false};
    case Time::Sunset: return {Rgb(0x463a7a), Rgb(0xf7a35c), Rgb(0xffd27a), Rgb(0xff9a5a), 0.3f, 0.85f, false};
    case Time::Night: return {Rgb(0x070b1f), Rgb(0x22305c), Rgb(0xf4f1d8), Rgb(0x3a4a8a), 0.45f, 0.45f, true};
  }
  // Reached only for a value outside the enum; the call with Day returns from its own case, so it
  // does not recurse further.
  return LightOf(Time::Day);
}

Colour Shade(const Light& l, Colour base) {
  // Tints first, then darkens. On a 0 to 255 scale, the red of white goes from 255 to 166 to 75 at
  // night, while by day every colour stays as it is. The base's alpha is kept, so translucent
  // colours remain translucent.
  Colour c = Mix(base, l.tint, l.tintAmount);
  return {c.r * l.brightness, c.g * l.brightness, c.b * l.brightness, base.a};
}

struct Scene {
  // Only a reference, so a scene must not outlive its canvas. The generator below is held by value
  // and shared by all helpers that get this scene: an extra random draw in one of them changes
  // everything painted later.
  Canvas& c;
  float w, h;  // content size
  Light light;
  Random rng;
};

void Sky(Scene& s, float horizon, bool clouds = true) {
  // Goes 2 pixels past the horizon, so that rounding leaves no dark seam where the land or sea
  // begins.
  s.c.FillRect(0, 0, s.w, horizon + 2, LinearGradient({0, 0}, s.light.skyTop, {0, horizon}, s.light.skyHorizon));
  if (s.light.night) {
    // The number of stars follows the sky's area: 800 by 330 gives 105. A larger picture is thus
    // as densely starred as a small one.
    for (int i = 0; i < static_cast<int>(s.w * horizon / 2500); ++i) {
      float x = s.rng.Uniform(0, s.w), y = s.rng.Uniform(0, horizon * 0.9f), r = s.rng.Uniform(0.6f, 1.8f);
      s.c.FillEllipse(x, y, r, r, Solid(WithAlpha(kWhite, s.rng.Uniform(0.3f, 0.95f))));
    }
    float mx = s.w * 0.78f, my = horizon * 0.25f;
    s.c.FillEllipse(mx, my, 90, 90, RadialGradient({mx, my}, 90, WithAlpha(s.light.sun, 0.25f), WithAlpha(s.light.sun, 0.0f)));
    s.c.FillEllipse(mx, my, 26, 26, Solid(s.light.sun));
    // A slightly smaller disc in the sky's colour, shifted right and up, cuts the full moon down
    // to a crescent.
    s.c.FillEllipse(mx + 9, my - 6, 22, 22, Solid(WithAlpha(s.light.skyTop, 0.9f)));
  } else {
    // Among the times without a moon only sunset has a tint above 0.2, so its sun stands low at 80
    // percent of the way to the horizon. Morning and day place it at 22 percent.
    float sx = s.w * 0.22f, sy = horizon * (s.light.tintAmount > 0.2f ? 0.8f : 0.22f);
    s.c.FillEllipse(sx, sy, 160, 160, RadialGradient({sx, sy}, 160, WithAlpha(s.light.sun, 0.55f), WithAlpha(s.light.sun, 0.0f)));
    s.c.FillEllipse(sx, sy, 34, 34, Solid(WithAlpha(s.light.sun, 0.95f)));
    // Clouds: clusters of soft ellipses.
    for (int k = 0; k < (clouds ? 5 : 0); ++k) {
      float cx = s.rng.Uniform(0, s.w), cy = s.rng.Uniform(horizon * 0.12f, horizon * 0.6f);
      // The factor 1.5 tints clouds more strongly than the land. At sunset it gives 0.45, well
      // within the mixing range.
      Colour cloud = Mix(kWhite, s.light.tint, s.light.tintAmount * 1.5f);
      for (int i = 0; i < 7; ++i) {
        float ox = s.rng.Uniform(-70, 70), oy = s.rng.Uniform(-12, 12), r = s.rng.Uniform(22, 42);
        s.c.FillEllipse(cx + ox, cy + oy, r * 1.5f, r, Solid(WithAlpha(cloud, 0.55f)));
      }
    }
  }
}

void Hills(Scene& s, float base, float amplitude, Colour top, Colour bottom, std::uint32_t seed) {
  std::vector<Point> p;
  // The ridge is a slice through the noise, sampled every 20 pixels and carried past the right
  // edge so that no gap shows there. It uses the seed passed in, so a ridge does not depend on
  // what the scene drew before.
  for (float x = 0; x <= s.w + 20; x += 20)
    p.push_back({x, base - amplitude * FractalNoise(x / 260.0f, 0.5f, 3, seed)});
  // These two corners close the outline along the bottom, so a hill fills everything below its
  // ridge. Nearer things have to be drawn after it.
  p.push_back({s.w + 20, s.h});
  p.push_back({0, s.h});
  s.c.FillPolygon(p, LinearGradient({0, base - amplitude}, Shade(s.light, top), {0, s.h}, Shade(s.light, bottom)));
}

void Tree(Scene& s, float x, float ground, float size, Colour leaf) {
  // The trunk ends at 1.1 times the size and the crown is centred at 1.25, so the leaves drawn
  // next hide its top. The whole tree can reach about 2.05 times the size above the ground, for
  // example 205 pixels for size 100.
  s.c.FillRect(x - size * 0.08f, ground - size * 1.1f, size * 0.16f, size * 1.1f, Solid(Shade(s.light, Rgb(0x6b4a32))));
  for (int i = 0; i < 9; ++i) {
    float ox = s.rng.Uniform(-0.5f, 0.5f) * size, oy = s.rng.Uniform(-0.35f, 0.3f) * size;
    float r = size * s.rng.Uniform(0.32f, 0.5f);
    Colour c = Mix(leaf, kWhite, s.rng.Uniform(0.0f, 0.2f));
    // The gradient's centre sits up and to the left of each ball, which makes the light seem to
    // come from there and gives the crown its depth.
    s.c.FillEllipse(x + ox, ground - size * 1.25f + oy, r, r * 0.9f,
                    RadialGradient({x + ox - r * 0.3f, ground - size * 1.25f + oy - r * 0.4f}, r * 1.3f,
                                   Shade(s.light, Mix(c, kWhite, 0.2f)), Shade(s.light, Mix(c, kNight, 0.35f))));
  }
}

void Buildings(Scene& s, float base, float minH, float maxH, std::uint32_t seed) {
  // A separate generator keeps the number of buildings and windows from affecting the rest of the
  // scene: callers take a single number from the scene's generator as the seed.
  Random rng(seed);
  // Starting at -20 lets the left edge cut the first building, so the row does not seem to begin
  // at the border.
  for (float x = -20; x < s.w;) {
    float bw = rng.Uniform(70, 150), bh = rng.Uniform(minH, maxH);
    Colour wall = Mix(Rgb(0xd8d2c8), Rgb(0x9aa4b8), rng.Uniform(0, 1));
    s.c.FillRect(x, base - bh, bw, bh, LinearGradient({0, base - bh}, Shade(s.light, wall), {0, base}, Shade(s.light, Mix(wall, kNight, 0.3f))));
    s.c.FillRect(x, base - bh, bw, 4, Solid(Shade(s.light, Mix(wall, kNight, 0.4f))));
    // Windows start 14 below the roof and stop 20 above the base, so a building of 34 or less has
    // none. Across, a 70 wide wall gets two columns and a 150 wide one six.
    for (float wy = base - bh + 14; wy < base - 20; wy += 26)
      for (float wx = x + 10; wx < x + bw - 18; wx += 24) {
        // The random number is drawn only at night, because the test stops early by day. The same
        // seed therefore gives other buildings by night than by day, from the second one on.
        bool lit = s.light.night && rng.Uniform() < 0.55f;
        Colour glass = lit ? Rgb(0xffd98a) : Shade(s.light, Mix(s.light.skyHorizon, Rgb(0x5a6a8a), 0.5f));
        s.c.FillRect(wx, wy, 12, 14, Solid(glass));
        if (lit) s.c.FillEllipse(wx + 6, wy + 7, 16, 16, RadialGradient({wx + 6, wy + 7}, 16, WithAlpha(Rgb(0xffd98a), 0.25f), WithAlpha(Rgb(0xffd98a), 0)));
      }
    x += bw + rng.Uniform(2, 14);
  }
}

void Sea(Scene& s, float top, float bottom) {
  s.c.FillRect(0, top, s.w, bottom - top,
               LinearGradient({0, top}, Shade(s.light, Mix(s.light.skyHorizon, Rgb(0x2c7fb8), 0.6f)), {0, bottom}, Shade(s.light, Rgb(0x14466e))));
  for (int i = 0; i < 160; ++i) {
    // Glints grow towards the viewer: about 6 long at the horizon and 16 to 66 at the lower edge.
    // The division needs bottom to be below top.
    float y = s.rng.Uniform(top + 2, bottom), len = s.rng.Uniform(10, 60) * (y - top) / (bottom - top) + 6;
    float x = s.rng.Uniform(0, s.w);
    s.c.FillRect(x, y, len, 1.5f, Solid(WithAlpha(Mix(kWhite, s.light.sun, 0.5f), s.rng.Uniform(0.15f, 0.5f))));
  }
}

// An interior: wall, floor in perspective, a window onto the sky.
void Interior(Scene& s, Colour wall, Colour floor, float windowX, float windowW) {
  float floorY = s.h * 0.68f;
  s.c.FillRect(0, 0, s.w, floorY, LinearGradient({0, 0}, Shade(s.light, Mix(wall, kNight, 0.15f)), {0, floorY}, Shade(s.light, wall)));
  s.c.FillRect(0, floorY, s.w, s.h - floorY, LinearGradient({0, floorY}, Shade(s.light, floor), {0, s.h}, Shade(s.light, Mix(floor, kNight, 0.35f))));
  // The boards are 90 apart at the bottom edge and squeezed to 35 percent towards the middle at
  // the wall. Running from -w to 2w makes them span the wall too: at width 800 the upper ends go
  // from x -20 to 799.
  for (float x = -s.w; x < 2 * s.w; x += 90)
    s.c.DrawLine({s.w * 0.5f + (x - s.w * 0.5f) * 0.35f, floorY}, {x, s.h}, 1.5f, Solid(WithAlpha(kNight, 0.18f)));
  // The skirting board is drawn after the floor lines to cover their upper ends.
  s.c.FillRect(0, floorY - 10, s.w, 10, Solid(Shade(s.light, Mix(floor, kNight, 0.2f))));
  // The window and the sky behind it.
  float wy = s.h * 0.12f, wh = s.h * 0.4f;
  // The frame is a larger rectangle behind the pane, showing 8 pixels on each side.
  s.c.FillRect(windowX - 8, wy - 8, windowW + 16, wh + 16, Solid(Shade(s.light, Rgb(0xf1ece2))));
  // The sky colours are not shaded, as they already depend on the time of day.
  s.c.FillRect(windowX, wy, windowW, wh, LinearGradient({0, wy}, s.light.skyTop, {0, wy + wh}, s.light.skyHorizon));
  if (s.light.night) {
    for (int i = 0; i < 30; ++i)
      s.c.FillEllipse(windowX + s.rng.Uniform(0, windowW), wy + s.rng.Uniform(0, wh), 1.2f, 1.2f, Solid(WithAlpha(kWhite, 0.7f)));
  } else {
    s.c.FillEllipse(windowX + windowW * 0.3f, wy + wh * 0.35f, windowW * 0.25f, wh * 0.08f, Solid(WithAlpha(kWhite, 0.6f)));
  }
  // The crossbars come after the stars or cloud, so those appear to be outside.
  s.c.FillRect(windowX + windowW * 0.5f - 3, wy, 6, wh, Solid(Shade(s.light, Rgb(0xf1ece2))));
  s.c.FillRect(windowX, wy + wh * 0.5f - 3, windowW, 6, Solid(Shade(s.light, Rgb(0xf1ece2))));
  // Light falling in.
  Colour beam = s.light.night ? Rgb(0x9fb4ff) : s.light.sun;
  // The light spreads from the window's lower edge to the bottom of the picture, slanting right
  // and widening by 100 on the way.
  s.c.FillPolygon({{windowX, wy + wh}, {windowX + windowW, wy + wh}, {windowX + windowW + 160, s.h}, {windowX + 60, s.h}},
                  Solid(WithAlpha(beam, 0.10f)));
}

void Desk(Scene& s, float x, float y, float w, float h) {
  Colour wood = Rgb(0xb07a4a);
  s.c.FillRect(x, y, w, h * 0.18f, Solid(Shade(s.light, wood)));
  // Each leg is 6 percent of the desk's width and stands 4 pixels in from its edge. Top and legs
  // together make up the full height h.
  s.c.FillRect(x + 4, y + h * 0.18f, w * 0.06f, h * 0.82f, Solid(Shade(s.light, Mix(wood, kNight, 0.3f))));
  s.c.FillRect(x + w - 4 - w * 0.06f, y + h * 0.18f, w * 0.06f, h * 0.82f, Solid(Shade(s.light, Mix(wood, kNight, 0.3f))));
}

void Lamp(Scene& s, float x, float y, float r, Colour colour) {
  // Lamp colours do not go through Shade, so a lamp keeps its full strength at night while its
  // surroundings darken.
  s.c.FillEllipse(x, y, r * 4, r * 4, RadialGradient({x, y}, r * 4, WithAlpha(colour, 0.35f), WithAlpha(colour, 0.0f)));
  s.c.FillEllipse(x, y, r, r, Solid(colour));
}

void Vignette(Scene& s) {
  // Half the diagonal, 500 for an 800 by 600 scene, so the darkening starts at the centre and is
  // strongest exactly in the corners.
  float cx = s.w * 0.5f, cy = s.h * 0.5f, r = std::sqrt(cx * cx + cy * cy);
  s.c.FillRect(0, 0, s.w, s.h, RadialGradient({cx, cy}, r, WithAlpha(kNight, 0.0f), WithAlpha(kNight, 0.35f)));
}

// Every case paints from back to front, since later shapes cover earlier ones. Positions are
// mostly fractions of the content size, and the helpers advance the scene's generator, so the
// order of calls matters for both covering and placement.
void PaintScene(Scene& s, Kind kind) {
  const float w = s.w, h = s.h;
  switch (kind) {
    case Kind::Town:
      Sky(s, h * 0.55f);
      Hills(s, h * 0.52f, 60, Rgb(0x7d9bb8), Rgb(0x8fa7c0), 3);
      Buildings(s, h * 0.78f, 80, 220, s.rng.Next());
      s.c.FillRect(0, h * 0.78f, w, h * 0.22f, LinearGradient({0, h * 0.78f}, Shade(s.light, Rgb(0x8a8a90)), {0, h}, Shade(s.light, Rgb(0x55555c))));
      // The marks are dimmed through their alpha, which lets the road's own gradient show through.
      // Each is 60 long with a gap of 60.
      for (float x = 20; x < w; x += 120) s.c.FillRect(x, h * 0.88f, 60, 4, Solid(WithAlpha(kWhite, 0.6f * s.light.brightness)));
      for (float x = 60; x < w; x += 260) {
        s.c.FillRect(x, h * 0.5f, 5, h * 0.3f, Solid(Shade(s.light, Rgb(0x50505a))));
        // The posts stand there at any hour, but the lamp head is added only at night.
        if (s.light.night) Lamp(s, x + 2, h * 0.5f, 6, Rgb(0xffe0a0));
      }
      break;
    case Kind::Classroom: {
      Interior(s, Rgb(0xe9dfcf), Rgb(0xa7825a), w * 0.62f, w * 0.3f);
      float bx = w * 0.08f, by = h * 0.14f;
      // The wooden frame is the board's rectangle enlarged by 8 on every side and drawn underneath
      // it.
      s.c.FillRect(bx - 8, by - 8, w * 0.45f + 16, h * 0.3f + 16, Solid(Shade(s.light, Rgb(0x8a6a4a))));
      s.c.FillRect(bx, by, w * 0.45f, h * 0.3f, LinearGradient({bx, by}, Shade(s.light, Rgb(0x2f5a46)), {bx, by + h * 0.3f}, Shade(s.light, Rgb(0x234536))));
      FontFace& f = ThreadFonts().serif;
      f.SetPixelSize(30);
      f.DrawText(s.c, "今日の予定", bx + 30, by + 60, WithAlpha(kWhite, 0.75f * s.light.brightness));
      f.SetPixelSize(22);
      f.DrawText(s.c, "一、文化祭の準備", bx + 40, by + 110, WithAlpha(kWhite, 0.6f * s.light.brightness));
      // Rows go from back to front, so nearer desks cover farther ones. At width 800 the desks
      // grow from 114 to 120 to 126 wide, and each row is moved 12 to the right and 70 down.
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 5; ++k) Desk(s, 40 + k * (w - 80) / 5 + r * 12, h * 0.66f + r * 70, (w - 80) / 5 - 30 + r * 6, 60 + r * 10);
      break;
    }
    case Kind::Room: {
      Interior(s, Rgb(0xf4dcd6), Rgb(0xc29a72), w * 0.12f, w * 0.28f);
      // A bed, a shelf, a lamp.
      s.c.FillRoundRect(w * 0.5f, h * 0.55f, w * 0.45f, h * 0.2f, 16, Solid(Shade(s.light, Rgb(0xfaf4ee))));
      // The blanket covers the lower part of the bed and leaves a strip of sheet visible above it.
      s.c.FillRoundRect(w * 0.5f, h * 0.62f, w * 0.45f, h * 0.16f, 12, Solid(Shade(s.light, Rgb(0x8fb8e8))));
      s.c.FillRoundRect(w * 0.86f, h * 0.5f, w * 0.1f, h * 0.1f, 12, Solid(Shade(s.light, kWhite)));
      s.c.FillRect(w * 0.5f, h * 0.14f, w * 0.2f, h * 0.3f, Solid(Shade(s.light, Rgb(0x9a6a42))));
      for (int i = 0; i < 3; ++i) {
        // The height of each shelf board, 135, 195 and 255 in a 600 high scene. The books end
        // exactly at this height, so they stand on the board.
        float y = h * 0.14f + h * 0.1f * i + h * 0.085f;
        s.c.FillRect(w * 0.5f, y, w * 0.2f, 5, Solid(Shade(s.light, Rgb(0x6e4a2c))));
        // The remainder gives mixing amounts of 0, 0.5 and 1. Adding the shelf number shifts the
        // sequence, so equal colours do not line up in columns.
        for (int b = 0; b < 6; ++b)
          s.c.FillRect(w * 0.51f + b * w * 0.03f, y - h * 0.06f, w * 0.022f, h * 0.06f,
                       Solid(Shade(s.light, Mix(kRose, kSky, static_cast<float>((b + i) % 3) / 2.0f))));
      }
      if (s.light.night) Lamp(s, w * 0.78f, h * 0.42f, 10, Rgb(0xffd59a));
      break;
    }
    case Kind::Seaside:
      Sky(s, h * 0.5f);
      Sea(s, h * 0.5f, h * 0.78f);
      s.c.FillPolygon({{0, h * 0.76f}, {w, h * 0.8f}, {w, h}, {0, h}}, LinearGradient({0, h * 0.76f}, Shade(s.light, Rgb(0xf0dcae)), {0, h}, Shade(s.light, Rgb(0xd2b47c))));
      for (float x = 0; x < w; x += 40) s.c.FillEllipse(x + s.rng.Uniform(0, 30), h * 0.78f + s.rng.Uniform(0, 8), 30, 4, Solid(WithAlpha(kWhite, 0.5f)));
      break;
    case Kind::Park:
    case Kind::Field:
    case Kind::Forest: {
      Sky(s, h * 0.6f);
      Hills(s, h * 0.58f, 90, Rgb(0x7fae7a), Rgb(0x5f8c5a), 5);
      Hills(s, h * 0.72f, 50, Rgb(0x8cc46e), Rgb(0x4f8a45), 9);
      // Park, field and forest share their sky and hills and differ in the number of trees, then
      // in the bench or the flowers.
      int trees = kind == Kind::Forest ? 14 : (kind == Kind::Park ? 6 : 3);
      for (int i = 0; i < trees; ++i)
        Tree(s, s.rng.Uniform(0, w), h * s.rng.Uniform(0.78f, 0.95f), s.rng.Uniform(70, 150), Rgb(0x4f9a4a));
      if (kind == Kind::Park) {
        s.c.FillRect(w * 0.55f, h * 0.86f, 180, 10, Solid(Shade(s.light, Rgb(0x9a6a42))));
        s.c.FillRect(w * 0.55f + 10, h * 0.86f, 8, 40, Solid(Shade(s.light, Rgb(0x555560))));
        s.c.FillRect(w * 0.55f + 160, h * 0.86f, 8, 40, Solid(Shade(s.light, Rgb(0x555560))));
      }
      // The flowers come after the trees and lie in the lowest fifth of the picture, in the
      // foreground.
      if (kind == Kind::Field)
        for (int i = 0; i < 120; ++i) {
          float x = s.rng.Uniform(0, w), y = s.rng.Uniform(h * 0.8f, h);
          s.c.FillEllipse(x, y, 3, 3, Solid(Shade(s.light, i % 2 ? Rgb(0xfff0a0) : Rgb(0xffffff))));
        }
      break;
    }
    case Kind::School: {
      Sky(s, h * 0.6f);
      float top = h * 0.25f, bottom = h * 0.75f;
      s.c.FillRect(w * 0.1f, top, w * 0.8f, bottom - top, LinearGradient({0, top}, Shade(s.light, Rgb(0xf3eee4)), {0, bottom}, Shade(s.light, Rgb(0xc8c0b0))));
      // In an 800 by 600 scene this gives five rows of eleven windows. The limits leave out any
      // window that would run over the wall's lower or right edge.
      for (float y = top + 24; y < bottom - 30; y += 60)
        for (float x = w * 0.12f; x < w * 0.88f - 40; x += 56)
          s.c.FillRect(x, y, 40, 34, Solid(Shade(s.light, Mix(s.light.skyHorizon, Rgb(0x6a8ab0), 0.5f))));
      // The clock tower stands on the roof line, in the same colour as the top of the wall, so the
      // two join without an edge.
      s.c.FillRect(w * 0.45f, top - 70, w * 0.1f, 70, Solid(Shade(s.light, Rgb(0xf3eee4))));
      s.c.FillEllipse(w * 0.5f, top - 38, 22, 22, Solid(Shade(s.light, kWhite)));
      s.c.StrokeEllipse(w * 0.5f, top - 38, 22, 22, 3, Solid(Shade(s.light, Rgb(0x555560))));
      s.c.FillRect(0, bottom, w, h - bottom, LinearGradient({0, bottom}, Shade(s.light, Rgb(0xc9a878)), {0, h}, Shade(s.light, Rgb(0xa0805a))));
      // The trees stand at 5, 35, 65 and 95 percent of the width, leaving the middle of the front
      // free.
      for (int i = 0; i < 4; ++i) Tree(s, w * (0.05f + 0.3f * i), h * 0.9f, 90, Rgb(0xf0a8c0));
      break;
    }
    case Kind::Station: {
      Sky(s, h * 0.55f);
      Buildings(s, h * 0.58f, 40, 120, s.rng.Next());
      // The track bed starts at the base line of the houses behind it, and the platform starts
      // where the track bed ends.
      s.c.FillRect(0, h * 0.58f, w, h * 0.1f, Solid(Shade(s.light, Rgb(0x5a5048))));
      for (int r = 0; r < 2; ++r) s.c.FillRect(0, h * (0.6f + 0.04f * r), w, 3, Solid(Shade(s.light, Rgb(0xb0b0b8))));
      s.c.FillRect(0, h * 0.68f, w, h * 0.32f, LinearGradient({0, h * 0.68f}, Shade(s.light, Rgb(0xb8b4aa)), {0, h}, Shade(s.light, Rgb(0x7a766e))));
      s.c.FillRect(0, h * 0.68f, w, 8, Solid(Shade(s.light, Rgb(0xf2d04a))));
      s.c.FillRect(0, 0, w, h * 0.08f, Solid(Shade(s.light, Rgb(0x6a6a74))));
      for (float x = 80; x < w; x += 240) {
        // The pillars join the roof's lower edge at 0.08 h to the platform's back edge at 0.68 h,
        // so all three have to move together.
        s.c.FillRect(x, h * 0.08f, 10, h * 0.6f, Solid(Shade(s.light, Rgb(0x7a7a84))));
        Lamp(s, x + 5, h * 0.14f, 7, s.light.night ? Rgb(0xfff0c0) : Rgb(0xfffbe8));
      }
      s.c.FillRoundRect(w * 0.4f, h * 0.2f, 200, 40, 6, Solid(Shade(s.light, Rgb(0x24406a))));
      FontFace& f = ThreadFonts().bold;
      f.SetPixelSize(24);
      // The text box is the sign's own rectangle, which centres the name on it.
      f.DrawTextCentred(s.c, "ひかり駅", w * 0.4f, h * 0.2f, 200, 40, kWhite);
      break;
    }
    case Kind::Cafe: {
      Interior(s, Rgb(0xd9b99a), Rgb(0x7a5234), w * 0.06f, w * 0.3f);
      // Drawn after the interior so that the counter hides the edge between wall and floor.
      s.c.FillRect(w * 0.45f, h * 0.55f, w * 0.55f, h * 0.2f, LinearGradient({0, h * 0.55f}, Shade(s.light, Rgb(0x8a5a3a)), {0, h * 0.75f}, Shade(s.light, Rgb(0x5a3a22))));
      for (int i = 0; i < 3; ++i) {
        float y = h * 0.16f + i * h * 0.1f;
        s.c.FillRect(w * 0.5f, y, w * 0.45f, 6, Solid(Shade(s.light, Rgb(0x5a3a22))));
        // The jars are 30 high and start 30 above the board, so they stand on it.
        for (int k = 0; k < 8; ++k)
          s.c.FillRoundRect(w * 0.52f + k * w * 0.052f, y - 30, 22, 30, 4, Solid(Shade(s.light, Mix(kGold, kRose, (k % 3) / 2.0f))));
      }
      // These lamps are lit at any time of day.
      for (int i = 0; i < 4; ++i) Lamp(s, w * (0.2f + 0.2f * i), h * 0.08f, 9, Rgb(0xffcf80));
      break;
    }
    case Kind::Corridor: {
      // The centre of the far wall, towards which the corridor narrows. Floor, ceiling and far
      // wall all use the same offsets of 70 and 50 around it; a change to one of them opens gaps
      // at the corners.
      float vx = w * 0.5f, vy = h * 0.45f;
      // Fills the whole picture with the wall colour. What the floor, ceiling and far wall leave
      // uncovered becomes the two side walls.
      s.c.FillRect(0, 0, w, h, Solid(Shade(s.light, Rgb(0xe6e0d4))));
      s.c.FillPolygon({{0, h}, {w, h}, {vx + 70, vy + 50}, {vx - 70, vy + 50}}, LinearGradient({0, vy}, Shade(s.light, Rgb(0x9a8a70)), {0, h}, Shade(s.light, Rgb(0xc2ae8a))));
      s.c.FillPolygon({{0, 0}, {w, 0}, {vx + 70, vy - 50}, {vx - 70, vy - 50}}, Solid(Shade(s.light, Rgb(0xf4f0ea))));
      s.c.FillRect(vx - 70, vy - 50, 140, 100, Solid(Shade(s.light, Rgb(0xd0c8ba))));
      for (int i = 0; i < 5; ++i) {
        // How far along the left wall a window begins and ends, 0 at the picture's edge and 1 at
        // the far wall. At width 800 the first window covers x 0 to about 40 and the second 66 to
        // about 106.
        float t0 = i / 5.0f, t1 = t0 + 0.12f;
        auto lerp = [&](float a, float b, float t) { return a + (b - a) * t; };
        float x0 = lerp(0, vx - 70, t0), x1 = lerp(0, vx - 70, t1);
        // The upper and lower edges run towards the far wall as well. At height 600 a window would
        // shrink from y 90..360 at the near end to 240..290 at the far end.
        s.c.FillPolygon({{x0, lerp(h * 0.15f, vy - 30, t0)}, {x1, lerp(h * 0.15f, vy - 30, t1)}, {x1, lerp(h * 0.6f, vy + 20, t1)}, {x0, lerp(h * 0.6f, vy + 20, t0)}},
                        LinearGradient({0, 0}, s.light.skyTop, {0, h * 0.6f}, s.light.skyHorizon));
      }
      for (int i = 0; i < 4; ++i) s.c.FillRect(vx - 200 + i * 120, h * 0.06f + i * 12, 80, 8, Solid(WithAlpha(kWhite, 0.8f)));
      break;
    }
    case Kind::Rooftop: {
      Sky(s, h * 0.75f);
      Buildings(s, h * 0.78f, 30, 90, s.rng.Next());
      s.c.FillRect(0, h * 0.78f, w, h * 0.22f, LinearGradient({0, h * 0.78f}, Shade(s.light, Rgb(0xa8a8a8)), {0, h}, Shade(s.light, Rgb(0x707070))));
      // The fence comes last, so the town shows between its bars. The posts end at 0.8 h, a little
      // below the roof's back edge at 0.78 h, and so seem to stand on it.
      for (float x = 0; x < w; x += 26) s.c.FillRect(x, h * 0.5f, 3, h * 0.3f, Solid(Shade(s.light, Rgb(0x4a6a5a))));
      s.c.FillRect(0, h * 0.5f, w, 5, Solid(Shade(s.light, Rgb(0x4a6a5a))));
      s.c.FillRect(0, h * 0.66f, w, 3, Solid(Shade(s.light, Rgb(0x4a6a5a))));
      break;
    }
    case Kind::Festival: {
      Sky(s, h * 0.7f);
      Hills(s, h * 0.62f, 70, Rgb(0x203050), Rgb(0x101828), 12);
      for (int i = 0; i < 5; ++i) {
        float x = w * (0.05f + 0.2f * i);
        s.c.FillRect(x, h * 0.6f, w * 0.15f, h * 0.3f, Solid(Shade(s.light, Rgb(0x8a3a2a))));
        // The awning overhangs the stall by 10 on each side at its lower edge and narrows to the
        // stall's width at the top.
        s.c.FillPolygon({{x - 10, h * 0.6f}, {x + w * 0.15f + 10, h * 0.6f}, {x + w * 0.15f, h * 0.54f}, {x, h * 0.54f}},
                        Solid(Shade(s.light, i % 2 ? Rgb(0xe04a4a) : Rgb(0xf0f0f0))));
      }
      for (int row = 0; row < 2; ++row)
        for (float x = 10; x < w; x += 46) {
          // The sine makes each string of lanterns hang in waves of up to 20 pixels. The lanterns
          // are not shaded, so they glow at full colour in the night scene.
          float y = h * (0.2f + 0.14f * row) + 20 * std::sin(x / 80.0f);
          s.c.FillEllipse(x, y, 40, 40, RadialGradient({x, y}, 40, WithAlpha(Rgb(0xff9040), 0.35f), WithAlpha(Rgb(0xff9040), 0.0f)));
          s.c.FillEllipse(x, y, 11, 14, LinearGradient({0, y - 14}, Rgb(0xffd070), {0, y + 14}, Rgb(0xe0502a)));
        }
      s.c.FillRect(0, h * 0.9f, w, h * 0.1f, Solid(Rgb(0x1a1410)));
      break;
    }
    case Kind::TallTree: {
      // A tall picture: the starry sky above, a great tree on a hill below.
      Sky(s, h * 0.8f);
      Hills(s, h * 0.82f, 80, Rgb(0x3a5a4a), Rgb(0x1a2a22), 21);
      // Size 300 lets the crown reach at most about 615 above its foot. In the 1024 high picture
      // that leaves roughly the top quarter to the sky.
      Tree(s, w * 0.55f, h * 0.85f, 300, Rgb(0x3f7a4a));
      for (int i = 0; i < 60; ++i) {
        float x = s.rng.Uniform(0, w), y = s.rng.Uniform(h * 0.5f, h * 0.85f);
        s.c.FillEllipse(x, y, 8, 8, RadialGradient({x, y}, 8, WithAlpha(Rgb(0xe8ff9a), 0.8f), WithAlpha(Rgb(0xe8ff9a), 0.0f)));
      }
      break;
    }
  }
  // Applied after everything else, so it darkens the corners of every kind of scene alike.
  Vignette(s);
}

struct BackgroundSpec {
  Kind kind;
  Time time;
};

// The position in the table is the entry number, which is why entry 0 has a filler. Inserting a
// row in the middle would renumber all backgrounds after it, and entries above 28 lie outside the
// table.
const BackgroundSpec kBackgrounds[29] = {
    {Kind::Town, Time::Day},        // 0 (unused)
    {Kind::Town, Time::Day},        {Kind::Classroom, Time::Day}, {Kind::Room, Time::Sunset},    {Kind::Seaside, Time::Day},
    {Kind::Park, Time::Morning},    {Kind::School, Time::Sunset}, {Kind::Station, Time::Night},  {Kind::Field, Time::Sunset},
    {Kind::Cafe, Time::Day},        {Kind::Corridor, Time::Day},  {Kind::Forest, Time::Day},     {Kind::Rooftop, Time::Sunset},
    {Kind::Field, Time::Night},     {Kind::Seaside, Time::Sunset}, {Kind::Town, Time::Night},    {Kind::Room, Time::Night},
    {Kind::Classroom, Time::Sunset}, {Kind::Park, Time::Day},     {Kind::Festival, Time::Night}, {Kind::TallTree, Time::Night},
    {Kind::Seaside, Time::Day},     {Kind::Field, Time::Day},     {Kind::Station, Time::Day},    {Kind::Cafe, Time::Night},
    {Kind::Forest, Time::Sunset},   {Kind::Rooftop, Time::Night}, {Kind::School, Time::Morning}, {Kind::Corridor, Time::Sunset},
};

// Content size of a background entry: what the engine shows of its picture.
void ContentSize(int entry, int& w, int& h, int& pw, int& ph) {
  // w and h are the part that gets painted, pw and ph the whole picture around it. Entries 14, 20
  // and 21 are larger than the screen in one direction, and only 21 needs a wider picture for
  // that.
  w = 800;
  h = 600;
  pw = 1024;
  ph = 1024;
  if (entry == 14) w = 1024;
  if (entry == 20) h = 1024;
  if (entry == 21) {
    w = 1189;
    pw = 2048;
  }
}

Canvas Logo() {
  Canvas c(1024, 1024, {0, 0, 0, 1});
  c.FillRect(0, 0, 800, 600, LinearGradient({0, 0}, Rgb(0xffffff), {0, 600}, Rgb(0xe6ecf7)));
  float cx = 400, cy = 250;
  c.FillEllipse(cx, cy, 170, 170, RadialGradient({cx, cy}, 170, WithAlpha(kGold, 0.45f), WithAlpha(kGold, 0.0f)));
  c.FillEllipse(cx, cy, 62, 62, RadialGradient({cx - 18, cy - 22}, 80, Rgb(0xfffbe8), Rgb(0xf2a93b)));
  for (int i = 0; i < 12; ++i) {
    float a = i * 3.14159265f / 6.0f;
    // Twelve rays at steps of 30 degrees. They begin at radius 78, clear of the disc's edge at 62.
    c.DrawLine({cx + 78 * std::cos(a), cy + 78 * std::sin(a)}, {cx + 104 * std::cos(a), cy + 104 * std::sin(a)}, 5, Solid(WithAlpha(kGold, 0.85f)));
  }
  FontFace& bold = ThreadFonts().bold;
  bold.SetPixelSize(64);
  // The boxes are as wide as the shown area, so both lines of text are centred on it and not on
  // the larger canvas.
  bold.DrawTextCentred(c, "LUMO WORKS", 0, 360, 800, 80, Rgb(0x24304f));
  FontFace& serif = ThreadFonts().serif;
  serif.SetPixelSize(24);
  serif.DrawTextCentred(c, "ルーモ工房", 0, 440, 800, 40, Rgb(0x5a6480));
  return c;
}

Canvas Title() {
  Canvas c(1024, 1024, {0, 0, 0, 1});
  // The scene refers to the same canvas as c, so the helpers and the direct calls below paint over
  // one another in the order written.
  Scene s{c, 800, 600, LightOf(Time::Sunset), Random(77)};
  Sky(s, 420, false);
  // The two ridges get different seeds, and the nearer one sits lower and is darker.
  Hills(s, 430, 80, Rgb(0x6a6a9a), Rgb(0x4a4a7a), 31);
  Hills(s, 520, 60, Rgb(0x4a5a6a), Rgb(0x2a3040), 33);
  Tree(s, 170, 560, 210, Rgb(0x4a7a5a));
  for (int i = 0; i < 70; ++i) {
    float x = s.rng.Uniform(0, 800), y = s.rng.Uniform(0, 560), r = s.rng.Uniform(2, 6);
    c.FillEllipse(x, y, r * 3, r * 3, RadialGradient({x, y}, r * 3, WithAlpha(kGold, 0.45f), WithAlpha(kGold, 0.0f)));
    c.FillEllipse(x, y, r * 0.6f, r * 0.6f, Solid(WithAlpha(kWhite, 0.9f)));
  }
  // The menu stands at x 498..754, y 200..452: a dark veil behind it.
  c.FillRect(430, 0, 370, 600, LinearGradient({430, 0}, WithAlpha(kNight, 0.0f), {640, 0}, WithAlpha(kNight, 0.5f)));
  // The thin gold line fades out at both ends and is strongest at y 326, level with the middle of
  // the menu.
  c.FillRect(470, 176, 1.5f, 300, LinearGradientStops({0, 176}, {0, 476},
                                                      {{0.0f, WithAlpha(kGold, 0.0f)}, {0.5f, WithAlpha(kGold, 0.7f)}, {1.0f, WithAlpha(kGold, 0.0f)}}));
  FontFace& serif = ThreadFonts().serif;
  serif.SetPixelSize(76);
  DrawShadowText(c, serif, "ひかりの庭", 48, 140, kWhite);
  serif.SetPixelSize(22);
  DrawShadowText(c, serif, "― Garden of Light ―", 64, 184, Mix(kGold, kWhite, 0.4f));
  FontFace& sans = ThreadFonts().sans;
  sans.SetPixelSize(14);
  DrawShadowText(c, sans, "Lumo engine demo", 20, 586, WithAlpha(kWhite, 0.8f));
  // The hills run past x 800 and the glows can spill over both edges, so these two strips put the
  // area outside 800 by 600 back to black. They have to come last.
  c.ClearRect(800, 0, 224, 1024, {0, 0, 0, 1});
  c.ClearRect(0, 600, 1024, 424, {0, 0, 0, 1});
  return c;
}

// Gallery picture n: the source background and the part the viewer shows first
// (the entries are the manifest's `gallery` rows: keep the two in step).
struct GallerySource {
  int entry;
  // Top left corner of an 800 by 600 cut-out, which must lie inside the entry's content area.
  int x, y;
};

GallerySource GallerySourceOf(int n) {
  // The cut-out ends at 224 + 800 = 1024, so it shows the right end of the wide picture.
  if (n == 7) return {14, 224, 0};
  // Two gallery pictures show the same cut-out of entry 21, which ends at 1134 of its 1189 pixels.
  // Picture 49 takes the left end instead.
  if (n == 8 || n == 48) return {21, 334, 0};
  if (n == 49) return {21, 0, 0};
  if (n == 40) return {20, 0, 145};
  // Cycles through entries 1 to 13, so 0, 13 and 26 all show entry 1. The larger pictures are
  // reached only through the cases above.
  return {1 + n % 13, 0, 0};
}

Canvas ThumbnailAtlas(int first, int last, int size) {
  Canvas c(size, size, {0, 0, 0, 1});
  // Many thumbnails share a background, so each is painted once per atlas: the 48 thumbnails of
  // the first atlas need just 16 backgrounds. The cache belongs to this call, so threads drawing
  // different atlases share nothing.
  std::map<int, Canvas> cache;
  for (int n = first; n <= last; ++n) {
    GallerySource src = GallerySourceOf(n);
    auto it = cache.find(src.entry);
    if (it == cache.end()) it = cache.emplace(src.entry, DrawBackground(src.entry)).first;
    // Both directions shrink to a fifth, so the proportions are kept.
    Canvas thumb = it->second.Scaled(src.x, src.y, 800, 600, 160, 120);
    int k = n - first;
    // The atlas that starts at 0 is filled column by column with eight thumbnails each: picture 10
    // goes to column 1, row 2, at (160, 240). Its 48 pictures take up 960 by 960 of the 1024. Any
    // other atlas is a single column, and four pictures of 120 fit in 512.
    int x = first == 0 ? 160 * (k / 8) : 0, y = first == 0 ? 120 * (k % 8) : 120 * k;
    c.Copy(thumb, 0, 0, 160, 120, x, y);
  }
  return c;
}

Canvas DefaultThumbnail() {
  Canvas c(256, 256, {0, 0, 0, 1});
  // Only the top left 160 by 120 is painted, the same size as a thumbnail in the atlases. The rest
  // stays black.
  c.FillRect(0, 0, 160, 120, LinearGradient({0, 0}, Rgb(0x33416b), {0, 120}, Rgb(0x141a2e)));
  DrawStar(c, 80, 48, 20, 8, 0, LinearGradient({0, 28}, kWhite, {0, 68}, kGold));
  FontFace& bold = ThreadFonts().bold;
  bold.SetPixelSize(14);
  bold.DrawTextCentred(c, "NO IMAGE", 0, 78, 160, 24, WithAlpha(kWhite, 0.85f));
  c.StrokeRoundRect(3, 3, 154, 114, 6, 1.2f, Solid(WithAlpha(kWhite, 0.4f)));
  return c;
}

}  // namespace

Canvas DrawBackground(int entry) {
  int w, h, pw, ph;
  // The sizes come first because both the canvas and the scene depend on them. The entry must be 0
  // to 28, as it also indexes the table of backgrounds.
  ContentSize(entry, w, h, pw, ph);
  Canvas c(pw, ph, {0, 0, 0, 1});
  // The seed comes from the entry alone, so a background looks the same in its own file and in the
  // gallery thumbnails made from it.
  Scene s{c, static_cast<float>(w), static_cast<float>(h), LightOf(kBackgrounds[entry].time), Random(static_cast<std::uint32_t>(entry) * 7919u)};
  PaintScene(s, kBackgrounds[entry].kind);
  // Nothing outside the content area is shown: keep it black.
  c.ClearRect(w, 0, pw - w, ph, {0, 0, 0, 1});
  c.ClearRect(0, h, pw, ph - h, {0, 0, 0, 1});
  return c;
}

void AddScenePictures(std::vector<Picture>& out) {
  out.push_back({"d1_06_logo", Format::Jpeg, Logo});
  out.push_back({"d1_07_title", Format::Jpeg, Title});
  // The two ranges follow on from each other and cover gallery pictures 0 to 51. The layout inside
  // depends on the first atlas starting at 0.
  out.push_back({"d1_12_thumbs1", Format::Jpeg, [] { return ThumbnailAtlas(0, 47, 1024); }});
  out.push_back({"d1_13_thumbs2", Format::Jpeg, [] { return ThumbnailAtlas(48, 51, 512); }});
  for (int e = 1; e <= 28; ++e) {
    char name[8];
    std::snprintf(name, sizeof name, "bg%02d", e);
    // Captured by value because the drawing runs after the loop is over. The name is copied into
    // the picture, so the local buffer may go out of scope.
    out.push_back({name, Format::Jpeg, [e] { return DrawBackground(e); }});
  }
  // Carries the next number in the series but has its own function, since entry 29 is not in the
  // table of backgrounds.
  out.push_back({"bg29", Format::Jpeg, DefaultThumbnail});
}

}  // namespace lumo::paint
