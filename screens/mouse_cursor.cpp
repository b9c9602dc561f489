#include "screens/mouse_cursor.h"

#include "core/button_state.h"
#include "core/graphics_device.h"
#include "core/mouse_input.h"
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "drawables/square2d.h"
#include "platform/direct3d9.h"
#include "screens/right_option.h"
#include "screens/screen_controls.h"

namespace {
// The two game scenes, where the menu lives.
bool IsGameScene() { return currentScene == SceneGame || currentScene == SceneGameResumed; }
bool MenuShown() { return cursorMode == 1 || cursorMode == 3 || cursorMode == 4; }
// The frames the resumed game's dim takes to lift, as long as it took to come.
constexpr std::uint32_t kResumeDimFrames = 10;
}  // namespace

// --- WaitIcon -------------------------------------------------------------------

WaitIcon::~WaitIcon() {
  DeleteQuad(quad);
  texture.Release();
}

void WaitIcon::Create(IDirect3DTexture9* picture) {
  DeleteQuad(quad);
  quad = new Square2D;
  quad->SetRect(740.0f, 568.0f, 64.0f, 32.0f);
  quad->SetTexU(0.0f, 1.0f);
  quad->SetTexV(0.05f, 1.0f);
  quad->Update();
  texture.Release();
  texture.texture = picture;
}

// States 0 and 1 start the same fade and differ only in the counting state that follows, so the
// cycle is 0, 2, 1, 4. Starting takes one update, counting from 1 to 45 takes 44 and the reset one
// more. From the initial state 4 with the counter at 0, the first fade starts on the 47th update.
void WaitIcon::Update() {
  if (quad == nullptr) return;
  if (state == 0 || state == 1) {
    quad->StartAlphaFade(kFadeFrames, 0.0f, 1.0f);
    frameCounter = 1;
    state = state == 0 ? 2 : 4;
  } else if (frameCounter < kFadeFrames) {
    ++frameCounter;
  } else {
    frameCounter = 0;
    state = state == 2 ? 1 : 0;
  }
}

HRESULT WaitIcon::Draw() {
  if (quad == nullptr) return S_OK;
  renderStateDevice->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  renderStateDevice->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
  quad->DrawQuad(texture);
  return S_OK;
}

// --- MouseCursor ----------------------------------------------------------------

MouseCursor::MouseCursor() : waitIcon(new WaitIcon), menu(new RightOption) {
  ShowCell(0);
  cursorMode = 0;
}

MouseCursor::~MouseCursor() {
  delete waitIcon;
  waitIcon = nullptr;
  delete menu;
  menu = nullptr;
}

void MouseCursor::Init(IDirect3DTexture9* cursorSheet, IDirect3DTexture9* waitIconPicture,
                       IDirect3DTexture9* menuAtlas) {
  menu->atlas->Release();
  menu->atlas->texture = menuAtlas;
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  holder->Release();
  Sprite::Init(kWhite, 100, cursorSheet, 32.0f, 32.0f, 0.0f, 0.0f, 0.0f);
  waitIcon->Create(waitIconPicture);
}

void MouseCursor::ShowCell(std::int32_t cell) {
  // Cell 6, for example, is column 2 of row 1: u 0.5 to 0.75, v 0.25 to 0.5.
  const float u = 0.25f * static_cast<float>(cell % 4);
  const float v = 0.25f * static_cast<float>(cell / 4);
  SetTexU(u, u + 0.25f);
  SetTexV(v, v + 0.25f);
}

std::int32_t MouseCursor::Update() {
  // A menu that closed in the last update was shown once more; now it goes.
  if (cursorMode == 4) {
    cursorMode = 0;
    // The game came back from the settings or the save screen under the
    // menu, dimmed to half; with the menu gone the game is lit again.
    if (IsGameScene() && fadeMask.colour[3] > 0.0f) fadeMask.StartAlphaFade(kResumeDimFrames, fadeMask.colour[3], 0.0f);
  } else if (cursorMode == 3) {
    cursorMode = 1;
  }

  previousX = position[0];
  previousY = position[1];
  const MouseInput& mouse = GetMouseInput();
  position[0] = static_cast<float>(mouse.x);
  position[1] = static_cast<float>(mouse.y);
  if (position[0] > kMaxX) position[0] = kMaxX;
  if (position[1] > kMaxY) position[1] = kMaxY;

  if (cursorMode == 2) {
    waitIcon->Update();
    if (waitIcon->quad != nullptr) {
      waitIcon->quad->position[0] = position[0];
      waitIcon->quad->position[1] = position[1];
      waitIcon->quad->position[2] = 0.0f;
      waitIcon->quad->Update();
    }
  } else {
    Animate();
    Square2D::Update();
  }

  if (IsGameScene() && cursorMode == 1) menu->HandleInput();
  if (MenuShown()) menu->Update();

  // The opener: the menu takes its input from the next update, so the press
  // that opens it does not close it again.
  if (IsGameScene() && cursorMode == 0 && mouse.rightButton == ButtonPressed) {
    menu->Reset();
    cursorMode = 1;
  }
  return 0;
}

// Rests kRestFrames, then steps one cell every 5 frames. From timer 0, cell 1 shows at once, cell
// 7 at timer 30, and timer 35 brings back cell 0 and a new rest.
std::int32_t MouseCursor::Animate() {
  const MouseInput& mouse = GetMouseInput();
  // A move along one axis alone counts as idle.
  const bool moved = position[0] != previousX && position[1] != previousY;
  const bool active = mouse.leftButton != ButtonUp || mouse.rightButton != ButtonUp || moved;
  if (active) {
    idleCounter = 0;
    shown = 1;
  } else {
    if (idleCounter < kIdleFramesToHide) ++idleCounter;
    if (idleCounter >= kIdleFramesToHide) {
      // Rewound while hidden, so a cursor that reappears starts with a full rest on cell 0.
      shown = 0;
      waitCounter = 0;
      animationTimer = 0;
      animationFrame = 0;
      ShowCell(0);
      return E_FAIL;
    }
  }

  if (waitCounter < kRestFrames) {
    ++waitCounter;
    return E_FAIL;
  }
  // Runs after the first hold cell 0 four frames longer: the timer is
  // counted on after its reset.
  if (animationTimer % kCellFrames == 0) {
    if (animationFrame < kLastCell) {
      ++animationFrame;
    } else {
      waitCounter = 0;
      animationTimer = 0;
      animationFrame = 0;
    }
    ShowCell(animationFrame);
  }
  ++animationTimer;
  return 0;
}

HRESULT MouseCursor::Draw() {
  renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  renderStateDevice->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  renderStateDevice->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  // Drawn first so that the cursor lies on top of the menu.
  if (MenuShown() && IsGameScene()) menu->Draw();
  if (cursorMode == 2) {
    waitIcon->Draw();
    return S_OK;
  }
  if (shown == 1) DrawQuad(*holder);
  return S_OK;
}
