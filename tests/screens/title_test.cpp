#include <memory>
#include <vector>

#include "core/load_batch.h"
#include "core/load_queue.h"
#include "drawables/sprite.h"
#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/win32_window.h"
#include "screens/title_screen.h"
#include "screens_fixture.h"

namespace {

constexpr float kAtlas = 512.0f;

class TitleTest : public ScreensFixture {
 protected:
  void TearDown() override {
    title.reset();
    ScreensFixture::TearDown();
  }

  void LoadTitle() {
    title = std::make_unique<TitleScreen>();
    ASSERT_TRUE(WithinWaitLimit([&] { return title->Load(); })) << "the title never loaded";
  }

  // Back to an idle menu with the pointer away from every control.
  void Idle() {
    title->pressedItem = -1;
    title->pressedModeButton = -1;
    title->action = -1;
    title->exitCounter = -1;
    title->hoverId = -1;
    // Two frames up: a button down again right after its release is held,
    // not pressed.
    Mouse(0, 0, false);
    Mouse(0, 0, false);
    title->sePending = 0;
  }

  // One frame of the menu's mouse handling; the requested sound stays for
  // the test to read.
  void Mouse(int x, int y, bool left) {
    Input(x, y, left);
    title->HandleMouse();
  }

  bool Lit(int item) const { return title->items[item].uLeft == 0.5f; }

  std::unique_ptr<TitleScreen> title;
};

// The three entries are queued together from the built-in tables, or not at
// all while the ring has no room for all three.
TEST_F(TitleTest, QueuesItsThreeEntriesTogetherOrNotAtAll) {
  LoadQueue& queue = GetLoadQueue();
  title = std::make_unique<TitleScreen>();
  // A slot two ahead still holds a requester's data: room for two requests.
  const std::uint32_t write = queue.writeIndex.load();
  LoadRequest& blocker = queue.Request(static_cast<int>((write + 2) % kLoadQueueSize));
  blocker.data = new std::uint8_t[1];
  EXPECT_EQ(title->Load(), E_FAIL);
  EXPECT_EQ(title->loadState, -1);
  EXPECT_EQ(queue.writeIndex.load(), write);
  delete[] blocker.data;
  blocker.data = nullptr;

  EXPECT_EQ(title->Load(), E_FAIL);
  EXPECT_EQ(title->loadState, titleSlots[2]);
  const LoadEntry entries[3] = {{1, 7}, {1, 8}, {5, 10}};
  for (int i = 0; i < 3; ++i) {
    const ArchiveIndex& index = queue.tables.indexes[entries[i].archive - 1][entries[i].entry];
    EXPECT_EQ(queue.Request(titleSlots[i]).offset, index.offset) << i;
    EXPECT_EQ(queue.Request(titleSlots[i]).size, index.size) << i;
  }
  ASSERT_TRUE(WithinWaitLimit([&] { return title->Load(); }));
  EXPECT_NE(title->texture->texture, nullptr);
  EXPECT_NE(title->background->holder->texture, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(queue.Request(titleSlots[i]).data, nullptr) << i;
}

TEST_F(TitleTest, MusicRoomItemIsGreyedBelowUnlockLevelSeven) {
  for (std::int32_t level : {7, 0, 6}) {
    SCOPED_TRACE(level);
    systemData.unlockLevel = level;
    LoadTitle();
    const float row = level == 7 ? 144.0f : 360.0f;
    EXPECT_EQ(title->items[4].vTop, row / kAtlas);
    Idle();
    // Hovering shows the right half of the same row.
    Mouse(600, 360, false);
    EXPECT_TRUE(Lit(4));
    EXPECT_EQ(title->items[4].vTop, row / kAtlas);
    // A greyed item refuses its release with sound 3 and no action.
    title->sePending = 0;
    Mouse(600, 360, true);
    Mouse(600, 360, false);
    EXPECT_EQ(title->action, level == 7 ? 4 : -1);
    EXPECT_EQ(title->seIndex, level == 7 ? 0 : 3);
    EXPECT_EQ(title->sePending, 1);
    EXPECT_EQ(title->pressedItem, level == 7 ? 4 : -1);
  }
}

// Presses and releases of the items: where a press arms, where a release
// acts, and what each one requests.
TEST_F(TitleTest, ItemsArmOnTheirHoverRowAndActOnARelease) {
  LoadTitle();
  struct Frame {
    int x, y;
    bool left;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    int pressedItem, action, sePending, seIndex;
  };
  const Case cases[] = {
      {"the hover row starts a pixel above the item", {{600, 199, true}}, 0, -1, 0, 0},
      {"a pixel above that misses", {{600, 198, true}}, -1, -1, 0, 0},
      {"y 236 is below item 0's hover row: item 1", {{600, 236, true}}, 1, -1, 0, 0},
      {"a release on the bottom edge acts", {{600, 210, true}, {600, 236, false}}, 0, 0, 1, 1},
      {"held, nothing happens", {{600, 210, true}, {600, 210, true}, {600, 300, true}}, 0, -1, 0, 0},
      {"a release outside ends the press", {{600, 210, true}, {600, 237, false}}, -1, -1, 0, 0},
      {"the save and load screen", {{600, 250, true}, {600, 250, false}}, 1, 1, 1, 0},
      {"item 5 only ends the press", {{600, 380, true}, {600, 380, false}}, -1, -1, 0, 0},
      {"quit", {{600, 410, true}, {600, 410, false}}, 6, 6, 1, 0},
      {"below the items", {{600, 430, true}}, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Idle();
    for (const Frame& f : c.frames) Mouse(f.x, f.y, f.left);
    EXPECT_EQ(title->pressedItem, c.pressedItem);
    EXPECT_EQ(title->action, c.action);
    EXPECT_EQ(title->exitCounter, c.action == -1 ? -1 : 0);
    EXPECT_EQ(title->sePending, c.sePending);
    if (c.sePending != 0) {
      EXPECT_EQ(title->seIndex, c.seIndex);
    }
  }
}

TEST_F(TitleTest, HoverLightsTheFirstItemAndRequestsOneSoundPerNewItem) {
  LoadTitle();
  Idle();
  // Rows 319..331 belong to the hover rows of items 2 and 3: 2 wins.
  Mouse(600, 325, false);
  EXPECT_TRUE(Lit(2));
  EXPECT_FALSE(Lit(3));
  EXPECT_EQ(title->hoverId, 2);
  EXPECT_EQ(title->sePending, 1);
  EXPECT_EQ(title->seIndex, 2);

  // While a sound is pending no other is requested, and the next item waits.
  Mouse(600, 345, false);
  EXPECT_TRUE(Lit(3));
  EXPECT_EQ(title->hoverId, 2);
  title->sePending = 0;
  Mouse(600, 345, false);
  EXPECT_EQ(title->hoverId, 3);
  EXPECT_EQ(title->sePending, 1);

  struct Step {
    int x, y;
    int hoverId;
    bool requests;
  };
  const Step steps[] = {
      {600, 350, 3, false},  // the same item
      {600, 325, 2, true},   // another item
      {600, 325, 2, false},
      {100, 100, -1, false},  // off every control
      {600, 325, 2, true},    // the same item again, after leaving
      {650, 430, 7, true},    // the left display-mode button
      {700, 430, 8, true},    // the right one
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.y);
    title->sePending = 0;
    Mouse(step.x, step.y, false);
    EXPECT_EQ(title->hoverId, step.hoverId);
    EXPECT_EQ(title->sePending, step.requests ? 1 : 0);
  }
}

// The toggle shows the mode in force, or the picture of the hovered button
// with the label lit.
TEST_F(TitleTest, ToggleShowsTheModeInForceUnlessAButtonIsHovered) {
  const float windowed = 256.0f / kAtlas;
  const float fullScreen = 384.0f / kAtlas;
  for (std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    GetGraphicsDevice().displayMode = mode;
    LoadTitle();
    const float inForce = mode == 1 ? fullScreen : windowed;
    EXPECT_EQ(title->modeToggle->uLeft, inForce);
    Idle();
    EXPECT_EQ(title->modeToggle->uLeft, inForce);
    EXPECT_FALSE(Lit(7));
    // Item 6's hover row reaches down to 427 and wins over the buttons.
    Mouse(687, 427, false);
    EXPECT_EQ(title->modeToggle->uLeft, inForce);
    Mouse(687, 428, false);  // the shared edge belongs to the left button
    EXPECT_EQ(title->modeToggle->uLeft, fullScreen);
    EXPECT_TRUE(Lit(7));
    Mouse(732, 451, false);
    EXPECT_EQ(title->modeToggle->uLeft, windowed);
    Mouse(733, 451, false);
    EXPECT_EQ(title->modeToggle->uLeft, inForce);
    EXPECT_FALSE(Lit(7));
  }
  GetGraphicsDevice().displayMode = 0;
}

// A release inside a display-mode button switches the mode on a new
// Direct3D object, without sound 0; a failed switch changes nothing.
TEST_F(TitleTest, DisplayModeButtonsSwitchTheModeOnARelease) {
  LoadTitle();
  GraphicsDevice& graphics = GetGraphicsDevice();
  struct Case {
    const char* name;
    int pressX, releaseX, releaseY;
    bool video;
    int modeAfter, newObjects;
    bool switches;
  };
  const Case cases[] = {
      {"left: full screen", 650, 660, 440, true, 1, 1, true},
      {"left again: the mode in force", 650, 650, 440, true, 1, 1, false},
      {"right: windowed", 700, 700, 440, true, 0, 1, true},
      {"released outside", 650, 650, 452, true, 0, 0, false},
      {"no new Direct3D object", 650, 650, 440, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Idle();
    backend.SetVideoAvailable(c.video);
    IDirect3D9* const before = graphics.direct3D;
    const std::uint32_t creates = Direct3DCreateCount();
    const int switches = backend.DisplayModeChanges();
    Mouse(c.pressX, 440, true);
    EXPECT_EQ(title->pressedItem, 7);
    Mouse(c.releaseX, c.releaseY, false);
    EXPECT_EQ(title->pressedItem, -1);
    EXPECT_EQ(title->sePending, 0);
    EXPECT_EQ(graphics.displayMode, c.modeAfter);
    EXPECT_EQ(backend.DisplayMode(), c.modeAfter);
    EXPECT_EQ(backend.DisplayModeChanges() != switches, c.switches);
    EXPECT_EQ(graphics.direct3D != before, c.newObjects == 1);
    EXPECT_NE(graphics.direct3D, nullptr);
    if (c.video) {
      EXPECT_EQ(Direct3DCreateCount() - creates, static_cast<std::uint32_t>(c.newObjects));
    }
    Mouse(100, 100, false);
    EXPECT_EQ(title->modeToggle->uLeft, (c.modeAfter == 1 ? 384.0f : 256.0f) / kAtlas);
  }
  backend.SetVideoAvailable(true);
}

// Each action runs on the 60th update after its release.
TEST_F(TitleTest, ActionRunsSixtyFramesAfterTheRelease) {
  systemData.unlockLevel = 7;
  LoadTitle();
  struct Case {
    int y;
    std::int32_t scene;  // -1: the program ends
  };
  const Case cases[] = {{210, SceneEnterGame},    {250, SceneEnterSaveLoad},  {310, SceneEnterConfig},
                        {340, SceneEnterGallery}, {360, SceneEnterMusicRoom}, {410, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    Idle();
    currentScene = SceneTitle;
    Input(600, c.y, true);
    title->Update();
    Input(600, c.y, false);
    title->Update();  // the release frame
    EXPECT_EQ(title->exitCounter, 1);
    for (int frame = 1; frame < 60; ++frame) {
      Input(100, 100, true);  // the menu takes no input any more
      title->Update();
    }
    EXPECT_EQ(currentScene, SceneTitle);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message) && message.message == WindowMessage::Quit);
    title->Update();
    if (c.scene == -1) {
      ASSERT_TRUE(PeekMessageA(&message));
      EXPECT_EQ(message.message, WindowMessage::Quit);
      EXPECT_EQ(message.wParam, 0u);
    } else {
      EXPECT_EQ(currentScene, c.scene);
    }
  }
}

}  // namespace
