#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "glyph_set.h"
#include "script_fixture.h"
#include "sjis.h"
#include "text_scan.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using script_fixture::ChapterBytes;
using script_fixture::Compile;
using script_fixture::Describe;

// The message of the first command of chapter 1 (a `text`).
Bytes Message(const lumo::scc::CompileResult& result) {
  const Bytes bytes = ChapterBytes(result);
  EXPECT_EQ(bytes.at(0), 0x06);
  return Bytes(bytes.begin() + 1, bytes.end() - 1);  // without the opcode and the ret after it
}

TEST(SccText, SourceTextGivesTheEngineEncoding) {
  struct Case {
    const char* source;  // after ".chapter 1"; a ret follows
    Bytes message;
    std::size_t pieces;
  };
  const Case cases[] = {
      // A timed wait ends the line; after a final wait comes one empty piece.
      {"text あい{w050}", {0x29, 0x2B, 0x11, 0x18, '0', '5', '0', 0x00}, 2},
      // A talk cue published at the cue wait that ends its line.
      {"text ああ{talk 0 L 30 1}{c045}",
       {0x29, 0x29, 0x1A, 0x30, 0x20, 0x4C, 0x30, 0x33, 0x30, 0x31, 0x11, 0x19, '0', '4', '5', 0x00},
       2},
      {"text {talk 2 3 5 0}{c000}", {0x1A, '2', '0', '3', '0', '0', '5', '0', 0x11, 0x19, '0', '0', '0', 0x00}, 2},
      // ASCII is written full-width, a space as the ideographic space.
      {"text Ab 1", {0x82, 0x60, 0x82, 0x82, 0x81, 0x40, 0x82, 0x50, 0x00}, 1},
      {"text '\"", {0x81, 0x66, 0x81, 0x68, 0x00}, 1},
      {"text \\{\\#\\|\\\\", {0x81, 0x6F, 0x81, 0x94, 0x81, 0x62, 0x81, 0x5F, 0x00}, 1},
      {"text 「ー」", {0x81, 0x75, 0x81, 0x5B, 0x81, 0x76, 0x00}, 1},
      {"text {h:アイ}{z:あ}ｱ", {0xB1, 0xB2, 0x82, 0xA0, 0xB1, 0x00}, 1},
      {"text {f2}カ{f0}", {0x1B, '0', '2', 0x83, 0x4A, 0x1B, '0', '0', 0x00}, 1},
      // Ruby over the base's letters: 漢 and 字 are the first two kanji.
      {"text [漢字|かんじ]", {0x88, 0x40, 0x88, 0x41, 0x0F, '2', 0x32, 0x7A, 0x3F, 0x0F, 0x00}, 1},
      // The piece splitting of the engine's scan: two pieces each.
      {"text あいう{w000}えおか", {0x29, 0x2B, 0x2D, 0x11, 0x18, '0', '0', '0', 0x2F, 0x31, 0x32, 0x00}, 2},
      {"text あい{n}うえ", {0x29, 0x2B, 0x11, 0x2D, 0x2F, 0x00}, 2},
      // Blocks: a line end after every line but the last, none after {w}.
      {"text\n | あ\n | い{w010}\n | う", {0x29, 0x11, 0x2B, 0x11, 0x18, '0', '1', '0', 0x2D, 0x00}, 3},
      {"text\n | あ\n | い{w010}", {0x29, 0x11, 0x2B, 0x11, 0x18, '0', '1', '0', 0x00}, 3},
      {"text\n | あ  # a comment\n\n | \\ い", {0x29, 0x11, 0x81, 0x40, 0x2B, 0x00}, 2},
      {"text", {0x00}, 1},
      // Raw bytes are written as they stand and left unchecked.
      {"text {x:15 FD}", {0x15, 0xFD, 0x00}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const lumo::scc::CompileResult result = Compile(".chapter 1\n" + std::string(c.source) + "\nret\n");
    ASSERT_TRUE(result.ok) << Describe(result);
    const Bytes message = Message(result);
    EXPECT_EQ(message, c.message);
    if (c.pieces == 0) continue;
    const lumo::script::TextReport report =
        lumo::script::CheckText(message.data(), message.data() + message.size(), lumo::script::TextKind::Message);
    EXPECT_EQ(report.lines.size(), c.pieces);
    bool complete = false;
    EXPECT_EQ(lumo::script::ScanMessage(message.data(), message.data() + message.size(), &complete), message.size());
    EXPECT_TRUE(complete);
  }
}

TEST(SccText, TheMessageScanFollowsTheEngine) {
  struct Case {
    Bytes bytes;
    std::uint32_t length;
    bool complete;
  };
  const Case cases[] = {
      {{0x29, 0x00, 0x06}, 2, true},
      // 0x15 carries the scan past the terminator to the next line end.
      {{0x29, 0x15, 0x00, 0x2B, 0x11, 0x2D, 0x00, 0x06}, 7, true},
      // 0xFD..0xFF end the scan (the layout would run on).
      {{0x29, 0xFE, 0x2B, 0x00}, 2, true},
      // A lead byte takes its trail, even a terminator.
      {{0x88, 0x00, 0x00}, 3, true},
      {{0x29, 0x2B}, 2, false},
  };
  for (const Case& c : cases) {
    bool complete = false;
    EXPECT_EQ(lumo::script::ScanMessage(c.bytes.data(), c.bytes.data() + c.bytes.size(), &complete), c.length);
    EXPECT_EQ(complete, c.complete);
  }
  // 75 pieces scan to the terminator; with 76 the scan stops inside the message.
  for (int pieces : {75, 76}) {
    Bytes bytes;
    for (int i = 0; i < pieces; ++i) {
      bytes.insert(bytes.end(), {0x29, static_cast<std::uint8_t>(i + 1 < pieces ? 0x11 : 0x00)});
    }
    bool complete = false;
    const std::uint32_t length = lumo::script::ScanMessage(bytes.data(), bytes.data() + bytes.size(), &complete);
    EXPECT_EQ(complete, pieces == 75);
    EXPECT_EQ(length == bytes.size(), pieces == 75);
  }
}

// Kanji are numbered densely in Shift-JIS order: lead 0x88 on, trail bytes
// 0x40..0x7E then 0x80..0xFC.
TEST(SccKanji, DistinctKanjiAreNumberedInShiftJisOrderWithValidTrailBytes) {
  const lumo::scc::CompileResult small = Compile(".chapter 1\ntext 本日一亜本\nret\n");
  ASSERT_TRUE(small.ok) << Describe(small);
  ASSERT_EQ(small.map.kanji.size(), 4u);
  const std::uint16_t sjis[] = {0x889F, 0x88EA, 0x93FA, 0x967B};  // 亜 一 日 本
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(small.map.kanji[i].code, 0x8840 + i);
    EXPECT_EQ(small.map.kanji[i].sjis, sjis[i]);
  }
  EXPECT_EQ(Message(small), (Bytes{0x88, 0x43, 0x88, 0x42, 0x88, 0x41, 0x88, 0x40, 0x88, 0x43, 0x00}));

  // 190 kanji: the codes across the skipped trail 0x7F and into lead 0x89.
  std::string source = ".chapter 1\n";
  int count = 0;
  for (std::uint16_t code = 0x889F; count < 190; ++code) {
    const char32_t ch = lumo::glyphs::Cp932ToUnicode(code);
    if (ch == 0) continue;
    if (count % 30 == 0) source += count ? "\ntext " : "text ";
    lumo::scc::AppendUtf8(source, ch);
    ++count;
  }
  const lumo::scc::CompileResult many = Compile(source + "\nret\n");
  ASSERT_TRUE(many.ok) << Describe(many);
  ASSERT_EQ(many.map.kanji.size(), 190u);
  EXPECT_EQ(many.map.kanji[62].code, 0x887E);
  EXPECT_EQ(many.map.kanji[63].code, 0x8880);
  EXPECT_EQ(many.map.kanji[187].code, 0x88FC);
  EXPECT_EQ(many.map.kanji[188].code, 0x8940);
  for (std::size_t i = 1; i < many.map.kanji.size(); ++i) EXPECT_LT(many.map.kanji[i - 1].sjis, many.map.kanji[i].sjis);
}

TEST(SccKanji, KanjiSetsHoldEachGlyphAtItsIndexInEveryFont) {
  for (const char* scheme : {"dense", "sjis"}) {
    SCOPED_TRACE(scheme);
    const lumo::scc::CompileResult result =
        Compile(".kanji " + std::string(scheme) + "\n.chapter 1\ntext 亜\nret\n.strings\nslot = 一\n", true);
    ASSERT_TRUE(result.ok) << Describe(result);
    const bool dense = std::string(scheme) == "dense";
    const std::uint16_t last = dense ? 0x8841 : 0x88EA;  // 一 after 亜
    const std::uint32_t glyphs = lumo::glyphs::KanjiGlyphIndex(last) + 1;
    std::set<std::uint32_t> offsets;
    for (int font = 0; font < 3; ++font) {
      const lumo::scc::MapKanjiSet set = result.map.kanjiSets[font];
      EXPECT_EQ(lumo::script::ReadU32(&result.image[lumo::script::kKanjiSetFields[font]]), set.offset);
      EXPECT_EQ(set.size, glyphs * 240);
      offsets.insert(set.offset);
      for (const lumo::scc::KanjiCode& k : result.map.kanji) {
        const auto glyph = result.image.begin() + set.offset + lumo::glyphs::KanjiGlyphIndex(k.code) * 240;
        EXPECT_TRUE(std::any_of(glyph, glyph + 240, [](std::uint8_t b) { return b != 0; })) << font;
      }
      // Slots no kanji uses stay zero.
      const auto first = result.image.begin() + set.offset;
      EXPECT_TRUE(std::all_of(first, first + 240, [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(offsets.size(), 3u) << "three fonts, three different sets";
    EXPECT_EQ(result.map.dense, dense);
  }
}

}  // namespace
