/*
 * Runs picture and quad effects that advance by counting calls, so their speed follows the owner's
 * frame rate. ShockEff and BgAnimaEffect step through pictures with a timer and an index.
 * Effect_Flame bends its bands by moving their vertices after each quad update and shares
 * flamePhase with the other flames, which makes the order of updates matter. FlamePair and
 * SlideCurtain hold the textures and set up the motion, while their owner does the updating.
 */
#include "drawables/effects.h"

#include <cmath>

#include "platform/direct3d9.h"

const std::uint8_t shockFrameDurations[9][5] = {
    {3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, {3, 5, 3, 3, 3}, {3, 5, 3, 3, 3},
    {3, 3, 3, 3, 3}, {5, 3, 5, 3, 3}, {3, 5, 3, 3, 3}, {3, 3, 3, 3, 3}};

std::int32_t flamePhase = 0;

void ResetEffectGlobals() { flamePhase = 0; }

// --- ShockEff ----------------------------------------------------------------

ShockEff::ShockEff() : holders(new TextureHolder[kFrameCount]) {}

ShockEff::~ShockEff() {
  for (int i = 0; i < kFrameCount; ++i) holders[i].Release();
  delete[] holders;
}

HRESULT ShockEff::Start(IDirect3DTexture9* const textures[kFrameCount], std::uint8_t shockType, float x, float y) {
  for (int i = 0; i < kFrameCount; ++i) holders[i].texture = textures[i];
  // 800 / 1024 is 0.78125 and 600 / 1024 is 0.5859375, so texels map one to one onto the quad.
  SetTexU(0.0f, 0.78125f);
  SetTexV(0.0f, 0.5859375f);
  SetRect(x, y, 800.0f, 600.0f);
  // Keeps the row index within 0..8 for this lookup and the later ones in Step.
  type = shockType < kTypeCount ? shockType : 0;
  frameDuration = shockFrameDurations[type][0];
  frameTimer = 0;
  frame = 0;
  return S_OK;
}

// A picture with duration d lasts d + 1 steps, as the step that changes it comes after d counting
// ones. Type 0 takes 5 x 4 = 20 steps, type 6 takes 6 + 4 + 6 + 4 + 4 = 24, and the last of them
// returns E_FAIL.
HRESULT ShockEff::Step() {
  if (frameTimer < frameDuration) {
    ++frameTimer;
    return S_OK;
  }
  if (frame < kFrameCount - 1) {
    ++frame;
    frameDuration = shockFrameDurations[type][frame];
    frameTimer = 0;
    return S_OK;
  }
  frame = 0;
  frameTimer = 0;
  return E_FAIL;
}

HRESULT ShockEff::Draw() {
  DrawQuad(holders[frame]);
  return S_OK;
}

// --- BgAnimaEffect -----------------------------------------------------------

BgAnimaEffect::~BgAnimaEffect() { delete[] sprites; }

HRESULT BgAnimaEffect::Init(IDirect3DTexture9* const textures[2], float w, float h, float x, float y) {
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (sprites == nullptr) sprites = new Sprite[2];
  for (int i = 0; i < 2; ++i) sprites[i].Init(kWhite, 100, textures[i], w, h, x, y, 0.0f);
  return S_OK;
}

HRESULT BgAnimaEffect::Update() {
  if (phaseTimer < 2) {
    ++phaseTimer;
  } else {
    phaseTimer = 0;
    phase = phase >= 2 ? 0 : phase + 1;
  }
  for (int i = 0; i < 2; ++i) sprites[i].Update();
  return S_OK;
}

HRESULT BgAnimaEffect::Draw() {
  // Has to come before the lookup: there are two sprites, and phase 2 would index past them.
  if (phase == 2) return E_FAIL;
  sprites[phase].Draw();
  return S_OK;
}

// --- Effect_Flame ------------------------------------------------------------

Effect_Flame::~Effect_Flame() {
  if (holder != nullptr) {
    holder->Release();
    delete holder;
  }
  delete[] bands;
}

HRESULT Effect_Flame::CreateBands(float w, float h, float x, float y, std::int32_t swing) {
  if (bands == nullptr) bands = new Square2D[kBandCount];
  const float bandHeight = h / 10.0f;
  // An eleventh edge just under the picture; Update sways it like a band to give the last band its
  // bottom edge.
  reference.SetRect(x, y + h, w, bandHeight);
  float v = 0.0f;
  for (int i = 0; i < kBandCount; ++i) {
    Square2D& band = bands[i];
    band.SetTexV(v, v + 0.1f);
    v += 0.1f;
    band.SetRect(x, y + static_cast<float>(i) * h / 10.0f, w, bandHeight);
    band.fadeFrom[3] = 1.0f;
    band.colour[3] = 1.0f;
    band.fadeTo[3] = 0.5f;
    band.fadeCounter = 0;
    band.fadeLength = 1;
    band.fadeMode = 1;
  }
  phaseStep = 4;
  amplitude = swing;
  return S_OK;
}

HRESULT Effect_Flame::Update() {
  for (int i = 0; i <= kBandCount; ++i) {
    Square2D& quad = i < kBandCount ? bands[i] : reference;
    // Degrees become radians, and each band is a further tenth of half a turn along. At phase 0
    // with amplitude 150, band 0 is not shifted, band 5 moves 150 pixels right and the reference
    // is back at about 0.
    const float radians = static_cast<float>(flamePhase * 0.017453292 + i * 3.1415927 / 10);
    const float sine = static_cast<float>(std::sin(static_cast<double>(radians)));
    const float offset = sine * static_cast<float>(amplitude);
    quad.Update();
    // The sway is sub-pixel: these x values keep their fractions.
    const float x = quad.position[0] + offset;
    quad.vertices[0].x = x;
    quad.vertices[2].x = x;
    quad.vertices[1].x = x + quad.size[0];
    quad.vertices[3].x = x + quad.size[0];
    // Joins the lower corners of the band above to this band's upper corners, closing the gap
    // between them. It works because that band has already had its own update in this pass.
    if (i >= 1) {
      Square2D& above = bands[i - 1];
      above.vertices[2].x = quad.vertices[2].x;
      above.vertices[3].x = quad.vertices[3].x;
    }
  }
  // Kept within one turn so that the phase never overflows in a long run.
  flamePhase = (flamePhase + phaseStep) % 360;
  return S_OK;
}

HRESULT Effect_Flame::Draw() {
  if (holder == nullptr) return S_OK;
  for (int i = 0; i < kBandCount; ++i) bands[i].DrawQuad(*holder);
  return S_OK;
}

// --- FlamePair ---------------------------------------------------------------

FlamePair::~FlamePair() {
  if (holder != nullptr) {
    holder->Release();
    delete holder;
  }
  delete[] flames;
}

HRESULT FlamePair::Create(IDirect3DTexture9* texture) {
  if (flames == nullptr) flames = new Effect_Flame[2];
  if (holder == nullptr) holder = new TextureHolder;
  holder->texture = texture;
  // The picture spans x -300 to 1748, so a sway of 150 either way still covers an 800-pixel
  // screen.
  flames[0].CreateBands(2048.0f, 1024.0f, -300.0f, 0.0f, 150);
  flames[1].CreateBands(2048.0f, 1024.0f, -300.0f, 0.0f, -150);
  return S_OK;
}

HRESULT FlamePair::Draw() {
  for (int f = 0; f < 2; ++f) {
    // Draws the bands directly, because the flames have no holder of their own and their Draw
    // would show nothing.
    for (int i = 0; i < Effect_Flame::kBandCount; ++i) flames[f].bands[i].DrawQuad(*holder);
  }
  return S_OK;
}

// --- SlideCurtain ------------------------------------------------------------

SlideCurtain::~SlideCurtain() {
  // The quad was made as a plain Square2D, so its own destructor is the right
  // one although it is not virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete quad;
#pragma GCC diagnostic pop
  if (holders != nullptr) {
    for (int i = 0; i < 3; ++i) holders[i].Release();
    delete[] holders;
  }
}

void SlideCurtain::Create(IDirect3DTexture9* const textures[3]) {
  if (quad == nullptr) quad = new Square2D;
  if (holders == nullptr) holders = new TextureHolder[3];
  for (int i = 0; i < 3; ++i) holders[i].texture = textures[i];
  quad->SetRect(0.0f, 0.0f, 1024.0f, 1024.0f);
  quad->StartMove(1, -1024.0f, 0.0f, 1024.0f, 0.0f);
}

HRESULT SlideCurtain::Start(std::int32_t style, std::uint8_t direction) {
  // At x -112 the 1024-pixel curtain is centred on an 800-pixel screen, (800 - 1024) / 2. Sliding
  // in ends there and sliding out starts there, so the two calls join up; -1024 and 800 lie just
  // outside the left and right edges.
  const bool in = direction == 0;
  float from = 0.0f;
  float to = 0.0f;
  bool moves = true;
  if (style == 1) {
    from = in ? -1024.0f : -112.0f;
    to = in ? -112.0f : 800.0f;
  } else if (style == 0) {
    from = in ? 800.0f : -112.0f;
    to = in ? -112.0f : -1024.0f;
  } else {
    moves = false;
  }
  if (moves) quad->StartMove(kSlideFrames, from, 0.0f, to, 0.0f);
  // Set for styles that do not move as well, so the slide still counts as active for its owner.
  slideLength = kSlideFrames;
  active = 1;
  slideFrame = 0;
  return S_OK;
}
