/*
 * Animates a body picture and its optional mouth and eye overlays as one figure. Init must come
 * first; it creates the overlays that have textures. Update then runs once per frame: it steps the
 * talk and blink counters, which choose mouthFrame and eyeFrame, and updates the quads, and Draw
 * shows the chosen overlays. The animation starters go through ForEachPart, so overlay frames not
 * being shown move along too.
 */
#include "drawables/character.h"

#include <algorithm>

#include "platform/system.h"

namespace {

constexpr std::int32_t talkCycleType0[12] = {1, 2, 1, 0, 2, 1, 0, 1, 2, 0, 2, 0};
constexpr std::int32_t talkCycleType2[13] = {2, 1, 2, 2, 2, 1, 2, 1, 1, 1, 2, 1, 2};
constexpr std::int32_t blinkFrames[3] = {2, 1, 0};

// Characters whose 512 or 1024 textures carry body-sized face parts.
constexpr std::int32_t kBodySizedAt512[] = {1, 2, 3, 10, 12, 15, 42, 43};
constexpr std::int32_t kBodySizedAt1024[] = {4, 5, 9, 22};

template <std::size_t N>
bool Contains(const std::int32_t (&ids)[N], std::int32_t id) {
  return std::find(ids, ids + N, id) != ids + N;
}

}  // namespace

Character::~Character() {
  delete[] mouths;
  delete[] eyes;
}

template <typename Step>
void Character::ForEachPart(Step step) {
  // Through a Square2D reference the step reaches the base class's functions. On a Character,
  // names such as StartMove would find the members below, which call this function again without
  // end.
  step(static_cast<Square2D&>(*this));
  for (Sprite* parts : {mouths, eyes}) {
    if (parts == nullptr) continue;
    for (int i = 0; i < 3; ++i) step(static_cast<Square2D&>(parts[i]));
  }
}

HRESULT Character::Init(const float rgba[4], std::int32_t id, IDirect3DTexture9* const textures[kTextureCount],
                        float w, float h, float x, float y, float turn, float textureSize) {
  Sprite::Init(rgba, 100, textures[0], w, h, x, y, turn);

  float partW = w;
  float partH = h;
  bool wholeTexture = false;
  if (textures[1] != nullptr || textures[4] != nullptr) {
    // Compared as an integer; a side that is no int32 (not a number, or out
    // of range) matches neither rule.
    const bool inRange = textureSize > -2147483648.0f && textureSize < 2147483648.0f;
    const std::int32_t side = inRange ? static_cast<std::int32_t>(textureSize) : 0;
    // Character 7 with a 512 texture gets 256x256 parts showing their whole texture; character 3
    // is in the list, so its parts keep the body's size and texture window.
    if (side == 512 && !Contains(kBodySizedAt512, id)) {
      partW = partH = 256.0f;
      wholeTexture = true;
    } else if (side == 1024 && !Contains(kBodySizedAt1024, id)) {
      partW = partH = 512.0f;
      wholeTexture = true;
    }
  }

  auto makeParts = [&](int first) {
    Sprite* parts = new Sprite[3];
    for (int i = 0; i < 3; ++i) {
      Sprite& part = parts[i];
      part.Init(rgba, 100, textures[first + i], partW, partH, x, y, turn);
      if (wholeTexture) {
        part.SetTexU(0.0f, 1.0f);
        part.SetTexV(0.0f, 1.0f);
      } else {
        part.SetTexU(uLeft, uRight);
        part.SetTexV(vTop, vBottom);
      }
    }
    return parts;
  };
  // The first texture of each group of three decides for the group; without it the pointer stays
  // null, which Draw and ForEachPart test for.
  if (textures[1] != nullptr) mouths = makeParts(1);
  if (textures[4] != nullptr) eyes = makeParts(4);

  // The timer starts part of the way along: random draws of 30 and 50 give 30 against an interval
  // of 250, a first wait of 220 updates.
  blinkTimer = static_cast<std::uint32_t>(Random() % 70);
  eyeFrame = 2;
  blinkInterval = static_cast<std::uint32_t>(200 + Random() % 70);
  return S_OK;
}

HRESULT Character::Update() {
  StepTalk();
  if (eyesClosed == 0) StepBlink();
  ForEachPart([](Square2D& part) { part.Update(); });
  return S_OK;
}

HRESULT Character::Draw() {
  if (holder->texture != nullptr && colour[3] > 0.0f) DrawQuad(*holder);
  if (mouths != nullptr) mouths[mouthFrame].Draw();
  if (eyes != nullptr) eyes[eyeFrame].Draw();
  return S_OK;
}

HRESULT Character::StartTalk(std::int32_t type, std::int32_t length, std::int32_t finalFrame) {
  talkLength = static_cast<std::uint32_t>(length);
  talkType = type;
  // The talk cue and the talk command carry a digit; there are three mouths.
  talkFinalFrame = std::clamp(finalFrame, 0, 2);
  talkFrameTimer = 0;
  talkTimer = 0;
  talkCycleIndex = 0;
  mouthFrame = 0;
  if (type == 0) {
    talkCycleLast = 11;
  } else if (type == 2) {
    talkCycleLast = 12;
  } else if (type == 3) {
    talkCycleLast = 1;
  }
  return S_OK;
}

void Character::StepTalk() {
  const std::uint32_t next = talkTimer + 1;
  // talkTimer stops short of talkLength, so later updates land here again and hold the final
  // frame. A length of 0 or 1 ends on the first update.
  if (next >= talkLength) {
    mouthFrame = talkFinalFrame;
    return;
  }
  talkTimer = next;
  if (talkFrameTimer < 7) {
    ++talkFrameTimer;
    return;
  }
  talkFrameTimer = 0;
  // The index moves before the table is read: type 0 keeps mouth 0 for seven updates, then shows
  // entry 1, which is 2. Entry 0 first appears after the wrap.
  talkCycleIndex = talkCycleIndex >= talkCycleLast ? 0 : talkCycleIndex + 1;
  if (talkType == 0) {
    mouthFrame = talkCycleType0[talkCycleIndex];
  } else if (talkType == 2) {
    mouthFrame = talkCycleType2[talkCycleIndex];
  } else if (talkType == 3) {
    mouthFrame = 2;
  }
}

// Once the interval has run out, the eyes go through half closed and closed and then straight back
// to open. The update that changes the frame comes on top of the hold, so a hold of 1 shows the
// half-closed eye for 2 updates and a hold of 7 the closed eye for 8.
void Character::StepBlink() {
  if (blinkTimer < blinkInterval) {
    ++blinkTimer;
    return;
  }
  if (blinkHoldCounter < blinkHoldLength) {
    ++blinkHoldCounter;
    return;
  }
  blinkHoldCounter = 0;
  if (blinkStep < 2) {
    ++blinkStep;
    blinkHoldLength = blinkFrames[blinkStep] == 1 ? 1 : 7;
  } else {
    blinkStep = 0;
    blinkTimer = 0;
    blinkInterval = static_cast<std::uint32_t>(200 + Random() % 70);
  }
  eyeFrame = blinkFrames[blinkStep];
}

HRESULT Character::StartAlphaFade(std::uint32_t frames, float fromAlpha, float toAlpha) {
  ForEachPart([&](Square2D& part) { part.StartAlphaFade(frames, fromAlpha, toAlpha); });
  return S_OK;
}

HRESULT Character::StartScale(std::uint32_t fromPercent, std::uint32_t toPercent, std::uint32_t frames) {
  ForEachPart([&](Square2D& part) { part.StartScale(fromPercent, toPercent, frames); });
  return S_OK;
}

HRESULT Character::StartZoom(std::int32_t percent, std::uint32_t frames, float pivotX, float pivotY) {
  ForEachPart([&](Square2D& part) { part.StartZoom(percent, frames, pivotX, pivotY); });
  return S_OK;
}

HRESULT Character::StartMove(std::uint32_t frames, float x0, float y0, float x1, float y1) {
  ForEachPart([&](Square2D& part) { part.StartMove(frames, x0, y0, x1, y1); });
  return S_OK;
}

HRESULT Character::StartRotate(std::int32_t fromDegrees, std::int32_t toDegrees, std::uint32_t frames) {
  ForEachPart([&](Square2D& part) { part.StartRotate(fromDegrees, toDegrees, frames); });
  return S_OK;
}
