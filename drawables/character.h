// A standing character: the body picture with three mouth and three eye
// pictures laid over it. Talks through a cycle of mouth frames, blinks at
// random intervals, and applies every animation to the body and all face
// parts together.
#pragma once

#include <cstdint>

#include "drawables/sprite.h"

class IDirect3DTexture9;

class Character final : public Sprite {
 public:
  // Texture order handed to Init: 0 the body, 1..3 mouth frames 0..2, 4..6
  // eye frames 0..2.
  static constexpr int kTextureCount = 7;

  Character() = default;
  // Frees the face parts (each releases its texture), then the body.
  ~Character();

  // Sets up the body and whichever face parts have textures. textureSize is
  // the side of the character's texture in pixels; it decides the size of
  // the face parts (256x256, 512x512 or the body's size) together with the
  // character id. Starts the blink timer from the random generator.
  HRESULT Init(const float colour[4], std::int32_t characterId, IDirect3DTexture9* const textures[kTextureCount],
               float w, float h, float x, float y, float angle, float textureSize);

  // Talk, blink (unless the eyes are held closed), then the update of the
  // body and every face part.
  HRESULT Update();
  // The body, then the current mouth, then the current eyes.
  HRESULT Draw() override;

  // Talk type 0 or 2 cycles through its table, type 3 shows mouth frame 2;
  // after `length` updates the mouth shows finalFrame (kept within 0..2).
  HRESULT StartTalk(std::int32_t talkType, std::int32_t length, std::int32_t finalFrame);

  // The same animation on the body and on every face part, each part
  // computing with its own fields.
  HRESULT StartAlphaFade(std::uint32_t frames, float fromAlpha, float toAlpha);
  HRESULT StartScale(std::uint32_t fromPercent, std::uint32_t toPercent, std::uint32_t frames);
  HRESULT StartZoom(std::int32_t percent, std::uint32_t frames, float pivotX, float pivotY);
  HRESULT StartMove(std::uint32_t frames, float x0, float y0, float x1, float y1);
  HRESULT StartRotate(std::int32_t fromDegrees, std::int32_t toDegrees, std::uint32_t frames);

  void StepTalk();
  void StepBlink();

  Sprite* mouths = nullptr;  // 3, when the character has mouth textures
  Sprite* eyes = nullptr;    // 3, when the character has eye textures
  std::uint32_t talkTimer = 0;
  std::uint32_t talkLength = 0;
  std::uint32_t talkFrameTimer = 0;  // 0..7
  std::uint32_t talkCycleLast = 0;
  std::uint32_t talkCycleIndex = 0;
  std::int32_t mouthFrame = 0;  // 0..2
  std::int32_t talkType = 0;
  std::int32_t talkFinalFrame = 0;
  std::uint32_t blinkHoldCounter = 0;
  std::uint32_t blinkStep = 0;  // index in the blink frames, 0..2
  std::int32_t eyeFrame = 0;    // 2 open, 1 half closed, 0 closed
  std::int32_t eyesClosed = 0;  // while non-zero the eyes do not blink
  std::uint32_t blinkHoldLength = 7;
  std::uint32_t blinkTimer = 0;
  std::uint32_t blinkInterval = 0;

 private:
  template <typename Step>
  void ForEachPart(Step step);
};
