// The byte encoding of every text the player reads: Shift-JIS two-byte
// characters, one-byte hiragana (0x28..0x7A), half-width katakana standing for
// their full-width forms (0xA7..0xDD) and a few control bytes (0x00 end,
// 0x11 line end, 0x0F ruby, 0x1A talk cue, 0x1B font). Also the map from a
// character code to a glyph number of a glyph set.
//
// Texts live inside larger buffers (the script image). Every reader is given
// the end of the buffer as well as the read position: bytes at or past the end
// read as the end byte 0x00, and a character or control sequence cut off by
// the end is not read at all, so no reader ever touches memory past it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace text_bytes {
inline constexpr std::uint8_t kEnd = 0x00;
inline constexpr std::uint8_t kRuby = 0x0F;
inline constexpr std::uint8_t kLineEnd = 0x11;
inline constexpr std::uint8_t kTimedWait = 0x18;
inline constexpr std::uint8_t kCueWait = 0x19;
inline constexpr std::uint8_t kTalkCue = 0x1A;
inline constexpr std::uint8_t kFont = 0x1B;
}  // namespace text_bytes

// Codes from this value upward are kanji, looked up in a kanji set.
inline constexpr std::uint16_t kFirstKanjiCode = 0x8800;
// Bytes of one glyph: 20 rows of 12 bytes, two 4-bit coverage pixels a byte.
inline constexpr std::uint32_t kGlyphBytes = 240;
inline constexpr int kGlyphWidth = 24;
inline constexpr int kGlyphHeight = 20;
// Glyphs of a font set (the whole of GlyphRangeTable).
inline constexpr std::uint32_t kFontSetGlyphs = 339;

// Full-width codes of the half-width katakana bytes 0xA7..0xDD, in order.
inline constexpr std::uint8_t kHalfWidthKanaFirst = 0xA7;
inline constexpr std::uint8_t kHalfWidthKanaLast = 0xDD;
extern const std::uint16_t HalfWidthKanaTable[kHalfWidthKanaLast - kHalfWidthKanaFirst + 1];

// One range of the font-set map: codes first..last take glyphs
// glyph..glyph + (last - first).
struct GlyphRange {
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t glyph;
};
extern const GlyphRange GlyphRangeTable[11];

// One character as read by ReadTextChar.
struct TextChar {
  std::uint16_t code = 0;
  // Bytes taken: 1 or 2; 0 when nothing could be read (the position is at the
  // buffer's end, or a lead byte has no trail byte before it).
  std::uint32_t length = 0;
  // 1 for a Shift-JIS, half-width katakana or hiragana character, 0 for a
  // one-byte character that stands for itself (glyph 0).
  std::int32_t result = 0;
};

bool IsLeadByte(std::uint8_t b);

// Reads one character at p; end is the end of the buffer holding the text.
TextChar ReadTextChar(const std::uint8_t* p, const std::uint8_t* end);

// Glyph number in a font set of a code below 0x8800; 0 for a code that has no
// glyph there (lead byte other than 0x81..0x83, or outside every range).
std::uint16_t GetGlyphIndex(std::uint16_t code);

// Glyph number in a kanji set of a code of 0x8800 or more:
// (lead - 0x88) x 253 + trail, in 16 bits.
std::uint16_t GetKanjiGlyphIndex(std::uint16_t code);

// A read position inside a bounded buffer. Bytes at or past the end read as
// 0x00; Advance never moves past the end.
class TextCursor {
 public:
  TextCursor(const std::uint8_t* p, const std::uint8_t* end) : p_(p), end_(end) {}

  std::uint8_t Byte(std::size_t ahead = 0) const {
    return Available() > ahead ? p_[ahead] : text_bytes::kEnd;
  }
  std::size_t Available() const { return p_ < end_ ? static_cast<std::size_t>(end_ - p_) : 0; }
  bool Has(std::size_t n) const { return Available() >= n; }
  // Moves n bytes on, or to the end when fewer remain.
  void Advance(std::size_t n) { p_ += n < Available() ? n : Available(); }
  void MoveToEnd() { p_ = p_ < end_ ? end_ : p_; }
  TextChar ReadChar() const { return ReadTextChar(p_, end_); }
  const std::uint8_t* Position() const { return p_; }
  const std::uint8_t* End() const { return end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};
