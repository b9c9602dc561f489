// Encoded texts (messages of `text` and the caption strings) checked against
// the engine's grammar and the limits of its pages and captions: what the
// scenario compiler verifies of what it wrote, and what lint verifies of an
// image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::script {

// Limits of a message (the text page, the history captions) and a caption.
inline constexpr int kMaxPieces = 75;
inline constexpr int kMaxMessageLetters = 2500;
inline constexpr int kMaxMessageRuby = 64;
inline constexpr int kMaxLineLetters = 36;     // a history caption's capacity
inline constexpr int kWindowLineLetters = 35;  // before the window's side buttons
inline constexpr int kMaxLineRuby = 24;
inline constexpr int kPreviewLines = 2;  // the settings preview window
inline constexpr int kPreviewLineLetters = 18;
inline constexpr int kTrackTitleLetters = 12;  // inside the music room's hit rectangle
inline constexpr int kSlotCaptionLetters = 6;  // inside a save slot's frame

enum class TextKind { Message, Caption };

struct TextIssue {
  std::uint32_t at = 0;  // byte offset from the text's first byte
  bool warning = false;
  std::string message;
};

struct TextLine {
  int letters = 0;
  int rubyLetters = 0;
  bool cue = false;      // a talk cue stands on the line
  bool cueWait = false;  // the line ends with a cue wait
};

struct TextReport {
  std::uint32_t length = 0;  // bytes up to and including the terminator
  bool terminated = false;
  std::vector<TextLine> lines;  // one per piece (a message's history entries)
  int letters = 0;
  int rubyLetters = 0;
  std::vector<std::uint16_t> kanji;  // codes of 0x8800 and up, as they occur
  std::vector<TextIssue> issues;

  bool HasErrors() const;
};

// Walks a text item by item as the layout reads it; `end` bounds the buffer.
TextReport CheckText(const std::uint8_t* text, const std::uint8_t* end, TextKind kind);

// The message scan of `text` (the opcode's operand): the bytes from `text` to
// where the next command starts, as the dispatcher finds it (at most 75
// pieces; 0x15 carries the scan past a terminator; 0xFD..0xFF end it).
// `complete` is false when the scan ran into the buffer end or stopped at its
// piece limit inside the message.
std::uint32_t ScanMessage(const std::uint8_t* text, const std::uint8_t* end, bool* complete);

// Whether a character code has a cell of its own on the ruby sheet: kana,
// and the 0x81 symbols (which share cells).
bool IsRubyCode(std::uint16_t code);

}  // namespace lumo::script
