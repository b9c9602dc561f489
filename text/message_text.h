// A message of the script: the start of each of its lines (pieces) and the
// page that renders them. Main thread only.
#pragma once

#include <cstdint>

class TextPage;

class MessageText {
 public:
  // As many pieces as a page has lines.
  static constexpr std::uint32_t kMaxPieces = 75;

  MessageText();
  // Destroys the page first.
  ~MessageText();
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;

  // Appends a piece: one line of encoded text starting at `start`, inside a
  // buffer that ends at `end` (the script image, which outlives the pieces).
  // A piece beyond kMaxPieces is ignored.
  void AddPiece(const std::uint8_t* start, const std::uint8_t* end);
  // One frame: lays all pieces out on the first call, then reveals, counts a
  // cue wait, rolls and updates the page. Always 0.
  std::int32_t Update();
  // Clears the page and forgets the pieces.
  void Clear();
  // Forgets the pieces, leaving the page as it is.
  void ResetPieces();
  // Removes the page's timed waits and ends a running one within two frames.
  void ClearTimedWaits();

  std::uint32_t count;
  const std::uint8_t* pieces[kMaxPieces];
  const std::uint8_t* pieceEnds[kMaxPieces];  // end of the buffer holding each piece
  TextPage* page;
  std::uint32_t laidOut;
};
