// The screens on the headless backend: a started application whose loader
// reads the built demo archives, scripted mouse input per frame, and small
// solid textures for the screens' pictures. TearDown puts every engine
// global back at its start value.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/application_object.h"
#include "core/engine_fixture.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "drawables/golden_image.h"
#include "platform/direct3d9.h"
#include "platform/headless/headless_backend.h"
#include "support/wait_limit.h"

class ScreensFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCoreGlobals();
    ResetSettings();
    CreateApplication(nullptr);
    ASSERT_NE(application->window, nullptr);
    ASSERT_TRUE(
        BuildProgramPaths(std::string(LUMO_GAME_DIR) + "/lumo", &application->exeDir, &application->archivePath));
    // The settings and save files of the player's game directory stay out
    // of the tests: the program directory is an empty one of their own.
    // Named after the process: tests run side by side, also from other
    // checkouts.
    programDirectory = std::filesystem::path(testing::TempDir()) / ("lumo-screens-" + std::to_string(getpid()));
    std::filesystem::remove_all(programDirectory);
    std::filesystem::create_directories(programDirectory);
    application->exeDir = programDirectory.string() + "/";
    GetKeyboardInput().Create(nullptr, application->window);
    GetMouseInput().Create(nullptr, application->window, 800, 600);
  }

  void TearDown() override {
    delete application;
    application = nullptr;
    ResetCoreGlobals();
    ResetSettings();
    std::error_code ignored;
    std::filesystem::remove_all(programDirectory, ignored);
  }

  // This frame's input as the scene manager reads it: the pointer at (x, y)
  // and whether each button is down.
  void Input(int x, int y, bool left = false, bool right = false) {
    backend.SetPointer(x, y);
    backend.SetButtons(left, right);
    GetKeyboardInput().Update();
    GetMouseInput().Update();
  }

  // Calls step until it returns 0, in real time (the loader thread), within
  // the thread wait limit.
  template <typename Step>
  static bool WithinWaitLimit(Step step) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (step() != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A w x h texture of one colour (0xAARRGGBB); the caller hands it on.
  static IDirect3DTexture9* SolidTexture(int w, int h, Color colour) {
    IDirect3DTexture9* texture = nullptr;
    GetGraphicsDevice().device->CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    Color* texels = texture->MutableTexels();
    for (int i = 0; i < w * h; ++i) texels[i] = colour;
    return texture;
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

  // Empty when the region (left, top, width, height) of the last presented
  // frame matches tests/data/screens/<name>.png, else what differs. With
  // LUMO_UPDATE_GOLDEN set the file is written instead.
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
  std::filesystem::path programDirectory;
};
