/*
 * Spells a date and time with eighteen 8x16 quads, one per character, whose texture coordinates
 * pick glyphs from a single atlas row. The constructor allocates and places them, SetTime later
 * changes which glyph each digit quad shows, and Draw sends them out with the caller's atlas.
 * LayOut updates only the separators; the digit quads get their Update in SetTime, so SetTime
 * belongs after each LayOut.
 */
#include "screens/slot_date_view.h"

namespace {

constexpr float kAtlasSize = 1024.0f;
constexpr float kCellWidth = 8.0f;
constexpr float kCellHeight = 16.0f;
constexpr float kDigitRowY = 148.0f;
constexpr float kDigitCellX = 800.0f;  // digit d at 800 + 8d
constexpr float kSlashCellX = 880.0f;
constexpr float kColonCellX = 888.0f;

// Sets texture coordinates only; the caller runs Update afterwards. Digit 3 has cellX 824, which
// gives U 824/1024 to 832/1024 and V 148/1024 to 164/1024.
void SetCell(Square2D& quad, float cellX) {
  quad.SetTexU(cellX / kAtlasSize, (cellX + kCellWidth) / kAtlasSize);
  quad.SetTexV(kDigitRowY / kAtlasSize, (kDigitRowY + kCellHeight) / kAtlasSize);
}

void Place(Square2D& quad, float x, float y) { quad.SetRect(x, y, kCellWidth, kCellHeight); }

// The two digits of a field (n = 2, 1), each quad updated.
void SetTwoDigits(Square2D* quads, std::int32_t value) {
  SlotDateView::SetDigit(quads[0], value, 2);
  SlotDateView::SetDigit(quads[1], value, 1);
  quads[0].Update();
  quads[1].Update();
}

void DrawAll(Square2D* quads, int count, TextureHolder& atlas) {
  for (int i = 0; i < count; ++i) quads[i].DrawQuad(atlas);
}

}  // namespace

SlotDateView::SlotDateView()
    : yearDigits(new Square2D[4]),
      monthDigits(new Square2D[2]),
      dayDigits(new Square2D[2]),
      hourDigits(new Square2D[2]),
      minuteDigits(new Square2D[2]),
      secondDigits(new Square2D[2]),
      separators(new Square2D[4]) {
  LayOut(0.0f, 0.0f);
}

SlotDateView::~SlotDateView() {
  delete[] yearDigits;
  delete[] monthDigits;
  delete[] dayDigits;
  delete[] hourDigits;
  delete[] minuteDigits;
  delete[] secondDigits;
  delete[] separators;
}

void SlotDateView::LayOut(float x, float y) {
  for (int i = 0; i < 4; ++i) Place(yearDigits[i], x + 8.0f * i, y);
  Place(separators[0], x + 32.0f, y);
  for (int i = 0; i < 2; ++i) Place(monthDigits[i], x + 40.0f + 8.0f * i, y);
  Place(separators[1], x + 56.0f, y);
  for (int i = 0; i < 2; ++i) Place(dayDigits[i], x + 64.0f + 8.0f * i, y);
  // The day ends at x + 80 and the hour starts at x + 88: the blank between date and time is a gap
  // without a quad.
  for (int i = 0; i < 2; ++i) Place(hourDigits[i], x + 88.0f + 8.0f * i, y);
  Place(separators[2], x + 104.0f, y);
  for (int i = 0; i < 2; ++i) Place(minuteDigits[i], x + 112.0f + 8.0f * i, y);
  Place(separators[3], x + 128.0f, y);
  for (int i = 0; i < 2; ++i) Place(secondDigits[i], x + 136.0f + 8.0f * i, y);
  SetCell(separators[0], kSlashCellX);
  SetCell(separators[1], kSlashCellX);
  SetCell(separators[2], kColonCellX);
  SetCell(separators[3], kColonCellX);
  for (int i = 0; i < 4; ++i) separators[i].Update();
}

void SlotDateView::SetDigit(Square2D& quad, std::int32_t value, std::int32_t n) {
  std::int32_t digit = 0;
  if (n >= 4) {
    // No modulo here, so 12024 gives 12 and relies on the clamp below.
    digit = value / 1000;
  } else {
    std::int32_t divisor = 1;
    for (std::int32_t k = 1; k < n; ++k) divisor *= 10;
    // For value 37, n = 2 divides by 10 and yields 3, n = 1 divides by 1 and yields 7; a value of
    // 5 yields a leading 0.
    digit = value / divisor % 10;
  }
  // A year of five digits would select a cell beyond the digits.
  if (digit < 0) digit = 0;
  // Digit 10 would land on 800 + 80 = 880, the slash cell.
  if (digit > 9) digit = 9;
  SetCell(quad, kDigitCellX + kCellWidth * static_cast<float>(digit));
}

void SlotDateView::SetTime(const SystemTime& time) {
  for (int i = 0; i < 4; ++i) {
    SetDigit(yearDigits[i], time.year, 4 - i);
    yearDigits[i].Update();
  }
  SetTwoDigits(monthDigits, time.month);
  SetTwoDigits(dayDigits, time.day);
  SetTwoDigits(hourDigits, time.hour);
  SetTwoDigits(minuteDigits, time.minute);
  SetTwoDigits(secondDigits, time.second);
}

void SlotDateView::Draw(TextureHolder* atlas) {
  if (atlas == nullptr) return;
  DrawAll(yearDigits, 4, *atlas);
  DrawAll(separators, 4, *atlas);
  DrawAll(monthDigits, 2, *atlas);
  DrawAll(dayDigits, 2, *atlas);
  DrawAll(hourDigits, 2, *atlas);
  DrawAll(minuteDigits, 2, *atlas);
  DrawAll(secondDigits, 2, *atlas);
}
