#include "screens/media_logo.h"

#include "core/load_batch.h"
#include "core/scene_state.h"
#include "drawables/mask.h"

namespace {

// An 800x600 picture at the top-left of a 1024x1024 texture.
constexpr float kPictureU = 800.0f / 1024.0f;
constexpr float kPictureV = 600.0f / 1024.0f;
constexpr LoadEntry kLogoEntry{1, 6};

}  // namespace

HRESULT MediaLogo::Load() {
  return StepLoadEntry(
      GetLoadQueue(), requestSlot, kLogoEntry,
      [this](LoadRequest& request) {
        // A picture that did not decode leaves the sprite untextured: it
        // draws nothing and the logo runs its course in black.
        static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        Init(kWhite, 100, request.textures[0], 800.0f, 600.0f, 0.0f, 0.0f, 0.0f);
        SetTexU(0.0f, kPictureU);
        SetTexV(0.0f, kPictureV);
        Square2D::Update();
      },
      LoadHandOver::KeepTextures);
}

HRESULT MediaLogo::Update() {
  if (holdCounter < kHoldFrames) {
    ++holdCounter;
  } else if (fadeCounter == kFadeNotStarted) {
    fadeCounter = 0;
    fadeMask.StartAlphaFade(kFadeFrames, 0.0f, 1.0f);
  } else if (fadeCounter < kFadeFrames) {
    ++fadeCounter;
  } else {
    currentScene = SceneEnterTitle;
  }
  return S_OK;
}

HRESULT MediaLogo::Draw() {
  Sprite::Draw();
  return S_OK;
}
