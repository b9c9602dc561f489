#include "core/scene_manager.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/application_object.h"
#include "core/frame_pacer.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "drawables/mask.h"
#include "platform/direct3d9.h"
#include "platform/system.h"
#include "scenario/scenario_scene.h"
#include "screens/config_screen.h"
#include "screens/gallery_screen.h"
#include "screens/media_logo.h"
#include "screens/mouse_cursor.h"
#include "screens/music_room_screen.h"
#include "screens/save_load_screen.h"
#include "screens/title_screen.h"
#include "sound/sound_sets.h"
#include "text/auto_mode_icon.h"
#include "text/letter.h"
#include "text/message_window.h"
#include "text/text_caption.h"

std::int16_t bootLoadState = -1;
std::uint8_t bootSlots[6] = {};

void ResetBootState() {
  bootLoadState = -1;
  std::fill(std::begin(bootSlots), std::end(bootSlots), 0);
}

const SceneRow* SceneManager::RowOf(std::int32_t scene) const {
  if (scene < 0 || scene >= kSceneCount) return nullptr;
  return &rows[static_cast<std::size_t>(scene)];
}

SceneManager::SceneManager() {
  cursor = new MouseCursor();
  scenario = new ScenarioScene();
  std::memset(&systemData, 0, sizeof systemData);
  SeedRandom(TimeSeconds());
  InitCrc16Table();
  // The record may switch the display to full screen before the first frame.
  // Without a program directory there is no record to read.
  if (application != nullptr && !application->exeDir.empty()) LoadSystemData(application->exeDir);
}

SceneManager::~SceneManager() {
  DestroySceneObjects();
  scenario->DestroyParts();
  delete scenario;
  scenario = nullptr;
  delete cursor;
  cursor = nullptr;
}

HRESULT SceneManager::LoadBootResources() {
  if (scenario->LoadGameData() != 0) return E_FAIL;

  if (bootLoadState == kLoadStateDone) {
    const HRESULT sounds = GetMenuSound().PreloadSe();
    return sounds == 0 ? S_OK : E_FAIL;
  }

  // DATA1 entries 0..5, each descrambled over its whole size, all six or
  // none; texture 0 of each request goes to its user.
  static constexpr LoadEntry kBootEntries[6] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}};
  // Entries 1, 4 and 5 go to the mouse cursor together.
  struct {
    IDirect3DTexture9* menuAtlas = nullptr;
    IDirect3DTexture9* sheet = nullptr;
    IDirect3DTexture9* waitIcon = nullptr;
  } cursorPictures;
  const HRESULT pictures = StepLoadBatch(
      GetLoadQueue(), bootLoadState, bootSlots, kBootEntries,
      [this, &cursorPictures](int entry, LoadRequest& request) {
        IDirect3DTexture9* texture = request.textures[0];
        switch (entry) {
          case 0: scenario->messageWindow->Init(texture, 792, 116, 14.0f, 472.0f); break;
          case 1: cursorPictures.menuAtlas = texture; break;
          case 2: scenario->autoModeIcon->Init(texture); break;
          case 3: rubyTexture.texture = texture; break;
          case 4: cursorPictures.sheet = texture; break;
          case 5:
            cursorPictures.waitIcon = texture;
            // Entry 5 is the last of the six: the cursor's three are in.
            cursor->Init(cursorPictures.sheet, cursorPictures.waitIcon, cursorPictures.menuAtlas);
            break;
          default: break;
        }
      },
      LoadHandOver::KeepTextures);
  if (pictures != 0) return E_FAIL;

  // The screen is covered with opaque black from the first frame on.
  const float clearBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float opaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  fadeMask.StartColourFade(clearBlack, opaqueBlack, 800.0f, 600.0f, 0.0f, 0.0f, 1);
  return E_FAIL;  // the menu sounds follow on the next pass
}

void SceneManager::Tick() {
  FramePacer& pacer = GetFramePacer();
  pacer.Wait();
  GetKeyboardInput().Update();
  GetMouseInput().Update();
  Update();
  if (pacer.drawFlag != 0) Draw();
}

void SceneManager::Update() {
  if (currentScene == SceneEnterGame || currentScene != lastScene) {
    // A number written while a transition runs is taken up by the running
    // phase: nothing is destroyed then.
    if (sceneReady == 1) {
      sceneReady = 0;
      DestroySceneObjects();
      const bool noLoad = currentScene == SceneGameResumed || currentScene == SceneCaptureThumbnail ||
                          currentScene == SceneRequestThumbnail;
      phase = noLoad ? 2 : 0;
    }
    if (StepTransition() == 0) {
      lastScene = currentScene;
      sceneReady = 1;
      UpdateScene();
    } else if (sceneReady == 1) {
      UpdateScene();
    }
  } else if (sceneReady == 1) {
    UpdateScene();
  }
  cursor->Update();
  fadeMask.Update();
}

HRESULT SceneManager::StepTransition() {
  if (currentScene == SceneCaptureThumbnail || currentScene == SceneRequestThumbnail) return S_OK;

  if (phase == 0) {
    const SceneRow* row = RowOf(currentScene);
    if (row != nullptr && row->create != nullptr) row->create(*this);
    phase = 1;
  }
  if (phase == 1) {
    const SceneRow* row = RowOf(currentScene);
    if (row == nullptr || row->load == nullptr || row->load(*this) != 0) return E_FAIL;
    phase = 2;
  }
  if (phase != 2) return E_FAIL;

  if (sceneFadeCounter == -1) {
    // The new screen fades in from black; the return to the game only goes
    // to half over 10 frames and does not wait.
    if (currentScene == SceneGameResumed) {
      fadeMask.StartAlphaFade(10, 1.0f, 0.5f);
    } else {
      fadeMask.StartAlphaFade(60, 1.0f, 0.0f);
    }
    sceneFadeCounter = 0;
  }
  if (currentScene == SceneGameResumed) {
    sceneFadeCounter = -1;
    scenario->captionLoadState = -1;
    return S_OK;
  }
  if (sceneFadeCounter < 60) {
    ++sceneFadeCounter;
    return E_FAIL;
  }
  if (currentScene == SceneEnterGame) currentScene = SceneGame;
  sceneFadeCounter = -1;
  scenario->captionLoadState = -1;
  return S_OK;
}

void SceneManager::UpdateScene() {
  const SceneRow* row = RowOf(currentScene);
  if (row != nullptr && row->update != nullptr) row->update(*this);
}

void SceneManager::Draw() {
  IDirect3DDevice9* device = GetGraphicsDevice().device;
  device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  device->BeginScene();

  const SceneRow* row = RowOf(currentScene);
  if (row != nullptr && row->draw != nullptr) row->draw(*this);

  // The overlays: the fade mask over the scene, then the act caption and
  // the cursor over the mask.
  renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  renderStateDevice->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  renderStateDevice->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  TextureHolder noTexture;
  fadeMask.DrawQuad(noTexture);
  if (textOptionA == 1 && (currentScene == SceneGame || currentScene == SceneGameResumed)) {
    scenario->actCaption->Draw();
  }
  row = RowOf(currentScene);
  if (row != nullptr && row->drawsCursor) {
    cursor->Draw();
  }
  if (currentScene == SceneCaptureThumbnail) currentScene = SceneEnterSaveLoadFromGame;

  renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  renderStateDevice->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  renderStateDevice->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
}

void SceneManager::DestroySceneObjects() {
  // Each pointer is cleared after its object is deleted.
  delete[] scenario->trackTitles;
  scenario->trackTitles = nullptr;
  delete scenario->galleryCaption;
  scenario->galleryCaption = nullptr;
  scenario->DestroyConfigPreview();
  delete[] scenario->slotCaptions;
  scenario->slotCaptions = nullptr;
  delete title;
  title = nullptr;
  delete config;
  config = nullptr;
  delete gallery;
  gallery = nullptr;
  delete musicRoom;
  musicRoom = nullptr;
  delete saveLoad;
  saveLoad = nullptr;
  delete logo;
  logo = nullptr;
}
