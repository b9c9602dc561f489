#include <gtest/gtest.h>

#include <thread>

#include "core/application_object.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/scene_manager.h"
#include "core/engine_fixture.h"
#include "platform/headless/headless_backend.h"
#include "scenario/scenario_scene.h"
#include "text/auto_mode_icon.h"
#include "text/letter.h"
#include "text/message_window.h"

namespace {

// The boot step on the built demo content, with the loader's worker thread:
// DATA1 0..5 are queued together, waited on through entry 5, handed out and
// released with their textures kept.
TEST(BootStepTest, SystemPicturesComeFromTheBuiltArchives) {
  HeadlessBackend backend;
  ResetCoreGlobals();
  CreateApplication(nullptr);
  ASSERT_NE(application->window, nullptr);
  ASSERT_TRUE(BuildProgramPaths(std::string(LUMO_GAME_DIR) + "/lumo", &application->exeDir, &application->archivePath));
  auto* manager = new SceneManager();

  // The fonts and the script come first; the pictures are queued in the
  // pass that finds them loaded.
  while (bootLoadState == -1) {
    EXPECT_EQ(manager->LoadBootResources(), E_FAIL);
    ASSERT_EQ(GetLoadQueue().running.load(), 1);
    std::this_thread::yield();
  }
  EXPECT_TRUE(manager->scenario->HasScript());
  const int firstSlot = bootSlots[0];
  for (int entry = 1; entry < 6; ++entry) EXPECT_EQ(bootSlots[entry], (firstSlot + entry) % kLoadQueueSize);
  EXPECT_EQ(bootLoadState, bootSlots[5]);

  // The worker serves on real time: wait for the last picture itself.
  while (GetLoadQueue().IsPending(bootLoadState)) {
    ASSERT_EQ(GetLoadQueue().running.load(), 1);
    std::this_thread::yield();
  }
  // Entries 1, 4 and 5 are the mouse cursor's; where it is not built, the
  // test releases them in its place.
  const int cursorEntries[3] = {1, 4, 5};
  IDirect3DTexture9* cursorTextures[3] = {};
  for (int i = 0; i < 3; ++i) cursorTextures[i] = GetLoadQueue().Request(bootSlots[cursorEntries[i]]).textures[0];
  // Entries 0, 2 and 3: the message window's atlas, the auto-mode bar's and
  // the ruby sheet.
  IDirect3DTexture9* textPictures[3] = {};
  const int textEntries[3] = {0, 2, 3};
  for (int i = 0; i < 3; ++i) textPictures[i] = GetLoadQueue().Request(bootSlots[textEntries[i]]).textures[0];
  // The pass that hands the pictures out leaves the menu sounds to the next.
  EXPECT_EQ(manager->LoadBootResources(), E_FAIL);
  EXPECT_EQ(bootLoadState, 99);
  for (int entry = 0; entry < 6; ++entry) {
    const LoadRequest& request = GetLoadQueue().Request(bootSlots[entry]);
    EXPECT_FALSE(GetLoadQueue().IsPending(bootSlots[entry]));
    EXPECT_EQ(request.data, nullptr) << "entry " << entry;
    EXPECT_EQ(request.textures[0], nullptr) << "entry " << entry << ": handed over";
  }
  for (IDirect3DTexture9* picture : textPictures) ASSERT_NE(picture, nullptr);
  EXPECT_EQ(manager->scenario->messageWindow->holder->texture, textPictures[0]);
  EXPECT_EQ(manager->scenario->autoModeIcon->holder->texture, textPictures[1]);
  EXPECT_EQ(rubyTexture.texture, textPictures[2]);
  EXPECT_EQ(rubyTexture.texture->Width(), 256u);
  EXPECT_EQ(backend.MessageBoxCount(), 0u);

  if (manager->cursor == nullptr) {
    for (IDirect3DTexture9* texture : cursorTextures) {
      ASSERT_NE(texture, nullptr);
      texture->Release();
    }
  }
  delete manager;
  application->sceneManager = nullptr;
  delete application;
  application = nullptr;
  rubyTexture.Release();
  ResetCoreGlobals();
}

}  // namespace
