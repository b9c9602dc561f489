/*
 * Drives the DirectInput devices of the platform layer with scripted keys, buttons, wheel steps
 * and focus changes. The fixture creates a keyboard and a mouse, and the tests follow the order a
 * program must keep: acquire the device, read its state, and acquire it again after focus was
 * lost. Focus events take effect only once the message queue has been pumped, which DeliverFocus
 * does.
 */
#include "platform/dinput8.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "platform/win32_window.h"

namespace {

// Leaves every message to the default handling, so whatever the devices learn about focus does not
// depend on this window procedure.
LRESULT Ignore(HWND window, WindowMessage message, std::uint32_t wParam, std::uint32_t lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Holds the input object, both devices and the key buffer for one test. The devices start out
// unacquired, so a test must call Acquire before a read can succeed.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Succeeded(DirectInput8Create(nullptr, 0x0800, &input)));
    ASSERT_TRUE(Succeeded(input->CreateDevice(InputDeviceKind::Keyboard, &keyboard)));
    ASSERT_TRUE(Succeeded(input->CreateDevice(InputDeviceKind::Mouse, &mouse)));
    for (IDirectInputDevice8A* device : {keyboard, mouse}) {
      EXPECT_TRUE(Succeeded(device->SetCooperativeLevel(nullptr, kCoopNonExclusive | kCoopForeground)));
      // Exclusive background access must be refused, even right after a valid level was accepted.
      EXPECT_TRUE(Failed(device->SetCooperativeLevel(nullptr, kCoopExclusive | kCoopBackground)));
    }
  }
  void TearDown() override {
    keyboard->Release();
    mouse->Release();
    input->Release();
  }

  // Focus changes reach the devices through the message queue.
  void DeliverFocus(bool focused) {
    backend.PushEvent(focused ? WindowEventType::FocusGained : WindowEventType::FocusLost);
    // Peeking first means GetMessageA is called only when a message is waiting, and its zero, the
    // quit message, ends the loop.
    MSG message;
    while (PeekMessageA(&message) && GetMessageA(&message) != 0) DispatchMessageA(&message);
  }

  HRESULT ReadKeys() { return keyboard->GetDeviceState(256, keys); }

  HeadlessBackend backend;
  IDirectInput8A* input = nullptr;
  IDirectInputDevice8A* keyboard = nullptr;
  IDirectInputDevice8A* mouse = nullptr;
  std::uint8_t keys[256] = {};
};

TEST_F(Input, KeyboardReadsTheScriptedKeys) {
  // Reading before the first Acquire is an error of its own, distinct from the lost state after a
  // focus change.
  EXPECT_EQ(ReadKeys(), DIERR_NOTACQUIRED);
  ASSERT_EQ(keyboard->Acquire(), S_OK);
  backend.SetKey(DIK_RETURN, true);
  ASSERT_EQ(ReadKeys(), S_OK);
  EXPECT_EQ(keys[DIK_RETURN], 0x80);
  EXPECT_EQ(keys[DIK_ESCAPE], 0);
  // The keyboard state is 256 bytes, one per key, so a 16-byte buffer is refused.
  EXPECT_EQ(keyboard->GetDeviceState(16, keys), E_INVALIDARG);
}

TEST_F(Input, FocusLossFailsTheNextReadUntilReacquired) {
  ASSERT_TRUE(RegisterClassA(WindowClass{"Lumo", Ignore, ""}));
  ASSERT_NE(CreateWindowA("Lumo", "", kStyleWindowed, 0, 0, 800, 600, nullptr), nullptr);
  ASSERT_EQ(keyboard->Acquire(), S_OK);
  backend.SetKey(DIK_UP, true);
  ASSERT_EQ(ReadKeys(), S_OK);

  DeliverFocus(false);
  // The first read after the loss reports INPUTLOST. After the refused Acquire, the device counts
  // as merely not acquired.
  EXPECT_EQ(ReadKeys(), DIERR_INPUTLOST);
  EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO) << "no acquiring in the background";
  EXPECT_EQ(ReadKeys(), DIERR_NOTACQUIRED);

  DeliverFocus(true);
  // Regaining focus does not acquire the device again; the program has to do that itself.
  EXPECT_EQ(ReadKeys(), DIERR_NOTACQUIRED);
  ASSERT_EQ(keyboard->Acquire(), S_OK);
  ASSERT_EQ(ReadKeys(), S_OK);
  EXPECT_EQ(keys[DIK_UP], 0x80);
}

TEST_F(Input, FocusLostAndRegainedStillCostsTheAcquiredDeviceARead) {
  ASSERT_EQ(keyboard->Acquire(), S_OK);
  DeliverFocus(false);
  DeliverFocus(true);
  // Focus is back by the time of this read, but the loss in between is remembered and must still
  // be reported once.
  EXPECT_EQ(ReadKeys(), DIERR_INPUTLOST);
  ASSERT_EQ(keyboard->Acquire(), S_OK);
  EXPECT_EQ(ReadKeys(), S_OK);
}

TEST_F(Input, MouseReportsButtonsAndTheWheelOfEachRead) {
  ASSERT_EQ(mouse->SetAxisModeRelative(), S_OK);
  backend.AddWheel(240);  // before the acquire: not reported
  ASSERT_EQ(mouse->Acquire(), S_OK);
  backend.SetButtons(true, false);
  backend.AddWheel(-120);
  backend.SetPointer(-100, 700);
  std::int32_t x = 0;
  std::int32_t y = 0;
  GetCursorClientPos(nullptr, &x, &y);
  EXPECT_EQ(x, -100);
  EXPECT_EQ(y, 700);

  MouseState state;
  ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), S_OK);
  EXPECT_EQ(state.buttons[0], 0x80);
  EXPECT_EQ(state.buttons[1], 0);
  EXPECT_EQ(state.z, -120) << "the cursor query leaves the wheel to the device";
  // The read above used up the -120, so a second read without new wheel movement gives 0.
  ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), S_OK);
  EXPECT_EQ(state.z, 0);
}

}  // namespace
