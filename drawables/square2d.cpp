/*
 * Lays out, animates and draws one coloured, optionally textured quad. The Start methods set
 * starting values, per-frame steps and counters; Update takes one step of each running animation,
 * and UpdatePositions and UpdateColours then rebuild the vertices that DrawQuad sends to the
 * device. Scale, zoom and rotation all work on the same corners, which are offsets from position,
 * so their effects add up. An animation runs until its counter reaches its length.
 */
#include "drawables/square2d.h"

#include <cmath>

#include "core/graphics_device.h"
#include "platform/direct3d9.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The per-frame share of a total over a number of frames; 0 for an animation
// of no frames, which never steps.
float PerFrame(float total, std::uint32_t frames) {
  return frames == 0 ? 0.0f : total / static_cast<float>(frames);
}

}  // namespace

std::uint8_t ColourByte(float value) {
  if (value >= 1.0f) return 255;
  // The negated test also catches NaN, whose conversion to an integer would be undefined. Below,
  // 0.5 becomes 127.5 + 0.5, so 128.
  if (!(value > 0.0f)) return 0;
  return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

bool IsPointInRect(float px, float py, float x, float y, float w, float h) {
  const float right = x + w;
  const float bottom = y + h;
  return x <= px && px <= right && y <= py && py <= bottom;
}

void Square2D::InitFields() {
  visible = 0;
  fadeCounter = 0;
  fadeLength = 0;
  uLeft = 0.0f;
  uRight = 1.0f;
  vTop = 0.0f;
  vBottom = 1.0f;
  for (int i = 0; i < 3; ++i) {
    position[i] = 0.0f;
    moveStep[i] = 0.0f;
    size[i] = 0.0f;
    scaleStep[i] = 0.0f;
  }
  for (int i = 0; i < 4; ++i) {
    colour[i] = 1.0f;
    fadeFrom[i] = 1.0f;
    fadeTo[i] = 1.0f;
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      corners[i][j] = 0.0f;
      zoomStep[i][j] = 0.0f;
    }
  }
  fadeMode = 0;
  angle = 0.0f;
  scaleLength = 0;
  scaleCounter = 0;
  moveLength = 0;
  moveCounter = 0;
  rotateCounter = 0;
  rotateLength = 0;
  rotateStep = 0.0f;
  zoomPercent = 0;
  zoomCounter = 0;
  zoomLength = 0;
}

Square2D::Square2D() {
  InitFields();
  visible = 1;
  size[0] = 100.0f;
  size[1] = 100.0f;
  // Mode 3 matches neither branch in Update, so a new quad keeps its colour until a fade is
  // started.
  fadeMode = 3;
  static const float kCorner[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
  static const float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    vertices[i] = QuadVertex{kCorner[i][0], kCorner[i][1], 0.0f, 1.0f, 0xFFFFFFFFu, kUv[i][0], kUv[i][1]};
  }
}

HRESULT Square2D::Draw() { return S_OK; }

void Square2D::SetRect(float x, float y, float w, float h) {
  position[0] = x;
  position[1] = y;
  size[0] = w;
  size[1] = h;
  corners[0][0] = 0.0f;
  corners[0][1] = 0.0f;
  corners[1][0] = w;
  corners[1][1] = 0.0f;
  corners[2][0] = 0.0f;
  corners[2][1] = h;
  corners[3][0] = w;
  corners[3][1] = h;
  fadeCounter = 0;
  // The corners are upright again while angle keeps its old value, so a caller that wants a turn
  // sets both, as Sprite::Init does.
  rotateLength = 0;
}

void Square2D::Update() {
  if (fadeMode == 0) {
    StepFadeSubtract();
  } else if (fadeMode == 1) {
    StepFadeAdd();
  }
  StepScale();
  StepZoom();
  // Corners and angle advance together, because StepScale undoes the turn by angle.
  if (rotateCounter < rotateLength) {
    RotateCorners(rotateStep);
    ++rotateCounter;
    angle += rotateStep;
  }
  UpdatePositions();
  UpdateColours();
}

HRESULT Square2D::StepFadeSubtract() {
  if (fadeCounter < fadeLength) {
    const float n = static_cast<float>(fadeLength);
    for (int c = 0; c < 4; ++c) colour[c] -= (fadeFrom[c] - fadeTo[c]) / n;
    ++fadeCounter;
    return S_OK;
  }
  // Only alpha is snapped, which removes the rounding of the summed steps; red, green and blue
  // keep their sums. A fade of 0 frames lands here at once.
  colour[3] = fadeTo[3];
  return E_FAIL;
}

HRESULT Square2D::StepFadeAdd() {
  if (fadeCounter < fadeLength) {
    const float n = static_cast<float>(fadeLength);
    for (int c = 0; c < 4; ++c) colour[c] += (fadeTo[c] - fadeFrom[c]) / n;
    ++fadeCounter;
    return S_OK;
  }
  colour[3] = fadeTo[3];
  return E_FAIL;
}

void Square2D::StepScale() {
  // The growth is applied in the quad's own unturned frame, so the corners
  // are turned upright and back on every update.
  RotateCorners(-angle);
  if (scaleCounter < scaleLength) {
    Grow(scaleStep[0], scaleStep[1]);
    ++scaleCounter;
  }
  RotateCorners(angle);
}

void Square2D::StepZoom() {
  if (zoomCounter < zoomLength) {
    for (int i = 0; i < 4; ++i) {
      corners[i][0] += zoomStep[i][0];
      corners[i][1] += zoomStep[i][1];
    }
    ++zoomCounter;
  }
}

// Takes the centre from size, not from the corners, so it holds while Grow widens the quad evenly.
// With y downward, 90 degrees on a 100 x 50 quad takes the top-left corner (0, 0) to (75, -25),
// the top right of the turned shape.
void Square2D::RotateCorners(float degrees) {
  const float hw = size[0] / 2.0f;
  const float hh = size[1] / 2.0f;
  const float r = degrees * kDegreesToRadians;
  const float s = std::sin(r);
  const float c = std::cos(r);
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0];
    const float y = corners[i][1];
    corners[i][0] = hw + c * (x - hw) - s * (y - hh);
    corners[i][1] = hh + c * (y - hh) + s * (x - hw);
  }
}

void Square2D::UpdatePositions() {
  // The move step is taken here, not in Update, so an extra call while a move runs also carries
  // the quad one frame on.
  if (moveCounter < moveLength) {
    for (int i = 0; i < 3; ++i) position[i] += moveStep[i];
    ++moveCounter;
  }
  for (int i = 0; i < 4; ++i) {
    const float x = position[0] + corners[i][0];
    const float y = position[1] + corners[i][1];
    // Direct3D 9 puts pixel centres at whole coordinates, so whole pixels less a half line texels
    // up with pixels: 10.7 becomes 9.5.
    vertices[i].x = std::floor(x) - 0.5f;
    vertices[i].y = std::floor(y) - 0.5f;
  }
}

void Square2D::UpdateColours() {
  const std::uint32_t argb = static_cast<std::uint32_t>(ColourByte(colour[3])) << 24 |
                             static_cast<std::uint32_t>(ColourByte(colour[0])) << 16 |
                             static_cast<std::uint32_t>(ColourByte(colour[1])) << 8 |
                             static_cast<std::uint32_t>(ColourByte(colour[2]));
  for (QuadVertex& vertex : vertices) vertex.diffuse = argb;
}

HRESULT Square2D::DrawQuad(TextureHolder& holder) {
  if (!(colour[3] > 0.0f)) return E_FAIL;
  renderStateDevice->SetTexture(0, holder.texture);
  renderStateDevice->SetFVF(kFvfQuadVertex);
  renderStateDevice->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, vertices, sizeof(QuadVertex));
  renderStateDevice->SetTexture(0, nullptr);
  return S_OK;
}

// Sets only the alpha ends. The fade steps also move red, green and blue between their own
// fadeFrom and fadeTo, so those must be equal for a pure alpha fade; the constructor and
// Sprite::Init make them so.
void Square2D::StartAlphaFade(std::uint32_t frames, float fromAlpha, float toAlpha) {
  fadeLength = frames;
  fadeFrom[3] = fromAlpha;
  colour[3] = fromAlpha;
  fadeCounter = 0;
  fadeTo[3] = toAlpha;
  fadeMode = toAlpha > fromAlpha ? 0 : 1;
}

void Square2D::StartMove(std::uint32_t frames, float x0, float y0, float x1, float y1) {
  position[0] = x0;
  position[1] = y0;
  moveLength = frames;
  moveCounter = 0;
  moveStep[0] = PerFrame(x1 - x0, frames);
  moveStep[1] = PerFrame(y1 - y0, frames);
}

// The step is the difference of two growths and is added to the corners as they stand. Width 200
// from 100 to 150 percent in 10 frames is (50 - 0) / 10, so 5 pixels a side per frame.
void Square2D::StartScale(std::uint32_t fromPercent, std::uint32_t toPercent, std::uint32_t frames) {
  zoomPercent = static_cast<std::int32_t>(toPercent);
  scaleCounter = 0;
  scaleLength = frames;
  const float to = static_cast<float>(toPercent);
  const float from = static_cast<float>(fromPercent);
  for (int i = 0; i < 2; ++i) {
    const float d = size[i];
    scaleStep[i] = PerFrame((d * to / 100.0f - d) * 0.5f - (d * from / 100.0f - d) * 0.5f, frames);
  }
}

// An 800 x 600 quad going from 100 to 150 percent about (400, 300) has k = 0.5: each side grows by
// 200, top and bottom by 150, giving 1200 x 900.
void Square2D::StartZoom(std::int32_t percent, std::uint32_t frames, float pivotX, float pivotY) {
  const float k = static_cast<float>(percent - zoomPercent) / 100.0f;
  const float bottom = corners[2][1];
  const float dx = pivotX * k;
  const float dy = pivotY * k;
  const float down = (bottom - pivotY) * k;
  const float total[4][2] = {{-dx, -dy}, {dx, -dy}, {-dx, down}, {dx, down}};
  for (int i = 0; i < 4; ++i) {
    zoomStep[i][0] = PerFrame(total[i][0], frames);
    zoomStep[i][1] = PerFrame(total[i][1], frames);
  }
  zoomLength = frames;
  zoomCounter = 0;
  zoomPercent = percent;
}

// Replaces position and any running move. At percent 100 about (200, 150) on 800 x 600, k = 1
// sends the outer corners to (-200, -150) and (1400, 1050), while the move to (200, 150) brings
// the point to (400, 300).
void Square2D::StartZoomAt(std::int32_t percent, std::uint32_t frames, float pivotX, float pivotY) {
  zoomPercent = percent;
  zoomLength = frames;
  zoomCounter = 0;
  const float k = static_cast<float>(percent) / 100.0f;
  const float right = corners[1][0];
  const float bottomRight = corners[3][0];
  const float bottom = corners[2][1];
  const float left = -pivotX * k;
  const float up = -pivotY * k;
  const float down = (bottom - pivotY) * k;
  const float total[4][2] = {
      {left, up}, {(right - pivotX) * k, up}, {left, down}, {(bottomRight - pivotX) * k, down}};
  for (int i = 0; i < 4; ++i) {
    zoomStep[i][0] = PerFrame(total[i][0], frames);
    zoomStep[i][1] = PerFrame(total[i][1], frames);
  }
  StartMove(frames, 0.0f, 0.0f, right / 2.0f - pivotX, bottom / 2.0f - pivotY);
}

void Square2D::StartRotate(std::int32_t fromDegrees, std::int32_t toDegrees, std::uint32_t frames) {
  rotateCounter = 0;
  rotateLength = frames;
  rotateStep = PerFrame(static_cast<float>(toDegrees - fromDegrees), frames);
  // Needs the old angle, so it must run before angle is replaced.
  RotateCorners(-angle);
  angle = static_cast<float>(fromDegrees);
}

void Square2D::Grow(float dx, float dy) {
  corners[0][0] -= dx;
  corners[0][1] -= dy;
  corners[1][0] += dx;
  corners[1][1] -= dy;
  corners[2][0] -= dx;
  corners[2][1] += dy;
  corners[3][0] += dx;
  corners[3][1] += dy;
}

// Writes the vertices directly, since Update does not touch u and v.
void Square2D::SetTexU(float left, float right) {
  uLeft = left;
  uRight = right;
  vertices[0].u = left;
  vertices[2].u = left;
  vertices[1].u = right;
  vertices[3].u = right;
}

void Square2D::SetTexV(float top, float bottom) {
  vTop = top;
  vBottom = bottom;
  vertices[0].v = top;
  vertices[1].v = top;
  vertices[2].v = bottom;
  vertices[3].v = bottom;
}
