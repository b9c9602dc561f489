#include "platform/headless/headless_backend.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/win32_window.h"

HeadlessBackend::HeadlessBackend() : previous_(InstalledBackend()), owner_(std::this_thread::get_id()) {
  SetBackend(this);
  ResetWindowSystem();
  static std::atomic<int> backendsMade{0};
  guardName_ = "test-" + std::to_string(getpid()) + "-" + std::to_string(++backendsMade);
  SetInstanceGuardName(guardName_);
}

HeadlessBackend::~HeadlessBackend() {
  SetBackend(previous_);
  SetInstanceGuardName("");
}

void HeadlessBackend::SleepMs(std::uint32_t ms) {
  if (std::this_thread::get_id() == owner_) {
    now_.fetch_add(ms);
    slept_.fetch_add(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void HeadlessBackend::SetKey(std::uint8_t code, bool down) {
  std::lock_guard lock(mutex_);
  keys_[code] = down ? 0x80 : 0;
}

void HeadlessBackend::ReleaseAllKeys() {
  std::lock_guard lock(mutex_);
  std::memset(keys_, 0, sizeof keys_);
}

void HeadlessBackend::SetPointer(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(mutex_);
  mouse_.x = x;
  mouse_.y = y;
}

void HeadlessBackend::SetButtons(bool left, bool right) {
  std::lock_guard lock(mutex_);
  mouse_.left = left;
  mouse_.right = right;
}

void HeadlessBackend::AddWheel(std::int32_t delta) {
  std::lock_guard lock(mutex_);
  mouse_.wheel += delta;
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
  ++displayModeChanges_;
  return true;
}

bool HeadlessBackend::PollEvent(WindowEvent* event) {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

void HeadlessBackend::Present(const std::uint32_t* pixels, int width, int height, int pitch) {
  frameWidth_ = width;
  frameHeight_ = height;
  frame_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    std::memcpy(&frame_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width)],
                pixels + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  ++presentCount_;
}

void HeadlessBackend::ReadKeyboard(std::uint8_t keys[256]) {
  std::lock_guard lock(mutex_);
  std::memcpy(keys, keys_, sizeof keys_);
}

MouseSnapshot HeadlessBackend::ReadMouse() {
  std::lock_guard lock(mutex_);
  MouseSnapshot snapshot = mouse_;
  mouse_.wheel = 0;
  return snapshot;
}

void HeadlessBackend::ShowMessageBox(const std::string& text, const std::string& caption) {
  std::lock_guard lock(mutex_);
  messageBoxes_.push_back(MessageBoxRecord{text, caption});
}
