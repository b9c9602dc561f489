// A started application on the headless backend: the main window and the
// device exist, the program paths point at the test program's directory,
// and the singletons are back at their start values after each test.
#pragma once

#include <gtest/gtest.h>

#include "core/application_object.h"
#include "core/frame_pacer.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/scene_manager.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"
#include "scenario/scenario_scene.h"

inline void ResetCoreGlobals() {
  ResetGraphicsDevice();
  ResetKeyboardInput();
  ResetMouseInput();
  ResetLoadQueue();
  ResetSceneState();
  ResetBootState();
  ResetScenarioGlobals();
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCoreGlobals();
    CreateApplication(nullptr);
    ASSERT_NE(application->window, nullptr);
    ASSERT_TRUE(BuildProgramPaths(GetModuleFileName(), &application->exeDir, &application->archivePath));
  }

  void TearDown() override {
    delete application;
    application = nullptr;
    ResetCoreGlobals();
  }

  // Turns the backend's pending events into messages and dispatches them.
  static void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message)) {
      if (GetMessageA(&message) == 0) break;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  HeadlessBackend backend;
};
