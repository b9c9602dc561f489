// The block of message text inside the message window: lays lines out into
// glyph quads, reveals them line by line with a top-down fade, holds the
// reader back with timed and talk-cue waits, publishes talk cues and rolls the
// text upward at a chapter's end. Screen pixels: a column is 20 wide, a line 32
// high, from the origin the owner sets. Main thread only; nothing is allocated
// after construction.
#pragma once

#include <cstdint>

#include "text/letter.h"
#include "text/talk_cue.h"
#include "text/text_encoding.h"


class TextPage {
 public:
  static constexpr std::uint32_t kMaxLetters = 2500;
  static constexpr std::uint32_t kMaxRuby = 64;
  static constexpr std::uint32_t kMaxLines = 75;
  static constexpr std::int32_t kColumnWidth = 20;
  static constexpr std::int32_t kLineHeight = 32;

  enum WaitKind : std::int32_t { kNoWait = 0, kTimedWait = 1, kCueWait = 2 };

  TextPage();
  ~TextPage();
  TextPage(const TextPage&) = delete;
  TextPage& operator=(const TextPage&) = delete;

  static TextChar ReadTextChar(const std::uint8_t* p, const std::uint8_t* end) { return ::ReadTextChar(p, end); }
  static std::uint16_t GetGlyphIndex(std::uint16_t code) { return ::GetGlyphIndex(code); }

  // Lays out one line of encoded text starting at `text`, inside a buffer that
  // ends at `end`. A line beyond kMaxLines is dropped whole; letters beyond
  // kMaxLetters and ruby letters beyond kMaxRuby are neither counted nor placed.
  void LayOutLine(const std::uint8_t* text, const std::uint8_t* end);
  // One frame of revealing and of timed waits: 0, or E_FAIL while a timed wait
  // counts.
  std::int32_t Reveal();
  // One frame of the roll: 0 after a shift, E_FAIL when not rolling or between
  // shifts (one shift every sixth frame).
  std::int32_t Roll();
  std::int32_t Update();
  std::int32_t Draw();
  std::int32_t Clear();
  std::int32_t ClearCueWaits();
  // Removes the timed wait of the highest-numbered line that has one.
  void DropLastWait();
  // Reads the 7 bytes after a 0x1A control into the cue of the current line.
  void ParseTalkCue(const std::uint8_t* bytes);

  // The chapter flow of the scene that owns the page: 0 and 5 while the game
  // runs normally (lines fade in as they are revealed), 2 while the
  // chapter-end roll runs, which writes 3 once the text has left the screen.
  // Null, as for a page of its own, reads as 0.
  std::int32_t* chapterFlow = nullptr;
  std::int32_t ChapterFlow() const { return chapterFlow != nullptr ? *chapterFlow : 0; }

  std::uint32_t letterCount;
  std::uint32_t lineCount;
  std::uint32_t column;
  float originX;
  float originY;
  float rollStepX;
  float rollStepY;
  Letter* letters;
  RubyLetter* rubyLetters;
  std::int32_t textEnded;
  std::int32_t inRuby;
  std::uint32_t rubyCount;
  std::int32_t waitState;
  std::int32_t waitLength;
  std::int32_t waitCounter;
  std::uint32_t waitLine;
  std::uint32_t lettersSinceWait;
  std::int32_t rollTimer;
  std::uint32_t revealedLetters;
  std::int32_t revealedRuby;
  TalkCue lineCues[kMaxLines];
  std::int32_t cueWaitCounter;
  std::uint32_t waitLetters[kMaxLines];
  std::uint32_t lineLetters[kMaxLines];
  std::int32_t waitValue[kMaxLines];
  std::int32_t waitType[kMaxLines];
  std::uint32_t revealEnd;
  std::uint32_t revealLine;
  std::int32_t pageDone;
  // The open ruby group: its first ruby letter and the count of characters it
  // annotates. Kept with inRuby, so a group may close in a later line; the
  // start goes back to 0 with rubyCount at a clear.
  std::uint32_t rubyGroupStart;
  std::int32_t rubyGroupBase;
};
