// A textured picture: a quad with its own texture holder. Backgrounds, inset
// pictures, screen pictures and the base of characters, the logo and the
// mouse cursor.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"

class IDirect3DTexture9;

class Sprite : public Square2D {
 public:
  Sprite();
  // Releases the texture and frees the holder.
  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  // Sets the sprite up in one call: the texture goes into the holder (one
  // already there is not released), colour, fade ends and zoom are stored,
  // the quad is laid out at its size zoomed about its centre, turned to
  // `angle`, and the vertices are ready at once.
  HRESULT Init(const float colour[4], std::uint32_t zoomPercent, IDirect3DTexture9* texture, float w, float h,
               float x, float y, float angle);

  // Nothing without a texture (0); E_FAIL without drawing when the alpha is
  // not above 0.
  HRESULT Draw() override;

  TextureHolder* holder;
  std::int32_t animationTimer;  // used by the mouse cursor's animation
  std::int32_t animationFrame;  // the mouse cursor's sheet cell
};

// Destroys and frees a plain sprite when there is one; the pointer becomes
// null. Objects of derived classes are deleted through their own class.
void DeleteSprite(Sprite*& sprite);
