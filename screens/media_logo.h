// The start-up logo: one full-screen picture (DATA1 entry 6), held for 240
// frames after the scene's own fade-in, then faded out to black over 60
// frames through the global fade mask, after which the title is entered.
#pragma once

#include <cstdint>

#include "drawables/sprite.h"
#include "platform/platform_types.h"

class MediaLogo final : public Sprite {
 public:
  static constexpr std::uint16_t kHoldFrames = 240;
  static constexpr std::uint8_t kFadeFrames = 60;
  static constexpr std::uint8_t kFadeNotStarted = 0xFF;

  MediaLogo() = default;
  ~MediaLogo() = default;

  // The load step, once per frame until it returns 0: queues the picture on
  // the first call, then waits for it and lays the sprite out (800x600 at
  // (0, 0) from the top-left of the 1024-pixel texture). E_FAIL while waiting.
  HRESULT Load();
  // One frame of the hold and of the exit fade; enters the title at the end. 0.
  HRESULT Update();
  // The picture, when there is one and its alpha is above 0 (as a sprite). 0.
  HRESULT Draw() override;

  std::uint16_t holdCounter = 0;             // frames shown, up to 240
  std::uint8_t fadeCounter = kFadeNotStarted;  // frames of the exit fade
  std::int16_t requestSlot = -1;             // load slot of the picture; -1 none
};
