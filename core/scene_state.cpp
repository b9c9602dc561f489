/*
 * Holds the shared scene globals; lastScene starts out different from currentScene, so the
 * manager's first update begins a transition.
 */
#include "core/scene_state.h"

std::int32_t currentScene = SceneEnterLogo;
std::int32_t lastScene = SceneNone;
std::int32_t sceneFadeCounter = -1;
std::uint8_t sceneReady = 0;
std::int32_t cursorMode = 0;
std::int32_t previewPopupState = 0;

void ResetSceneState() {
  currentScene = SceneEnterLogo;
  lastScene = SceneNone;
  sceneFadeCounter = -1;
  sceneReady = 0;
  cursorMode = 0;
  previewPopupState = 0;
}
