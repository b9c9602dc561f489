// One line of encoded text drawn outside the message window (the act caption,
// history lines, titles and captions of the screens): laid out at a point and
// visible at once, with no waits, reveal, talk cues or roll. Its owner fades or
// colours it as a whole. Main thread only.
#pragma once

#include <cstdint>

#include "text/letter.h"
#include "text/text_encoding.h"

class TextCaption {
 public:
  static constexpr std::uint32_t kMaxLetters = 36;
  static constexpr std::uint32_t kMaxRuby = 24;

  TextCaption();
  ~TextCaption();
  TextCaption(const TextCaption&) = delete;
  TextCaption& operator=(const TextCaption&) = delete;

  static TextChar ReadTextChar(const std::uint8_t* p, const std::uint8_t* end) { return ::ReadTextChar(p, end); }
  static std::uint16_t GetGlyphIndex(std::uint16_t code) { return ::GetGlyphIndex(code); }

  // Lays the text out as one line at (x, y), screen pixels. The text starts at
  // `text` inside a buffer that ends at `end`; it stops at 0x00, 0x11 or the
  // buffer's end. Letters beyond kMaxLetters and ruby letters beyond kMaxRuby
  // are neither counted nor placed.
  std::int32_t LayOutText(const std::uint8_t* text, const std::uint8_t* end, std::int32_t x, std::int32_t y);
  std::int32_t Update();
  std::int32_t Draw();
  // Fades all letters (bottom edges too) and all ruby letters (not their
  // bottom edges), laid out or not.
  void StartFade(std::uint32_t frames, float from, float to);
  // Sets the colour of all letters and ruby letters; fades are not touched.
  void SetColour(const float rgba[4]);

  Letter* letters;
  RubyLetter* rubyLetters;
  std::uint32_t letterCount;
  std::uint32_t rubyCount;
  float x;
  float y;
  std::int32_t inRuby;
};
