#include "core/scene_rows.h"

#include "core/application_object.h"
#include "core/load_queue.h"
#include "core/scene_manager.h"
#include "scenario/scenario_scene.h"
#include "screens/config_screen.h"
#include "screens/gallery_screen.h"
#include "screens/media_logo.h"
#include "screens/music_room_screen.h"
#include "screens/save_load_screen.h"
#include "screens/save_thumbnail.h"
#include "screens/title_screen.h"
#include "text/text_caption.h"

namespace {

// The program directory, ending with its separator; empty without an
// application (nothing is then read or written).
std::string ProgramDirectoryOf() { return application != nullptr ? application->exeDir : std::string(); }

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

// 2: the gallery, with the caption of the picture in view: laid out while
// the picture fades in, shown with the viewer's interface.
bool GalleryCaptionShown(const GalleryScreen& gallery) {
  return gallery.state == GalleryScreen::kViewing && gallery.uiHidden == 0;
}
void UpdateGallery(SceneManager& manager) {
  GalleryScreen* gallery = manager.gallery;
  if (gallery == nullptr) return;
  gallery->Update();
  TextCaption* caption = manager.scenario->galleryCaption;
  if (caption == nullptr) return;
  if (gallery->state == GalleryScreen::kFadingIn) {
    const std::uint8_t* title = manager.scenario->ScriptString(gallery->item);
    if (title != nullptr) caption->LayOutText(title, manager.scenario->scriptEnd, 27, 24);
  } else if (GalleryCaptionShown(*gallery)) {
    caption->Update();
  }
}
void DrawGallery(SceneManager& manager) {
  GalleryScreen* gallery = manager.gallery;
  if (gallery == nullptr) return;
  gallery->Draw();
  TextCaption* caption = manager.scenario->galleryCaption;
  if (caption != nullptr && GalleryCaptionShown(*gallery)) caption->Draw();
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
void UpdateMusicRoom(SceneManager& manager) {
  MusicRoomScreen* room = manager.musicRoom;
  if (room == nullptr) return;
  room->Update();
  manager.scenario->HighlightTrackTitles(room->pressedTrack, room->hoverTrack);
}
void DrawMusicRoom(SceneManager& manager) {
  if (manager.musicRoom == nullptr) return;
  manager.musicRoom->Draw();
  manager.scenario->DrawTrackTitles();
}

// 5, 15: the save and load screen with its slot captions.
void UpdateSaveLoad(SceneManager& manager) {
  if (manager.saveLoad != nullptr) manager.saveLoad->Update();
}
void DrawSaveLoad(SceneManager& manager) {
  if (manager.saveLoad == nullptr) return;
  manager.saveLoad->Draw();
  manager.scenario->DrawSlotCaptions(manager.saveLoad->broken, manager.saveLoad->page);
  manager.saveLoad->DrawSlots();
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
void CreateGallery(SceneManager& manager) { manager.gallery = new GalleryScreen(); }
HRESULT LoadGallery(SceneManager& manager) {
  if (manager.gallery->Load() != 0) return E_FAIL;
  manager.scenario->CreateGalleryCaption();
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
void CreateMusicRoom(SceneManager& manager) { manager.musicRoom = new MusicRoomScreen(); }
HRESULT LoadMusicRoom(SceneManager& manager) {
  manager.scenario->LayOutTrackTitles();
  manager.musicRoom->Load();
  if (manager.musicRoom->loadState != kLoadStateDone || manager.scenario->captionLoadState != kLoadStateDone) {
    return E_FAIL;
  }
  currentScene = SceneMusicRoom;
  return S_OK;
}

// 11, 14: entering the save and load screen (from the title, from the game).
void CreateSaveLoad(SceneManager& manager) {
  // Saved script offsets must lie inside the running script image.
  SaveRecordLimits limits;
  limits.scriptSize = manager.scenario->scriptSize;
  manager.saveLoad = new SaveLoadScreen(ProgramDirectoryOf(), limits);
}
HRESULT LoadSaveLoad(SceneManager& manager) {
  if (manager.saveLoad == nullptr || manager.saveLoad->Load() != 0) return E_FAIL;
  manager.scenario->LayOutSlotCaptions();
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
void DrawCaptureThumbnail(SceneManager& manager) {
  manager.scenario->DrawForThumbnail();
  // The result is not needed: without a screenshot the saves take the
  // default thumbnail.
  if (application != nullptr) CaptureThumbnail(GetThumbnailSurface(), ProgramDirectoryOf());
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
