#include <gtest/gtest.h>

#include "core/application_object.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/scene_manager.h"
#include "core/engine_fixture.h"
#include "platform/headless/headless_backend.h"

namespace {

// The test program's folder has no data/ folder: the boot step's first
// request fails, the loader stops and the main loop quits.
TEST(LoaderProgramTest, MissingArchiveShowsItsMessageOnceAndTheProgramEnds) {
  HeadlessBackend backend;
  ResetCoreGlobals();
  EXPECT_EQ(WinMain(nullptr, nullptr, "", 0), -1);
  EXPECT_EQ(application, nullptr);
  ASSERT_EQ(backend.MessageBoxCount(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "DATAファイルの読み込みに失敗しました。");
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "ERROR");
  EXPECT_EQ(GetLoadQueue().running.load(), 0);
  ResetCoreGlobals();
}

}  // namespace
