// A scenario scene on the headless backend, for the tests of the script
// engine and of the stage commands.
//
// SetUp starts the application (window, software device, the loader's
// worker, mouse and keyboard; the program paths point at the test program's directory, where no
// archives are: call UseDemoArchives() for the built demo content), builds
// the scene, lays its message window and auto-mode bar out as the boot step
// does (without atlases) and installs small font sets. TearDown frees it all
// and puts every engine and scenario global back at its start value.
//
//   TEST_F(ScenarioFixture, Example) {
//     script_test::ScriptBuilder b;
//     b.Begin(1).Wait(2).Ret();
//     Load(b.Build());
//     StartChapter(1);        // scene SceneGame, chapter 1 at its entry
//     RunFrames(3);           // input, then ScenarioScene::Update, per frame
//     EXPECT_EQ(scene->pc, nullptr);
//   }
//
// Restore(chapter, offset) runs the restore of a saved position (scene
// SceneEnterGame) to its end and leaves the scene in SceneGame;
// DrawFrame() draws one frame through the device as the scene manager does
// and returns the presented pixels (0xFFRRGGBB, 800x600).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/application_object.h"
#include "core/engine_fixture.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/mouse_input.h"
#include "core/scene_manager.h"
#include "platform/direct3d9.h"
#include "platform/headless/headless_backend.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"
#include "scenario/stage_state.h"
#include "script_builder.h"
#include "sound/sound_sets.h"
#include "support/wait_limit.h"
#include "text/auto_mode_icon.h"
#include "text/font_table.h"
#include "text/letter.h"
#include "text/message_window.h"
#include "text/text_encoding.h"

class ScenarioFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCoreGlobals();
    CreateApplication(nullptr);
    ASSERT_NE(application->window, nullptr);
    ASSERT_TRUE(BuildProgramPaths(GetModuleFileName(), &application->exeDir, &application->archivePath));
    GetMouseInput().Create(nullptr, application->window, 800, 600);
    GetKeyboardInput().Create(nullptr, application->window);
    scene = new ScenarioScene;
    scene->messageWindow->Init(nullptr, 792, 116, 14.0f, 472.0f);
    scene->autoModeIcon->Init(nullptr);
    // Glyph g of font set n is filled with one byte, so text draws visibly.
    for (int n = 0; n < FontTable::kFontCount; ++n) {
      const std::vector<std::uint8_t> glyphs(static_cast<std::size_t>(kFontSetGlyphs) * kGlyphBytes,
                                             static_cast<std::uint8_t>(0x44 * (n + 1)));
      fontTable.SetFontSet(n, glyphs.data(), static_cast<std::uint32_t>(glyphs.size()));
    }
    SelectFont(0);
  }

  void TearDown() override {
    delete scene;
    scene = nullptr;
    GetGameSound().StopAll();
    GetMouseInput().Shutdown();
    GetKeyboardInput().Shutdown();
    delete application;
    application = nullptr;
    for (int n = 0; n < FontTable::kFontCount; ++n) fontTable.SetKanjiSet(n, nullptr, 0);
    fontTable.current = nullptr;
    fontTable.currentIndex = 0;
    ResetCoreGlobals();
  }

  // The loader reads the built demo archives from now on.
  void UseDemoArchives() {
    ASSERT_TRUE(
        BuildProgramPaths(std::string(LUMO_GAME_DIR) + "/lumo", &application->exeDir, &application->archivePath));
  }

  void Load(const std::vector<std::uint8_t>& image) {
    ASSERT_TRUE(scene->BindScriptImage(image.data(), static_cast<std::uint32_t>(image.size())));
  }

  // Chapter `chapter` from its entry, in the game scene.
  void StartChapter(int chapter) {
    chapterIndex = chapter;
    stageState.scriptOffset = 0;
    currentScene = SceneGame;
    sceneFadeCounter = -1;
    ASSERT_EQ(scene->StartChapter(), S_OK);
  }

  // The restore of chapter `chapter` at saved offset `offset`, waiting (in
  // real time, for the loader) until it is done; then the game scene.
  void Restore(int chapter, std::uint32_t offset) {
    chapterIndex = chapter;
    stageState.scriptOffset = offset;
    currentScene = SceneEnterGame;
    sceneFadeCounter = -1;
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (scene->StartChapter() != S_OK) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the restore never finished";
      std::this_thread::yield();
    }
    currentScene = SceneGame;
  }

  // One frame: the input as the scene manager reads it, then the update.
  void RunFrame() {
    GetKeyboardInput().Update();
    GetMouseInput().Update();
    scene->Update();
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) RunFrame();
  }

  // Draws the scene (or its thumbnail) onto black and presents it.
  const std::vector<std::uint32_t>& DrawFrame(bool thumbnail = false) {
    IDirect3DDevice9* device = GetGraphicsDevice().device;
    device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    if (thumbnail) {
      scene->DrawForThumbnail();
    } else {
      scene->Draw();
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return backend.LastFrame();
  }

  HeadlessBackend backend;
  ScenarioScene* scene = nullptr;
};
