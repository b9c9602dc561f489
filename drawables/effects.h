// The screen effects of the scenario, built from quads and pictures of the
// effect archive: the shock animation, the background flicker, the swaying
// flames and the sliding curtain of the eye-catch.
#pragma once

#include <cstdint>

#include "drawables/sprite.h"
#include "drawables/square2d.h"

class IDirect3DTexture9;

// Frames each shock picture lasts after its first, by shock type.
extern const std::uint8_t shockFrameDurations[9][5];

// A full-screen animation of five pictures shown in turn (the quad itself is
// the picture). Owns the five textures.
class ShockEff final : public Square2D {
 public:
  static constexpr int kFrameCount = 5;
  static constexpr std::uint8_t kTypeCount = 9;

  ShockEff();
  ~ShockEff();
  ShockEff(const ShockEff&) = delete;
  ShockEff& operator=(const ShockEff&) = delete;

  // Takes the five textures (the top-left 800x600 of 1024x1024 pictures) and
  // starts at picture 0. A type beyond the table runs with type 0's timing.
  HRESULT Start(IDirect3DTexture9* const textures[kFrameCount], std::uint8_t type, float x, float y);
  // One frame: 0 while running, E_FAIL on the step that ends the animation.
  HRESULT Step();
  HRESULT Draw() override;

  TextureHolder* holders;
  std::uint8_t frame = 0;  // 0..4
  std::int16_t frameDuration = 0;
  std::int16_t frameTimer = 0;
  std::uint8_t type = 0;
};

// The background flicker: picture 0, picture 1 and nothing, three updates
// each. The own quad is not drawn.
class BgAnimaEffect final : public Square2D {
 public:
  BgAnimaEffect() = default;
  // Frees the sprites and their textures.
  ~BgAnimaEffect();
  BgAnimaEffect(const BgAnimaEffect&) = delete;
  BgAnimaEffect& operator=(const BgAnimaEffect&) = delete;

  HRESULT Init(IDirect3DTexture9* const textures[2], float w, float h, float x, float y);
  HRESULT Update();
  // E_FAIL, drawing nothing, in the blank phase.
  HRESULT Draw() override;

  Sprite* sprites = nullptr;  // 2
  std::int32_t phase = 0;     // 0 first sprite, 1 second, 2 nothing
  std::int32_t phaseTimer = 0;
};

// The phase in degrees, 0..359, shared by every flame: each flame's update
// adds its phase step.
extern std::int32_t flamePhase;
// Returns the globals of the effects to their initial values.
void ResetEffectGlobals();

// A picture cut into ten horizontal bands that sway on a sine wave, so that
// the bands bend as one ribbon. The own quad is not drawn.
class Effect_Flame : public Square2D {
 public:
  static constexpr int kBandCount = 10;

  Effect_Flame() = default;
  // Releases the holder's texture and frees the holder and the bands.
  ~Effect_Flame();
  Effect_Flame(const Effect_Flame&) = delete;
  Effect_Flame& operator=(const Effect_Flame&) = delete;

  // Ten bands of w x h/10 from (x, y) down, half transparent from their
  // first update on; amplitude in pixels (negative mirrors the sway).
  HRESULT CreateBands(float w, float h, float x, float y, std::int32_t amplitude);
  // Updates the bands and the reference quad below them, shifts each band's
  // top edge by its sway and its bottom edge by the next one's, then
  // advances flamePhase.
  HRESULT Update();
  // The ten bands with the flame's own holder; nothing without a holder.
  HRESULT Draw() override;

  Square2D* bands = nullptr;        // 10
  TextureHolder* holder = nullptr;  // empty for the flames of a FlamePair
  Square2D reference;               // below the last band, never drawn
  std::int32_t phaseStep = 0;       // degrees per update
  std::int32_t amplitude = 0;       // pixels
};

// Two flames drawn with one texture, the second mirrored over the first and
// swaying 4 degrees ahead. The owner updates both flames every frame (flame
// 0 first) and draws the pair with additive blending.
class FlamePair {
 public:
  FlamePair() = default;
  // Releases the texture and frees the holder and both flames.
  ~FlamePair();
  FlamePair(const FlamePair&) = delete;
  FlamePair& operator=(const FlamePair&) = delete;

  HRESULT Create(IDirect3DTexture9* texture);
  // The bands of flame 0, then of flame 1, with the pair's texture. Sets no
  // blend state.
  HRESULT Draw();

  Effect_Flame* flames = nullptr;   // 2
  TextureHolder* holder = nullptr;
};

// The 1024x1024 curtain of the eye-catch: slides across the screen over 50
// frames while its owner cycles its three pictures.
class SlideCurtain {
 public:
  static constexpr std::uint32_t kSlideFrames = 50;

  SlideCurtain() = default;
  // Frees the quad, releases the three textures and frees the holders.
  ~SlideCurtain();
  SlideCurtain(const SlideCurtain&) = delete;
  SlideCurtain& operator=(const SlideCurtain&) = delete;

  // The curtain waits off screen, at x 1024 after its first update.
  void Create(IDirect3DTexture9* const textures[3]);
  // Style 1 slides in from the left (direction 0) and out to the right;
  // style 0 in from the right and out to the left; other styles do not move.
  HRESULT Start(std::int32_t style, std::uint8_t direction);

  Square2D* quad = nullptr;
  TextureHolder* holders = nullptr;  // 3
  std::int32_t active = 0;
  std::uint32_t slideFrame = 0;
  std::uint32_t slideLength = 0;
  std::uint32_t textureIndex = 0;  // 0..2
  std::uint32_t textureTimer = 0;  // 0..5
};
