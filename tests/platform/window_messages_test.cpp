/*
 * Drives the window layer on top of the headless backend. Events pushed into the backend come out
 * through PeekMessageA and GetMessageA, and DispatchMessageA hands them to RecordingProcedure,
 * which logs each one in the shared list before answering it. The tests then compare that list
 * with the expected order, or read the caption, size, style and message boxes back from the
 * backend. A window class has to be registered before CreateWindowA can succeed.
 */
#include "platform/win32_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_backend.h"

namespace {

struct Seen {
  WindowMessage message;
  std::uint32_t wParam;
  std::uint32_t lParam;
  bool operator==(const Seen&) const = default;
};

// Global because the window procedure is a plain function with no pointer to the fixture. It
// outlives each test, so SetUp empties it.
std::vector<Seen> seen;

LRESULT RecordingProcedure(HWND window, WindowMessage message, std::uint32_t wParam, std::uint32_t lParam) {
  seen.push_back(Seen{message, wParam, lParam});
  if (message == WindowMessage::Destroy) PostQuitMessage(0);
  // Returning 1 without calling DefWindowProcA marks the message as handled, so the null cursor
  // stays in force over the client area.
  if (message == WindowMessage::SetCursor && lParam == kHitClient) {
    SetCursor(nullptr);
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class WindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    ASSERT_TRUE(RegisterClassA(WindowClass{"Lumo", RecordingProcedure, "ICON"}));
    window = CreateWindowA("Lumo", "ルモの灯", kStyleWindowed, 560, 240, 800, 600, nullptr);
    ASSERT_NE(window, nullptr);
  }

  // The main loop's message part: peek, take, dispatch; returns false on quit.
  bool PumpUntilIdle() {
    MSG message;
    // Peeking leaves the message queued, so GetMessageA is called only when there is something to
    // take and cannot wait on an empty queue.
    while (PeekMessageA(&message)) {
      if (GetMessageA(&message) == 0) return false;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    return true;
  }

  HeadlessBackend backend;
  HWND window = nullptr;
};

TEST_F(WindowMessages, BackendEventsReachTheProcedureAsMessages) {
  backend.PushEvent(WindowEventType::FocusLost);
  backend.PushEvent(WindowEventType::FocusGained);
  backend.PushEvent(WindowEventType::Exposed);
  backend.PushEvent(WindowEventType::CursorOverClient);
  EXPECT_TRUE(PumpUntilIdle());
  const std::vector<Seen> expected = {
      {WindowMessage::Activate, 0, 0},
      {WindowMessage::Activate, 1, 0},
      {WindowMessage::Paint, 0, 0},
      {WindowMessage::SetCursor, 0, kHitClient},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(backend.SystemCursorVisible());
}

TEST_F(WindowMessages, QuitComesAfterTheMessagesQueuedBeforeIt) {
  backend.PushEvent(WindowEventType::Close);
  backend.PushEvent(WindowEventType::Exposed);
  EXPECT_FALSE(PumpUntilIdle());
  // Close arrives as Destroy, and the procedure posts the quit while the paint is still queued.
  // The paint is delivered first, and only then does GetMessageA return 0.
  const std::vector<Seen> expected = {{WindowMessage::Destroy, 0, 0}, {WindowMessage::Paint, 0, 0}};
  EXPECT_EQ(seen, expected);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message)) << "the quit is taken once";
}

TEST_F(WindowMessages, PeekLeavesTheQuitForGetMessage) {
  PostQuitMessage(0);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message));
  EXPECT_EQ(message.message, WindowMessage::Quit);
  // The second peek still finds the quit. GetMessageA then takes it, returning 0 but filling in
  // the message all the same.
  ASSERT_TRUE(PeekMessageA(&message));
  EXPECT_EQ(GetMessageA(&message), 0);
  EXPECT_EQ(message.message, WindowMessage::Quit);
}

TEST_F(WindowMessages, WindowAndDisplayModeGoToTheBackend) {
  EXPECT_TRUE(backend.WindowCreated());
  EXPECT_EQ(backend.WindowCaption(), "ルモの灯");
  EXPECT_EQ(backend.WindowWidth(), 800);
  EXPECT_EQ(backend.WindowHeight(), 600);
  EXPECT_FALSE(backend.WindowShown());
  ShowWindow(window);
  EXPECT_TRUE(backend.WindowShown());

  SetWindowStyle(window, kStylePopup | kStyleVisible);
  EXPECT_EQ(backend.DisplayMode(), 1);
  SetWindowStyle(window, kStyleWindowed | kStyleVisible);
  EXPECT_EQ(backend.DisplayMode(), 0);

  Rect rect{0, 0, 800, 600};
  AdjustWindowRect(&rect, kStyleWindowed);
  EXPECT_EQ(rect.right - rect.left, 800) << "the client area is exactly the size asked";
  backend.SetDesktop(1280, 720);
  const Rect desktop = GetDesktopRect();
  EXPECT_EQ(desktop.right, 1280);
  EXPECT_EQ(desktop.bottom, 720);
}

TEST_F(WindowMessages, MessageBoxesAreRecordedFromAnyThread) {
  MessageBoxA(nullptr, "多重起動のため終了します。", "ERROR");
  std::thread loader([] { MessageBoxA(nullptr, "DATAファイルの読み込みに失敗しました。", "ERROR"); });
  // Joining first fixes the order of the two boxes and makes sure the second is recorded before
  // the list is read.
  loader.join();
  const auto boxes = backend.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "多重起動のため終了します。");
  EXPECT_EQ(boxes[1].text, "DATAファイルの読み込みに失敗しました。");
  EXPECT_EQ(boxes[1].caption, "ERROR");
}

TEST(WindowCreation, FailsWithoutAClassOrABackendWindow) {
  HeadlessBackend backend;
  // The fixture tests register this same class name, so when all tests run in one process this
  // holds only if a registration does not outlive its backend.
  EXPECT_EQ(CreateWindowA("Lumo", "x", kStyleWindowed, 0, 0, 800, 600, nullptr), nullptr);
  ASSERT_TRUE(RegisterClassA(WindowClass{"Lumo", RecordingProcedure, "ICON"}));
  backend.SetWindowAvailable(false);
  EXPECT_EQ(CreateWindowA("Lumo", "x", kStyleWindowed, 0, 0, 800, 600, nullptr), nullptr);
}

}  // namespace
