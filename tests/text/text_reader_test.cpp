#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_reader.h"

namespace {

// The items of a text, one word each: "c8141" a character (code in hex, "r"
// before it inside a ruby group), "L" a line end, "Lt123" / "Lc045" one with a
// timed or cue wait, "R2" a ruby group over 2, "/R" its close, "F1" font 1,
// "T3" a talk cue whose first byte is '3', then "E@n" the end at offset n.
std::string Items(const std::vector<std::uint8_t>& bytes, TextGrammar grammar = {}) {
  // The text is copied to a buffer of its own size: a read past it is caught
  // by the address sanitizer.
  const std::vector<std::uint8_t> text(bytes);
  TextReader reader(text.data(), text.data() + text.size(), grammar);
  std::string out;
  char word[16];
  for (int guard = 0; guard < 64; ++guard) {
    const TextItem item = reader.Next();
    switch (item.kind) {
      case TextItemKind::Character:
        std::snprintf(word, sizeof word, "%sc%x ", item.ruby ? "r" : "", item.character.code);
        break;
      case TextItemKind::LineEnd:
        std::snprintf(word, sizeof word, "L%s ",
                      item.wait == TextWait::None
                          ? ""
                          : (std::string(item.wait == TextWait::Timed ? "t" : "c") + std::to_string(item.waitValue))
                                .c_str());
        break;
      case TextItemKind::RubyOpen:
        std::snprintf(word, sizeof word, "R%d ", item.rubyBase);
        break;
      case TextItemKind::RubyClose:
        std::snprintf(word, sizeof word, "/R ");
        break;
      case TextItemKind::Font:
        std::snprintf(word, sizeof word, "F%d ", item.font);
        break;
      case TextItemKind::TalkCue:
        std::snprintf(word, sizeof word, "T%c ", item.cue[0]);
        break;
      case TextItemKind::End:
        // A second call stays at the end.
        EXPECT_EQ(reader.Next().kind, TextItemKind::End);
        return out + "E@" + std::to_string(reader.Position() - text.data());
    }
    out += word;
  }
  return out + "(no end)";
}

TextGrammar PieceScanner() {
  TextGrammar grammar;
  grammar.controls = false;
  grammar.highBytesEnd = true;
  grammar.lineEndAtLineStart = false;
  return grammar;
}

TEST(TextReader, ReadsEveryItemOfTheGrammar) {
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* items;
  } cases[] = {
      {{0x29, 0x81, 0x40, 0xB1, 0x41, 0x00, 0x29}, "c82a0 c8140 c8341 c82b8 E@5"},
      // A lead byte takes a control byte as its trail.
      {{0x88, 0x11, 0x82, 0x00, 0x29}, "c8811 c8200 c82a0 E@5"},
      {{0x29, 0x11, 0x2B, 0x11, 0x18, '1', '2', '3', 0x11, 0x19, '0', '4', '5', 0x00},
       "c82a0 L c82a2 Lt123 Lc45 E@13"},
      {{0x11, 0x11, 0x00}, "L L E@2"},
      {{0x29, 0x2B, 0x0F, '2', 0x29, 0x81, 0x40, 0x0F, 0x1B, '0', '1', 0x1B, '0', '9', 0x00},
       "c82a0 c82a2 R2 rc82a0 rc8140 /R F1 F-1 E@14"},
      {{0x1A, '3', ' ', 'L', '0', '1', '2', '1', 0x29}, "T3 c82a0 E@9"},
      // A control, character or wait cut off by the buffer's end ends the text there.
      {{0x29, 0x0F}, "c82a0 E@2"},
      {{0x1B, '0'}, "E@2"},
      {{0x1A, '3', ' ', 'L', '0', '1', '2'}, "E@7"},
      {{0x29, 0x82}, "c82a0 E@2"},
      {{0x29, 0x11, 0x18, '1', '2'}, "c82a0 L E@5"},
      {{0x29, 0x11}, "c82a0 L E@2"},
      {{}, "E@0"},
      {{0xFD, 0x00}, "cfd E@1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(c.bytes), c.items);
}

TEST(TextReader, PieceScannerGrammarTakesControlsAsCharactersAndEndsAtHighBytes) {
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* items;
  } cases[] = {
      // Ruby, font and cue bytes are characters; 0x15 is one too.
      {{0x0F, '2', 0x1B, 0x15, 0x00}, "cf c82a9 c1b c15 E@4"},
      // A 0x11 at the start of a line is a character, after a character a line end.
      {{0x11, 0x11, 0x11, 0x29, 0x11, 0x18, '0', '0', '7', 0x11, 0x00}, "c11 L c11 c82a0 Lt7 c11 E@10"},
      // 0xFD..0xFF end the text where a character would start, not as a trail byte.
      {{0x29, 0xFE, 0x29}, "c82a0 E@1"},
      {{0x81, 0xFF, 0xFD}, "c81ff E@2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(c.bytes, PieceScanner()), c.items);
}

TEST(TextReader, KeepsTheRubyStateItStartsInAndLeavesItOpen) {
  const std::vector<std::uint8_t> text = {0x29, 0x0F, 0x2B, 0x0F, '1', 0x2D, 0x00};
  TextReader reader(text.data(), text.data() + text.size(), TextGrammar{}, true);
  EXPECT_TRUE(reader.Next().ruby);
  EXPECT_EQ(reader.Next().kind, TextItemKind::RubyClose);
  EXPECT_FALSE(reader.Next().ruby);
  EXPECT_EQ(reader.Next().kind, TextItemKind::RubyOpen);
  EXPECT_TRUE(reader.Next().ruby);
  EXPECT_TRUE(reader.InRuby());
  EXPECT_EQ(reader.Next().kind, TextItemKind::End);
  EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
