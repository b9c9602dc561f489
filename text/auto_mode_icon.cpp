/*
 * Lays out the bar from four strip quads and a button, and turns pointer position and left button
 * into fades and a click result. The button's alpha, colour[3], is the state the methods share:
 * Update reads it to decide whether a fade is due, FadeBar starts from it, and Draw skips the
 * whole bar when it is not above 0. Init has to run before anything can be drawn.
 */
#include "text/auto_mode_icon.h"


#include "core/mouse_input.h"
#include "text/text_caption.h"

namespace {

constexpr float kAtlas = 256.0f;
// Button picture columns (normal, hover, pressed) and rows (running, paused).
constexpr float kNormalColumn = 0.0f;
constexpr float kHoverColumn = 54.0f;
constexpr float kPressedColumn = 108.0f;
constexpr float kColumnWidth = 54.0f;
constexpr float kRunningRow = 160.0f;
constexpr float kPausedRow = 208.0f;
constexpr float kRowHeight = 48.0f;

// Texture coordinates are pixels over the atlas size: the hover column covers 54/256 to 108/256.
void ShowColumn(Square2D& button, float column) { button.SetTexU(column / kAtlas, (column + kColumnWidth) / kAtlas); }
void ShowRow(Square2D& button, float row) { button.SetTexV(row / kAtlas, (row + kRowHeight) / kAtlas); }

}  // namespace

// With both pointers null, Draw returns early until Init has run.
AutoModeIcon::AutoModeIcon() : pieces(nullptr), holder(nullptr), pressed(-1) {}

AutoModeIcon::~AutoModeIcon() {
  delete[] pieces;
  // The texture is released through the holder, so this must come before the holder is deleted.
  if (holder != nullptr) holder->Release();
  delete holder;
}

std::int32_t AutoModeIcon::Init(IDirect3DTexture9* texture) {
  if (holder != nullptr) holder->Release();
  delete holder;
  holder = new TextureHolder;
  holder->texture = texture;
  delete[] pieces;
  pieces = new Square2D[kPieceCount];
  // The four pieces join without gaps: 0 + 160 = 160, 160 + 248 = 408, 408 + 144 = 552, 552 + 248
  // = 800. There is no v1 because each piece is 80 pixels high.
  struct Piece {
    float w, x, u0, u1, v0;
  };
  // Pieces 0 and 2 stretch an 8-pixel strip of the atlas.
  const Piece layout[kPieceCount] = {
      {160.0f, 0.0f, 0.0f, 8.0f, 0.0f},
      {248.0f, 160.0f, 8.0f, 256.0f, 0.0f},
      {144.0f, 408.0f, 0.0f, 8.0f, 80.0f},
      {248.0f, 552.0f, 8.0f, 256.0f, 80.0f},
  };
  for (int i = 0; i < kPieceCount; ++i) {
    const Piece& p = layout[i];
    pieces[i].SetRect(p.x, 0.0f, p.w, 80.0f);
    pieces[i].SetTexU(p.u0 / kAtlas, p.u1 / kAtlas);
    pieces[i].SetTexV(p.v0 / kAtlas, (p.v0 + 80.0f) / kAtlas);
  }
  // The button's bottom edge, 8 + 48 = 56, is also the lower limit of the pointer band in Update.
  SetRect(670.0f, 8.0f, 54.0f, 48.0f);
  ShowColumn(*this, kNormalColumn);
  ShowRow(*this, kRunningRow);
  // Exactly 0, which is the value Update compares with before it fades the bar in.
  colour[3] = 0.0f;
  return 0;
}

// Pieces and button get the same start, end and length, so they fade in step.
void AutoModeIcon::FadeBar(std::uint32_t frames, float to) {
  const float from = colour[3];
  if (pieces != nullptr) {
    for (int i = 0; i < kPieceCount; ++i) pieces[i].StartAlphaFade(frames, from, to);
  }
  StartAlphaFade(frames, from, to);
}

std::int32_t AutoModeIcon::Update(std::int32_t pause, TextCaption* caption) {
  const MouseInput& mouse = GetMouseInput();
  const int left = mouse.leftButton;
  // While a press is pending nothing else is handled, neither hover nor fades; the first frame
  // with the button up reports the click.
  if (pressed == 1) {
    if (left == ButtonPressed || left == ButtonHeld) return E_FAIL;
    pressed = -1;
    return 0;
  }
  const std::int32_t x = mouse.x;
  const std::int32_t y = mouse.y;
  if (x < 0 || x > 800 || y < 0 || y > 56) {
    const float alpha = colour[3];
    // The cast is 1 only once the alpha has reached 1. A half-faded 0.6 becomes 0, so a running
    // fade is not restarted each frame.
    if (static_cast<std::int32_t>(alpha) == 1) {
      FadeBar(10, 0.0f);
      if (caption != nullptr) caption->StartFade(10, alpha, 0.0f);
    }
  } else {
    if (colour[3] == 0.0f) {
      FadeBar(10, 1.0f);
      if (caption != nullptr) caption->StartFade(10, 0.0f, 1.0f);
    }
    // Both edges count as hits: x from 670 to 724, y from 8 to 56.
    const auto bx = static_cast<std::int32_t>(position[0]);
    const auto by = static_cast<std::int32_t>(position[1]);
    const auto bw = static_cast<std::int32_t>(size[0]);
    const auto bh = static_cast<std::int32_t>(size[1]);
    const bool hit = bx <= x && x <= bx + bw && by <= y && y <= by + bh;
    if (!hit) {
      ShowColumn(*this, kNormalColumn);
    } else if (left == ButtonPressed) {
      // The row changes at the press, before the click is reported: with pause 0 the paused
      // picture is shown already.
      ShowRow(*this, pause == 0 ? kPausedRow : kRunningRow);
      pressed = 1;
      ShowColumn(*this, kPressedColumn);
    } else {
      ShowColumn(*this, kHoverColumn);
    }
  }
  // Comes last so that it replaces a fade-out started above in the same call; the bar stays up
  // while paused, wherever the pointer is.
  if (pause == 1) {
    const float alpha = colour[3];
    FadeBar(1, 1.0f);
    if (caption != nullptr) caption->StartFade(10, alpha, 1.0f);
  }
  return E_FAIL;
}

std::int32_t AutoModeIcon::Hide(TextCaption* caption) {
  const float alpha = colour[3];
  FadeBar(10, 0.0f);
  if (caption != nullptr) caption->StartFade(10, alpha, 0.0f);
  return 0;
}

HRESULT AutoModeIcon::Draw() {
  // The strip is drawn first so that the button lies on top. Init sets holder and pieces together,
  // so the check on pieces covers both.
  if (!(colour[3] > 0.0f) || pieces == nullptr) return E_FAIL;
  for (int i = 0; i < kPieceCount; ++i) pieces[i].DrawQuad(*holder);
  DrawQuad(*holder);
  return 0;
}
