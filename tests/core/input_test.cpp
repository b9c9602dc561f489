/*
 * Scripts raw key, button, pointer and wheel levels on the backend, then checks what the keyboard
 * and mouse objects make of them. The order is fixed: set the levels first, call Update once per
 * simulated frame, then read the resulting state. Focus changes take another path, through window
 * messages, and act on the mouse without any Update. Both input objects come from global getters,
 * so a test that loops over cases has to bring them back to a known state itself.
 */
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/dinput8.h"

namespace {

// Each frame the states set one after the other before the devices are
// read: a press and release in the same frame are what a quick click or a
// late frame brings.
struct ButtonCase {
  const char* name;
  // An empty inner list sets nothing that frame, so the last level stays in force.
  std::vector<std::vector<bool>> down;  // per frame, in the order set
  std::vector<ButtonState> expected;    // per frame
};

// A read reports at most one edge. With {true}, {false, true} the second read gives Released
// although the button ends down, and the third gives Held, not a second Pressed.
const ButtonCase kButtonCases[] = {
    {"held then released", {{true}, {true}, {true}, {false}, {false}},
     {ButtonPressed, ButtonHeld, ButtonHeld, ButtonReleased, ButtonUp}},
    {"down up down", {{true}, {false}, {true}}, {ButtonPressed, ButtonReleased, ButtonHeld}},
    {"up stays up", {{false}, {false}}, {ButtonUp, ButtonUp}},
    {"pressed and released before a read", {{true, false}, {}, {}}, {ButtonPressed, ButtonReleased, ButtonUp}},
    {"released and pressed again before a read", {{true}, {false, true}, {}, {}},
     {ButtonPressed, ButtonReleased, ButtonHeld, ButtonHeld}},
    {"a click and a press before a read: the press", {{true, false, true}, {}, {false}},
     {ButtonPressed, ButtonHeld, ButtonReleased}},
};

class InputTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    GetKeyboardInput().Create(nullptr, application->window);
    GetMouseInput().Create(nullptr, application->window, 800, 600);
  }
};

TEST_F(InputTest, KeysAndMouseButtonsFollowTheButtonRule) {
  for (const ButtonCase& c : kButtonCases) {
    SCOPED_TRACE(c.name);
    // The length comes from expected, so down needs at least as many entries or c.down[frame] runs
    // past its end.
    for (std::size_t frame = 0; frame < c.expected.size(); ++frame) {
      for (const bool down : c.down[frame]) {
        backend.SetKey(DIK_RETURN, down);
        backend.SetButtons(down, down);
      }
      GetKeyboardInput().Update();
      GetMouseInput().Update();
      EXPECT_EQ(GetKeyboardInput().state[DIK_RETURN], c.expected[frame]) << "frame " << frame;
      EXPECT_EQ(GetMouseInput().leftButton, c.expected[frame]) << "frame " << frame;
      EXPECT_EQ(GetMouseInput().rightButton, c.expected[frame]) << "frame " << frame;
      // Escape is never set, so anything but Up here means that a key spilled into another.
      EXPECT_EQ(GetKeyboardInput().state[DIK_ESCAPE], ButtonUp);
    }
    // A row may end in Held. Three reads with everything released take it through Released to Up,
    // so the next row starts clean.
    backend.SetKey(DIK_RETURN, false);
    backend.SetButtons(false, false);
    for (int frame = 0; frame < 3; ++frame) {
      GetKeyboardInput().Update();
      GetMouseInput().Update();
    }
  }
}

TEST_F(InputTest, PointerIsClampedToThirtyTwoPixelsAroundTheClientArea) {
  struct Case {
    std::int32_t x, y, expectedX, expectedY;
  };
  // With an 800 by 600 client area the limits are -32 to 832 and -32 to 632. They are inclusive:
  // (-32, 632) passes unchanged.
  const Case cases[] = {
      {-100, 300, -32, 300}, {900, 300, 832, 300}, {400, -100, 400, -32},
      {400, 700, 400, 632},  {-32, 632, -32, 632}, {10, 20, 10, 20},
  };
  for (const Case& c : cases) {
    backend.SetPointer(c.x, c.y);
    ASSERT_EQ(GetMouseInput().Update(), S_OK);
    EXPECT_EQ(GetMouseInput().x, c.expectedX) << c.x << "," << c.y;
    EXPECT_EQ(GetMouseInput().y, c.expectedY) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, WheelIsThisFramesMovement) {
  backend.AddWheel(-240);
  GetMouseInput().Update();
  EXPECT_EQ(GetMouseInput().wheel, -240);
  GetMouseInput().Update();
  EXPECT_EQ(GetMouseInput().wheel, 0);
}

TEST_F(InputTest, DeactivatedWindowFreezesTheMouseAndReadsEveryButtonUp) {
  backend.SetKey(DIK_RETURN, true);
  backend.SetButtons(true, true);
  backend.SetPointer(100, 100);
  GetKeyboardInput().Update();
  GetMouseInput().Update();
  ASSERT_EQ(GetMouseInput().leftButton, ButtonPressed);

  backend.PushEvent(WindowEventType::FocusLost);
  // The pushed event takes effect when the messages are pumped; the buttons are already up before
  // the next Update.
  PumpMessages();
  EXPECT_EQ(GetMouseInput().active, 0);
  EXPECT_EQ(GetMouseInput().leftButton, ButtonUp);
  EXPECT_EQ(GetMouseInput().rightButton, ButtonUp);

  backend.SetPointer(200, 200);
  EXPECT_EQ(GetMouseInput().Update(), E_FAIL);
  EXPECT_EQ(GetMouseInput().x, 100);
  EXPECT_EQ(GetMouseInput().leftButton, ButtonUp);
  GetKeyboardInput().Update();
  EXPECT_EQ(GetKeyboardInput().state[DIK_RETURN], ButtonUp);

  // Back in the foreground, a button still held reads as newly pressed.
  backend.PushEvent(WindowEventType::FocusGained);
  PumpMessages();
  EXPECT_EQ(GetMouseInput().active, 1);
  EXPECT_EQ(GetMouseInput().Update(), S_OK);
  EXPECT_EQ(GetMouseInput().x, 200);
  EXPECT_EQ(GetMouseInput().leftButton, ButtonPressed);
  GetKeyboardInput().Update();
  // Pressed after two reads means that the first did not yet see the key down; otherwise this one
  // would give Held.
  GetKeyboardInput().Update();
  EXPECT_EQ(GetKeyboardInput().state[DIK_RETURN], ButtonPressed);
}

TEST_F(EngineFixture, ActivationBeforeTheMouseExistsLeavesItUntouched) {
  MouseInput& mouse = GetMouseInput();
  // Held and inactive are values that an activation would change, so a handler that touched the
  // mouse would show.
  mouse.leftButton = ButtonHeld;
  mouse.active = 0;
  WindowProc(application->window, WindowMessage::Activate, 1, 0);
  EXPECT_EQ(mouse.leftButton, ButtonHeld);
  EXPECT_EQ(mouse.active, 0);

  mouse.Create(nullptr, application->window, 800, 600);
  mouse.leftButton = ButtonHeld;
  WindowProc(application->window, WindowMessage::Activate, 0, 0);
  EXPECT_EQ(mouse.leftButton, ButtonUp);
  EXPECT_EQ(mouse.active, 0);
}

}  // namespace
