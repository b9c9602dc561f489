// Which screen runs: one global number, currentScene, that any screen or
// command writes to ask for another screen, and the progress of the
// transition to it. The scene manager (core/scene_manager.h) reads them and
// carries the transitions out; everything below it only writes the number.
#pragma once

#include <cstdint>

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

// What the mouse cursor shows and who gets the mouse (screens/mouse_cursor.h):
// 0 the cursor; 1 the right-click menu open, taking input in the game scenes;
// 2 the wait icon; 3 the menu shown without input; 4 the menu closing, shown
// for one more frame without input. 0 at start; the scenario scene's
// construction and reset write 0 as well.
extern std::int32_t cursorMode;

// Whether the game's own input (the click wait, the window's buttons and
// Enter, the auto-mode button, the history's buttons, keys and wheel) is
// live: not while the right-click menu is open, opening or closing.
inline bool GameInputOpen() { return cursorMode == 0; }

// The settings screen's sample-text popup, which the screen and the scenario
// scene's preview step between them: 0 closed, 1 requested by the screen's
// button, 2 the preview character fades in, 3 the preview script runs, 4 the
// script has ended (set by its `end`), 5 the panel fades out, 6 done (the
// button may open it again). The screen's exit writes 0; the game records no
// script offset while it is not 0.
extern std::int32_t previewPopupState;

// Returns the globals above to their initial values.
void ResetSceneState();
