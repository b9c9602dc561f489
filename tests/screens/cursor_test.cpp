#include <vector>

#include "drawables/square2d.h"
#include "screens/mouse_cursor.h"
#include "screens/right_option.h"
#include "screens_fixture.h"

namespace {

constexpr Color kSheet = 0xFFFF0000u;  // the cursor sheet, red
constexpr Color kIcon = 0xFF00FF00u;   // the wait icon, green
constexpr Color kAtlas = 0xFF0000FFu;  // the menu atlas, blue

class CursorTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    cursor = new MouseCursor;
    currentScene = SceneTitle;
  }
  void TearDown() override {
    delete cursor;
    ScreensFixture::TearDown();
  }

  void GivePictures() { cursor->Init(SolidTexture(128, 128, kSheet), SolidTexture(64, 32, kIcon), SolidTexture(512, 512, kAtlas)); }

  void Frame(int x, int y, bool left = false, bool right = false) {
    Input(x, y, left, right);
    cursor->Update();
  }

  std::uint32_t DrawnAt(int x, int y) {
    return DrawOnBlack([&] { cursor->Draw(); })[static_cast<std::size_t>(y * 800 + x)];
  }

  MouseCursor* cursor = nullptr;
};

// 600 idle frames hide the cursor; only a move in both axes or a button that
// is not up counts as activity.
TEST_F(CursorTest, HidesAfterSixHundredIdleFramesAndShowsOnActivity) {
  struct Case {
    const char* name;
    int x, y;
    bool left, right;
    bool shown;
  };
  const Case cases[] = {
      {"a diagonal move", 101, 101, false, false, true}, {"a horizontal move", 130, 100, false, false, false},
      {"a vertical move", 100, 130, false, false, false}, {"the left button", 100, 100, true, false, true},
      {"the right button", 100, 100, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame(50, 50);
    Frame(50, 50);
    Frame(100, 100);  // active: the count starts again
    ASSERT_EQ(cursor->shown, 1);
    for (int frame = 1; frame < 600; ++frame) Frame(100, 100);
    EXPECT_EQ(cursor->shown, 1);
    Frame(100, 100);
    EXPECT_EQ(cursor->shown, 0);
    Frame(c.x, c.y, c.left, c.right);
    EXPECT_EQ(cursor->shown, c.shown ? 1 : 0);
  }
}

TEST_F(CursorTest, TopLeftStopsAtTheRightAndBottomEdgesOnly) {
  struct Case {
    int x, y;
    float expectedX, expectedY;
  };
  // The mouse keeps the pointer within -32..832 and -32..632.
  const Case cases[] = {{900, 700, 800, 600}, {810, 599, 800, 599}, {-50, -50, -32, -32}, {400, 300, 400, 300}};
  for (const Case& c : cases) {
    Frame(c.x, c.y);
    EXPECT_EQ(cursor->position[0], c.expectedX) << c.x;
    EXPECT_EQ(cursor->position[1], c.expectedY) << c.y;
  }
}

TEST_F(CursorTest, AnimatesSevenCellsOfFiveFramesEveryNinetyFrames) {
  std::vector<int> expected;
  expected.insert(expected.end(), 90, 0);
  for (int cell = 1; cell <= 7; ++cell) expected.insert(expected.end(), 5, cell);
  // Later runs: the frame of the return, 90 of rest and 4 more while the
  // timer, counted on after its reset, comes round to the next cell.
  expected.insert(expected.end(), 1 + 90 + 4, 0);
  expected.insert(expected.end(), 5, 1);
  std::vector<int> cells;
  for (std::size_t frame = 0; frame < expected.size(); ++frame) {
    Frame(200, 200, true);  // a button held: never idle
    cells.push_back(cursor->animationFrame);
  }
  EXPECT_EQ(cells, expected);
  // The texture coordinates follow the cell: cell 1 is the second of the top row.
  EXPECT_EQ(cursor->uLeft, 0.25f);
  EXPECT_EQ(cursor->vTop, 0.0f);

  // Hidden, the cursor rests on cell 0; shown again it runs the first run's
  // timing.
  Frame(200, 200);  // the release frame is not idle
  for (int frame = 0; frame < 600; ++frame) Frame(200, 200);
  ASSERT_EQ(cursor->shown, 0);
  EXPECT_EQ(cursor->animationFrame, 0);
  EXPECT_EQ(cursor->uLeft, 0.0f);
  for (int frame = 0; frame < 90; ++frame) Frame(200, 200, true);
  EXPECT_EQ(cursor->animationFrame, 0);
  Frame(200, 200, true);
  EXPECT_EQ(cursor->animationFrame, 1);
}

TEST_F(CursorTest, WaitIconPulsesAtThePointerInPlaceOfTheCursor) {
  GivePictures();
  // Cursor mode: the sheet at the pointer.
  Frame(300, 200);
  EXPECT_EQ(DrawnAt(310, 210), kSheet);

  cursorMode = 2;
  std::vector<int> fadeStarts;
  for (int update = 1; update <= 140; ++update) {
    const bool starts = cursor->waitIcon->state == 0 || cursor->waitIcon->state == 1;
    Frame(300, 200);
    if (starts) fadeStarts.push_back(update);
  }
  EXPECT_EQ(fadeStarts, (std::vector<int>{47, 93, 139}));
  // Two updates into a fade the icon is faint; at its end it is opaque.
  EXPECT_NEAR(cursor->waitIcon->quad->colour[3], 2.0f / 45.0f, 1e-5f);
  for (int update = 0; update < 43; ++update) Frame(300, 200);
  EXPECT_EQ(cursor->waitIcon->quad->colour[3], 1.0f);
  const std::vector<std::uint32_t> frame = DrawOnBlack([&] { cursor->Draw(); });
  EXPECT_EQ(frame[205 * 800 + 330], kIcon);      // the icon's top-left at the pointer
  EXPECT_EQ(frame[569 * 800 + 741], 0xFF000000u);  // not at its place of creation
  for (std::uint32_t pixel : frame) ASSERT_NE(pixel, kSheet) << "no cursor with the wait icon";
}

// Outside the game scenes an open menu is updated but gets no input and is
// not drawn; in them it is drawn under the cursor.
TEST_F(CursorTest, MenuOutsideTheGameIsUpdatedButNeitherDrawnNorGivenInput) {
  GivePictures();
  cursorMode = 1;
  cursor->menu->pressIndicatorShown = 1;  // nothing is pressed: the update hides it
  Frame(600, 300, false, true);
  EXPECT_EQ(cursor->menu->pressIndicatorShown, 0);
  EXPECT_EQ(cursorMode, 1) << "a right press outside the game does not close the menu";
  EXPECT_EQ(DrawnAt(700, 450), 0xFF000000u);
  EXPECT_EQ(DrawnAt(605, 305), kSheet);

  currentScene = SceneGame;
  EXPECT_EQ(DrawnAt(700, 450), kAtlas);
  EXPECT_EQ(DrawnAt(605, 305), kSheet);
}

}  // namespace
