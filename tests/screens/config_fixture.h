// The settings screen and its sample-text preview through the scene manager:
// a started application whose loader reads the built demo archives, booted
// (fonts, script, the system pictures but the cursor's, menu sounds), with scripted mouse input
// per frame and a pumped wave-out sink, so that nothing is heard unless the
// test mixes it. The settings scenes are entered by writing their numbers,
// as the title menu and the right-click menu do. TearDown puts every engine
// global back at its start value.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/application_object.h"
#include "core/engine_fixture.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_manager.h"
#include "core/scene_state.h"
#include "drawables/golden_image.h"
#include "drawables/mask.h"
#include "platform/direct3d9.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/wave_out_pumped.h"
#include "platform/wave_out.h"
#include "scenario/scenario_scene.h"
#include "screens/config_screen.h"
#include "sound/sound_sets.h"
#include "text/auto_mode_icon.h"
#include "text/letter.h"
#include "text/message_window.h"

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Before any driver opens a device.
    SetWaveOutSink(&sink);
    ResetCoreGlobals();
    ResetSettings();
    CreateApplication(nullptr);
    ASSERT_NE(application->window, nullptr);
    ASSERT_TRUE(
        BuildProgramPaths(std::string(LUMO_GAME_DIR) + "/lumo", &application->exeDir, &application->archivePath));
    // No settings record of the player's game directory: an empty program
    // directory of the test's own.
    const std::filesystem::path directory =
        std::filesystem::path(testing::TempDir()) / ("lumo_config_" + std::to_string(getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    application->exeDir = directory.string() + "/";
    GetKeyboardInput().Create(nullptr, application->window);
    GetMouseInput().Create(nullptr, application->window, 800, 600);
    manager = new SceneManager();
    Boot();
  }

  // The boot step, with the six system pictures handed out here: the mouse
  // cursor has no part in these tests, so its three pictures are released
  // instead of being left to it. The menu sounds follow as the boot loads
  // them.
  void Boot() {
    ASSERT_TRUE(Within30Seconds([&] { return manager->scenario->LoadGameData(); })) << "no script or fonts";
    static constexpr LoadEntry kPictures[6] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}};
    std::int16_t state = kLoadStateNone;
    std::uint8_t slots[6] = {};
    ScenarioScene& scenario = *manager->scenario;
    ASSERT_TRUE(Within30Seconds([&] {
      return StepLoadBatch(
          GetLoadQueue(), state, slots, kPictures,
          [&](int entry, LoadRequest& request) {
            IDirect3DTexture9* texture = request.textures[0];
            switch (entry) {
              case 0: scenario.messageWindow->Init(texture, 792, 116, 14.0f, 472.0f); break;
              case 2: scenario.autoModeIcon->Init(texture); break;
              case 3: rubyTexture.texture = texture; break;
              default:
                if (texture != nullptr) texture->Release();
                break;
            }
          },
          LoadHandOver::KeepTextures);
    })) << "no system pictures";
    const float clearBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float opaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    fadeMask.StartColourFade(clearBlack, opaqueBlack, 800.0f, 600.0f, 0.0f, 0.0f, 1);
    bootLoadState = kLoadStateDone;
    ASSERT_TRUE(Within30Seconds([&] { return manager->LoadBootResources(); })) << "no menu sounds";
  }

  void TearDown() override {
    GetLoadQueue().running.store(1);
    delete manager;
    manager = nullptr;
    ReleaseRubyTexture();
    delete application;
    application = nullptr;
    ResetCoreGlobals();
    ResetSettings();
    SetWaveOutSink(nullptr);
  }

  ScenarioScene& Scenario() { return *manager->scenario; }
  ConfigScreen& Screen() { return *manager->config; }

  // This frame's input: the pointer at (x, y), the left button down or up.
  void Input(int x, int y, bool left = false) {
    backend.SetPointer(x, y);
    backend.SetButtons(left, false);
    GetKeyboardInput().Update();
    GetMouseInput().Update();
  }
  // One frame of the scene manager's update.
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

  // Calls step until it returns 0, in real time (the loader thread), for at
  // most 30 seconds.
  template <typename Step>
  static bool Within30Seconds(Step step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (step() != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Frames (pointer at (x, y), button up) until `scene` runs with its
  // transition finished.
  bool RunUntilRunning(std::int32_t scene, int x = 0, int y = 0) {
    return Within30Seconds([&] {
      Frame(x, y);
      return currentScene == scene && sceneReady == 1 ? 0 : 1;
    });
  }
  // Frames until `done` holds, at most 30 seconds (the loader works in real
  // time); the mix is pumped meanwhile.
  template <typename Done>
  bool FramesUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      sink.Pump(800);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Mixes until `done` holds, at most 20 seconds; no frame runs.
  template <typename Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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

  // Clears the back buffer to black, runs draw and presents the frame.
  template <typename DrawStep>
  const std::vector<std::uint32_t>& DrawOnBlack(DrawStep draw) {
    IDirect3DDevice9* device = GetGraphicsDevice().device;
    device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    draw();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return backend.LastFrame();
  }
  // The settings scene's own draw (the screen, then the preview), without
  // the frame's overlays.
  const std::vector<std::uint32_t>& DrawSettings() {
    return DrawOnBlack([&] {
      Screen().Draw();
      Scenario().DrawConfigPreview();
    });
  }

  // Empty when the region of the last frame matches
  // tests/data/screens/<name>.png, else what differs. With LUMO_UPDATE_GOLDEN
  // set the file is written instead.
  std::string MatchesGolden(const std::string& name, int left, int top, int width, int height) const {
    const GoldenImage actual = CropFrame(backend.LastFrame().data(), left, top, width, height);
    const std::string path = std::string(LUMO_TEST_DATA) + "/screens/" + name + ".png";
    if (std::getenv("LUMO_UPDATE_GOLDEN") != nullptr) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      return WritePng(path, actual) ? std::string() : "cannot write " + path;
    }
    GoldenImage expected;
    std::string error;
    if (!ReadPng(path, expected, error)) return error + " (LUMO_UPDATE_GOLDEN=1 writes it)";
    if (expected.width != width || expected.height != height) return name + ": the golden has another size";
    int differing = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) differing += expected.pixels[i] != actual.pixels[i];
    if (differing == 0) return std::string();
    const std::string drawn = testing::TempDir() + std::filesystem::path(name).filename().string() + ".actual.png";
    WritePng(drawn, actual);
    return name + ": " + std::to_string(differing) + " pixels differ (drawn region written to " + drawn + ")";
  }

  HeadlessBackend backend;
  PumpedWaveOutSink sink{48000};
  SceneManager* manager = nullptr;
};
