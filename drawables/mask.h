// Untextured colour covers: Mask (fades, tints and the screen-wide fadeMask)
// and the Letterbox, a pair of black bars that slide in from the top and the
// bottom edge.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"

class Mask final : public Square2D {
 public:
  Mask() = default;
  ~Mask() = default;

  // An untextured quad in the current colour; 0 whether or not it drew.
  HRESULT Draw() override;

  // Lays the mask out at (x, y), w x h, and fades all four channels from
  // `from` to `to` over `frames` frames; the vertex colours change at once.
  HRESULT StartColourFade(const float from[4], const float to[4], float w, float h, float x, float y,
                          std::uint32_t frames);
};

// The screen-wide fade cover, updated and drawn after every scene.
extern Mask fadeMask;

// Two 800x512 black bars: bars[0] at the top (lower edge at y + 512, away at
// y = -512), bars[1] at the bottom (away at y = 800). Owns the bars.
class Letterbox {
 public:
  Letterbox();
  ~Letterbox();
  Letterbox(const Letterbox&) = delete;
  Letterbox& operator=(const Letterbox&) = delete;

  // Slides the top bar's lower edge to `top` and the bottom bar's upper edge
  // to `bottom`; the bars become opaque on the next update. The bar with the
  // shorter way starts further out so that both reach the screen together.
  HRESULT SlideIn(std::uint32_t frames, float top, float bottom);
  // Slides both bars back off screen, the nearer one from further out.
  HRESULT SlideOut(std::uint32_t frames);
  HRESULT StartFade(std::uint32_t frames, float fromAlpha, float toAlpha);

  Mask* bars;
};
