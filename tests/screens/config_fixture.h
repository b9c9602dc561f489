// The settings screen and its sample-text preview through the scene manager,
// over the screens' fixture (the demo archives, scripted mouse input): the
// manager booted (fonts, script, system pictures, menu sounds) and a pumped
// wave-out sink, so that nothing is heard unless the test mixes it. The
// settings scenes are entered by writing their numbers, as the title menu
// and the right-click menu do.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/load_queue.h"
#include "core/scene_manager.h"
#include "core/scene_state.h"
#include "platform/headless/wave_out_pumped.h"
#include "platform/wave_out.h"
#include "scenario/scenario_scene.h"
#include "screens/config_screen.h"
#include "screens_fixture.h"
#include "sound/sound_sets.h"
#include "support/wait_limit.h"
#include "text/letter.h"

class ConfigFixture : public ScreensFixture {
 protected:
  void SetUp() override {
    // Before any driver opens a device.
    SetWaveOutSink(&sink);
    ScreensFixture::SetUp();
    if (HasFatalFailure()) return;
    manager = new SceneManager();
    ASSERT_TRUE(WithinWaitLimit([&] { return manager->LoadBootResources(); })) << "the boot never finished";
  }

  void TearDown() override {
    GetLoadQueue().running.store(1);
    delete manager;
    manager = nullptr;
    ReleaseRubyTexture();
    ScreensFixture::TearDown();
    SetWaveOutSink(nullptr);
  }

  ScenarioScene& Scenario() { return *manager->scenario; }
  ConfigScreen& Screen() { return *manager->config; }

  // One frame of the scene manager's update, with this input.
  void Frame(int x = 0, int y = 0, bool left = false) {
    Input(x, y, left);
    manager->Update();
  }
  // The button up, pressed, then released at (x, y), one frame each.
  void Click(int x, int y) {
    Frame(x, y);
    Frame(x, y, true);
    Frame(x, y);
  }

  // Frames (pointer at (x, y), button up) until `scene` runs with its
  // transition finished.
  bool RunUntilRunning(std::int32_t scene, int x = 0, int y = 0) {
    return WithinWaitLimit([&] {
      Frame(x, y);
      return currentScene == scene && sceneReady == 1 ? 0 : 1;
    });
  }
  // Frames until `done` holds, within the thread wait limit (the loader
  // works in real time); the mix is pumped meanwhile.
  template <typename Done>
  bool FramesUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      sink.Pump(800);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Mixes until `done` holds, within the thread wait limit; no frame runs.
  template <typename Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sink.Pump(800);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Enters the settings screen as the title menu (fromGame false) or the
  // right-click menu does, and runs it until it is ready.
  void EnterSettings(bool fromGame) {
    currentScene = fromGame ? SceneEnterConfigFromGame : SceneEnterConfig;
    ASSERT_TRUE(RunUntilRunning(fromGame ? SceneConfigFromGame : SceneConfig)) << "the settings never loaded";
    ASSERT_NE(manager->config, nullptr);
  }

  // The settings scene's own draw (the screen, then the preview), without
  // the frame's overlays.
  const std::vector<std::uint32_t>& DrawSettings() {
    return DrawOnBlack([&] {
      Screen().Draw();
      Scenario().DrawConfigPreview();
    });
  }

  PumpedWaveOutSink sink{48000};
  SceneManager* manager = nullptr;
};
