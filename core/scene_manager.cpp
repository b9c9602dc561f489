#include "core/scene_manager.h"

#include <cstring>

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
#include "sound/sound_sets.h"
#include "text/auto_mode_icon.h"
#include "text/letter.h"
#include "text/message_window.h"
#include "text/text_caption.h"

std::int32_t currentScene = SceneEnterLogo;
std::int32_t lastScene = SceneNone;
std::int32_t sceneFadeCounter = -1;
std::uint8_t sceneReady = 0;
std::int16_t bootLoadState = -1;
std::uint8_t bootSlots[6] = {};

namespace {

// --- the rows of each scene --------------------------------------------------
// A load step returns 0 once its screen is ready, after switching
// currentScene to the running value; until then E_FAIL, and the transition
// stays in its load phase with the mask black.

// 0: the title.
void UpdateTitle([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.title->Update();
}
void DrawTitle([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.title->Draw();
}

// 1, 16: the game; 7 is drawn but not updated.
void UpdateGame([[maybe_unused]] SceneManager& manager) {
  // wire(scenario): manager.scenario->Update();
}
void DrawGame([[maybe_unused]] SceneManager& manager) {
  // wire(scenario): manager.scenario->Draw();
}

// 2: the gallery, with the caption of the picture in view.
void UpdateGallery([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.gallery->Update();
  // wire(screens): if (manager.gallery->state == 2) manager.scenario->galleryCaption->LayOutText(
  //                    ScriptString(manager.gallery->item), 27, 24);
  // wire(screens): else if (manager.gallery->state == 3 && manager.gallery->uiHidden == 0)
  //                    manager.scenario->galleryCaption->Update();
}
void DrawGallery([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.gallery->Draw();
  // wire(screens): if (manager.gallery->state == 3 && manager.gallery->uiHidden == 0)
  //                    manager.scenario->galleryCaption->Draw();
}

// 3, 13: the settings screen with its sample-text preview.
void UpdateConfig([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.config->Update();
  // wire(screens): if (manager.config->previewOption > 0) manager.scenario->ShowOptionCaptions();
  // wire(screens): manager.scenario->UpdateConfigPreview();
}
void DrawConfig([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.config->Draw();
  // wire(screens): manager.scenario->DrawConfigPreview();
}

// 4: the music room with its track titles.
void UpdateMusicRoom([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.musicRoom->Update();
  // wire(screens): manager.scenario->HighlightTrackTitles(manager.musicRoom->selectedTrack,
  //                    manager.musicRoom->hoveredTrack);
}
void DrawMusicRoom([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.musicRoom->Draw();
  // wire(screens): manager.scenario->DrawTrackTitles();
}

// 5, 15: the save and load screen with its slot captions.
void UpdateSaveLoad([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.saveLoad->Update();
}
void DrawSaveLoad([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.saveLoad->Draw();
  // wire(screens): manager.scenario->DrawSlotCaptions(manager.saveLoad->broken, manager.saveLoad->page);
  // wire(screens): manager.saveLoad->DrawSlots();
}

// 6: entering the title.
void CreateTitle([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.title = new TitleScreen();
}
HRESULT LoadTitle([[maybe_unused]] SceneManager& manager) {
  HRESULT loaded = E_FAIL;
  // wire(screens): loaded = manager.title->Load();
  if (loaded != 0) return E_FAIL;
  // wire(scenario): manager.scenario->Reset();
  currentScene = SceneTitle;
  return S_OK;
}

// 7: entering the game; the number stays 7 until the fade ends.
HRESULT LoadGame([[maybe_unused]] SceneManager& manager) {
  HRESULT started = E_FAIL;
  // wire(scenario): started = manager.scenario->StartChapter();
  return started == 0 ? S_OK : E_FAIL;
}

// 8: entering the gallery.
void CreateGallery([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.gallery = new GalleryScreen();
}
HRESULT LoadGallery([[maybe_unused]] SceneManager& manager) {
  HRESULT loaded = E_FAIL;
  // wire(screens): loaded = manager.gallery->Load();
  if (loaded != 0) return E_FAIL;
  // wire(screens): manager.scenario->CreateGalleryCaption();
  currentScene = SceneGallery;
  return S_OK;
}

// 9, 12: entering the settings screen (from the title, from the game).
void CreateConfig([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.config = new ConfigScreen();
}
HRESULT LoadConfig([[maybe_unused]] SceneManager& manager) {
  bool ready = false;
  // wire(screens): manager.config->Load();
  // wire(screens): manager.scenario->LoadConfigPreview();
  // wire(screens): ready = manager.config->loadState == 99 && manager.scenario->captionLoadState == 99;
  if (!ready) return E_FAIL;
  // wire(screens): if (manager.config->previewOption > 0) manager.scenario->ShowOptionCaptions();
  // wire(screens): manager.scenario->UpdateConfigPreview();
  currentScene = currentScene == SceneEnterConfigFromGame ? SceneConfigFromGame : SceneConfig;
  return S_OK;
}

// 10: entering the music room.
void CreateMusicRoom([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.musicRoom = new MusicRoomScreen();
}
HRESULT LoadMusicRoom([[maybe_unused]] SceneManager& manager) {
  bool ready = false;
  // wire(screens): manager.scenario->LayOutTrackTitles();
  // wire(screens): manager.musicRoom->Load();
  // wire(screens): ready = manager.musicRoom->loadState == 99 && manager.scenario->captionLoadState == 99;
  if (!ready) return E_FAIL;
  currentScene = SceneMusicRoom;
  return S_OK;
}

// 11, 14: entering the save and load screen (from the title, from the game).
void CreateSaveLoad([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.saveLoad = new SaveLoadScreen();
}
HRESULT LoadSaveLoad([[maybe_unused]] SceneManager& manager) {
  HRESULT loaded = E_FAIL;
  // wire(screens): loaded = manager.saveLoad->Load();
  if (loaded != 0) return E_FAIL;
  // wire(screens): manager.scenario->LayOutSlotCaptions();
  currentScene = currentScene == SceneEnterSaveLoadFromGame ? SceneSaveLoadFromGame : SceneSaveLoad;
  return S_OK;
}

// 17: entering the start-up logo; 18: the logo.
void CreateLogo([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.logo = new MediaLogo();
}
HRESULT LoadLogo([[maybe_unused]] SceneManager& manager) {
  HRESULT loaded = E_FAIL;
  // wire(screens): loaded = manager.logo->Load();
  if (loaded != 0) return E_FAIL;
  currentScene = SceneLogo;
  return S_OK;
}
void UpdateLogo([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.logo->Update();
}
void DrawLogo([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.logo->Draw();
}

// 19: the stage drawn and captured as the save thumbnail, within one frame.
void DrawCaptureThumbnail([[maybe_unused]] SceneManager& manager) {
  // wire(scenario): manager.scenario->DrawForThumbnail();
  // wire(save): CaptureThumbnail();
}

// 20: turns into 19 in the update, so that the same frame's draw captures.
void UpdateRequestThumbnail(SceneManager& /*manager*/) { currentScene = SceneCaptureThumbnail; }

constexpr std::array<SceneRow, kSceneCount> BuildDefaultRows() {
  std::array<SceneRow, kSceneCount> rows{};
  rows[SceneTitle] = {nullptr, nullptr, UpdateTitle, DrawTitle, true};
  rows[SceneGame] = {nullptr, nullptr, UpdateGame, DrawGame, true};
  rows[SceneGallery] = {nullptr, nullptr, UpdateGallery, DrawGallery, true};
  rows[SceneConfig] = {nullptr, nullptr, UpdateConfig, DrawConfig, true};
  rows[SceneMusicRoom] = {nullptr, nullptr, UpdateMusicRoom, DrawMusicRoom, true};
  rows[SceneSaveLoad] = {nullptr, nullptr, UpdateSaveLoad, DrawSaveLoad, true};
  rows[SceneEnterTitle] = {CreateTitle, LoadTitle, nullptr, nullptr, false};
  rows[SceneEnterGame] = {nullptr, LoadGame, nullptr, DrawGame, false};
  rows[SceneEnterGallery] = {CreateGallery, LoadGallery, nullptr, nullptr, false};
  rows[SceneEnterConfig] = {CreateConfig, LoadConfig, nullptr, nullptr, false};
  rows[SceneEnterMusicRoom] = {CreateMusicRoom, LoadMusicRoom, nullptr, nullptr, false};
  rows[SceneEnterSaveLoad] = {CreateSaveLoad, LoadSaveLoad, nullptr, nullptr, false};
  rows[SceneEnterConfigFromGame] = {CreateConfig, LoadConfig, nullptr, nullptr, false};
  rows[SceneConfigFromGame] = {nullptr, nullptr, UpdateConfig, DrawConfig, true};
  rows[SceneEnterSaveLoadFromGame] = {CreateSaveLoad, LoadSaveLoad, nullptr, nullptr, false};
  rows[SceneSaveLoadFromGame] = {nullptr, nullptr, UpdateSaveLoad, DrawSaveLoad, true};
  rows[SceneGameResumed] = {nullptr, nullptr, UpdateGame, DrawGame, true};
  rows[SceneEnterLogo] = {CreateLogo, LoadLogo, nullptr, nullptr, false};
  rows[SceneLogo] = {nullptr, nullptr, UpdateLogo, DrawLogo, true};
  rows[SceneCaptureThumbnail] = {nullptr, nullptr, nullptr, DrawCaptureThumbnail, false};
  rows[SceneRequestThumbnail] = {nullptr, nullptr, UpdateRequestThumbnail, nullptr, false};
  rows[SceneNone] = {};
  return rows;
}

constexpr std::array<SceneRow, kSceneCount> kDefaultRows = BuildDefaultRows();

}  // namespace

const std::array<SceneRow, kSceneCount>& DefaultSceneRows() { return kDefaultRows; }

const SceneRow* SceneManager::RowOf(std::int32_t scene) const {
  if (scene < 0 || scene >= kSceneCount) return nullptr;
  return &rows[static_cast<std::size_t>(scene)];
}

SceneManager::SceneManager() {
  // wire(screens): cursor = new MouseCursor();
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
  // wire(screens): delete cursor; cursor = nullptr;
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
  const HRESULT pictures = StepLoadBatch(
      GetLoadQueue(), bootLoadState, bootSlots, kBootEntries,
      [this](int entry, LoadRequest& request) {
        IDirect3DTexture9* texture = request.textures[0];
        switch (entry) {
          case 0: scenario->messageWindow->Init(texture, 792, 116, 14.0f, 472.0f); break;
          case 2: scenario->autoModeIcon->Init(texture); break;
          case 3: rubyTexture.texture = texture; break;
          default: break;  // wire(screens): cursor->Init(entry 1), then entries 4 and 5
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
  // wire(screens): cursor->Update();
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
    // wire(screens): cursor->Draw();
  }
  if (currentScene == SceneCaptureThumbnail) currentScene = SceneEnterSaveLoadFromGame;

  renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  renderStateDevice->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  renderStateDevice->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
}

void SceneManager::DestroySceneObjects() {
  // wire(screens): delete[] scenario->trackTitles; scenario->trackTitles = nullptr;
  // wire(screens): delete scenario->galleryCaption; scenario->galleryCaption = nullptr;
  // wire(screens): scenario->DestroyConfigPreview();
  // wire(screens): delete[] scenario->slotCaptions; scenario->slotCaptions = nullptr;
  // wire(screens): delete title; title = nullptr;
  // wire(screens): delete config; config = nullptr;
  // wire(screens): delete gallery; gallery = nullptr;
  // wire(screens): delete musicRoom; musicRoom = nullptr;
  // wire(screens): delete saveLoad; saveLoad = nullptr;
  // wire(screens): delete logo; logo = nullptr;
}
