#include "core/save_data.h"
#include "drawables/square2d.h"
#include "screens/mouse_cursor.h"
#include "screens/right_option.h"
#include "screens_fixture.h"

namespace {

constexpr Color kAtlas = 0xFF0000FFu;
constexpr float kPixel = 1.0f / 512.0f;

// The menu on its own: one frame is the input, HandleInput, then the update
// (which starts and clears the requested sound); Press and Release leave the
// sound request of their frame for the test to read.
class MenuTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    currentScene = SceneGame;
    cursorMode = 1;
  }

  void Frame(int x, int y, bool left = false, bool right = false) {
    Press(x, y, left, right);
    menu.Update();
  }
  void Press(int x, int y, bool left = true, bool right = false) {
    Input(x, y, left, right);
    menu.HandleInput();
  }
  // The pointer brought to (x, y) with the button up, then a press and a
  // release there; the release frame's request stays unplayed.
  void Click(int x, int y) {
    Frame(x, y);
    Frame(x, y);
    Frame(x, y, true);
    Press(x, y, false);
  }

  float CellX(int button) const { return menu.buttons[button].uLeft / kPixel; }

  RightOption menu;
};

TEST_F(MenuTest, ButtonsActOnAReleaseInside) {
  struct Case {
    const char* name;
    int x, y;
    std::int32_t scene, mode, confirmOpen;
  };
  const Case cases[] = {
      {"return to title opens the dialog", 600, 290, SceneGame, 1, 1},
      {"return to title over the full-screen button", 700, 305, SceneGame, 1, 1},
      {"settings", 600, 340, SceneEnterConfigFromGame, 1, 0},
      {"settings over the save button", 600, 352, SceneEnterConfigFromGame, 1, 0},
      {"save", 600, 365, SceneRequestThumbnail, 1, 0},
      {"close", 600, 450, SceneGame, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    currentScene = SceneGame;
    cursorMode = 1;
    menu.Reset();
    Click(c.x, c.y);
    EXPECT_EQ(currentScene, c.scene);
    EXPECT_EQ(cursorMode, c.mode);
    EXPECT_EQ(menu.confirmOpen, c.confirmOpen);
    EXPECT_EQ(menu.soundPending, 1);
    EXPECT_EQ(menu.soundIndex, 0);
    EXPECT_EQ(menu.pressedButton, c.confirmOpen == 1 ? 0 : -1);
  }
  // A release outside only drops the press.
  menu.Reset();
  Frame(600, 340);
  Frame(600, 340);
  Frame(600, 340, true);
  EXPECT_EQ(menu.pressedButton, 4);
  EXPECT_EQ(menu.pressIndicatorShown, 1);
  EXPECT_EQ(menu.pressIndicator->position[1], 324.0f);
  menu.soundPending = 0;
  Press(600, 500, false);
  EXPECT_EQ(menu.pressedButton, -1);
  EXPECT_EQ(menu.soundPending, 0);
  menu.Update();
  EXPECT_EQ(menu.pressIndicatorShown, 0);
}

TEST_F(MenuTest, ConfirmDialogYesGoesToTheTitleAndNoClosesOnlyTheDialog) {
  struct Case {
    const char* name;
    int y;  // the answers overlap on 339..351, where yes wins
    std::int32_t scene, sound;
  };
  const Case cases[] = {{"yes", 320, SceneEnterTitle, 0}, {"yes on the overlap", 345, SceneEnterTitle, 0},
                        {"no", 360, SceneGame, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    currentScene = SceneGame;
    menu.Reset();
    Click(600, 290);
    ASSERT_EQ(menu.confirmOpen, 1);
    menu.Update();
    Frame(560, c.y);
    EXPECT_EQ(menu.hoverId, c.y < 352 ? 16 : 17);
    Frame(560, c.y, true);
    EXPECT_EQ(menu.popupIndicatorShown, 1);
    Press(560, c.y, false);
    EXPECT_EQ(currentScene, c.scene);
    EXPECT_EQ(menu.soundIndex, c.sound);
    EXPECT_EQ(menu.confirmOpen, 0);
    EXPECT_EQ(menu.pressedButton, -1);
    EXPECT_EQ(menu.popupIndicatorShown, 0);
    EXPECT_EQ(cursorMode, 1);
    menu.Update();
    EXPECT_EQ(menu.pressIndicatorShown, 0);
  }
  // A release off both answers keeps the dialog.
  menu.Reset();
  Click(600, 290);
  menu.Update();
  Frame(560, 320);
  Frame(560, 320, true);
  Press(700, 320, false);
  EXPECT_EQ(menu.confirmOpen, 1);
  EXPECT_EQ(menu.pressedConfirmButton, -1);
}

TEST_F(MenuTest, RightPressClosesTheMenuEvenWithTheDialogOpen) {
  Click(600, 290);
  menu.Update();
  ASSERT_EQ(menu.confirmOpen, 1);
  Frame(560, 320, false, true);
  EXPECT_EQ(cursorMode, 4);
  EXPECT_EQ(menu.confirmOpen, 0);
  EXPECT_EQ(menu.pressedButton, -1);
  EXPECT_EQ(currentScene, SceneGame);
}

// The display buttons: a pair of radio buttons lighting the mode in force;
// each release makes a new Direct3D object, and neither plays sound 0.
TEST_F(MenuTest, DisplayButtonsLightTheModeInForceAndSwitchIt) {
  GraphicsDevice& graphics = GetGraphicsDevice();
  Frame(100, 100);
  EXPECT_EQ(CellX(3), 439.0f);  // windowed lit
  EXPECT_EQ(CellX(2), 148.0f);
  EXPECT_EQ(CellX(1), 0.0f);
  Frame(700, 320);  // hovering full screen lights it and the label
  EXPECT_EQ(CellX(2), 404.0f);
  EXPECT_EQ(CellX(3), 183.0f);
  EXPECT_EQ(CellX(1), 256.0f);

  struct Case {
    int x;
    std::int32_t mode;
    bool switches;
  };
  const Case cases[] = {{700, 1, true}, {700, 1, false}, {740, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const std::uint32_t creates = Direct3DCreateCount();
    const int switches = backend.DisplayModeChanges();
    Frame(c.x, 320);
    Frame(c.x, 320, true);
    EXPECT_EQ(menu.pressIndicator->position[0], 540.0f);  // at the label
    Press(c.x, 320, false);
    EXPECT_EQ(menu.soundPending, 0);
    EXPECT_EQ(Direct3DCreateCount() - creates, 1u);
    EXPECT_EQ(graphics.displayMode, c.mode);
    EXPECT_EQ(backend.DisplayModeChanges() != switches, c.switches);
    Frame(100, 100);
    EXPECT_EQ(CellX(2), c.mode == 1 ? 404.0f : 148.0f);
    EXPECT_EQ(CellX(3), c.mode == 1 ? 183.0f : 439.0f);
  }
  // Without a new Direct3D object nothing is switched.
  backend.SetVideoAvailable(false);
  Click(700, 320);
  EXPECT_EQ(graphics.displayMode, 0);
  EXPECT_NE(graphics.direct3D, nullptr);
  backend.SetVideoAvailable(true);
}

// The slider: a tick takes the pointer from 6 pixels left of its x over 36
// pixels, tick 0 winning where they overlap; the knob follows in the same
// update, and the drag ends on the first update after the release.
TEST_F(MenuTest, SliderSetsTheTextSpeedWhileDragged) {
  const float x0 = menu.tickX[0];
  ASSERT_EQ(x0, 598.0f);
  Frame(592, 400);
  Frame(592, 400);
  Frame(592, 400, true);
  EXPECT_EQ(menu.sliderDrag, 1);
  EXPECT_EQ(textWaitLevel, 6);
  EXPECT_EQ(menu.pressIndicatorShown, 1);
  EXPECT_EQ(menu.pressIndicator->position[1], 372.0f);  // at the text-speed label

  struct Step {
    int x, y;
    std::int32_t level;
    int knobTick;
  };
  const Step steps[] = {
      {628, 400, 6, 0},   // x0 + 30
      {629, 400, 2, 1},   // x0 + 31
      {700, 420, 2, 1},   // below the tick rows: no change
      {646, 416, 1, 2},   // tick 2 from x0 + 26 + 16 .. on the last row
      {677, 400, -1, 4},  // x0 + 79: tick 4
      {693, 400, -2, 5},  // x0 + 95: tick 5
      {724, 400, -3, 6},  // the right end of tick 6
      {725, 400, -3, 6},  // beyond it: no change
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.x);
    Frame(step.x, step.y, true);
    EXPECT_EQ(textWaitLevel, step.level);
    EXPECT_EQ(menu.knob->position[0], menu.tickX[step.knobTick]);
    EXPECT_EQ(menu.knob->position[1], 396.0f);
  }
  Frame(661, 400);  // the release frame still sets the level
  EXPECT_EQ(textWaitLevel, 0);
  EXPECT_EQ(menu.sliderDrag, 1);
  Frame(600, 400);
  EXPECT_EQ(menu.sliderDrag, -1);
  EXPECT_EQ(textWaitLevel, 0);
  EXPECT_EQ(menu.pressIndicatorShown, 0);

  // A level that matches no tick leaves the knob where it is.
  textWaitLevel = 5;
  Frame(100, 100);
  EXPECT_EQ(menu.knob->position[0], menu.tickX[3]);
}

TEST_F(MenuTest, TickZeroKeepsItsHoverIdWhenThePointerLeavesTheTicks) {
  Frame(592, 400);
  Frame(592, 400);
  Press(592, 400);
  EXPECT_EQ(menu.hoverId, 9);
  EXPECT_EQ(menu.soundPending, 1);
  menu.Update();
  struct Step {
    int x, y;
    std::int16_t hoverId;
    bool sound;
  };
  const Step steps[] = {
      {592, 430, 9, false},  // off the ticks: tick 0's id stays
      {592, 400, 9, false},  // back on tick 0: silent
      {630, 400, 10, true},  // tick 1
      {630, 430, -1, false},
      {630, 400, 10, true},  // back on tick 1: heard again
      {592, 400, 9, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.x * 1000 + step.y);
    Press(step.x, step.y);
    EXPECT_EQ(menu.hoverId, step.hoverId);
    EXPECT_EQ(menu.soundPending, step.sound ? 1 : 0);
    menu.Update();
  }
}

// Through the cursor in the game: a right press opens the menu for the next
// frame; a right press in it closes it, shown once more.
class MenuOpenerTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    cursor = new MouseCursor;
    cursor->Init(SolidTexture(128, 128, 0xFFFF0000u), SolidTexture(64, 32, 0xFF00FF00u), SolidTexture(512, 512, kAtlas));
    currentScene = SceneGame;
  }
  void TearDown() override {
    delete cursor;
    ScreensFixture::TearDown();
  }
  void Frame(int x, int y, bool left = false, bool right = false) {
    Input(x, y, left, right);
    cursor->Update();
  }
  bool MenuDrawn() { return DrawOnBlack([&] { cursor->Draw(); })[450 * 800 + 700] == kAtlas; }

  MouseCursor* cursor = nullptr;
};

TEST_F(MenuOpenerTest, RightPressOpensAndClosesTheMenuInTheGameScenes) {
  for (std::int32_t scene : {SceneGame, SceneGameResumed}) {
    SCOPED_TRACE(scene);
    currentScene = scene;
    cursor->menu->hoverId = 3;
    Frame(100, 100, false, true);
    EXPECT_EQ(cursorMode, 1);
    EXPECT_EQ(cursor->menu->hoverId, -1) << "opened in its reset state";
    EXPECT_TRUE(MenuDrawn());
    Frame(100, 100, false, true);  // held: the press that opened it does not close it
    EXPECT_EQ(cursorMode, 1);
    Frame(100, 100);
    Frame(100, 100);
    Frame(100, 100, false, true);
    EXPECT_EQ(cursorMode, 4);
    EXPECT_TRUE(MenuDrawn()) << "shown for one more frame";
    Frame(100, 100, false, true);
    EXPECT_EQ(cursorMode, 0);
    EXPECT_FALSE(MenuDrawn());
    Frame(100, 100);
    Frame(100, 100);
  }
  // Elsewhere the right button opens nothing.
  currentScene = SceneTitle;
  Frame(100, 100, false, true);
  EXPECT_EQ(cursorMode, 0);
  // A menu shown without input (3) takes input again from the next update.
  currentScene = SceneGame;
  cursorMode = 3;
  Frame(100, 100);
  EXPECT_EQ(cursorMode, 1);
}

}  // namespace
