// The source language's text syntax turned into the script's text bytes.
//
// Characters: hiragana take their one-byte form (0x28..0x7A); katakana,
// symbols and full-width letters their two-byte Shift-JIS code; ASCII is
// written full-width (a space as the ideographic space, ' and " as ’ and ”);
// kanji their Shift-JIS code, which the compiler renumbers afterwards (the
// positions are recorded). Escapes:
//   {wNNN} {cNNN}   end the line with a timed / cue wait of NNN (0..999)
//   {n}             end the line without a wait
//   {fN}            select font N (0..2)
//   {talk T S L F}  talk cue: type 0/2/3, slot L/S/R or 1..6, length 0..999, mouth 0..2
//   [base|ruby]     ruby over the base's letters
//   {h:カナ}        half-width katakana bytes; {z:かな} two-byte hiragana
//   {x:NN NN}       raw bytes (fixtures only: the text is not checked)
//   \{ \} \[ \] \| \\ \# and "\ " (a space that is not trimmed)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::scc {

struct SourcePos {
  int line = 0;
  int column = 0;  // 1-based, in characters
};

struct EncodedText {
  std::vector<std::uint8_t> bytes;
  std::vector<SourcePos> positions;  // the source position of every byte
  // Kanji, written with their Shift-JIS code at these byte offsets.
  std::vector<std::uint32_t> kanjiAt;
  std::vector<char32_t> kanjiChars;
  bool raw = false;  // {x:..} was used

  void Append(std::uint8_t byte, SourcePos pos) {
    bytes.push_back(byte);
    positions.push_back(pos);
  }
};

struct TextError {
  SourcePos pos;
  std::string message;
};

// One piece of source text: a line's text from `start` on.
struct TextSegment {
  std::string_view text;
  SourcePos start;
};

// A message: the lines of a block (each ends with a line end unless it ends
// with {w}, {c} or {n}, the last with none), or a single segment; the
// terminator 0x00 is appended. `end` is where the terminator is reported.
bool EncodeMessage(const std::vector<TextSegment>& lines, SourcePos end, EncodedText* out, TextError* error);
// A caption string: one segment and the terminator.
bool EncodeCaption(const TextSegment& segment, SourcePos end, EncodedText* out, TextError* error);

// A source character's bytes in plain text, for tests and the disassembler's
// checks; empty with a message when it has no encoding.
std::vector<std::uint8_t> EncodeCharacter(char32_t ch, std::string* problem);

}  // namespace lumo::scc
