// The base quad every drawable is made of: four pre-transformed vertices drawn
// as a two-triangle strip, with one optional texture and one colour, and the
// per-frame animations (colour fade, move, scale, zoom, rotation) stepped by
// Square2D::Update.
//
// Units: screen pixels of the 800x600 client area (y grows downward), frames
// of 1000/60 ms, colours as floats 0..1, angles in degrees. All arithmetic is
// single precision, in the order written, so frames are reproducible.
//
// The class tree has exactly one virtual operation, Draw; destructors are not
// virtual, so every object is destroyed through its own class.
#pragma once

#include <cstdint>

#include "drawables/texture_holder.h"
#include "platform/platform_types.h"

// The vertex handed to the device (XYZRHW | DIFFUSE | TEX1, stride 28).
struct QuadVertex {
  float x;
  float y;
  float z;    // always 0
  float rhw;  // always 1
  std::uint32_t diffuse;  // ARGB, alpha in the top byte
  float u;
  float v;
};
static_assert(sizeof(QuadVertex) == 28, "the device reads 28-byte vertices");

class BasePolygon {
 public:
  virtual HRESULT Draw() = 0;

 protected:
  BasePolygon() = default;
  ~BasePolygon() = default;
};

class Square : public BasePolygon {
 protected:
  Square() = default;
  ~Square() = default;
};

class Square2D : public Square {
 public:
  Square2D();
  ~Square2D() = default;

  // Draws nothing.
  HRESULT Draw() override;

  // Position (x, y) of the origin and size (w, h); the corners become the
  // size rectangle. Stops a running rotation (the angle stays) and restarts
  // the fade counter. The vertices follow at the next UpdatePositions.
  void SetRect(float x, float y, float w, float h);

  // One frame of every animation, then the vertices: fade, scale, zoom,
  // rotation, move and positions, colours.
  void Update();

  // Draws the quad as the last update left it, with the holder's texture (a
  // null texture draws untextured). Sets no render state. E_FAIL, and nothing
  // drawn, when the alpha is not above 0.
  HRESULT DrawQuad(TextureHolder& holder);

  void StartAlphaFade(std::uint32_t frames, float fromAlpha, float toAlpha);
  void StartMove(std::uint32_t frames, float x0, float y0, float x1, float y1);
  void StartScale(std::uint32_t fromPercent, std::uint32_t toPercent, std::uint32_t frames);
  // Zooms from zoomPercent to percent, growing px * k on each side and
  // vertically about the quad's line y = py (k = the change / 100).
  void StartZoom(std::int32_t percent, std::uint32_t frames, float pivotX, float pivotY);
  // Zooms by 1 + percent / 100 about the quad's point (px, py) while gliding
  // that point to the centre of the unzoomed rectangle.
  void StartZoomAt(std::int32_t percent, std::uint32_t frames, float pivotX, float pivotY);
  // Turns from upright through (to - from) degrees; angle runs from -> to.
  void StartRotate(std::int32_t fromDegrees, std::int32_t toDegrees, std::uint32_t frames);

  // Moves the corners outward at once by dx on each side and dy top and bottom.
  void Grow(float dx, float dy);
  void SetTexU(float left, float right);
  void SetTexV(float top, float bottom);

  // The steps Update is made of. The fade steps return 0 while the fade runs
  // and E_FAIL once it is over (then the alpha is snapped to its target).
  HRESULT StepFadeSubtract();
  HRESULT StepFadeAdd();
  void StepScale();
  void StepZoom();
  // Turns the corners about the centre of the size rectangle; a positive
  // angle turns clockwise on screen.
  void RotateCorners(float degrees);
  void UpdatePositions();
  void UpdateColours();

  std::int32_t visible;
  std::uint32_t fadeCounter;
  std::uint32_t fadeLength;
  float uLeft;
  float uRight;
  float vTop;
  float vBottom;
  float position[3];  // the third component moves but is never drawn
  float moveStep[3];
  float size[3];
  float scaleStep[3];  // per-frame half growth in x and y
  float colour[4];     // red, green, blue, alpha
  float fadeFrom[4];
  float fadeTo[4];
  QuadVertex vertices[4];  // top-left, top-right, bottom-left, bottom-right
  std::int32_t fadeMode;   // 0 subtracting step, 1 adding step, 3 none
  float angle;
  float corners[4][2];  // offsets from position, strip order
  std::uint32_t scaleLength;
  std::uint32_t scaleCounter;
  std::uint32_t moveLength;
  std::uint32_t moveCounter;
  std::uint32_t rotateCounter;
  std::uint32_t rotateLength;
  float rotateStep;
  std::int32_t zoomPercent;
  std::uint32_t zoomCounter;
  std::uint32_t zoomLength;
  float zoomStep[4][2];

 protected:
  // Clears every field (visible 0, counters 0, texture rectangle 0..1,
  // positions, steps and size 0, colours 1) before the constructor sets the
  // defaults.
  void InitFields();
};

// True when x <= px <= x + w and y <= py <= y + h (both ends inclusive, the
// sums in single precision); false for values that are not numbers.
bool IsPointInRect(float px, float py, float x, float y, float w, float h);

// Packs a colour channel into a byte: 255 from 1.0 up, 0 from 0 down (and for
// values that are not numbers), else rounded to nearest.
std::uint8_t ColourByte(float value);
