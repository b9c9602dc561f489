#include "core/scene_rows.h"

#include "core/load_queue.h"
#include "core/scene_manager.h"
#include "scenario/scenario_scene.h"
#include "screens/config_screen.h"
#include "screens/media_logo.h"
#include "screens/title_screen.h"

namespace {

// A load step returns 0 once its screen is ready, after switching
// currentScene to the running value; until then E_FAIL, and the transition
// stays in its load phase with the mask black.

// 0: the title.
// A running number written without its entering scene finds no screen
// object: the rows of the title and the logo then do nothing.
void UpdateTitle(SceneManager& manager) {
  if (manager.title != nullptr) manager.title->Update();
}
void DrawTitle(SceneManager& manager) {
  if (manager.title != nullptr) manager.title->Draw();
}

// 1, 16: the game; 7 is drawn but not updated.
void UpdateGame(SceneManager& manager) { manager.scenario->Update(); }
void DrawGame(SceneManager& manager) { manager.scenario->Draw(); }

// 2: the gallery, with the caption of the picture in view.
void UpdateGallery([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.gallery->Update()
  // wire(screens): galleryCaption->LayOutText(item's string, 27, 24) in state 2, ->Update() in state 3
}
void DrawGallery([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.gallery->Draw()
  // wire(screens): galleryCaption->Draw() in state 3
}

// 3, 13: the settings screen with its sample-text preview.
// The captions follow the option the screen shows in the frame it changes.
void UpdateConfig(SceneManager& manager) {
  if (manager.config == nullptr) return;
  manager.config->Update();
  if (manager.config->previewOption > 0) manager.scenario->ShowOptionCaptions(manager.config->previewOption);
  manager.scenario->UpdateConfigPreview();
}
void DrawConfig(SceneManager& manager) {
  if (manager.config == nullptr) return;
  manager.config->Draw();
  manager.scenario->DrawConfigPreview();
}

// 4: the music room with its track titles.
void UpdateMusicRoom([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.musicRoom->Update()
  // wire(screens): manager.scenario->HighlightTrackTitles(selected, hovered)
}
void DrawMusicRoom([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.musicRoom->Draw()
  // wire(screens): manager.scenario->DrawTrackTitles()
}

// 5, 15: the save and load screen with its slot captions.
void UpdateSaveLoad([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.saveLoad->Update()
}
void DrawSaveLoad([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.saveLoad->Draw()
  // wire(screens): manager.scenario->DrawSlotCaptions(broken, page)
  // wire(screens): manager.saveLoad->DrawSlots()
}

// 6: entering the title.
void CreateTitle(SceneManager& manager) { manager.title = new TitleScreen(); }
HRESULT LoadTitle(SceneManager& manager) {
  if (manager.title->Load() != 0) return E_FAIL;
  manager.scenario->Reset();
  currentScene = SceneTitle;
  return S_OK;
}

// 7: entering the game; the number stays 7 until the fade ends.
HRESULT LoadGame(SceneManager& manager) { return manager.scenario->StartChapter() == 0 ? S_OK : E_FAIL; }

// 8: entering the gallery.
void CreateGallery([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.gallery = new GalleryScreen()
}
HRESULT LoadGallery([[maybe_unused]] SceneManager& manager) {
  HRESULT loaded = E_FAIL;
  // wire(screens): loaded = manager.gallery->Load()
  if (loaded != 0) return E_FAIL;
  // wire(screens): manager.scenario->CreateGalleryCaption()
  currentScene = SceneGallery;
  return S_OK;
}

// 9, 12: entering the settings screen (from the title, from the game).
void CreateConfig(SceneManager& manager) { manager.config = new ConfigScreen(); }
HRESULT LoadConfig(SceneManager& manager) {
  if (manager.config == nullptr) return E_FAIL;
  manager.config->Load();
  manager.scenario->LoadConfigPreview();
  const bool ready = manager.config->loadState == kLoadStateDone && manager.scenario->captionLoadState == kLoadStateDone;
  if (!ready) return E_FAIL;
  if (manager.config->previewOption > 0) manager.scenario->ShowOptionCaptions(manager.config->previewOption);
  manager.scenario->UpdateConfigPreview();
  currentScene = currentScene == SceneEnterConfigFromGame ? SceneConfigFromGame : SceneConfig;
  return S_OK;
}

// 10: entering the music room.
void CreateMusicRoom([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.musicRoom = new MusicRoomScreen()
}
HRESULT LoadMusicRoom([[maybe_unused]] SceneManager& manager) {
  bool ready = false;
  // wire(screens): manager.scenario->LayOutTrackTitles(), manager.musicRoom->Load()
  // wire(screens): ready once musicRoom->loadState and scenario->captionLoadState are 99
  if (!ready) return E_FAIL;
  currentScene = SceneMusicRoom;
  return S_OK;
}

// 11, 14: entering the save and load screen (from the title, from the game).
void CreateSaveLoad([[maybe_unused]] SceneManager& manager) {
  // wire(screens): manager.saveLoad = new SaveLoadScreen()
}
HRESULT LoadSaveLoad([[maybe_unused]] SceneManager& manager) {
  HRESULT loaded = E_FAIL;
  // wire(screens): loaded = manager.saveLoad->Load()
  if (loaded != 0) return E_FAIL;
  // wire(screens): manager.scenario->LayOutSlotCaptions()
  currentScene = currentScene == SceneEnterSaveLoadFromGame ? SceneSaveLoadFromGame : SceneSaveLoad;
  return S_OK;
}

// 17: entering the start-up logo; 18: the logo.
void CreateLogo(SceneManager& manager) { manager.logo = new MediaLogo(); }
HRESULT LoadLogo(SceneManager& manager) {
  if (manager.logo->Load() != 0) return E_FAIL;
  currentScene = SceneLogo;
  return S_OK;
}
void UpdateLogo(SceneManager& manager) {
  if (manager.logo != nullptr) manager.logo->Update();
}
void DrawLogo(SceneManager& manager) {
  if (manager.logo != nullptr) manager.logo->Draw();
}

// 19: the stage drawn and captured as the save thumbnail, within one frame.
void DrawCaptureThumbnail([[maybe_unused]] SceneManager& manager) {
  manager.scenario->DrawForThumbnail();
  // wire(save): CaptureThumbnail(thumbnailSurface)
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
