/*
 * Drives a message window, its button strip, its click-wait sign and the auto-mode bar one frame
 * at a time, and checks positions, texture coordinates, fades and return codes. Pointer and key
 * states go straight into the shared input objects, and then the object under test is updated
 * once. Edges such as pressed or released are not worked out from earlier frames, so each test has
 * to write a plausible sequence itself. The strip, the sign and the bar remember earlier frames,
 * which makes the order and number of updates part of what is tested.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/keyboard_input.h"
#include "core/mouse_input.h"
#include "text/auto_mode_icon.h"
#include "text/message_window.h"
#include "text/text_caption.h"
#include "text_test_support.h"

namespace {

// Index of Enter in the keyboard's state array, which SetInput writes directly.
constexpr int kEnter = 0x1C;

// GoogleTest builds a new fixture, and with it a new window, for each test and each parameter. The
// input objects outlive the fixture, so they are put back to "up" on both sides of a test.
class MessageWindowTest : public text_test::TextTest {
 protected:
  // The base fixture is set up before the window is made. The window gets no texture, since these
  // tests read its fields and never its pixels.
  void SetUp() override {
    TextTest::SetUp();
    window_.Init(nullptr, 792, 116, 14.0f, 472.0f);
    ResetMessageWindowGlobals();
    SetInput(0, 0, ButtonUp, ButtonUp);
  }
  // Lets go of the button and Enter, so that the next test does not start with one of them still
  // held.
  void TearDown() override {
    SetInput(0, 0, ButtonUp, ButtonUp);
    TextTest::TearDown();
  }

  // Replaces the whole input of a frame: whatever a caller does not want pressed must be passed as
  // ButtonUp. The mouse field has a type of its own, hence the cast from int.
  static void SetInput(int x, int y, int left, int enter) {
    MouseInput& mouse = GetMouseInput();
    mouse.x = x;
    mouse.y = y;
    mouse.leftButton = static_cast<decltype(mouse.leftButton)>(left);
    GetKeyboardInput().state[kEnter] = enter;
  }

  MessageWindow window_;
};

TEST_F(MessageWindowTest, InitLaysOutTheDefaultRectangleHidden) {
  struct Expected {
    float x, y, w, h;
  };
  // Corners first (top left, top right, bottom left, bottom right), then the left, right, top and
  // bottom edges and the centre. Left slices are 32 wide and right ones 64, and the top and bottom
  // rows are 32 high. For 792 x 116 at (14, 472) the right column starts at 14 + 792 - 64 = 742,
  // and the centre is 792 - 32 - 64 = 696 by 116 - 64 = 52.
  const Expected slices[9] = {
      {14, 472, 32, 32}, {742, 472, 64, 32}, {14, 556, 32, 32}, {742, 556, 64, 32}, {14, 504, 32, 52},
      {742, 504, 64, 52}, {46, 472, 696, 32}, {46, 556, 696, 32}, {46, 504, 696, 52},
  };
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(window_.frame[i].position[0], slices[i].x) << i;
    EXPECT_EQ(window_.frame[i].position[1], slices[i].y) << i;
    EXPECT_EQ(window_.frame[i].size[0], slices[i].w) << i;
    EXPECT_EQ(window_.frame[i].size[1], slices[i].h) << i;
  }
  // The buttons hang on the right edge: 14 + 792 - 31 = 775. With the narrower window below, the
  // same distance gives 14 + 766 - 31 = 749.
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(window_.buttonStrip->buttons[n].position[0], 775.0f);
    EXPECT_EQ(window_.buttonStrip->buttons[n].position[1], 480.0f + 20.0f * n);
  }
  EXPECT_EQ(window_.indicator->quads[0].position[0], 773.0f);
  EXPECT_EQ(window_.indicator->quads[0].position[1], 568.0f);
  EXPECT_EQ(window_.visible, 0);
  // A hidden window refuses to draw and reports it through its result.
  EXPECT_EQ(window_.Draw(), E_FAIL);

  // Moves the sign on from its start, so that the checks after SetRect can tell a restart from a
  // sign that never ran.
  for (int i = 0; i < 30; ++i) window_.indicator->Update();
  window_.SetRect(14.0f, 472.0f, 766, 116, 1);
  EXPECT_EQ(window_.buttonStrip->buttons[0].position[0], 749.0f);
  // The click-wait sign starts over with quad 0.
  EXPECT_EQ(window_.indicator->index, 0u);
  EXPECT_EQ(window_.indicator->state, 0u);
  EXPECT_EQ(window_.visible, 1);
  // Type 2 fades the frame and the buttons in over one frame.
  window_.SetRect(14.0f, 472.0f, 766, 116, 2);
  EXPECT_EQ(window_.fadeLength, 1u);
  EXPECT_EQ(window_.buttonStrip->buttons[2].fadeLength, 1u);

  // Zero position and size fall back to the defaults; type 1 fades in over 7
  // frames, type 3 shows the window with its alpha as it was.
  window_.SetRect(0.0f, 0.0f, 0, 0, 1);
  EXPECT_EQ(window_.position[0], 14.0f);
  EXPECT_EQ(window_.position[1], 472.0f);
  EXPECT_EQ(window_.size[0], 792.0f);
  EXPECT_EQ(window_.size[1], 116.0f);
  EXPECT_EQ(window_.fadeLength, 7u);
  EXPECT_EQ(window_.buttonStrip->buttons[0].fadeLength, 7u);
  // An alpha that is neither end of a fade shows whether type 3 leaves it alone.
  window_.colour[3] = 0.25f;
  window_.SetRect(14.0f, 472.0f, 792, 116, 3);
  EXPECT_EQ(window_.visible, 1);
  EXPECT_EQ(window_.colour[3], 0.25f);
  EXPECT_EQ(window_.fadeType, 3);
}

// The first update after a fade in starts also has alpha 0, the same alpha as a finished fade out.
// The window must tell the two apart, which it does by having been fully shown in between.
TEST_F(MessageWindowTest, FadedOutComesOnlyAfterTheFrameWasFullyShown) {
  window_.SetRect(14.0f, 472.0f, 792, 116, 1);
  window_.Update();
  EXPECT_EQ(window_.fadedOut, 0);  // at alpha 0, but not yet shown
  // The slices take the frame's colour as it fades.
  for (int i = 0; i < 3; ++i) window_.Update();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(window_.frame[i].colour[3], window_.colour[3]) << i;
  EXPECT_LT(window_.colour[3], 1.0f);
  // Makes nine updates in all, past the end of the 7-frame fade in.
  for (int i = 0; i < 5; ++i) window_.Update();
  EXPECT_EQ(window_.fullyShown, 1);
  EXPECT_EQ(window_.fadedOut, 0);

  window_.previousTop = 472.0f;
  window_.previousHeight = 116.0f;
  window_.ResetAndFadeOut();
  int updates = 0;
  // The cap turns a fade that never ends into a failed check instead of an endless loop.
  while (window_.fadedOut == 0 && updates < 100) {
    window_.Update();
    ++updates;
  }
  // Once the 15 frames of the fade have gone.
  EXPECT_GT(updates, 15);
  EXPECT_LT(updates, 100);
}

// One frame of input: pointer, left button and Enter, and the expected result.
struct InputStep {
  int x, y, left, enter;
  std::int16_t result;
};

// One named sequence. The name becomes part of the test's name, so it has to be unique and made of
// letters and digits.
struct InputCase {
  const char* name;
  std::vector<InputStep> steps;
};

class ButtonInputTest : public MessageWindowTest, public testing::WithParamInterface<InputCase> {};

// Results seen in the sequences: a number from 0 up is the button that fires in this frame, -2
// means that a button is hovered or a press is being followed but nothing fires, and -1 means that
// the strip has nothing to do with the input.
TEST_P(ButtonInputTest, FollowsTheSequence) {
  const auto& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SetInput(steps[i].x, steps[i].y, steps[i].left, steps[i].enter);
    // Called exactly once per step, because the strip counts held frames and remembers where a
    // press began.
    EXPECT_EQ(window_.buttonStrip->HandleInput(), steps[i].result) << "frame " << i;
  }
}

// Buttons at x 775..786, y 480..497 (0), 500..517 (1), 520..537 (2).
std::vector<InputStep> HeldOnButtonZero() {
  // Button 0 fires while held, not on release: at the first held frame, then after 29 silent
  // frames at the 31st, and from there on at the next one too. The release itself gives only -2.
  std::vector<InputStep> steps = {{780, 485, ButtonPressed, ButtonUp, -2}, {780, 485, ButtonHeld, ButtonUp, 0}};
  for (int i = 0; i < 29; ++i) steps.push_back({780, 485, ButtonHeld, ButtonUp, -2});
  steps.push_back({780, 485, ButtonHeld, ButtonUp, 0});
  steps.push_back({780, 485, ButtonHeld, ButtonUp, 0});
  steps.push_back({780, 485, ButtonReleased, ButtonUp, -2});
  steps.push_back({0, 0, ButtonUp, ButtonUp, -1});
  return steps;
}

// Held on button 0 and moved off it: the press ends, and held back on the
// button nothing repeats.
std::vector<InputStep> HeldOffButtonZero() {
  // The frame that leaves the button still gives -2, and only the ones after it give -1. Both runs
  // of 35 frames are longer than the 29 silent frames before a repeat, so a hold counter still
  // running would show up as a 0.
  std::vector<InputStep> steps = {{780, 485, ButtonPressed, ButtonUp, -2}, {780, 485, ButtonHeld, ButtonUp, 0}};
  steps.push_back({700, 485, ButtonHeld, ButtonUp, -2});
  for (int i = 0; i < 35; ++i) steps.push_back({700, 485, ButtonHeld, ButtonUp, -1});
  for (int i = 0; i < 35; ++i) steps.push_back({780, 485, ButtonHeld, ButtonUp, -2});
  return steps;
}

// Button 1 fires on release, and only if the pointer is still on it. Enter behaves like a press of
// button 1 wherever the pointer is. The hover case uses the outermost corners, (775, 480) and
// (786, 537), to show that the edges are inclusive, while x 774 is already outside.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ButtonInputTest,
    testing::Values(InputCase{"NoButton", {{400, 300, ButtonUp, ButtonUp, -1}, {774, 485, ButtonPressed, ButtonUp, -1}}},
                    InputCase{"HoverEdges", {{775, 480, ButtonUp, ButtonUp, -2}, {786, 537, ButtonUp, ButtonUp, -2}}},
                    InputCase{"RepeatOnButtonZero", HeldOnButtonZero()},
                    InputCase{"HeldOffButtonZero", HeldOffButtonZero()},
                    InputCase{"ReleaseInsideButtonOne",
                              {{780, 505, ButtonPressed, ButtonUp, -2},
                               {780, 505, ButtonHeld, ButtonUp, -2},
                               {780, 506, ButtonReleased, ButtonUp, 1}}},
                    InputCase{"ReleaseOutsideButtonOne",
                              {{780, 505, ButtonPressed, ButtonUp, -2},
                               {700, 505, ButtonReleased, ButtonUp, -2},
                               {700, 505, ButtonUp, ButtonUp, -1}}},
                    InputCase{"Enter",
                              {{400, 300, ButtonUp, ButtonPressed, -2},
                               {400, 300, ButtonUp, ButtonHeld, -2},
                               {400, 300, ButtonUp, ButtonReleased, 1},
                               {400, 300, ButtonUp, ButtonUp, -1}}},
                    // Enter already down when the strip began to take input.
                    InputCase{"EnterHeldFromBefore",
                              {{400, 300, ButtonUp, ButtonHeld, -1}, {400, 300, ButtonUp, ButtonReleased, -1}}}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// The state of a button picks its row in the 256-texel texture: 0 at rest, 32 when hovered, 64
// when pressed. Moving to button 1 must also put button 0 back to rest.
TEST_F(MessageWindowTest, ButtonsShowTheirPictures) {
  ButtonStrip& strip = *window_.buttonStrip;
  SetInput(780, 485, ButtonUp, ButtonUp);
  strip.HandleInput();
  EXPECT_EQ(strip.buttons[0].vTop, 32.0f / 256.0f);
  SetInput(780, 505, ButtonPressed, ButtonUp);
  strip.HandleInput();
  EXPECT_EQ(strip.buttons[0].vTop, 0.0f);
  EXPECT_EQ(strip.buttons[1].vTop, 64.0f / 256.0f);
  // The lower edge of the picture: row 64 plus a height of 17 texels.
  EXPECT_EQ(strip.buttons[1].vertices[2].v, 81.0f / 256.0f);
  EXPECT_EQ(strip.buttons[1].uLeft, 144.0f / 256.0f);
}

// Fades in start 11 updates apart (1, 12, 23), as do the fades out (45, 56, 67). Update 77 resets
// the sign and alone returns E_FAIL, and update 78 repeats update 1.
TEST_F(MessageWindowTest, ClickWaitSignCyclesEverySeventySevenFrames) {
  ClickWaitIndicator& sign = *window_.indicator;
  sign.Reset();
  // Update numbers at which a quad's fade starts (in 1, out 0) and the reset.
  struct Start {
    int update, quad;
    float to;
  };
  const Start starts[] = {{1, 0, 1.0f}, {12, 1, 1.0f}, {23, 2, 1.0f}, {45, 0, 0.0f}, {56, 1, 0.0f}, {67, 2, 0.0f}};
  std::size_t next = 0;
  for (int update = 1; update <= 78; ++update) {
    // A mark that no new fade leaves behind: a counter found at 0 after the update belongs to a
    // fade started in that update.
    for (int q = 0; q < 3; ++q) sign.quads[q].fadeCounter = 99;
    const std::int32_t result = sign.Update();
    EXPECT_EQ(result, update == 77 ? E_FAIL : 0) << update;
    int started = -1;
    for (int q = 0; q < 3; ++q) {
      // The last match wins. That is enough while one quad starts at a time, but not at the reset,
      // which is why update 77 has a branch of its own.
      if (sign.quads[q].fadeCounter == 0) started = q;
    }
    if (next < std::size(starts) && starts[next].update == update) {
      EXPECT_EQ(started, starts[next].quad) << update;
      // The check before this one does not stop the test, so a quad that was not found (-1) must
      // not be used as an index.
      EXPECT_EQ(sign.quads[started < 0 ? 0 : started].fadeTo[3], starts[next].to) << update;
      ++next;
    } else if (update == 77) {
      EXPECT_EQ(sign.state, 0u);  // reset: every quad gets a one-frame fade out
    } else if (update == 78) {
      EXPECT_EQ(started, 0);
      EXPECT_EQ(sign.quads[0].fadeTo[3], 1.0f);
    } else {
      EXPECT_EQ(started, -1) << update;
    }
  }
}

// The first argument of Update is 1 while auto mode is paused. Update returns 0 only in the frame
// that completes a click, and E_FAIL otherwise.
TEST_F(MessageWindowTest, AutoModeBarShowsHidesAndReportsItsClick) {
  AutoModeIcon bar;
  bar.Init(nullptr);
  TextCaption caption;
  EXPECT_EQ(bar.Draw(), E_FAIL);

  SetInput(400, 30, ButtonUp, ButtonUp);
  EXPECT_EQ(bar.Update(0, &caption), E_FAIL);
  EXPECT_EQ(bar.fadeLength, 10u);
  EXPECT_EQ(bar.fadeTo[3], 1.0f);
  EXPECT_EQ(caption.letters[0].fadeTo[3], 1.0f);
  // Advances only the fade, without reading any input. The qualified name is needed because the
  // bar's own Update hides the one it inherits. Eleven steps complete a fade of length 10.
  for (int i = 0; i < 11; ++i) bar.Square2D::Update();
  ASSERT_EQ(bar.colour[3], 1.0f);

  // Button edges 670..724 x 8..56 are inclusive.
  SetInput(669, 8, ButtonUp, ButtonUp);
  bar.Update(0, &caption);
  // The button's look picks a column 54 texels wide: 0 at rest, 54 when hovered, 108 when pressed.
  EXPECT_EQ(bar.uLeft, 0.0f);
  SetInput(724, 56, ButtonUp, ButtonUp);
  bar.Update(0, &caption);
  EXPECT_EQ(bar.uLeft, 54.0f / 256.0f);
  SetInput(670, 8, ButtonPressed, ButtonUp);
  EXPECT_EQ(bar.Update(0, &caption), E_FAIL);
  EXPECT_EQ(bar.uLeft, 108.0f / 256.0f);
  EXPECT_EQ(bar.vTop, 208.0f / 256.0f);
  // The press began on the button, so letting go far away from it still counts as the click.
  SetInput(300, 300, ButtonHeld, ButtonUp);
  EXPECT_EQ(bar.Update(0, &caption), E_FAIL);
  SetInput(300, 300, ButtonReleased, ButtonUp);
  EXPECT_EQ(bar.Update(0, &caption), 0);
  // A press while paused shows the running row.
  SetInput(670, 8, ButtonPressed, ButtonUp);
  bar.Update(1, &caption);
  EXPECT_EQ(bar.vTop, 160.0f / 256.0f);
  SetInput(670, 8, ButtonReleased, ButtonUp);
  EXPECT_EQ(bar.Update(1, &caption), 0);

  // Paused, the bar stays shown outside the strip.
  SetInput(400, 57, ButtonUp, ButtonUp);
  bar.Update(1, &caption);
  EXPECT_EQ(bar.fadeTo[3], 1.0f);
  // With the pointer at the same place, just below the strip, only the paused argument changes,
  // and that alone starts the fade out.
  bar.Update(0, &caption);
  EXPECT_EQ(bar.fadeTo[3], 0.0f);
  EXPECT_EQ(bar.fadeLength, 10u);

  // Half faded in, moving out of the strip and back starts nothing.
  for (int i = 0; i < 11; ++i) bar.Square2D::Update();
  SetInput(400, 30, ButtonUp, ButtonUp);
  bar.Update(0, &caption);
  for (int i = 0; i < 5; ++i) bar.Square2D::Update();
  // At y 57 the bar would normally hide and at 30 it would show. The counter staying at 5 proves
  // that neither move restarted the fade.
  for (int y : {57, 30}) {
    SetInput(400, y, ButtonUp, ButtonUp);
    bar.Update(0, &caption);
    EXPECT_EQ(bar.fadeTo[3], 1.0f) << y;
    EXPECT_EQ(bar.fadeCounter, 5u) << y;
  }

  // Hiding fades the caption out with the bar.
  bar.Hide(&caption);
  EXPECT_EQ(bar.fadeTo[3], 0.0f);
  EXPECT_EQ(caption.letters[0].fadeTo[3], 0.0f);
}

}  // namespace
