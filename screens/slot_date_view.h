// The date of one save slot, "YYYY/MM/DD hh:mm:ss" in 8x16 cells of the save
// screen's UI atlas, every field zero-padded. Owns its quads.
#pragma once

#include <cstdint>

#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/system.h"

class SlotDateView {
 public:
  // Allocates the cells and lays them out at (0, 0).
  SlotDateView();
  ~SlotDateView();
  SlotDateView(const SlotDateView&) = delete;
  SlotDateView& operator=(const SlotDateView&) = delete;

  // Every cell 8x16 at its offset from (x, y); the separators take the slash
  // cell (first two) and the colon cell (last two).
  void LayOut(float x, float y);
  // The digits of the time's year, month, day, hour, minute and second; each
  // cell is updated.
  void SetTime(const SystemTime& time);
  // Digit n of `value` counted from the right (1 = units): (value / 10^(n-1))
  // mod 10 for n <= 3, value / 1000 for n = 4; it selects the cell of that
  // digit (a value of five digits shows 9).
  static void SetDigit(Square2D& quad, std::int32_t value, std::int32_t n);
  // The year digits and separators, then month, day, hour, minute and second.
  void Draw(TextureHolder* atlas);

  Square2D* yearDigits;    // [4]
  Square2D* monthDigits;   // [2]
  Square2D* dayDigits;     // [2]
  Square2D* hourDigits;    // [2]
  Square2D* minuteDigits;  // [2]
  Square2D* secondDigits;  // [2]
  Square2D* separators;    // [4]: two slashes, then two colons
};
