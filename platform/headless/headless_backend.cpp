/*
 * Simulates the platform for tests: time is a counter, input comes from setters, and frames and
 * message boxes are stored for the test to read. Two mutexes split the state: mutex_ covers input,
 * events and message boxes, while turnMutex_ covers the turn queues. With turns on, a thread moves
 * from ready_ to running_, into sleeping_ when it sleeps, and back to ready_ when it falls due or
 * is signalled. PassTurnLocked makes that choice and is also where the clock jumps. TakeTurns must
 * come before other threads are created, since ThreadCreated hands out a turn only once turns are
 * on.
 */
#include "platform/headless/headless_backend.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/system.h"
#include "platform/win32_window.h"

namespace {
// 2024-04-01 10:00:00 UTC, a Monday: the calendar at clock 0.
constexpr std::int64_t kCalendarStartSeconds = 1711965600;
}  // namespace

// One thread's place in the turns.
struct HeadlessBackend::Turn {
  std::uint64_t wake = 0;   // while asleep: the clock at which it is due
  std::uint64_t order = 0;  // while asleep: when it fell asleep, for ties
  bool owner = false;
  bool sleptSincePoll = false;  // the owner's: it slept since the last empty poll
  const void* signalKey = nullptr;  // while asleep: a Signal of this wakes it early
  std::condition_variable turnGiven;  // notified when the turn passes to this thread
};

namespace {
// The turn of the calling thread, and the backend it belongs to.
thread_local const HeadlessBackend* turnBackend = nullptr;
// Points into turnsKept_ of turnBackend, so it is valid only as long as that backend lives.
thread_local HeadlessBackend::Turn* turnOfThread = nullptr;
}  // namespace

// The initialiser reads the installed backend before the body replaces it; the destructor needs
// that value to restore it.
HeadlessBackend::HeadlessBackend() : previous_(InstalledBackend()), owner_(std::this_thread::get_id()) {
  SetBackend(this);
  ResetWindowSystem();
  // The process id separates test processes running at once, and the counter separates backends
  // within one process.
  static std::atomic<int> backendsMade{0};
  guardName_ = "test-" + std::to_string(getpid()) + "-" + std::to_string(++backendsMade);
  SetInstanceGuardName(guardName_);
}

HeadlessBackend::~HeadlessBackend() {
  // Turns die with the backend, so the thread must forget its pointer. Otherwise a later backend
  // at the same address would match in CurrentTurn and use a freed Turn.
  if (turnBackend == this) {
    turnBackend = nullptr;
    turnOfThread = nullptr;
  }
  SetBackend(previous_);
  SetInstanceGuardName("");
}

void HeadlessBackend::SleepMs(std::uint32_t ms) {
  if (turns_) {
    if (Turn* turn = CurrentTurn()) {
      Sleep(turn, ms, nullptr);
      return;
    }
    // This thread has no turn, so it waits in real time and leaves the virtual clock and the
    // queues untouched.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  if (std::this_thread::get_id() == owner_) {
    now_.fetch_add(ms);
    slept_.fetch_add(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void HeadlessBackend::LocalTime(SystemTime* time) {
  // The clock is read once so that the seconds and the milliseconds belong to the same instant. A
  // clock of 61234 gives 10:01:01.234.
  const std::uint64_t now = now_.load();
  const std::time_t seconds = static_cast<std::time_t>(kCalendarStartSeconds + static_cast<std::int64_t>(now / 1000));
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  time->year = static_cast<std::uint16_t>(fields.tm_year + 1900);
  time->month = static_cast<std::uint16_t>(fields.tm_mon + 1);
  time->dayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
  time->day = static_cast<std::uint16_t>(fields.tm_mday);
  time->hour = static_cast<std::uint16_t>(fields.tm_hour);
  time->minute = static_cast<std::uint16_t>(fields.tm_min);
  time->second = static_cast<std::uint16_t>(fields.tm_sec);
  time->milliseconds = static_cast<std::uint16_t>(now % 1000);
}

std::uint32_t HeadlessBackend::EpochSeconds() {
  return static_cast<std::uint32_t>(kCalendarStartSeconds + static_cast<std::int64_t>(now_.load() / 1000));
}

// --- turns ---------------------------------------------------------------------------

HeadlessBackend::Turn* HeadlessBackend::CurrentTurn() const { return turnBackend == this ? turnOfThread : nullptr; }

// The turn joins sleeping_ before the turn is passed on, so the caller may be chosen again itself:
// with no other thread ready or due sooner, the clock jumps by ms and it continues at once. A
// sleep of 0 ms lets the ready threads run first.
void HeadlessBackend::Sleep(Turn* turn, std::uint32_t ms, const void* key) {
  std::unique_lock lock(turnMutex_);
  turn->wake = now_.load() + ms;
  turn->order = ++sleepOrder_;
  turn->signalKey = key;
  sleeping_.push_back(turn);
  if (turn->owner) {
    slept_.fetch_add(ms);
    turn->sleptSincePoll = true;
  }
  PassTurnLocked();
  WaitForTurnLocked(lock, turn);
}

void HeadlessBackend::SleepUntilSignalled(const void* key, std::uint32_t ms) {
  Turn* turn = turns_ ? CurrentTurn() : nullptr;
  if (turn == nullptr) {
    SleepMs(ms);
    return;
  }
  Sleep(turn, ms, key);
}

// A signal is not remembered: with no sleeper on key it has no effect. Woken threads join the end
// of ready_ without the clock moving, so they resume before their wake time.
void HeadlessBackend::Signal(const void* key) {
  if (!turns_ || key == nullptr) return;
  std::lock_guard lock(turnMutex_);
  // The sleepers on key become ready in the order they fell asleep; the
  // signalling thread keeps its turn.
  std::vector<Turn*> woken;
  std::vector<Turn*> still;
  for (Turn* turn : sleeping_) (turn->signalKey == key ? woken : still).push_back(turn);
  if (woken.empty()) return;
  std::sort(woken.begin(), woken.end(), [](const Turn* a, const Turn* b) { return a->order < b->order; });
  for (Turn* turn : woken) turn->signalKey = nullptr;
  ready_.insert(ready_.end(), woken.begin(), woken.end());
  sleeping_ = std::move(still);
}

// The caller holds the turn from here on without waiting. A second call changes nothing.
void HeadlessBackend::TakeTurns() {
  std::lock_guard lock(turnMutex_);
  if (turns_) return;
  // Turns are held by pointer because tokens and queues keep their addresses, which must survive
  // growth of the vector.
  turnsKept_.push_back(std::make_unique<Turn>());
  Turn* turn = turnsKept_.back().get();
  turn->owner = true;
  turnBackend = this;
  turnOfThread = turn;
  running_ = turn;
  turns_ = true;
}

std::uintptr_t HeadlessBackend::ThreadCreated() {
  if (!turns_) return 0;
  std::lock_guard lock(turnMutex_);
  turnsKept_.push_back(std::make_unique<Turn>());
  Turn* turn = turnsKept_.back().get();
  // Queued by the creating thread, so the place in line follows the order of creation and not when
  // the system happens to start the thread.
  ready_.push_back(turn);
  return reinterpret_cast<std::uintptr_t>(turn);
}

void HeadlessBackend::ThreadNotStarted(std::uintptr_t token) {
  std::lock_guard lock(turnMutex_);
  Turn* turn = reinterpret_cast<Turn*>(token);
  // A turn left in the queue would be given to a thread that cannot run, and the others would wait
  // forever.
  ready_.erase(std::remove(ready_.begin(), ready_.end(), turn), ready_.end());
}

void HeadlessBackend::ThreadEntered(std::uintptr_t token) {
  Turn* turn = reinterpret_cast<Turn*>(token);
  turnBackend = this;
  turnOfThread = turn;
  std::unique_lock lock(turnMutex_);
  WaitForTurnLocked(lock, turn);
}

void HeadlessBackend::ThreadExiting(std::uintptr_t token) {
  Turn* turn = reinterpret_cast<Turn*>(token);
  turnBackend = nullptr;
  turnOfThread = nullptr;
  std::lock_guard lock(turnMutex_);
  // The exiting turn is not queued again; passing it on here lets the remaining threads continue.
  if (running_ == turn) PassTurnLocked();
}

void HeadlessBackend::PassTurnLocked() {
  // Sleepers are looked at only when no thread is ready. With the clock at 100 and wake times 105
  // and 130, the clock becomes 105 and the first sleeper runs; the second stays asleep.
  if (ready_.empty() && !sleeping_.empty()) {
    std::uint64_t earliest = sleeping_.front()->wake;
    for (const Turn* turn : sleeping_) earliest = std::min(earliest, turn->wake);
    // AdvanceMs may already have moved the clock past the earliest wake time; it must not go back.
    if (earliest > now_.load()) now_.store(earliest);
    const std::uint64_t now = now_.load();
    std::vector<Turn*> due;
    std::vector<Turn*> later;
    for (Turn* turn : sleeping_) (turn->wake <= now ? due : later).push_back(turn);
    // Earlier wake times go first, and equal ones follow the order of falling asleep, which keeps
    // runs repeatable.
    std::sort(due.begin(), due.end(), [](const Turn* a, const Turn* b) {
      return a->wake != b->wake ? a->wake < b->wake : a->order < b->order;
    });
    for (Turn* turn : due) turn->signalKey = nullptr;
    ready_.insert(ready_.end(), due.begin(), due.end());
    sleeping_ = std::move(later);
  }
  if (ready_.empty()) {
    running_ = nullptr;
  } else {
    running_ = ready_.front();
    ready_.pop_front();
    // Only the thread whose turn it is now is woken.
    running_->turnGiven.notify_one();
  }
}

void HeadlessBackend::WaitForTurnLocked(std::unique_lock<std::mutex>& lock, Turn* turn) {
  // Waiting releases turnMutex_. Testing running_ covers a turn given before the wait began as
  // well as spurious wake-ups.
  turn->turnGiven.wait(lock, [&] { return running_ == turn; });
}

void HeadlessBackend::SetKey(std::uint8_t code, bool down) {
  std::lock_guard lock(mutex_);
  latches_.keys[code].Set(down);
}

void HeadlessBackend::ReleaseAllKeys() {
  std::lock_guard lock(mutex_);
  for (ButtonLatch& key : latches_.keys) key.Set(false);
}

void HeadlessBackend::SetPointer(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(mutex_);
  pointer_.x = x;
  pointer_.y = y;
}

void HeadlessBackend::SetButtons(bool left, bool right) {
  std::lock_guard lock(mutex_);
  latches_.left.Set(left);
  latches_.right.Set(right);
}

void HeadlessBackend::AddWheel(std::int32_t delta) {
  std::lock_guard lock(mutex_);
  // Movements add up until ReadMouse: 120 and then -240 are reported as -120.
  wheel_ += delta;
}

void HeadlessBackend::PushEvent(WindowEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
}

std::vector<MessageBoxRecord> HeadlessBackend::MessageBoxes() const {
  std::lock_guard lock(mutex_);
  return messageBoxes_;
}

std::size_t HeadlessBackend::MessageBoxCount() const {
  std::lock_guard lock(mutex_);
  return messageBoxes_.size();
}

void HeadlessBackend::ClearMessageBoxes() {
  std::lock_guard lock(mutex_);
  messageBoxes_.clear();
}

bool HeadlessBackend::CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight, int x, int y) {
  if (!windowAvailable_) return false;
  windowCreated_ = true;
  caption_ = caption;
  windowWidth_ = clientWidth;
  windowHeight_ = clientHeight;
  windowX_ = x;
  windowY_ = y;
  return true;
}

bool HeadlessBackend::SetDisplayMode(int mode) {
  if (mode != 0 && mode != 1) return false;
  displayMode_ = mode;
  // Setting the mode already in force counts too; a refused mode does not.
  ++displayModeChanges_;
  return true;
}

bool HeadlessBackend::PollEvent(WindowEvent* event) {
  {
    // The lock ends with this block, before the sleep below. That sleep can hand the turn to a
    // thread that needs mutex_, which would then block while holding the turn.
    std::lock_guard lock(mutex_);
    if (!events_.empty()) {
      *event = events_.front();
      events_.pop_front();
      return true;
    }
  }
  // With turns, a main loop that finds no event and has not waited since it
  // last found none (a pass that only polls, as the boot step's do) lets 1 ms
  // of the clock pass: the other threads could not run otherwise.
  if (turns_) {
    Turn* turn = CurrentTurn();
    if (turn != nullptr && turn->owner) {
      if (!turn->sleptSincePoll) SleepMs(1);
      // Cleared after the sleep, because Sleep itself sets the flag. Each empty poll thus needs a
      // new sleep before it, or it sleeps 1 ms itself.
      turn->sleptSincePoll = false;
    }
  }
  return false;
}

void HeadlessBackend::Present(const std::uint32_t* pixels, int width, int height, int pitch) {
  frameWidth_ = width;
  frameHeight_ = height;
  frame_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The pitch counts pixels, not bytes, and the copy drops any padding. With width 800 and pitch
  // 1024, row 2 is read from index 2048 and stored at 1600.
  for (int row = 0; row < height; ++row) {
    std::memcpy(&frame_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width)],
                pixels + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  ++presentCount_;
}

void HeadlessBackend::PresentRect(const std::uint32_t* pixels, int width, int height, int pitch,
                                  const Rect& changed) {
  // An empty rectangle means nothing changed; lastChanged_ then keeps the previous one.
  if (changed.left < changed.right && changed.top < changed.bottom) {
    ++partPresentCount_;
    lastChanged_ = changed;
  } else {
    ++unchangedPresentCount_;
  }
  Present(pixels, width, height, pitch);
}

void HeadlessBackend::ReadKeyboard(std::uint8_t keys[256]) {
  std::lock_guard lock(mutex_);
  latches_.ReadKeys(keys);
}

MouseSnapshot HeadlessBackend::ReadMouse() {
  std::lock_guard lock(mutex_);
  MouseSnapshot snapshot;
  snapshot.x = pointer_.x;
  snapshot.y = pointer_.y;
  snapshot.left = latches_.left.Read();
  snapshot.right = latches_.right.Read();
  snapshot.wheel = wheel_;
  // The wheel is a movement since the last read, so it starts again from 0, while the pointer
  // position stays.
  wheel_ = 0;
  return snapshot;
}

PointerPosition HeadlessBackend::ReadPointer() {
  std::lock_guard lock(mutex_);
  return pointer_;
}

// Returns at once instead of waiting for an answer, so a test is not held up.
void HeadlessBackend::ShowMessageBox(const std::string& text, const std::string& caption) {
  std::lock_guard lock(mutex_);
  messageBoxes_.push_back(MessageBoxRecord{text, caption});
}
