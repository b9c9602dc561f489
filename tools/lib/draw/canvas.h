// An RGBA drawing surface for the content tools: straight (non-premultiplied)
// colour in single-precision floats 0..1, composited "source over".
// Shapes are antialiased from signed distances (one pixel of soft edge).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lumo::draw {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB plus an alpha 0..1.
Colour Rgb(std::uint32_t rgb, float alpha = 1.0f);
Colour Mix(Colour a, Colour b, float t);
Colour WithAlpha(Colour c, float alpha);

struct Point {
  float x = 0, y = 0;
};

// Colour of the paint at a pixel centre; solid colours and gradients are paints.
using Paint = std::function<Colour(float x, float y)>;
Paint Solid(Colour c);
Paint LinearGradient(Point p0, Colour c0, Point p1, Colour c1);
// Stops are (position 0..1, colour) pairs in increasing order.
Paint LinearGradientStops(Point p0, Point p1, std::vector<std::pair<float, Colour>> stops);
Paint RadialGradient(Point centre, float radius, Colour inner, Colour outer);

// Signed distance to a shape's edge in pixels: negative inside.
using Shape = std::function<float(float x, float y)>;
Shape RectShape(float x, float y, float w, float h);
Shape RoundRectShape(float x, float y, float w, float h, float radius);
Shape EllipseShape(float cx, float cy, float rx, float ry);
Shape CapsuleShape(Point a, Point b, float halfWidth);
Shape PolygonShape(std::vector<Point> points);
// The band of the given thickness centred on a shape's edge.
Shape Outline(Shape shape, float thickness);

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Colour fill = {0, 0, 0, 0});

  int Width() const { return width_; }
  int Height() const { return height_; }
  Colour Get(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, Colour c) { pixels_[Index(x, y)] = c; }

  // Source-over of c with its alpha scaled by coverage (0..1); outside pixels are ignored.
  void Blend(int x, int y, Colour c, float coverage = 1.0f);
  // Replaces every pixel of the rectangle (no blending); used to clear atlas cells.
  void ClearRect(int x, int y, int w, int h, Colour c = {0, 0, 0, 0});

  // Fills the shape within the clip rectangle (bx, by, bw, bh), the shape's bounds.
  void Fill(const Shape& shape, const Paint& paint, float bx, float by, float bw, float bh);
  void FillRect(float x, float y, float w, float h, const Paint& paint);
  void FillRoundRect(float x, float y, float w, float h, float radius, const Paint& paint);
  void StrokeRoundRect(float x, float y, float w, float h, float radius, float thickness, const Paint& paint);
  void FillEllipse(float cx, float cy, float rx, float ry, const Paint& paint);
  void StrokeEllipse(float cx, float cy, float rx, float ry, float thickness, const Paint& paint);
  void DrawLine(Point a, Point b, float width, const Paint& paint);
  void FillPolygon(const std::vector<Point>& points, const Paint& paint);

  // Composites src (its whole area, or the rectangle sx, sy, sw, sh of it) at (dx, dy).
  void Draw(const Canvas& src, int dx, int dy, float alpha = 1.0f);
  void DrawPart(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy, float alpha = 1.0f);
  // Copies pixels (no blending).
  void Copy(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy);

  // The rectangle (sx, sy, sw, sh) scaled to w x h by area averaging (colour weighted by alpha).
  Canvas Scaled(int sx, int sy, int sw, int sh, int w, int h) const;
  Canvas Flipped() const;  // mirrored left to right

  // Multiplies every pixel's alpha by a (0..1).
  void FadeAlpha(float a);

  // 8-bit RGBA (4 bytes per pixel) or RGB rows, top row first.
  std::vector<std::uint8_t> ToRgba8() const;
  std::vector<std::uint8_t> ToRgb8() const;

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

  int width_ = 0;
  int height_ = 0;
  std::vector<Colour> pixels_;
};

// Deterministic value noise 0..1 on an integer lattice with smooth interpolation.
float ValueNoise(float x, float y, std::uint32_t seed);
// Sum of octaves of ValueNoise, 0..1.
float FractalNoise(float x, float y, int octaves, std::uint32_t seed);
// A small deterministic pseudo-random generator for layouts.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  std::uint32_t Next();
  float Uniform(float lo = 0.0f, float hi = 1.0f);
  int Int(int lo, int hiInclusive);

 private:
  std::uint32_t state_;
};

}  // namespace lumo::draw
