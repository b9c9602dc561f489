/*
 * Turns one encoded line into placed glyph quads and draws them. LayOutText reads items from a
 * TextReader, putting main letters 20 pixels apart and centring each ruby group over its base
 * letters once the group closes. Update and Draw cover only the letters laid out, while StartFade
 * and SetColour reach the whole fixed arrays, so a later layout can use more of them.
 */
#include "text/text_caption.h"

#include "core/graphics_device.h"
#include "platform/direct3d9.h"
#include "text/font_table.h"
#include "text/text_reader.h"

TextCaption::TextCaption()
    : letters(new Letter[kMaxLetters]),
      rubyLetters(new RubyLetter[kMaxRuby]),
      letterCount(0),
      rubyCount(0),
      x(0),
      y(0),
      inRuby(0) {}

TextCaption::~TextCaption() {
  delete[] letters;
  delete[] rubyLetters;
}

std::int32_t TextCaption::LayOutText(const std::uint8_t* text, const std::uint8_t* end, std::int32_t atX,
                                     std::int32_t atY) {
  letterCount = 0;
  rubyCount = 0;
  x = static_cast<float>(atX);
  y = static_cast<float>(atY);
  std::uint32_t groupStart = 0;
  std::int32_t groupBase = 0;
  // inRuby outlives the call, so the reader is handed the state in which the previous text ended.
  TextReader reader(text, end, TextGrammar{}, inRuby != 0);

  for (TextItem item = reader.Next(); item.kind != TextItemKind::End && item.kind != TextItemKind::LineEnd;
       item = reader.Next()) {
    switch (item.kind) {
      case TextItemKind::RubyOpen:
        inRuby = 1;
        groupStart = rubyCount;
        groupBase = item.rubyBase;
        break;
      case TextItemKind::RubyClose: {
        inRuby = 0;
        const std::uint32_t m = rubyCount - groupStart;
        std::int32_t n = groupBase;
        // Keeps the base count between 0 and the letters already placed, so baseX cannot fall left
        // of the line.
        if (n < 0) n = 0;
        if (static_cast<std::uint32_t>(n) > letterCount) n = static_cast<std::int32_t>(letterCount);
        const float baseX = static_cast<float>((letterCount - static_cast<std::uint32_t>(n)) * 20);
        // Half the difference between base width and ruby width. With 5 letters placed, n 2 and m
        // 3, baseX is 60 and centre is (40 - 30) / 2 = 5, so the ruby letters land at x + 65, 75
        // and 85. A wider ruby gives a negative centre and overhangs equally on both sides.
        const float centre = static_cast<float>(20 * n - 10 * static_cast<std::int32_t>(m)) * 0.5f;
        for (std::uint32_t j = 0; j < m; ++j) {
          RubyLetter& ruby = rubyLetters[groupStart + j];
          ruby.position[0] = x + baseX + centre + static_cast<float>(10 * j);
          ruby.position[1] = y - 10.0f;
          ruby.position[2] = 0.0f;
        }
        break;
      }
      case TextItemKind::Font:
        // Must happen in reading order, since SetGlyph rasterises from the font current at that
        // moment. A negative font keeps the current one.
        if (item.font >= 0) SelectFont(static_cast<std::uint8_t>(item.font));
        break;
      case TextItemKind::Character: {
        const TextChar& c = item.character;
        if (item.ruby) {
          if (rubyCount < kMaxRuby) {
            // A provisional place; RubyClose sets the final one once the group's length is known.
            rubyLetters[rubyCount].SetGlyph(c.code, x + static_cast<float>(10 * rubyCount), y - 8.0f);
            ++rubyCount;
          }
        } else if (letterCount < kMaxLetters) {
          const float penX = x + static_cast<float>(20 * letterCount);
          // Kanji have a glyph set and an index of their own, so the lookup and the last argument
          // must agree.
          if (c.code >= kFirstKanjiCode) {
            letters[letterCount].SetGlyph(penX, y, GetKanjiGlyphIndex(c.code), 1);
          } else {
            letters[letterCount].SetGlyph(penX, y, GetGlyphIndex(c.code), 0);
          }
          ++letterCount;
        }
        break;
      }
      case TextItemKind::TalkCue:  // a caption has no talk
      case TextItemKind::LineEnd:
      case TextItemKind::End:
        break;
    }
  }
  return 0;
}

std::int32_t TextCaption::Update() {
  for (std::uint32_t i = 0; i < letterCount; ++i) letters[i].Update();
  for (std::uint32_t i = 0; i < rubyCount; ++i) rubyLetters[i].Update();
  return 0;
}

std::int32_t TextCaption::Draw() {
  IDirect3DDevice9* device = renderStateDevice;
  if (device == nullptr) return 0;
  BeginLetterDraw(*device);
  for (std::uint32_t i = 0; i < letterCount; ++i) letters[i].Draw();
  for (std::uint32_t i = 0; i < rubyCount; ++i) rubyLetters[i].Draw();
  EndLetterDraw(*device);
  return 0;
}

void TextCaption::StartFade(std::uint32_t frames, float from, float to) {
  // Letters not in use are included, so that those a later LayOutText brings in have the fade too.
  for (std::uint32_t i = 0; i < kMaxLetters; ++i) {
    letters[i].StartAlphaFade(frames, from, to);
    letters[i].StartBottomFade(frames, from, to);
  }
  for (std::uint32_t i = 0; i < kMaxRuby; ++i) rubyLetters[i].StartAlphaFade(frames, from, to);
}

void TextCaption::SetColour(const float rgba[4]) {
  for (std::uint32_t i = 0; i < kMaxLetters; ++i) {
    for (int c = 0; c < 4; ++c) letters[i].colour[c] = rgba[c];
  }
  for (std::uint32_t i = 0; i < kMaxRuby; ++i) {
    for (int c = 0; c < 4; ++c) rubyLetters[i].colour[c] = rgba[c];
  }
}
