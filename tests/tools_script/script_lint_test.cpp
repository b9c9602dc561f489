/*
 * Compiles small scenario sources, patches some of the resulting images, and checks what
 * LintScript makes of them. The first test pairs each source and optional damage with part of one
 * expected message and its severity, or with no issue at all; its issues come through a helper
 * that adds made-up content tables and filters out one expected complaint. The second test looks
 * at memory access: it feeds lint and the disassembler images with one byte changed or the tail
 * cut off, and checks results only for the cut ones.
 */
#include "script_lint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "disassembler.h"
#include "script_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using script_fixture::Compile;
using script_fixture::Describe;

// Used to build lines that sit just past a limit, such as 37 letters where 36 still fit. An n of
// zero or less gives an empty string.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Tables of a packed game: DATA2 of 30 pictures, DATA5 entry 5 a stub.
ContentTables FixtureTables() {
  // Index a stands for archive DATA(a + 1), so tables[1] describes DATA2 and tables[4] describes
  // DATA5.
  ContentTables tables;
  const EntryKind kinds[6] = {EntryKind::Plain, EntryKind::Picture, EntryKind::Seven,
                              EntryKind::Five,  EntryKind::Plain,   EntryKind::Plain};
  // Only indices below the count exist: with 30 entries in DATA2, `bg 40` has nothing to name.
  const int counts[6] = {23, 30, 44, 34, 14, 103};
  for (int a = 0; a < 6; ++a) {
    tables[a].entries.resize(counts[a]);
    for (TableEntry& entry : tables[a].entries) entry.kind = kinds[a];
    // Must follow the loop that gives every entry the table's kind, which would otherwise
    // overwrite the stub.
    tables[a].entries[0].kind = EntryKind::Stub;
  }
  // The one stub besides the entries 0; the `bgm 5` case depends on it.
  tables[4].entries[5].kind = EntryKind::Stub;
  return tables;
}

// Issues other than the chapters a small fixture leaves out.
std::vector<ScriptIssue> Issues(const Bytes& image) {
  // Goes through the real LintScript with tables, then drops the complaint about chapters without
  // a script. A fixture with one chapter would raise it for the others, and the cases that expect
  // no issue could then never pass.
  const ContentTables tables = FixtureTables();
  std::vector<ScriptIssue> issues;
  for (const ScriptIssue& issue : LintScript(image, &tables)) {
    if (issue.message.find("no script of its own") == std::string::npos) issues.push_back(issue);
  }
  return issues;
}

// One small bad script per error class (and per warning), found by lint.
TEST(ScriptLint, EachFaultOfAScriptIsFound) {
  // One row of the table. The source must compile even when it is faulty, so faults are brought in
  // by raw `op` commands, by raw `{x:..}` bytes, or by damage done to the finished image.
  struct Case {
    std::string source;
    std::function<void(Bytes&)> damage;  // may be empty
    bool warning;
    std::string message;  // a part of the issue's message; empty: no issue at all
    bool fonts = false;   // kanji sets with glyphs
  };
  // Returns a function that holds its own copies of the offset and the value, so it can be stored
  // in a Case and run later. The access through at() throws if the offset is outside the image,
  // instead of writing past it.
  const auto setByte = [](std::size_t at, std::uint8_t value) { return [=](Bytes& b) { b.at(at) = value; }; };
  // Chapter 1 starts at 505, and several rows count from there. In the jump rows `nop` is at 505
  // and opcode 9 at 506. The operand bytes 0xF9 0x01 give 0x01F9 = 505, a jump back, while 0xFB
  // 0x01 give 507, which lies inside the jump's own operands. In a `text` row c1 is the opcode and
  // c1 + 1 the first message byte: putting 0x9F there turns 0x8840 into 0x9F40.
  const std::uint32_t c1 = script_fixture::kFirstChapterByte;
  // Clears the 240 bytes of glyph 64 in the first kanji set. The row that uses it sets `fonts`,
  // because without glyphs the sets are blank to begin with and the damage would change nothing.
  const auto blankGlyph = [](Bytes& b) {
    const std::uint32_t set = lumo::script::ReadU32(&b[lumo::script::kKanjiSetFields[0]]);
    std::fill(b.begin() + set + 64 * 240, b.begin() + set + 65 * 240, 0);  // the glyph of 0x8840
  };
  // The rows are grouped by what they test: header and commands, texts, kanji, captions, then the
  // stage. Rows with an empty message are the counterparts of faulty ones and show where a limit
  // is not yet crossed, such as three lines ending in a wait against the same three followed by a
  // fourth.
  const Case cases[] = {
      {".chapter 1\nend", [](Bytes& b) { b.resize(100); }, false, "header: image of 100 bytes"},
      {".chapter 1\nend", setByte(7, 0x7F), false, "the string table at"},
      {".chapter 1\nend", setByte(lumo::script::kKanjiSetFields[1] + 3, 0x7F), false, "kanji set 1 at"},
      {".chapter 1\nop 99", {}, false, "opcode 99 is above 98"},
      {".chapter 1\nop 5\nret", {}, false, "opcode 5 only continues `end`"},
      {".preview\nret\nop 13 1", {}, false, "`wait` is cut off"},
      {".chapter 1\nop 60 9\nret", {}, false, "`divin` pattern 9 is outside 0..7"},
      {".chapter 1\nop 32 5 0 0 0\nret", {}, false, "`se` entry is stored as 5, outside 268435456..268500991"},
      {".chapter 1\nop 15 0\nret", {}, false, "the lead byte of `maskfade` is not 0xFF"},
      {".chapter 1\nop 4 1 0", {}, false, "the reserved bytes of `end` are not zero"},
      {".chapter 1\nnop\nop 9 0xF9 0x01 0 0\nret", {}, false, "a jump back to 505"},
      {".chapter 1\nnop\nop 9 0xFB 0x01 0 0\nret", {}, false, "a jump to 507, which is no command"},
      {".chapter 1\nop 8 15\nret", {}, false, "expression code 15 has no table entry"},
      {".chapter 1\nop 8 17 40\nret", {}, false, "destination code 40 is no variable"},
      {".chapter 1\nop 1", {}, false, "the script's last command is neither `ret` nor `end`"},
      {".chapter 1\nbg 40\nret", {}, false, "entry 40: DATA2 has no such entry"},
      {".chapter 1\nbgm 5\nret", {}, false, "entry 5: DATA5 entry 5 is a stub"},
      {".chapter 1\nchshow 43\nret", setByte(c1 + 1, 44), false, "`chshow` id1 44 is outside 0..43"},
      // Texts.
      {".chapter 1\ntext あ{x:FD}\nret", {}, false, "byte 0xFD ends the message scan but not its layout"},
      {".chapter 1\ntext {x:84 40}\nret", {}, false, "character 0x8440 has no glyph (lead bytes 0x84..0x87)"},
      {".chapter 1\ntext {x:81 B0}\nret", {}, false, "character 0x81B0 is in no range of the font sets"},
      {".chapter 1\ntext あ{x:0F 31}{z:い}{x:0F}\nret", setByte(c1 + 4, 0x88), false, "is not on the ruby sheet"},
      {".chapter 1\ntext あ{x:0F 32}い{x:0F}\nret", {}, false, "a ruby group over 2 letters, but the line has only 1"},
      {".chapter 1\ntext {x:" + Repeat("29 ", 37) + "}\nret", {}, false, "a line of 37 letters"},
      {".chapter 1\ntext " + Repeat("あ{x:11}", 75) + "あ\nret", {}, false, "no terminator within 75 lines"},
      {".chapter 1\ntext ああ{talk 0 L 30 1}\nret", {}, true, "never published"},
      {".chapter 1\ntext " + Repeat("あ", 36) + "\nret", {}, true, "runs under the window's side buttons"},
      // Kanji: the glyph of every code in all three sets.
      {".chapter 1\ntext 亜\nret", blankGlyph, false, "kanji 0x8840 has a blank glyph in kanji set 0", true},
      {".chapter 1\ntext 亜\nret", setByte(c1 + 1, 0x9F), false, "kanji 0x9F40 lies past the end of kanji set 0"},
      // Captions.
      {".strings\ngallery 0 = {x:29 11 29}", {}, false, "string 0 (gallery 0): byte 1: a caption has one line"},
      {".strings\ngallery 0 = {x:" + Repeat("29 ", 37) + "}", {}, false, "a line of 37 letters"},
      {".strings\ntrack 0 = " + Repeat("あ", 13), {}, true, "leave the music room's hit rectangle"},
      {".strings\nslot = " + Repeat("あ", 7), {}, true, "run past the slot frame"},
      // The stage along a chapter.
      {".chapter 1\nchtalk 0 1 30 0\nret", {}, true, "chtalk on slot 1, where no character stands"},
      {".chapter 1\nchshow 3 3\nchtalk 0 2 30 0\nret", {}, true, "chtalk on slot 2, where no character stands"},
      {".chapter 1\nchshow 3\nchfade slots=1 dir=out\nchmove 1 5 5 10\nret", {}, true, "chmove on slot 1"},
      {".chapter 1\nchshow 3\nchzoom 100 30\nret", {}, true, "chzoom acts on slot 2"},
      {".chapter 1\nchshow 0 2\nchscale 100 50 30\nret", {}, true, "chscale acts on character 1"},
      {".chapter 1\neyecatch ids=0,1\nchrotate 2 0 90 30\nret", {}, true, "chrotate on character 2"},
      {".chapter 1\ntext\n|あ\n|い\n|う\n|え\nret", {}, true, "a message of 4 lines in a window of 3"},
      {".preview\ntext\n|あ\n|い\n|う\nend", {}, true, "a preview message of 3 lines"},
      // The empty piece after a final wait shows nothing; a line within does.
      {".preview\ntext\n|あ\n|い{w30}\nend", {}, false, ""},
      {".preview\ntext\n|あ\n|い{w30}\n|う\nend", {}, true, "a preview message of 3 lines"},
      {".chapter 1\ntext\n|あ\n|い\n|う{w030}\nret", {}, false, ""},
      {".chapter 1\ntext\n|あ\n|い\n|う{w030}\n|え\nret", {}, true, "a message of 4 lines in a window of 3"},
      {".chapter 1\nchshow 0 3\nchtalk 0 2 30 0\nchzoom 100 30\nshock 25 ids=1\nchscale 100 50 30\nret", {}, false, ""},
      {".chapter 1\nmsgsize 4\ntext\n|あ\n|い\n|う\n|え\nchapend roll\ntext\n|あ\n|い\n|う\n|え\n|お\nend",
       {},
       false,
       ""},
  };
  // A source that fails to compile stops the whole test here, since a fatal assertion leaves the
  // test body; the rows after it are then not run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const lumo::scc::CompileResult result = Compile(c.source, c.fonts);
    ASSERT_TRUE(result.ok) << Describe(result);
    // Damage is applied to a copy, after the compile check.
    Bytes image = result.image;
    if (c.damage) c.damage(image);
    const std::vector<ScriptIssue> issues = Issues(image);
    // The joined list serves twice: as the text shown on a failure, and as the value that must be
    // empty when a row expects no issue. Warnings count there as well as errors.
    std::string all;
    for (const ScriptIssue& issue : issues) all += (issue.warning ? "warning: " : "error: ") + issue.message + "\n";
    if (c.message.empty()) {
      EXPECT_EQ(all, "");
      continue;
    }
    // Severity and text must match on the same issue. Other issues are allowed beside it, because
    // one fault can set off several messages.
    const bool found = std::any_of(issues.begin(), issues.end(), [&](const ScriptIssue& issue) {
      return issue.warning == c.warning && issue.message.find(c.message) != std::string::npos;
    });
    EXPECT_TRUE(found) << all;
  }
}

}  // namespace

namespace {

// Damaged images never make lint or the disassembler read outside them (the
// sanitized build checks every access): each byte of the scripts and strings
// of a compiled fixture is set to a few telling values in turn, and the image
// is cut short at every length of its tables.
TEST(ScriptLint, DamagedImagesAreReadWithinTheirBounds) {
  // The source mixes ruby, a talk cue, a cue wait, an expression with `rand`, a forward jump, a
  // preview and a caption, so that the changed bytes fall into many kinds of data.
  const lumo::scc::CompileResult result = Compile(
      ".chapter 1\nfade black clear 30\ntext あ[漢字|かんじ]{talk 0 L 30 1}{c010}\nlet ints[1] = 2 - rand(3)\n"
      "jump on\nnop\non:\nend\n.preview\ntext 見本\nend\n.strings\nslot = データ破損\n");
  ASSERT_TRUE(result.ok) << Describe(result);
  const std::uint32_t first = result.map.Script(1)->start;
  // The sweep runs up to 12 bytes after the start of string 84. The end has to stay within the
  // image, because image[at] below is not bounds-checked.
  const std::uint32_t last = result.map.strings[84].offset + 12;
  for (std::uint32_t at = first; at < last; ++at) {
    // In a message 0x00 is the terminator, 0x11 a line end, 0x0F a ruby mark, 0x88 the lead byte
    // of the first kanji, and 0xFF ends the scan.
    for (std::uint8_t value : {0x00, 0x11, 0x0F, 0x88, 0xFF}) {
      // A fresh copy each time, so exactly one position differs from the compiled image.
      Bytes image = result.image;
      image[at] = value;
      // Return values are ignored here: a changed byte may still form a valid script, so only the
      // reads matter.
      LintScript(image, nullptr);
      // The map still describes the undamaged image, so the disassembler also has to cope with a
      // map that disagrees with the bytes.
      lumo::scc::Disassemble(image, &result.map);
    }
  }
  // Runs from an empty image to one that ends 7 bytes after the start of chapter 1.
  for (std::uint32_t size = 0; size < first + 8; ++size) {
    const Bytes image(result.image.begin(), result.image.begin() + size);
    // Calls LintScript directly, so the complaint that Issues filters out counts here too.
    EXPECT_FALSE(LintScript(image, nullptr).empty());
    // Failure is demanded only of images shorter than the header; from that size on either result
    // is accepted.
    EXPECT_FALSE(lumo::scc::Disassemble(image, &result.map).ok && size < lumo::script::kHeaderSize);
  }
}

}  // namespace
