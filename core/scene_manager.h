// The scene manager: the frame of every screen. One global number,
// currentScene, says which screen runs; writing another number there makes
// the manager destroy the old screen objects, create the new screen's
// object, step its load once per frame until it is ready, switch to the
// running value and lift the black fade mask over 60 frames.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform_types.h"

// The values of currentScene. Running values are those a screen runs under;
// entering values ask for a screen to be built and are replaced by the
// running value once it is ready.
enum Scene : std::int32_t {
  SceneTitle = 0,
  SceneGame = 1,
  SceneGallery = 2,
  SceneConfig = 3,  // settings opened from the title
  SceneMusicRoom = 4,
  SceneSaveLoad = 5,  // save and load opened from the title
  SceneEnterTitle = 6,
  SceneEnterGame = 7,  // stays 7 through its load and fade, then 1
  SceneEnterGallery = 8,
  SceneEnterConfig = 9,
  SceneEnterMusicRoom = 10,
  SceneEnterSaveLoad = 11,
  SceneEnterConfigFromGame = 12,
  SceneConfigFromGame = 13,
  SceneEnterSaveLoadFromGame = 14,
  SceneSaveLoadFromGame = 15,
  SceneGameResumed = 16,  // the game, back from settings or save and load
  SceneEnterLogo = 17,    // the initial value
  SceneLogo = 18,
  SceneCaptureThumbnail = 19,  // one frame: draw the stage and capture the save thumbnail
  SceneRequestThumbnail = 20,  // one frame
  SceneNone = 21,              // the initial value of lastScene only
};

inline constexpr int kSceneCount = 22;

extern std::int32_t currentScene;     // the scene asked for or running; starts at SceneEnterLogo
extern std::int32_t lastScene;        // the scene whose transition last finished; starts at SceneNone
extern std::int32_t sceneFadeCounter;  // -1 idle; 1..60 while a transition's fade-in runs
extern std::uint8_t sceneReady;       // 1 once the current scene's transition has finished
extern std::int16_t bootLoadState;    // -1 nothing queued, else the last boot load slot; 99 pictures done
extern std::uint8_t bootSlots[6];     // load slots of the six boot pictures

class SceneManager;
class ScenarioScene;
class MouseCursor;
class MediaLogo;
class TitleScreen;
class ConfigScreen;
class GalleryScreen;
class MusicRoomScreen;
class SaveLoadScreen;

// What the scene manager does for one scene number. A null entry does
// nothing (a null load never gets ready).
struct SceneRow {
  // Transition phase 0: makes the screen object of an entering scene.
  void (*create)(SceneManager& manager) = nullptr;
  // Transition phase 1, once per frame: 0 once the screen is ready, after
  // writing its running value to currentScene; E_FAIL while it loads.
  HRESULT (*load)(SceneManager& manager) = nullptr;
  // Every frame while the scene runs.
  void (*update)(SceneManager& manager) = nullptr;
  // Every drawn frame, before the overlays.
  void (*draw)(SceneManager& manager) = nullptr;
  // Whether the mouse cursor is drawn over the scene.
  bool drawsCursor = false;
};

// The rows of every scene number, indexed by Scene.
const std::array<SceneRow, kSceneCount>& DefaultSceneRows();

class SceneManager {
 public:
  // Creates the mouse cursor and the scenario scene, seeds the random
  // generator with the time and reads the settings record (which may switch
  // the display to full screen).
  SceneManager();
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // The boot step, one call per idle pass before the first frame: the
  // scenario and fonts, the six system pictures and the fade mask, then the
  // menu sounds. 0 once complete, E_FAIL while it is not.
  HRESULT LoadBootResources();
  // One frame: pace, read input, update, and draw unless the frame is late.
  void Tick();
  void Update();
  // One step of the transition to currentScene: 0 when it is done, E_FAIL
  // while it is not.
  HRESULT StepTransition();
  void UpdateScene();
  void Draw();
  // Deletes the screen objects and the captions built for them.
  void DestroySceneObjects();

  ScenarioScene* scenario = nullptr;  // lives as long as the manager
  MouseCursor* cursor = nullptr;      // lives as long as the manager
  MediaLogo* logo = nullptr;
  TitleScreen* title = nullptr;
  ConfigScreen* config = nullptr;
  GalleryScreen* gallery = nullptr;
  MusicRoomScreen* musicRoom = nullptr;
  SaveLoadScreen* saveLoad = nullptr;
  std::uint8_t phase = 0;  // 0 create the screen object, 1 run its load step, 2 fade in

  // The rows in use, DefaultSceneRows() unless a test replaced some.
  std::array<SceneRow, kSceneCount> rows = DefaultSceneRows();

 private:
  const SceneRow* RowOf(std::int32_t scene) const;
};
