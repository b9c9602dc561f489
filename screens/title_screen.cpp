/*
 * Runs the title menu from its loading to the hand-over to another scene. Load is repeated until
 * it returns S_OK; from then on Update polls the mouse, refreshes the quads and plays the
 * requested sound, and Draw shows the result. A press is recorded in pressedItem and takes effect
 * in ReleasePress, if the pointer is still on the same control. Choosing an item stores it in
 * action and sets exitCounter to 0, which shuts off the input; Update then counts the fade out and
 * RunAction carries the choice out.
 */
#include "screens/title_screen.h"

#include "core/graphics_device.h"
#include "core/load_batch.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/direct3d9.h"
#include "platform/win32_window.h"
#include "scenario/chapter_flow.h"
#include "screens/display_mode_switch.h"
#include "screens/screen_controls.h"
#include "screens/menu_sound_request.h"
#include "sound/sound_sets.h"

std::uint8_t titleSlots[3] = {};

namespace {

constexpr float kAtlas = 512.0f;
constexpr float kRowHeight = 36.0f;
constexpr float kItemX = 498.0f;
constexpr float kItemWidth = 256.0f;
constexpr float kItemY[TitleScreen::kItemCount] = {200, 236, 296, 320, 344, 368, 392, 416};
constexpr float kGreyedMusicRoomRow = 360.0f;
constexpr int kMusicRoomItem = 4;
constexpr int kNoActionItem = 5;
constexpr int kQuitItem = 6;
constexpr int kLastTarget = 6;  // item 7 labels the display-mode buttons

constexpr float kToggleX = 642.0f;
constexpr float kToggleY = 416.0f;
constexpr float kToggleRow = 288.0f;
constexpr float kModeButtonWidth = 45.0f;
constexpr float kModeButtonTop = 415.0f;  // the hit rows are 415..451
constexpr float kModeButtonHeight = 36.0f;
constexpr float kPressIconRow = 324.0f;

constexpr float kPictureU = 800.0f / 1024.0f;
constexpr float kPictureV = 600.0f / 1024.0f;

constexpr std::int32_t kMusicId = 10;
constexpr std::int32_t kMusicVolume = 60;
constexpr std::int32_t kMusicFadeInMs = 1;
constexpr std::int32_t kMusicFadeOutMs = 500;

constexpr LoadEntry kTitleEntries[3] = {{1, 7}, {1, 8}, {5, 10}};

bool Down(std::int32_t state) { return state == ButtonPressed || state == ButtonHeld; }

void ShowRow(Square2D& item, float row, bool lit) {
  item.SetTexU(lit ? 0.5f : 0.0f, lit ? 1.0f : 0.5f);
  item.SetTexV(row / kAtlas, (row + kRowHeight) / kAtlas);
}

// Changes U alone, so the row chosen in LayOutMenu stays and a greyed music-room item is still
// greyed when lit.
void ShowLit(Square2D& item, bool lit) { item.SetTexU(lit ? 0.5f : 0.0f, lit ? 1.0f : 0.5f); }

bool MusicRoomOpen() { return systemData.unlockLevel == TitleScreen::kMusicRoomUnlockLevel; }

}  // namespace

TitleScreen::~TitleScreen() {
  DeleteSprite(background);
  delete[] items;
  items = nullptr;
  DeleteQuad(pressIcon);
  DeleteQuad(modeToggle);
  if (texture != nullptr) {
    texture->Release();
    delete texture;
    texture = nullptr;
  }
}

HRESULT TitleScreen::Load() {
  if (background == nullptr) {
    background = new Sprite;
    items = new Square2D[kItemCount];
    pressIcon = new Square2D;
    modeToggle = new Square2D;
    texture = new TextureHolder;
  }
  // Both start null on each call, so the code below relies on the callback having filled them in
  // the same call that returns S_OK.
  IDirect3DTexture9* picture = nullptr;
  IDirect3DTexture9* atlas = nullptr;
  const HRESULT loaded = StepLoadBatch(
      GetLoadQueue(), loadState, titleSlots, kTitleEntries,
      [&](int i, LoadRequest& request) {
        if (i == 0) picture = request.textures[0];
        if (i == 1) atlas = request.textures[0];
        // A stream that does not open leaves the title silent.
        if (i == 2) GetMenuSound().PlayBgm(kMusicId, request.data, request.size, kMusicVolume, kMusicFadeInMs);
      },
      LoadHandOver::KeepTextures);
  if (loaded != S_OK) return E_FAIL;

  // A picture that did not decode leaves its quads untextured.
  texture->texture = atlas;
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  background->Init(kWhite, 100, picture, 800.0f, 600.0f, 0.0f, 0.0f, 0.0f);
  background->SetTexU(0.0f, kPictureU);
  background->SetTexV(0.0f, kPictureV);
  LayOutMenu();
  return S_OK;
}

void TitleScreen::LayOutMenu() {
  for (int k = 0; k < kItemCount; ++k) {
    items[k].SetRect(kItemX, kItemY[k], kItemWidth, kRowHeight);
    ShowRow(items[k], kRowHeight * static_cast<float>(k), false);
    items[k].Update();
  }
  // Replaces row 144 of item 4 by the greyed row. The choice is made once, at layout; ReleasePress
  // tests the unlock level again.
  if (!MusicRoomOpen()) ShowRow(items[kMusicRoomItem], kGreyedMusicRoomRow, false);

  pressIcon->SetRect(kItemX, kItemY[0], kRowHeight, kRowHeight);
  pressIcon->SetTexU(0.0f, kRowHeight / kAtlas);
  pressIcon->SetTexV(kPressIconRow / kAtlas, (kPressIconRow + kRowHeight) / kAtlas);
  pressIcon->Update();

  modeToggle->SetRect(kToggleX, kToggleY, 128.0f, kRowHeight);
  modeToggle->SetTexV(kToggleRow / kAtlas, (kToggleRow + kRowHeight) / kAtlas);
  ShowToggle(GetGraphicsDevice().displayMode);
  modeToggle->Update();
  // The hit areas start at x 642 and 687, each 45 wide, so they cover the left 90 of the toggle's
  // 128 pixels.
  modeButtonX[0] = kToggleX;
  modeButtonX[1] = kToggleX + kModeButtonWidth;
}

void TitleScreen::ShowToggle(std::int32_t mode) {
  if (mode == 1) {
    modeToggle->SetTexU(384.0f / kAtlas, 1.0f);
  } else {
    modeToggle->SetTexU(256.0f / kAtlas, 384.0f / kAtlas);
  }
}

HRESULT TitleScreen::Update() {
  if (items == nullptr) return S_OK;
  if (exitCounter == -1) {
    HandleMouse();
    for (int k = 0; k < kItemCount; ++k) items[k].Update();
    pressIcon->Update();
    modeToggle->Update();
    // Must follow HandleMouse in the same frame: once a release has set exitCounter, this block is
    // not entered again and the sound of the chosen item would stay unplayed.
    PlayRequestedMenuSound(GetMenuSound(), sePending, seIndex);
  }
  // A second test instead of an else, so the frame of the release already counts from 0 to 1. The
  // 60th call reaches kExitFrames and the call after it runs the action; the counter stays at 60,
  // so further calls would run it again.
  if (exitCounter != -1) {
    if (exitCounter < kExitFrames) {
      ++exitCounter;
    } else {
      RunAction();
    }
  }
  return S_OK;
}

void TitleScreen::EndPress() {
  pressedItem = -1;
  pressedModeButton = -1;
}

void TitleScreen::RequestHoverSound(std::int16_t id) {
  // While another sound is pending hoverId is left alone, so the request is made again on the next
  // frame the pointer rests there.
  if (id == hoverId || sePending != 0) return;
  sePending = 1;
  seIndex = kMenuSoundHover;
  hoverId = id;
}

void TitleScreen::ReleasePress(std::int32_t x, std::int32_t y) {
  if (pressedItem == kModeButtonItem) {
    // The left button switches to full screen, the right one to a window;
    // the toggle shows the mode in force once the pointer has gone.
    const std::int16_t button = pressedModeButton;
    if (button == 0 || button == 1) {
      const float left = modeButtonX[button];
      if (IsPointInRect(static_cast<float>(x), static_cast<float>(y), left, kModeButtonTop, kModeButtonWidth,
                        kModeButtonHeight)) {
        SwitchDisplayMode(button == 0 ? 1 : 0);
      }
    }
    EndPress();
    return;
  }
  const int k = pressedItem;
  if (k < 0 || k > kLastTarget || !IsPointerOn(items[k], x, y)) {
    EndPress();
    return;
  }
  if (k == kNoActionItem) {
    EndPress();
    return;
  }
  if (k == kMusicRoomItem && !MusicRoomOpen()) {
    sePending = 1;
    seIndex = kMenuSoundRefusal;
    EndPress();
    return;
  }
  // The press stays recorded: the icon is drawn through the exit fade.
  action = static_cast<std::int16_t>(k);
  // From here on Update skips HandleMouse, so no second item can be chosen during the fade.
  exitCounter = 0;
  fadeMask.StartAlphaFade(kExitFrames, 0.0f, 1.0f);
  sePending = 1;
  seIndex = k == 0 ? kMenuSoundNewGame : kMenuSoundAction;
  GetMenuSound().FadeBgm(0, kMusicFadeOutMs, 1);
}

HRESULT TitleScreen::HandleMouse() {
  const MouseInput& mouse = GetMouseInput();
  const std::int32_t x = mouse.x;
  const std::int32_t y = mouse.y;
  const std::int32_t left = mouse.leftButton;

  // A held press owns the mouse: no hover, lighting or hover sound until the button is up, even
  // when the pointer crosses other items.
  if (pressedItem != -1) {
    if (!Down(left)) ReleasePress(x, y);
    return S_OK;
  }

  int hovered = -1;
  for (int k = 0; k <= kLastTarget; ++k) {
    // Items 2 to 6 overlap, and the lowest index wins. At y 325 both item 2 (rows 295 to 331 with
    // the -1 shift) and item 3 (319 to 355) match, and item 2 is taken.
    if (hovered == -1 && IsPointerOn(items[k], x, y, -1)) {
      hovered = k;
    } else {
      ShowLit(items[k], false);
    }
  }
  if (hovered != -1) {
    // Only a fresh press counts: a button already held when the pointer arrives neither selects
    // nor lights the item.
    if (left == ButtonPressed) {
      pressedItem = static_cast<std::int16_t>(hovered);
      pressIcon->position[0] = kItemX;
      pressIcon->position[1] = kItemY[hovered];
    } else if (!Down(left)) {
      RequestHoverSound(static_cast<std::int16_t>(hovered));
      ShowLit(items[hovered], true);
    }
  }

  int hoveredButton = -1;
  // Items come first. Item 6's rows 391 to 427 reach into the buttons' 415 to 451, so (650, 420)
  // hits item 6 and (650, 430) the left button.
  if (hovered == -1) {
    for (int b = 0; b < 2; ++b) {
      if (!IsPointInRect(static_cast<float>(x), static_cast<float>(y), modeButtonX[b], kModeButtonTop,
                         kModeButtonWidth, kModeButtonHeight)) {
        continue;
      }
      hoveredButton = b;
      if (left == ButtonPressed) {
        pressedModeButton = static_cast<std::int16_t>(b);
        pressedItem = kModeButtonItem;
        pressIcon->position[0] = kItemX;
        pressIcon->position[1] = kItemY[kModeButtonItem];
      } else if (!Down(left)) {
        RequestHoverSound(static_cast<std::int16_t>(kModeButtonItem + b));
        // Previews the mode this button would switch to; the end of the method puts the picture of
        // the current mode back once the pointer leaves.
        ShowToggle(b == 0 ? 1 : 0);
        ShowLit(items[kModeButtonItem], true);
      }
      break;
    }
  }

  if (hovered == -1 && hoveredButton == -1) hoverId = -1;
  if (hoveredButton == -1 && pressedModeButton == -1) {
    ShowLit(items[kModeButtonItem], false);
    ShowToggle(GetGraphicsDevice().displayMode);
  }
  return S_OK;
}

HRESULT TitleScreen::Draw() {
  if (items == nullptr) return S_OK;
  IDirect3DDevice9* device = renderStateDevice;
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);

  background->Draw();
  for (int k = 0; k < kItemCount; ++k) items[k].DrawQuad(*texture);
  modeToggle->DrawQuad(*texture);
  if (pressedItem != -1) pressIcon->DrawQuad(*texture);

  // Blending goes off and filtering back to point sampling, so that later draws do not inherit the
  // menu's settings.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
  return S_OK;
}

HRESULT TitleScreen::RunAction() {
  switch (action) {
    case 0:
      ResetGameState();
      currentScene = SceneEnterGame;
      return S_OK;
    case 1: currentScene = SceneEnterSaveLoad; return S_OK;
    case 2: currentScene = SceneEnterConfig; return S_OK;
    case 3: currentScene = SceneEnterGallery; return S_OK;
    case 4: currentScene = SceneEnterMusicRoom; return S_OK;
    case kQuitItem: PostQuitMessage(0); return S_OK;
    // Reached with 5, the item without an action, or -1; ReleasePress stores neither.
    default: return E_FAIL;
  }
}
