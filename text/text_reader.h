// The one reading of encoded text into items: characters, line ends with or
// without their wait, ruby groups opening and closing, font changes, talk
// cues and the end. The text page, the caption and the scenario's piece
// scanner read text through it.
//
//   00                 end of the text
//   11 18 d d d        line end with a timed wait of ddd frames
//   11 19 d d d        line end with a cue wait of ddd frames
//   11                 line end without a wait (the byte after it is not taken)
//   0F d               opens a ruby group over the d characters before it
//   0F                 (inside a group) closes it
//   1A t s s l l l f   the line's talk cue (see talk_cue.h)
//   1B d d             selects font 10 d + d
//   anything else      a character (ReadTextChar): a lead byte takes its trail
//                      byte whatever it is
//
// Wait and ruby digits are taken without a check (byte - '0'). The reader is
// bounded by the end of the buffer: a control or character cut off by it, or
// the buffer's end itself, reads as the end, and no byte at or past the end
// is ever read.
#pragma once

#include <cstdint>

#include "text/text_encoding.h"

// How controls are read; the defaults are those of the page and the caption.
struct TextGrammar {
  // 0x0F, 0x1A and 0x1B are ruby, talk cue and font controls. When false they
  // are one-byte characters, as the piece scanner takes them.
  bool controls = true;
  // 0xFD, 0xFE and 0xFF in the position of a character end the text, as
  // they end the piece scanner's message.
  bool highBytesEnd = false;
  // A 0x11 at the start of a line (the text's first byte, or the byte after
  // a line end) is a line end. When false it is a one-byte character there:
  // the piece scanner looks for a line end only after a character.
  bool lineEndAtLineStart = true;
};

enum class TextItemKind { Character, LineEnd, RubyOpen, RubyClose, Font, TalkCue, End };

// Waits of a line end; the numbers are the page's.
enum class TextWait : std::int32_t { None = 0, Timed = 1, Cue = 2 };

struct TextItem {
  TextItemKind kind = TextItemKind::End;
  // Character: the character read, and whether it lies inside a ruby group.
  TextChar character;
  bool ruby = false;
  // LineEnd: its wait (None also when the wait's digits are cut off by the
  // buffer's end, which ends the text) and ddd.
  TextWait wait = TextWait::None;
  std::int32_t waitValue = 0;
  // RubyOpen: the count of characters the group annotates.
  std::int32_t rubyBase = 0;
  // Font: FontOfControl of the two digits, -1 when they name no font.
  std::int32_t font = -1;
  // TalkCue: its 7 bytes (ParseTalkCueBytes reads them).
  const std::uint8_t* cue = nullptr;
};

class TextReader {
 public:
  // Reads from `text` in a buffer ending at `end`; `inRuby` is the ruby state
  // the text starts in (a group may stay open from one line to the next).
  TextReader(const std::uint8_t* text, const std::uint8_t* end, TextGrammar grammar = {}, bool inRuby = false);

  // The next item. The end is not passed: once there, every call returns it
  // again, the position on the terminating byte (0x00, or 0xFD..0xFF with
  // highBytesEnd) or at the buffer's end.
  TextItem Next();

  bool InRuby() const { return inRuby_; }
  // True when the position is on 0x00 or at the buffer's end.
  bool AtEnd() const { return cursor_.Byte() == text_bytes::kEnd; }
  const std::uint8_t* Position() const { return cursor_.Position(); }

 private:
  // The end at a control or character cut off by the buffer's end.
  TextItem CutOff();

  TextCursor cursor_;
  TextGrammar grammar_;
  bool inRuby_;
  bool lineStart_ = true;
};
