// The auto-mode bar: an 800x80 strip across the top of the screen with one
// button (the object's own quad), shown while the pointer rests in the top 56
// pixels (or while the pause is on) and faded together with the act caption.
// All pictures come from one 256x256 atlas. Main thread only.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"
#include "drawables/texture_holder.h"

class IDirect3DTexture9;
class TextCaption;

class AutoModeIcon final : public Square2D {
 public:
  static constexpr int kPieceCount = 4;

  AutoModeIcon();
  ~AutoModeIcon();
  AutoModeIcon(const AutoModeIcon&) = delete;
  AutoModeIcon& operator=(const AutoModeIcon&) = delete;

  // Takes ownership of the atlas and lays the bar out, hidden.
  std::int32_t Init(IDirect3DTexture9* texture);
  // One frame of the bar's input and fades with the pause flag (0 or 1) and
  // the act caption (may be null): 0 when a click on the button has just
  // completed (on the release, wherever the pointer is), else E_FAIL.
  std::int32_t Update(std::int32_t pause, TextCaption* caption);
  // Fades the bar and the caption out over 10 frames.
  std::int32_t Hide(TextCaption* caption);
  // E_FAIL, and nothing drawn, while the button's alpha is not above 0.
  HRESULT Draw() override;

  Square2D* pieces;
  TextureHolder* holder;
  std::int16_t pressed;  // 1 from a press on the button until the release, -1 otherwise

 private:
  void FadeBar(std::uint32_t frames, float to);
};
