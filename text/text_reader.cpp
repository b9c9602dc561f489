/*
 * Turns encoded bytes into items, one per call of Next, which tests the end byte first, then line
 * ends, controls and finally plain characters. Multi-byte controls are checked for their full
 * length before any of their bytes are used. Ruby and line-start state carry over between calls.
 */
#include "text/text_reader.h"

#include "text/font_table.h"

namespace {

// 0x35 gives 5, but 0x2F gives -1.
std::int32_t Digit(std::uint8_t b) { return static_cast<std::int32_t>(b) - 0x30; }

constexpr std::uint8_t kFirstHighEnd = 0xFD;

}  // namespace

TextReader::TextReader(const std::uint8_t* text, const std::uint8_t* end, TextGrammar grammar, bool inRuby)
    : cursor_(text, end), grammar_(grammar), inRuby_(inRuby) {}

TextItem TextReader::CutOff() {
  // Moving to the end makes AtEnd true and later calls return the end again.
  cursor_.MoveToEnd();
  return TextItem{};
}

TextItem TextReader::Next() {
  const bool lineStart = lineStart_;
  lineStart_ = false;
  TextItem item;
  const std::uint8_t b = cursor_.Byte();
  if (b == text_bytes::kEnd) return item;

  // When refused at a line start, 0x11 falls through to ReadChar and becomes a one-byte character
  // with result 0.
  if (b == text_bytes::kLineEnd && (grammar_.lineEndAtLineStart || !lineStart)) {
    item.kind = TextItemKind::LineEnd;
    lineStart_ = true;
    cursor_.Advance(1);
    const std::uint8_t kind = cursor_.Byte();
    if (kind != text_bytes::kTimedWait && kind != text_bytes::kCueWait) return item;
    // A wait whose digits are cut off ends the text after the line.
    if (!cursor_.Has(4)) {
      cursor_.MoveToEnd();
      return item;
    }
    item.wait = kind == text_bytes::kTimedWait ? TextWait::Timed : TextWait::Cue;
    item.waitValue = 100 * Digit(cursor_.Byte(1)) + 10 * Digit(cursor_.Byte(2)) + Digit(cursor_.Byte(3));
    cursor_.Advance(4);
    return item;
  }
  // Must precede ReadChar, which would return these bytes as characters.
  if (grammar_.highBytesEnd && b >= kFirstHighEnd) return item;

  if (grammar_.controls) {
    if (b == text_bytes::kRuby && !inRuby_) {
      if (!cursor_.Has(2)) return CutOff();
      item.kind = TextItemKind::RubyOpen;
      item.rubyBase = Digit(cursor_.Byte(1));
      inRuby_ = true;
      cursor_.Advance(2);
      return item;
    }
    if (b == text_bytes::kRuby) {
      item.kind = TextItemKind::RubyClose;
      inRuby_ = false;
      cursor_.Advance(1);
      return item;
    }
    if (b == text_bytes::kFont) {
      if (!cursor_.Has(3)) return CutOff();
      item.kind = TextItemKind::Font;
      item.font = FontOfControl(cursor_.Byte(1), cursor_.Byte(2));
      cursor_.Advance(3);
      return item;
    }
    if (b == text_bytes::kTalkCue) {
      if (!cursor_.Has(8)) return CutOff();
      item.kind = TextItemKind::TalkCue;
      item.cue = cursor_.Position() + 1;
      cursor_.Advance(8);
      return item;
    }
  }

  const TextChar c = cursor_.ReadChar();
  if (c.length == 0) return CutOff();
  item.kind = TextItemKind::Character;
  item.character = c;
  item.ruby = inRuby_;
  cursor_.Advance(c.length);
  return item;
}
