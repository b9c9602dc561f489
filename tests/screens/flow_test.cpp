// The scene manager over the demo content: the logo, the title, the game and
// the right-click menu, frame by frame as a run goes.
#include <vector>

#include "core/load_queue.h"
#include "core/scene_manager.h"
#include "drawables/mask.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"
#include "screens/mouse_cursor.h"
#include "screens/right_option.h"
#include "screens/title_screen.h"
#include "screens_fixture.h"
#include "text/letter.h"
#include "text/text_caption.h"

namespace {

class FlowTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    manager = new SceneManager();
    ASSERT_TRUE(WithinWaitLimit([&] { return manager->LoadBootResources(); })) << "the boot never finished";
  }
  void TearDown() override {
    delete manager;
    ReleaseRubyTexture();
    ScreensFixture::TearDown();
  }

  // One frame as the tick runs it, always drawn.
  void Frame(int x = 0, int y = 0, bool left = false, bool right = false) {
    Input(x, y, left, right);
    manager->Update();
    manager->Draw();
  }
  // Frames until `scene` runs with its transition finished; the loads are
  // served in real time.
  bool RunUntilRunning(std::int32_t scene, int x = 0, int y = 0) {
    return WithinWaitLimit([&] {
      Frame(x, y);
      return currentScene == scene && sceneReady == 1 ? 0 : 1;
    });
  }
  // Two frames up, a press and a release at (x, y).
  void Click(int x, int y) {
    Frame(x, y);
    Frame(x, y);
    Frame(x, y, true);
    Frame(x, y);
  }
  // The menu alone, on black. The cursor is left out of the compared
  // frames: its animation cell depends on how many frames the loads took.
  void DrawMenuOnBlack() {
    manager->cursor->shown = 0;
    DrawOnBlack([&] { manager->cursor->Draw(); });
  }

  float MaskAlpha() const { return fadeMask.colour[3]; }

  SceneManager* manager = nullptr;
};

// Black after the boot, a 60-frame fade-in once the picture is in, 240
// frames held, 60 to black, then the title, whose load resets the game.
TEST_F(FlowTest, LogoFadesInHoldsAndFadesToTheTitle) {
  Frame();
  EXPECT_EQ(currentScene, SceneEnterLogo);
  for (std::uint32_t pixel : backend.LastFrame()) ASSERT_EQ(pixel, 0xFF000000u);
  ASSERT_TRUE(WithinWaitLimit([&] {
    Frame();
    return currentScene == SceneLogo ? 0 : 1;
  }));
  int fading = 1;  // the frame of the load starts the fade
  while (sceneReady == 0) {
    Frame();
    ++fading;
    ASSERT_LE(fading, 61);
  }
  EXPECT_EQ(fading, 61);
  EXPECT_EQ(MaskAlpha(), 0.0f);

  // The frame that ends the transition is the logo's first update.
  std::vector<float> alphas = {MaskAlpha()};
  while (currentScene == SceneLogo) {
    Frame();
    alphas.push_back(MaskAlpha());
    if (alphas.size() == 100) {
      EXPECT_EQ(MatchesGolden("title/logo", 220, 360, 360, 100), "");
    }
    ASSERT_LE(alphas.size(), 400u);
  }
  EXPECT_EQ(currentScene, SceneEnterTitle);
  ASSERT_EQ(alphas.size(), 302u);
  EXPECT_EQ(alphas[239], 0.0f);  // 240 frames held
  EXPECT_GT(alphas[240], 0.0f);
  EXPECT_LT(alphas[298], 0.99f);
  EXPECT_NEAR(alphas[299], 1.0f, 1e-5f);  // black after 60 frames of fade
  EXPECT_EQ(alphas[301], 1.0f);

  manager->scenario->historyOpen = 1;  // only the scenario's reset closes it
  ASSERT_TRUE(RunUntilRunning(SceneTitle));
  EXPECT_EQ(manager->logo, nullptr);
  ASSERT_NE(manager->title, nullptr);
  EXPECT_EQ(manager->scenario->historyOpen, 0);
  EXPECT_EQ(MaskAlpha(), 0.0f);
}

// The frames of a chapter's start (scene 7) hold the stage under the mask
// alone: neither the cursor nor the act caption, here left shown as the game
// leaves it when the player goes with the auto-mode bar up.
TEST_F(FlowTest, ChapterStartDrawsNeitherTheCursorNorTheActCaption) {
  currentScene = SceneEnterTitle;
  ASSERT_TRUE(RunUntilRunning(SceneTitle, 100, 100));
  ASSERT_EQ(textOptionA, 1);
  manager->scenario->ShowActCaption();
  manager->scenario->actCaption->StartFade(1, 1.0f, 1.0f);
  manager->scenario->actCaption->Update();

  Click(600, 210);  // new game: the title fades to black and asks for scene 7
  ASSERT_TRUE(WithinWaitLimit([&] {
    Frame(100, 100);
    return currentScene == SceneEnterGame ? 0 : 1;
  }));
  ASSERT_EQ(MaskAlpha(), 1.0f);
  for (std::uint32_t pixel : backend.LastFrame()) ASSERT_EQ(pixel, 0xFF000000u);
}

// The title's menu as drawn, the game behind the menu, and the ways back:
// the confirm dialog to the title (with a stage load pending) and the save
// button to the save screen and back to the game with the menu shown.
TEST_F(FlowTest, TitleGameAndTheRightClickMenu) {
  currentScene = SceneEnterTitle;
  ASSERT_TRUE(RunUntilRunning(SceneTitle, 600, 310));
  Frame(600, 310);
  Input(600, 310, true);
  manager->Update();
  manager->cursor->shown = 0;
  manager->Draw();
  EXPECT_EQ(manager->title->pressedItem, 2);
  EXPECT_EQ(MatchesGolden("title/settings_pressed", 490, 280, 280, 64), "");
  Frame(100, 100, true);
  Frame(100, 100);  // released off the item: nothing
  EXPECT_EQ(manager->title->pressedItem, -1);

  Click(600, 210);  // new game
  EXPECT_EQ(manager->title->action, 0);
  ASSERT_TRUE(RunUntilRunning(SceneGame, 100, 100));
  // The placeholder chapter would run to its end under the menu, and the
  // next chapter's start resets the menu away: the script stands still.
  ASSERT_EQ(scenarioState, 0);
  manager->scenario->pc = nullptr;

  // A right press opens the menu over the game.
  Frame(100, 100, false, true);
  EXPECT_EQ(cursorMode, 1);
  EXPECT_FALSE(GameInputOpen());
  Frame(600, 290);
  Frame(600, 290);
  DrawMenuOnBlack();
  EXPECT_EQ(MatchesGolden("menu/open", 520, 256, 280, 220), "");
  Click(600, 290);
  Frame(560, 320);
  DrawMenuOnBlack();
  EXPECT_EQ(MatchesGolden("menu/confirm", 505, 256, 295, 220), "");

  // The save button: the thumbnail frames, then the save screen from the
  // game (stood in for here), and back to the game with the menu up.
  manager->rows[SceneEnterSaveLoadFromGame].load = [](SceneManager&) -> HRESULT {
    currentScene = SceneSaveLoadFromGame;
    return S_OK;
  };
  Frame(560, 360);
  Frame(560, 360, true);
  Frame(560, 360);  // no: only the dialog closes
  EXPECT_EQ(manager->cursor->menu->confirmOpen, 0);
  EXPECT_EQ(cursorMode, 1);
  Click(600, 365);
  EXPECT_EQ(currentScene, SceneRequestThumbnail);
  Frame(600, 365);
  EXPECT_EQ(currentScene, SceneEnterSaveLoadFromGame) << "captured and presented in one frame";
  ASSERT_TRUE(RunUntilRunning(SceneSaveLoadFromGame, 600, 365));
  EXPECT_EQ(cursorMode, 1);
  currentScene = SceneGameResumed;
  Frame(600, 365);
  EXPECT_EQ(sceneReady, 1);
  DrawMenuOnBlack();
  EXPECT_NE(backend.FramePixel(560, 440), 0xFF000000u) << "the menu is shown in the resumed game";
  EXPECT_EQ(cursorMode, 1);

  // The resumed game stands dimmed to half under the menu; closing the menu
  // lights it again over as many frames, and the menu opens again undimmed.
  for (int i = 0; i < 12; ++i) Frame(100, 100);
  EXPECT_FLOAT_EQ(MaskAlpha(), 0.5f);
  Frame(100, 100, false, true);
  EXPECT_EQ(cursorMode, 4);
  for (int i = 0; i < 12; ++i) Frame(100, 100);
  EXPECT_EQ(cursorMode, 0);
  EXPECT_EQ(MaskAlpha(), 0.0f) << "the dim outlasted the menu";
  Frame(100, 100, false, true);
  Frame(100, 100);
  EXPECT_EQ(cursorMode, 1);
  EXPECT_EQ(MaskAlpha(), 0.0f);

  // Back to the title while a stage load is pending: the scenario's reset
  // leaves no request behind.
  Click(600, 290);
  Frame(560, 320);
  Frame(560, 320, true);
  Frame(560, 320);
  EXPECT_EQ(currentScene, SceneEnterTitle);
  LoadQueue& queue = GetLoadQueue();
  const int pending = queue.EnqueueEntry(2, 0);
  ASSERT_GE(pending, 0);
  manager->scenario->stageRequests.backgroundRequest = pending;
  ASSERT_TRUE(RunUntilRunning(SceneTitle, 100, 100));
  EXPECT_EQ(cursorMode, 0);
  EXPECT_EQ(manager->scenario->stageRequests.backgroundRequest, -1);
  ASSERT_TRUE(WithinWaitLimit([&] { return queue.IsPending(pending) ? 1 : 0; }));
  manager->scenario->ReleaseOrphanedRequests();
  EXPECT_EQ(queue.Request(pending).data, nullptr);
  EXPECT_EQ(queue.Request(pending).textures[0], nullptr);
}

}  // namespace
