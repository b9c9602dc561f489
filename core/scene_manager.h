// The scene manager: the frame of every screen. One global number,
// currentScene (core/scene_state.h), says which screen runs; writing another
// number there makes the manager destroy the old screen objects, create the
// new screen's object through its row (core/scene_rows.h), step its load once
// per frame until it is ready, switch to the running value and lift the black
// fade mask over 60 frames.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene_rows.h"
#include "core/scene_state.h"
#include "platform/platform_types.h"

extern std::int16_t bootLoadState;    // -1 nothing queued, else the last boot load slot; 99 pictures done
extern std::uint8_t bootSlots[6];     // load slots of the six boot pictures

// Returns the boot step's two globals to their initial values.
void ResetBootState();

class ScenarioScene;
class MouseCursor;
class MediaLogo;
class TitleScreen;
class ConfigScreen;
class GalleryScreen;
class MusicRoomScreen;
class SaveLoadScreen;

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
