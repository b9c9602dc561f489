#include "platform/input_latch.h"

void ButtonLatch::Set(bool down) {
  if (down == down_) return;
  down_ = down;
  // A third change before a read cancels the pair before it: what is owed
  // still ends in the present state.
  owed_ = owed_ == 2 ? 1 : static_cast<std::uint8_t>(owed_ + 1);
}

bool ButtonLatch::Read() {
  if (owed_ > 0) {
    read_ = !read_;
    --owed_;
  }
  return read_;
}

void InputLatches::ReadKeys(std::uint8_t out[256]) {
  for (int code = 0; code < 256; ++code) out[code] = keys[code].Read() ? 0x80 : 0;
}

void InputLatches::ReleaseAll() {
  for (ButtonLatch& key : keys) key.Set(false);
  left.Set(false);
  right.Set(false);
}
