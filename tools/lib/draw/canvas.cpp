/*
 * Paints antialiased shapes into an array of float colours and turns the result into 8-bit rows.
 * Shapes and paints are closures over their own copies of the parameters; Fill asks the shape for
 * a distance at each pixel centre, turns that into coverage, asks the paint for a colour and
 * passes both to Blend. The rectangle, ellipse, line and polygon methods just build a shape with
 * its bounds and call Fill. Draw and DrawPart send source pixels through Blend as well, while Copy
 * and ClearRect overwrite. The noise functions and Random stand apart from the canvas and depend
 * only on their arguments or seed.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace lumo::draw {

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

Colour Rgb(std::uint32_t rgb, float alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

// Interpolates the four channels independently and leaves t unclamped, so callers keep it in 0..1.
Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour WithAlpha(Colour c, float alpha) { return {c.r, c.g, c.b, alpha}; }

Paint Solid(Colour c) {
  return [c](float, float) { return c; };
}

Paint LinearGradient(Point p0, Colour c0, Point p1, Colour c1) {
  return LinearGradientStops(p0, p1, {{0.0f, c0}, {1.0f, c1}});
}

// Projects the pixel onto the line p0-p1 to get t, then mixes the two stops around it. With p0
// (0,0) and p1 (10,0), x = 2.5 gives 25 / 100 = 0.25. The list must hold at least one stop; the
// paint keeps its own copy.
Paint LinearGradientStops(Point p0, Point p1, std::vector<std::pair<float, Colour>> stops) {
  float dx = p1.x - p0.x, dy = p1.y - p0.y;
  float len2 = dx * dx + dy * dy;
  // Coinciding points make dx and dy zero, so a divisor of 1 gives t = 0 everywhere instead of a
  // division by zero.
  if (len2 <= 0.0f) len2 = 1.0f;
  return [=](float x, float y) {
    float t = Clamp01(((x - p0.x) * dx + (y - p0.y) * dy) / len2);
    if (t <= stops.front().first) return stops.front().second;
    for (std::size_t i = 1; i < stops.size(); ++i) {
      // The first stop at or past t ends the search, which is why stops must be sorted. Two stops
      // at one position make a hard edge: with stops at 0, 0.5, 0.5 and 1, t = 0.5 takes the
      // second stop's colour and anything above it starts from the third.
      if (t <= stops[i].first) {
        float span = stops[i].first - stops[i - 1].first;
        float u = span > 0.0f ? (t - stops[i - 1].first) / span : 1.0f;
        return Mix(stops[i - 1].second, stops[i].second, u);
      }
    }
    return stops.back().second;
  };
}

Paint RadialGradient(Point centre, float radius, Colour inner, Colour outer) {
  return [=](float x, float y) {
    // Past the radius t stays at 1, so the outer colour continues without end.
    float t = Clamp01(Length(x - centre.x, y - centre.y) / (radius > 0.0f ? radius : 1.0f));
    return Mix(inner, outer, t);
  };
}

// Works on the offset from the centre minus the half size, so one quadrant serves all four. For a
// 10 x 4 rectangle at the origin, (13, 8) gives q = (3, 4) and distance 5; the centre gives q =
// (-5, -2) and distance -2, the nearest edge.
Shape RectShape(float x, float y, float w, float h) {
  float cx = x + w * 0.5f, cy = y + h * 0.5f, hx = w * 0.5f, hy = h * 0.5f;
  return [=](float px, float py) {
    float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    float outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f);
  };
}

Shape RoundRectShape(float x, float y, float w, float h, float radius) {
  // A radius above half the shorter side would make the inner half size negative; 10 x 4 with
  // radius 8 is drawn with radius 2.
  radius = std::min(radius, std::min(w, h) * 0.5f);
  float cx = x + w * 0.5f, cy = y + h * 0.5f, hx = w * 0.5f - radius, hy = h * 0.5f - radius;
  return [=](float px, float py) {
    float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    float outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // The distance is taken to a rectangle shrunk by the radius; subtracting the radius grows it
    // back with round corners.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

// Both radii must be nonzero, as they are divisors. For a circle of radius 10 and a point 12 to
// the right of its centre, k = 1.2 and g = 0.12, giving 0.2 * 1.2 / 0.12 = 2, which is exact; for
// unequal radii the result is approximate.
Shape EllipseShape(float cx, float cy, float rx, float ry) {
  return [=](float px, float py) {
    float nx = (px - cx) / rx, ny = (py - cy) / ry;
    float k = Length(nx, ny);
    // The gradient vanishes at the centre, so the distance to the nearest edge, the shorter
    // radius, is returned directly.
    if (k <= 0.0f) return -std::min(rx, ry);
    // First-order distance estimate: the implicit value over its gradient length.
    float gx = nx / rx, gy = ny / ry;
    float g = Length(gx, gy);
    return (k - 1.0f) * k / (g > 0.0f ? g : 1.0f);
  };
}

Shape CapsuleShape(Point a, Point b, float halfWidth) {
  return [=](float px, float py) {
    float bax = b.x - a.x, bay = b.y - a.y;
    float len2 = bax * bax + bay * bay;
    // Clamping t to the segment gives the round ends; when a equals b the shape is a disc.
    float t = len2 > 0.0f ? Clamp01(((px - a.x) * bax + (py - a.y) * bay) / len2) : 0.0f;
    return Length(px - a.x - bax * t, py - a.y - bay * t) - halfWidth;
  };
}

// Takes the smallest distance to an edge and finds the sign by counting crossings, so the winding
// direction doesn't matter and self-overlapping areas follow the even-odd rule. Index j trails i
// by one, starting at the last point, which closes the polygon.
Shape PolygonShape(std::vector<Point> v) {
  return [v](float px, float py) {
    float d = 1e30f;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
      float wx = px - v[i].x, wy = py - v[i].y;
      float len2 = ex * ex + ey * ey;
      float t = len2 > 0.0f ? Clamp01((wx * ex + wy * ey) / len2) : 0.0f;
      d = std::min(d, Length(wx - ex * t, wy - ey * t));
      // The >= and < pair makes each edge's y range half-open, so a row passing exactly through a
      // shared vertex doesn't count it twice.
      bool c1 = py >= v[i].y, c2 = py < v[j].y;
      if (c1 == c2) {
        float cross = ex * wy - ey * wx;
        if ((c1 && cross > 0.0f) || (!c1 && cross < 0.0f)) inside = !inside;
      }
    }
    return inside ? -d : d;
  };
}

Shape Outline(Shape shape, float thickness) {
  return [shape, thickness](float px, float py) { return std::fabs(shape(px, py)) - thickness * 0.5f; };
}

// Widening width to size_t before the multiplication keeps the pixel count from being computed in
// int.
Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

void Canvas::Blend(int x, int y, Colour c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float sa = Clamp01(c.a * coverage);
  if (sa <= 0.0f) return;
  Colour& d = pixels_[Index(x, y)];
  float outA = sa + d.a * (1.0f - sa);
  if (outA <= 0.0f) {
    d = {0, 0, 0, 0};
    return;
  }
  // Stored colour isn't premultiplied, so both colours are weighted by alpha and divided by the
  // resulting alpha. Red at 0.5 over blue at 0.5 gives outA = 0.75, red 0.5 / 0.75 = 0.67 and blue
  // 0.25 / 0.75 = 0.33.
  float k = d.a * (1.0f - sa);
  d.r = (c.r * sa + d.r * k) / outA;
  d.g = (c.g * sa + d.g * k) / outA;
  d.b = (c.b * sa + d.b * k) / outA;
  d.a = outA;
}

void Canvas::ClearRect(int x, int y, int w, int h, Colour c) {
  for (int yy = std::max(0, y); yy < std::min(height_, y + h); ++yy)
    for (int xx = std::max(0, x); xx < std::min(width_, x + w); ++xx) pixels_[Index(xx, yy)] = c;
}

// The bounds limit the work and also cut the shape off, so they must enclose it. They are widened
// by a pixel because the soft edge reaches half a pixel beyond the outline.
void Canvas::Fill(const Shape& shape, const Paint& paint, float bx, float by, float bw, float bh) {
  int x0 = std::max(0, static_cast<int>(std::floor(bx - 1.0f)));
  int y0 = std::max(0, static_cast<int>(std::floor(by - 1.0f)));
  int x1 = std::min(width_, static_cast<int>(std::ceil(bx + bw + 1.0f)));
  int y1 = std::min(height_, static_cast<int>(std::ceil(by + bh + 1.0f)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // Distance -0.5 or less gives full coverage, 0 gives half and 0.5 or more gives none.
      float coverage = Clamp01(0.5f - shape(px, py));
      if (coverage > 0.0f) Blend(x, y, paint(px, py), coverage);
    }
  }
}

void Canvas::FillRect(float x, float y, float w, float h, const Paint& paint) {
  Fill(RectShape(x, y, w, h), paint, x, y, w, h);
}

void Canvas::FillRoundRect(float x, float y, float w, float h, float radius, const Paint& paint) {
  Fill(RoundRectShape(x, y, w, h, radius), paint, x, y, w, h);
}

void Canvas::StrokeRoundRect(float x, float y, float w, float h, float radius, float thickness,
                             const Paint& paint) {
  float t = thickness;
  // The outline reaches half the thickness beyond the rectangle, so the bounds have to grow too.
  Fill(Outline(RoundRectShape(x, y, w, h, radius), t), paint, x - t, y - t, w + 2 * t, h + 2 * t);
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, const Paint& paint) {
  Fill(EllipseShape(cx, cy, rx, ry), paint, cx - rx, cy - ry, 2 * rx, 2 * ry);
}

void Canvas::StrokeEllipse(float cx, float cy, float rx, float ry, float thickness, const Paint& paint) {
  float t = thickness;
  Fill(Outline(EllipseShape(cx, cy, rx, ry), t), paint, cx - rx - t, cy - ry - t, 2 * (rx + t), 2 * (ry + t));
}

void Canvas::DrawLine(Point a, Point b, float width, const Paint& paint) {
  float h = width * 0.5f;
  float bx = std::min(a.x, b.x) - h, by = std::min(a.y, b.y) - h;
  Fill(CapsuleShape(a, b, h), paint, bx, by, std::fabs(b.x - a.x) + width, std::fabs(b.y - a.y) + width);
}

void Canvas::FillPolygon(const std::vector<Point>& points, const Paint& paint) {
  if (points.size() < 3) return;
  float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (const Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  Fill(PolygonShape(points), paint, minX, minY, maxX - minX, maxY - minY);
}

void Canvas::Draw(const Canvas& src, int dx, int dy, float alpha) {
  DrawPart(src, 0, 0, src.width_, src.height_, dx, dy, alpha);
}

// Skips positions outside src here and leaves clipping at the destination to Blend.
void Canvas::DrawPart(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy, float alpha) {
  for (int y = 0; y < sh; ++y) {
    int syy = sy + y;
    if (syy < 0 || syy >= src.height_) continue;
    for (int x = 0; x < sw; ++x) {
      int sxx = sx + x;
      if (sxx < 0 || sxx >= src.width_) continue;
      Blend(dx + x, dy + y, src.pixels_[src.Index(sxx, syy)], alpha);
    }
  }
}

void Canvas::Copy(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy) {
  for (int y = 0; y < sh; ++y) {
    int syy = sy + y, dyy = dy + y;
    if (syy < 0 || syy >= src.height_ || dyy < 0 || dyy >= height_) continue;
    for (int x = 0; x < sw; ++x) {
      int sxx = sx + x, dxx = dx + x;
      if (sxx < 0 || sxx >= src.width_ || dxx < 0 || dxx >= width_) continue;
      pixels_[Index(dxx, dyy)] = src.pixels_[src.Index(sxx, syy)];
    }
  }
}

// Each output pixel averages a box of source pixels whose edges are floored, so neighbouring boxes
// meet when shrinking: 10 to 4 columns gives 0-1, 2-4, 5-6 and 7-9. When enlarging, the max with
// xa + 1 or ya + 1 keeps at least one pixel in the box.
Canvas Canvas::Scaled(int sx, int sy, int sw, int sh, int w, int h) const {
  Canvas out(w, h);
  float fx = static_cast<float>(sw) / w, fy = static_cast<float>(sh) / h;
  for (int y = 0; y < h; ++y) {
    int ya = sy + static_cast<int>(std::floor(y * fy));
    int yb = std::max(ya + 1, sy + static_cast<int>(std::floor((y + 1) * fy)));
    for (int x = 0; x < w; ++x) {
      int xa = sx + static_cast<int>(std::floor(x * fx));
      int xb = std::max(xa + 1, sx + static_cast<int>(std::floor((x + 1) * fx)));
      float r = 0, g = 0, b = 0, a = 0;
      int n = 0;
      for (int yy = ya; yy < yb; ++yy) {
        for (int xx = xa; xx < xb; ++xx) {
          // Counted before the bounds test, so positions outside the canvas act as transparent and
          // lower the alpha.
          ++n;
          if (xx < 0 || yy < 0 || xx >= width_ || yy >= height_) continue;
          const Colour& c = pixels_[Index(xx, yy)];
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      // Dividing by the alpha sum undoes the weighting: an opaque red and a clear pixel average to
      // pure red at alpha 0.5.
      if (a > 0.0f) out.pixels_[out.Index(x, y)] = {r / a, g / a, b / a, a / n};
    }
  }
  return out;
}

Canvas Canvas::Flipped() const {
  Canvas out(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.pixels_[Index(x, y)] = pixels_[Index(width_ - 1 - x, y)];
  return out;
}

void Canvas::FadeAlpha(float a) {
  for (Colour& c : pixels_) c.a *= a;
}

std::vector<std::uint8_t> Canvas::ToRgba8() const {
  std::vector<std::uint8_t> out(pixels_.size() * 4);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Colour& c = pixels_[i];
    // The tests below use the rounded byte, so an alpha of 0.001 also counts as fully transparent.
    std::uint8_t a = ToByte(c.a);
    // Fully transparent texels carry white, so filtering at a figure's edge
    // never pulls in a dark fringe.
    out[i * 4 + 0] = a ? ToByte(c.r) : 255;
    out[i * 4 + 1] = a ? ToByte(c.g) : 255;
    out[i * 4 + 2] = a ? ToByte(c.b) : 255;
    out[i * 4 + 3] = a;
  }
  return out;
}

std::vector<std::uint8_t> Canvas::ToRgb8() const {
  // Flattened over black.
  std::vector<std::uint8_t> out(pixels_.size() * 3);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Colour& c = pixels_[i];
    float a = Clamp01(c.a);
    out[i * 3 + 0] = ToByte(c.r * a);
    out[i * 3 + 1] = ToByte(c.g * a);
    out[i * 3 + 2] = ToByte(c.b * a);
  }
  return out;
}

namespace {

// Unsigned arithmetic wraps by definition, so negative coordinates are fine and results repeat.
// The low 24 bits are kept because a float holds them exactly.
float Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// The slope is zero at 0 and 1, which hides creases between lattice cells.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

float ValueNoise(float x, float y, std::uint32_t seed) {
  // Floor, unlike a plain cast, keeps the fraction in 0..1 below zero: -0.25 lies in cell -1 at
  // 0.75.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float tx = Smooth(x - xi), ty = Smooth(y - yi);
  float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
  float c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave doubles the frequency, halves the weight and shifts the seed so that the lattices
// differ. Dividing by the weights used, 0.875 for three octaves, restores the 0..1 range; octaves
// must be at least 1.
float FractalNoise(float x, float y, int octaves, std::uint32_t seed) {
  float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + i * 101u) * amplitude;
    total += amplitude;
    x *= 2.0f;
    y *= 2.0f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// The returned value is the whole state, so adding or removing a call changes everything drawn
// afterwards.
std::uint32_t Random::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

// 24 bits over 2^24 give a fraction from 0 up to but not including 1.
float Random::Uniform(float lo, float hi) { return lo + (hi - lo) * ((Next() & 0xFFFFFF) / 16777216.0f); }

// Needs lo <= hiInclusive; for 1 and 6 the remainder is 0..5 and the result 1..6.
int Random::Int(int lo, int hiInclusive) {
  return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hiInclusive - lo + 1));
}

}  // namespace lumo::draw
