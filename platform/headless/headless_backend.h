// The backend of the tests: no window, no devices, nothing real but memory.
// A virtual millisecond clock, input scripted by the test between frames,
// window events pushed by the test, message boxes recorded, and the last
// presented frame kept for read-back. Its calendar is fixed: the local time
// is 2024-04-01 10:00:00.000 (a Monday) plus the clock, whatever the
// machine's zone, and so is the generator's seed.
//
// By default the program's threads run freely beside the test. With
// TakeTurns() they run one at a time, in an order that depends on nothing
// but the program: the thread that made the backend and every thread started
// through platform Thread afterwards. A thread runs until it sleeps (or
// waits on another thread, which then polls in 1 ms sleeps, or on a
// semaphore, which sleeps until it is released or its time is up;
// a poll for window events that finds none, on a main loop that has not
// slept since its last such poll, sleeps 1 ms as well, so that a loop that
// only polls still lets the clock move);
// the next thread ready takes over, and when none is ready the clock jumps
// to the earliest waking time. So the clock moves only while every thread
// waits, and two runs of the same program give the same frames.
//
// Constructing one installs it (SetBackend) and gives the window side a fresh
// state (ResetWindowSystem); it also points the single-instance guard at a
// name of its own, fresh for every backend, so that tests running side by
// side never see each other as a second instance (a ForeignInstance of
// InstanceGuardName() plays one). Destroying it installs the backend that
// was there before. A typical test:
//
//   HeadlessBackend backend;
//   backend.SetKey(DIK_RETURN, true);
//   ...run a frame...
//   EXPECT_EQ(backend.FramePixel(10, 10), 0xFF000000u);
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/input_latch.h"

struct MessageBoxRecord {
  std::string text;
  std::string caption;
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // --- clock ------------------------------------------------------------------
  // Starts at 0. Without turns: sleeping on the thread that made the backend
  // advances it; sleeping on any other thread waits 1 ms of real time and
  // leaves it alone, so worker threads never move the frame schedule. With
  // turns: see above (threads not started through Thread still sleep 1 ms
  // of real time).
  std::uint64_t NowMs() override { return now_.load(); }
  void SleepMs(std::uint32_t ms) override;
  void AdvanceMs(std::uint64_t ms) { now_.fetch_add(ms); }
  void LocalTime(SystemTime* time) override;
  std::uint32_t EpochSeconds() override;

  // --- turns --------------------------------------------------------------------
  struct Turn;  // a thread's place in the turns (opaque)
  // Called on the thread that made the backend, before any Thread starts.
  void TakeTurns();
  bool ThreadsTakeTurns() override { return turns_; }
  void SleepUntilSignalled(const void* key, std::uint32_t ms) override;
  void Signal(const void* key) override;
  std::uintptr_t ThreadCreated() override;
  void ThreadNotStarted(std::uintptr_t token) override;
  void ThreadEntered(std::uintptr_t token) override;
  void ThreadExiting(std::uintptr_t token) override;
  // Virtual milliseconds slept so far on the owning thread.
  std::uint64_t SleptMs() const { return slept_.load(); }

  // --- input script -------------------------------------------------------------
  // Keys by DirectInput code; they stay down until set up again. Keys and
  // buttons are latched as the real backend's are (platform/input_latch.h):
  // a press and a release set between two reads read as down in the first
  // read after them and up in the next.
  void SetKey(std::uint8_t code, bool down);
  void ReleaseAllKeys();
  // The pointer in client pixels; it may lie outside the window.
  void SetPointer(std::int32_t x, std::int32_t y);
  void SetButtons(bool left, bool right);
  // Wheel movement in DirectInput units (120 per notch, positive away from
  // the user), reported by the next read.
  void AddWheel(std::int32_t delta);

  // --- window events --------------------------------------------------------------
  void PushEvent(WindowEvent event);
  void PushEvent(WindowEventType type) { PushEvent(WindowEvent{type}); }

  // --- what the program did ---------------------------------------------------------
  std::vector<MessageBoxRecord> MessageBoxes() const;
  std::size_t MessageBoxCount() const;
  void ClearMessageBoxes();

  bool WindowCreated() const { return windowCreated_; }
  bool WindowShown() const { return windowShown_; }
  const std::string& WindowCaption() const { return caption_; }
  int WindowWidth() const { return windowWidth_; }
  int WindowHeight() const { return windowHeight_; }
  int WindowX() const { return windowX_; }
  int WindowY() const { return windowY_; }
  // The display mode last set (0 before any) and how many times one was set.
  int DisplayMode() const { return displayMode_; }
  int DisplayModeChanges() const { return displayModeChanges_; }
  bool SystemCursorVisible() const { return cursorVisible_; }

  // Frames presented so far, and the last one (0xFFRRGGBB, tightly packed).
  // A frame shown as a changed rectangle (PresentRect) counts as presented
  // and is kept whole as well; of those, PartPresentCount counts the ones
  // with a rectangle, UnchangedPresentCount the ones with none, and
  // LastChangedRect is the last rectangle.
  std::uint64_t PresentCount() const { return presentCount_; }
  std::uint64_t PartPresentCount() const { return partPresentCount_; }
  std::uint64_t UnchangedPresentCount() const { return unchangedPresentCount_; }
  const Rect& LastChangedRect() const { return lastChanged_; }
  const std::vector<std::uint32_t>& LastFrame() const { return frame_; }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  std::uint32_t FramePixel(int x, int y) const { return frame_.at(static_cast<std::size_t>(y * frameWidth_ + x)); }

  // The single-instance guard's name while this backend is installed; a
  // ForeignInstance of this name makes the program see a second instance.
  const std::string& InstanceGuardName() const { return guardName_; }

  // --- configuration ------------------------------------------------------------------
  // false: there is no video system (Direct3DCreate9 gives null).
  void SetVideoAvailable(bool available) { videoAvailable_ = available; }
  // false: the graphics device cannot be made (CreateDevice fails).
  void SetGraphicsAvailable(bool available) { graphicsAvailable_ = available; }
  // false: CreateMainWindow fails.
  void SetWindowAvailable(bool available) { windowAvailable_ = available; }
  void SetDesktop(std::int32_t width, std::int32_t height) { desktop_ = DesktopRect{width, height}; }

  // --- Backend ------------------------------------------------------------------------
  DesktopRect Desktop() override { return desktop_; }
  bool CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight, int x, int y) override;
  void ShowMainWindow() override { windowShown_ = true; }
  bool SetDisplayMode(int mode) override;
  bool PollEvent(WindowEvent* event) override;
  void Present(const std::uint32_t* pixels, int width, int height, int pitch) override;
  // Counts the rectangle and presents the whole frame through Present.
  void PresentRect(const std::uint32_t* pixels, int width, int height, int pitch, const Rect& changed) override;
  void SetSystemCursorVisible(bool visible) override { cursorVisible_ = visible; }
  bool VideoAvailable() override { return videoAvailable_; }
  bool GraphicsAvailable() override { return videoAvailable_ && graphicsAvailable_; }
  void ReadKeyboard(std::uint8_t keys[256]) override;
  MouseSnapshot ReadMouse() override;
  PointerPosition ReadPointer() override;
  void ShowMessageBox(const std::string& text, const std::string& caption) override;

 private:
  // With the turn lock held: hands the turn to the next thread ready, or
  // moves the clock to the earliest sleeper and wakes every thread due.
  void PassTurnLocked();
  void WaitForTurnLocked(std::unique_lock<std::mutex>& lock, Turn* turn);
  // Puts the calling thread's turn to sleep until the clock reaches
  // now + ms (or a signal of key, when set) and waits for its next turn.
  void Sleep(Turn* turn, std::uint32_t ms, const void* key);
  Turn* CurrentTurn() const;

  Backend* previous_;
  std::string guardName_;
  std::thread::id owner_;
  std::atomic<std::uint64_t> now_{0};
  std::atomic<std::uint64_t> slept_{0};

  mutable std::mutex mutex_;  // input, events and message boxes
  InputLatches latches_;
  PointerPosition pointer_;
  std::int32_t wheel_ = 0;
  std::deque<WindowEvent> events_;
  std::vector<MessageBoxRecord> messageBoxes_;

  bool windowAvailable_ = true;
  bool videoAvailable_ = true;
  bool graphicsAvailable_ = true;
  DesktopRect desktop_{1920, 1080};
  bool windowCreated_ = false;
  bool windowShown_ = false;
  std::string caption_;
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  int windowX_ = 0;
  int windowY_ = 0;
  int displayMode_ = 0;
  int displayModeChanges_ = 0;
  bool cursorVisible_ = true;

  bool turns_ = false;
  std::mutex turnMutex_;
  std::vector<std::unique_ptr<Turn>> turnsKept_;  // every thread's, for the tokens
  Turn* running_ = nullptr;
  std::deque<Turn*> ready_;
  std::vector<Turn*> sleeping_;  // in the order they fell asleep
  std::uint64_t sleepOrder_ = 0;

  std::uint64_t presentCount_ = 0;
  std::uint64_t partPresentCount_ = 0;
  std::uint64_t unchangedPresentCount_ = 0;
  Rect lastChanged_;
  std::vector<std::uint32_t> frame_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
};
