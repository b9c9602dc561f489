// The rows of the scene manager: for each scene number, what makes its
// screen object, its load step, its update and its draw. The manager
// (core/scene_manager.h) runs the transitions and calls these; the rows are
// the one place that knows every screen.
#pragma once

#include <array>

#include "core/scene_state.h"
#include "platform/platform_types.h"

class SceneManager;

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
