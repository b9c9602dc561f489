/*
 * Keeps a quad with its own texture ready to draw. Init lays it out, zooms and turns it and builds
 * the vertices; later calls of Square2D::Update animate it, and Draw hands it to DrawQuad. The
 * holder is made with the sprite and freed with it.
 */
#include "drawables/sprite.h"

Sprite::Sprite() : holder(new TextureHolder), animationTimer(0), animationFrame(0) {}

Sprite::~Sprite() {
  holder->Release();
  delete holder;
}

HRESULT Sprite::Init(const float rgba[4], std::uint32_t zoom, IDirect3DTexture9* texture, float w, float h, float x,
                     float y, float turn) {
  holder->texture = texture;
  zoomPercent = static_cast<std::int32_t>(zoom);
  for (int c = 0; c < 4; ++c) {
    colour[c] = rgba[c];
    fadeFrom[c] = rgba[c];
    fadeTo[c] = rgba[c];
  }
  SetRect(x, y, w, h);
  angle = turn;
  fadeMode = 3;
  visible = 1;
  const float z = static_cast<float>(zoom);
  // Grows before turning, since Grow assumes upright corners: w 200 at zoom 150 adds 50 on each
  // side.
  Grow((w * z / 100.0f - w) * 0.5f, (h * z / 100.0f - h) * 0.5f);
  RotateCorners(turn);
  UpdatePositions();
  UpdateColours();
  return S_OK;
}

HRESULT Sprite::Draw() {
  if (holder->texture == nullptr) return S_OK;
  if (!(colour[3] > 0.0f)) return E_FAIL;
  DrawQuad(*holder);
  return S_OK;
}

// Destructors are not virtual: DeleteSprite is for objects made as plain
// sprites; derived objects are deleted through their own class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
void DeleteSprite(Sprite*& sprite) {
  if (sprite != nullptr) {
    delete sprite;
    sprite = nullptr;
  }
}
#pragma GCC diagnostic pop
