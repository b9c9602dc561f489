// The save and load screen on the headless backend: an application with the
// demo archives (the screen's atlas and default thumbnail come from them) and
// a program directory of its own for the save files, a scene manager with a
// small test script bound (string 84 is a caption, every chapter a few
// commands), and the mouse scripted frame by frame.
//
//   OpenScreen(SceneEnterSaveLoad);   // loads, fades in, runs as SceneSaveLoad
//   Click(SlotX(0), SlotY(0));        // press and release in two frames
//   EXPECT_EQ(screen->slotMenuOpen, 1);
//   EXPECT_EQ(sounds, (std::vector<int>{2, 0}));
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/application_object.h"
#include "core/engine_fixture.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_manager.h"
#include "drawables/golden_image.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"
#include "scenario/stage_state.h"
#include "screens/save_load_screen.h"
#include "script_builder.h"
#include "support/wait_limit.h"
#include "text/font_table.h"
#include "text/text_encoding.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// mksave with the arguments; its exit status.
inline int RunMksave(const std::string& arguments) {
  const int status = std::system((std::string(LUMO_MKSAVE) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stage with a distinct value in every field, each within its range.
inline StageState SampleStage(std::uint32_t scriptOffset) {
  StageState s;
  s.scriptOffset = scriptOffset;
  const std::int32_t characters[7] = {0, 3, 0, 12, 0, 0, 43};
  for (int i = 0; i < 7; ++i) s.slotCharacter[i] = characters[i];
  s.background = 5;
  s.layoutPattern = 2;
  s.screenFade = 1;
  s.windowLines = 4;
  s.windowMode = 100;
  s.backgroundEffect = 16;
  s.music = 7;
  s.musicVolume = 60;
  s.picture = 3;
  s.pictureX = -20;
  s.pictureY = 30;
  s.backgroundZoom = 120;
  s.backgroundX = 5;
  s.backgroundY = -6;
  s.actProgress = 2;
  s.tint = 1;
  s.letterboxTop = 40;
  s.letterboxBottom = 560;
  return s;
}

inline Bytes SnapshotOf(const StageState& s) {
  Bytes out(kSaveSnapshotSize);
  WriteStageSnapshot(s, out.data());
  return out;
}
inline Bytes SnapshotOf(const Checkpoint& s) {
  Bytes out(kSaveSnapshotSize);
  WriteStageSnapshot(s, out.data());
  return out;
}

class SaveScreenTest : public ::testing::Test {
 protected:
  // Script offsets of the test script: the second command of each chapter.
  static constexpr int kChapters = 7;

  void SetUp() override {
    ResetCoreGlobals();
    ResetSettings();
    CreateApplication(nullptr);
    ASSERT_NE(application->window, nullptr);
    ASSERT_TRUE(
        BuildProgramPaths(std::string(LUMO_GAME_DIR) + "/lumo", &application->exeDir, &application->archivePath));
    programDir = (std::filesystem::temp_directory_path() /
                  ("lumo-saves-" + std::to_string(getpid()) + "-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                     .string() +
                 "/";
    std::filesystem::remove_all(programDir);
    std::filesystem::create_directories(programDir + "save");
    std::filesystem::create_directories(programDir + "data");
    application->exeDir = programDir;
    GetMouseInput().Create(nullptr, application->window, 800, 600);
    GetKeyboardInput().Create(nullptr, application->window);
    manager = new SceneManager();

    // Glyph g of font set n is filled with one byte, so text draws visibly.
    for (int n = 0; n < FontTable::kFontCount; ++n) {
      const std::vector<std::uint8_t> glyphs(static_cast<std::size_t>(kFontSetGlyphs) * kGlyphBytes,
                                             static_cast<std::uint8_t>(0x44 * (n + 1)));
      fontTable.SetFontSet(n, glyphs.data(), static_cast<std::uint32_t>(glyphs.size()));
    }
    script_test::ScriptBuilder b;
    for (int chapter = 1; chapter <= kChapters; ++chapter) {
      b.Begin(chapter).Wait(1);
      chapterOffsets[chapter] = b.Here();
      b.Wait(2).Ret();
    }
    b.String(84, {0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E});  // データ
    script = b.Build();
    ASSERT_TRUE(manager->scenario->BindScriptImage(script.data(), static_cast<std::uint32_t>(script.size())));
    chapterIndex = 1;
    stageState = StageState{};
    checkpoint = Checkpoint{};
  }

  void TearDown() override {
    delete manager;
    manager = nullptr;
    screen = nullptr;
    delete application;
    application = nullptr;
    for (int n = 0; n < FontTable::kFontCount; ++n) fontTable.SetKanjiSet(n, nullptr, 0);
    fontTable.current = nullptr;
    fontTable.currentIndex = 0;
    SetFileFaultHook(nullptr);
    OverrideLocalTime(nullptr);
    stageState = StageState{};
    checkpoint = Checkpoint{};
    chapterIndex = 1;
    ResetSettings();
    ResetCoreGlobals();
    std::filesystem::remove_all(programDir);
  }

  SaveRecordLimits Limits() const {
    SaveRecordLimits limits;
    limits.scriptSize = static_cast<std::uint32_t>(script.size());
    return limits;
  }
  std::string SavePath(int slot) const { return programDir + SaveFilePath(slot); }
  std::string ScreenshotPath() const { return programDir + "data/TEMP.DAT"; }

  // One frame as the scene manager's tick runs it, without the pacer; the
  // menu sound the screen started, if any, is logged.
  void Frame() {
    GetKeyboardInput().Update();
    GetMouseInput().Update();
    manager->Update();
    manager->Draw();
    screen = manager->saveLoad;
    if (screen != nullptr && screen->lastSound != -1) {
      sounds.push_back(screen->lastSound);
      screen->lastSound = -1;
    }
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  // Enters the screen from the title (SceneEnterSaveLoad) or from the game
  // (SceneEnterSaveLoadFromGame) and runs until its fade-in is over.
  void OpenScreen(std::int32_t entering) {
    const bool fromGame = entering == SceneEnterSaveLoadFromGame;
    currentScene = lastScene = fromGame ? SceneGame : SceneTitle;
    sceneReady = 1;
    currentScene = entering;
    const std::int32_t running = fromGame ? SceneSaveLoadFromGame : SceneSaveLoad;
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    do {
      Frame();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the screen never finished loading";
      if (currentScene != running) std::this_thread::yield();
    } while (!(sceneReady == 1 && currentScene == running));
    ASSERT_NE(screen, nullptr);
    sounds.clear();
  }

  void Move(std::int32_t x, std::int32_t y) {
    backend.SetPointer(x, y);
    Frame();
  }
  // A press right after a release reads as held: the button stays up for a
  // frame first, with the pointer already there.
  void Press(std::int32_t x, std::int32_t y) {
    backend.SetPointer(x, y);
    if (GetMouseInput().leftButton == ButtonReleased) Frame();
    backend.SetButtons(true, false);
    Frame();
  }
  void Release() {
    backend.SetButtons(false, false);
    Frame();
  }
  void Click(std::int32_t x, std::int32_t y) {
    Press(x, y);
    Release();
  }
  void RightClick() {
    if (GetMouseInput().rightButton == ButtonReleased) Frame();
    backend.SetButtons(false, true);
    Frame();
    backend.SetButtons(false, false);
    Frame();
  }

  // Points inside slot i's frame, slot menu item j, confirm answer a and
  // chapter tab k as they are laid out now.
  static std::int32_t SlotX(int i) { return 42 + 168 * (i % 4) + 80; }
  static std::int32_t SlotY(int i) { return 136 + 144 * (i / 4) + 60; }
  static std::int32_t CentreX(const Square2D& q) { return static_cast<std::int32_t>(q.position[0] + q.size[0] / 2); }
  static std::int32_t CentreY(const Square2D& q) { return static_cast<std::int32_t>(q.position[1] + q.size[1] / 2); }
  // Rows 24 pixels apart overlap by 12: the centre of a 36-pixel row is in
  // that row alone.
  void ClickItem(int j) { Click(CentreX(screen->slotMenuItems[j]), CentreY(screen->slotMenuItems[j])); }
  void ClickAnswer(int a) { Click(CentreX(screen->confirmAnswers[a]), CentreY(screen->confirmAnswers[a])); }

  // A save file in slot `slot` as mksave writes it (chapter, extra options).
  void MakeSave(int slot, int chapter, const std::string& options = "") {
    ASSERT_EQ(RunMksave("save --out " + SavePath(slot) + " --chapter " + std::to_string(chapter) +
                        " --set script-offset=" + std::to_string(chapterOffsets[chapter]) + " " + options),
              0);
  }

  // Empty when the frame's region matches tests/data/screens/saveload/NAME.png
  // pixel for pixel; LUMO_UPDATE_GOLDEN=1 rewrites the file.
  std::string CompareFrame(const std::string& name) {
    const GoldenImage actual = CropFrame(backend.LastFrame().data(), 0, 0, 800, 600);
    const std::string path = std::string(LUMO_TEST_DATA) + "/screens/saveload/" + name + ".png";
    if (std::getenv("LUMO_UPDATE_GOLDEN") != nullptr) return WritePng(path, actual) ? "" : "cannot write " + path;
    GoldenImage expected;
    std::string error;
    if (!ReadPng(path, expected, error)) return error + " (LUMO_UPDATE_GOLDEN=1 writes it)";
    int differing = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) differing += expected.pixels[i] != actual.pixels[i];
    if (differing == 0) return "";
    WritePng(name + ".actual.png", actual);
    return name + ": " + std::to_string(differing) + " pixels differ (drawn frame in " + name + ".actual.png)";
  }

  HeadlessBackend backend;
  SceneManager* manager = nullptr;
  SaveLoadScreen* screen = nullptr;
  std::string programDir;
  Bytes script;
  std::uint32_t chapterOffsets[kChapters + 1] = {};
  std::vector<int> sounds;
};
