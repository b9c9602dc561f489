// What the keys and mouse buttons did between two reads of their devices.
// A backend learns of every press and release as it happens; the engine reads
// the devices once a frame. A read of the present state alone would lose a
// press that is released again before the next read (a quick tap, or any
// click while a frame is late), so each key and button hands out its changes
// one per read: a press and release between two reads read as down, then up;
// a release and press again of a held one as up, then down. At most one
// press and one release are carried over; quicker changes fold into them.
// Internal to platform/; both backends keep their input in these.
#pragma once

#include <cstdint>

class ButtonLatch {
 public:
  // The key or button is down (true) or up (false) now; the same state
  // again changes nothing.
  void Set(bool down);
  // Its state for one read of the device: the next change not yet read, or,
  // when there is none, the state it is in.
  bool Read();

 private:
  bool down_ = false;      // now
  bool read_ = false;      // what the last read gave
  std::uint8_t owed_ = 0;  // changes not yet read: 0, 1 or 2, odd while read_ differs from down_
};

// The latches of one backend: the 256 keys by DirectInput code and the two
// mouse buttons.
struct InputLatches {
  ButtonLatch keys[256];
  ButtonLatch left;
  ButtonLatch right;

  // One read of the keyboard: bit 7 set for each key read as down.
  void ReadKeys(std::uint8_t out[256]);
  // Every key and button up now (the input went elsewhere).
  void ReleaseAll();
};
