/*
 * Checks the script compiler's output byte by byte, with the decoder and the disassembler as
 * witnesses. One table pairs source lines with the bytes they must give; each row is compiled
 * inside a small chapter, compared, decoded as one command, then disassembled and compiled again.
 * A second test searches the same table for command names without a row, so a new command needs a
 * row here too. The expression test runs compiled arithmetic through a small evaluator, which
 * checks values as well as byte order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "command_decoder.h"
#include "disassembler.h"
#include "scenario/opcode_table.h"
#include "script_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using script_fixture::ChapterBytes;
using script_fixture::Compile;
using script_fixture::Describe;

// Operands wider than a byte are stored low byte first, negatives in two's complement: 1000 gives
// 0xE8 0x03 and x=-8 gives 0xF8 0xFF. Not every operand is stored as typed: chrotate 1 writes 2.
struct CommandCase {
  const char* source;
  Bytes bytes;  // the command as written, opcode first
};

// Every command the compiler writes, with defaults, words and name=value.
const CommandCase kCommands[] = {
    {"ret", {0x00}},
    {"nop", {0x01}},
    {"nop op=87", {0x57}},
    {"yield", {0x02}},
    {"yield op=16", {0x10}},
    {"msgwin 1", {0x03, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"end", {0x04, 0, 0}},
    {"text あ", {0x06, 0x29, 0x00}},
    {"let result = 1", {0x08, 16, 1, 0, 0, 0, 17}},
    {"jump next\nnext:", {0x09, 0xFE, 0x01, 0, 0}},  // the label marks the ret at 510
    {"wait 60", {0x0D, 60, 0}},
    {"wait fade", {0x0D, 0xFF, 0xFF}},
    {"maskfade 0 0 0 255 0 0 0 0 30", {0x0F, 0xFF, 0, 0, 0, 255, 0, 0, 0, 0, 30}},
    {"bg 3", {0x15, 3, 0, 100, 0, 0, 0, 0, 0, 0, 1}},
    {"bg 3 zoom=150 x=-8 y=4 cross=1 speed=2", {0x15, 3, 0, 150, 0, 0xF8, 0xFF, 4, 0, 1, 2}},
    {"chscale 100 50 30", {0x1C, 0, 100, 0, 50, 0, 30, 0}},
    {"skip11", {0x1D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"chrotate 1 0 -90 30", {0x1E, 2, 0, 0, 0xA6, 0xFF, 30, 0}},
    {"chclear slots=1,3", {0x1F, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"se 5", {0x20, 5, 0, 0, 0x10}},
    {"msgsize 4", {0x21, 4, 0, 0, 0}},
    {"bgfadein 30", {0x22, 30, 0}},
    {"bgfadeout 0x1E", {0x24, 30, 0}},
    {"fade black clear 60", {0x26, 1, 1, 60, 0}},
    {"fade white cover 16", {0x26, 0, 0, 16, 0}},
    {"bgmove 30 -10 20", {0x29, 30, 0, 0xF6, 0xFF, 20, 0}},
    {"chfade slots=2 dir=out speed=2", {0x2B, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    {"chtalk 0 1 30 2", {0x2D, 0, 1, 30, 0, 2}},
    {"cheyes 1 0 0 0 0 1", {0x2E, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"chshow 3 0 5 cross=1", {0x2F, 3, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {"bgm 10", {0x31, 10, 0, 80, 0, 0xD0, 0x07, 0}},
    {"bgm 2 vol=100 fade=0 mode=cross", {0x31, 2, 0, 100, 0, 0, 0, 1}},
    {"bgmstop 0 1000", {0x32, 0, 0, 0xE8, 0x03, 0}},
    {"chzoom 120 30", {0x33, 120, 0, 30, 0, 0}},
    {"chzoom 120 30 scale op=52", {0x34, 120, 0, 30, 0, 1}},
    {"bgscale 120 60", {0x35, 120, 0, 60, 0}},
    {"bgzoom 150 60 400 300", {0x36, 150, 0, 60, 0, 0x90, 0x01, 0x2C, 0x01}},
    {"skip1", {0x37, 0}},
    {"chapend roll", {0x38, 1}},
    {"eyecatch", {0x3A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"eyecatch right ids=1,2 bg=3 x=-1 y=2", {0x3A, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0xFF, 0xFF, 2, 0}},
    {"divin 3", {0x3C, 3}},
    {"msghide", {0x3E, 0}},
    {"divout", {0x3F}},
    {"divfade fast", {0x41, 1}},
    {"bganim 16", {0x44, 16}},
    {"bganimoff", {0x45}},
    {"pic 5 100 200", {0x46, 5, 100, 0, 200, 0, 0}},
    {"picfade in 30", {0x48, 1, 30, 0}},
    {"picdel", {0x4A}},
    {"cfgsave", {0x4B}},
    {"cfgload", {0x4C}},
    {"unlock 51", {0x4D, 51}},
    {"act 50", {0x4E, 50}},
    {"shock 25 ids=4", {0x4F, 25, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"tint 2", {0x51, 2}},
    {"tintoff", {0x52}},
    {"tintfade on 60", {0x53, 1, 60, 0}},
    {"chkpt", {0x55}},
    {"stagemove 30 0 -40", {0x58, 30, 0, 0, 0, 0xD8, 0xFF}},
    {"chmove 1 -30 0 20", {0x5A, 1, 0xE2, 0xFF, 0, 0, 20, 0}},
    {"lboxin 60 60 30", {0x5C, 60, 0, 60, 0, 30, 0}},
    {"lboxfade 30", {0x5E, 30, 0}},
    {"lboxout 30", {0x60, 30, 0}},
    {"lboxoff", {0x62}},
    {"op 5 1 0x02", {0x05, 1, 2}},
};

// Each source line compiles to its bytes; the decoder, reading the image by
// the opcode table, takes exactly those bytes for one command, which for a
// command of fixed operands is its replay length; and the disassembler's
// output of the whole image compiles to the same image.
TEST(SccCommands, EachLineGivesItsBytesAndDecodesAsOneCommandOfItsReplayLength) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.source);
    // The added ret closes the chapter, which the compiler demands, and gives the label in the
    // jump row a command to mark. That jump is five bytes long, so with its target at 510 it
    // starts at 505.
    const lumo::scc::CompileResult result = Compile(".chapter 1\n" + std::string(c.source) + "\nret\n");
    ASSERT_TRUE(result.ok) << Describe(result);
    Bytes expected = c.bytes;
    expected.push_back(0x00);  // the ret after it
    EXPECT_EQ(ChapterBytes(result), expected);

    const lumo::script::DecodedCommand command =
        lumo::script::DecodeCommand(result.image, script_fixture::kFirstChapterByte, result.map.Script(1)->end);
    // The raw row skips only the decoder checks; it still has to survive the round trip below.
    if (c.bytes[0] != 0x05) {  // not the raw bytes of `op`
      EXPECT_EQ(command.size, c.bytes.size());
      // The streamed message is evaluated only when the check fails, so front() is not reached for
      // a command that decodes well.
      EXPECT_TRUE(command.Ok()) << command.errors.front();
      // A non-negative entry counts the bytes after the opcode, hence the added 1: a three-byte
      // command needs an entry of 2. Negative entries are markers, not lengths.
      const std::int8_t replay = opcodes::kReplayLengths[c.bytes[0]];
      if (replay >= 0) {
        EXPECT_EQ(command.size, 1u + replay);
      } else if (replay == opcodes::kReplayMaskFade) {
        EXPECT_EQ(command.size, 11u);
      }
    }

    const lumo::scc::DisassembleResult source = lumo::scc::Disassemble(result.image, &result.map);
    ASSERT_TRUE(source.ok) << source.error;
    const lumo::scc::CompileResult again = Compile(source.source);
    ASSERT_TRUE(again.ok) << Describe(again) << source.source;
    EXPECT_EQ(again.image, result.image) << source.source;
  }
}

TEST(SccCommands, TheTableCoversEveryCommandName) {
  std::set<std::string_view> written;
  // Rows count by the name their first byte has in the opcode table, so opcodes that share a name
  // need only one row between them.
  for (const CommandCase& c : kCommands) written.insert(opcodes::kOpcodes[c.bytes[0]].name);
  for (const opcodes::Opcode& op : opcodes::kOpcodes) {
    if (!op.continuation) {
      EXPECT_TRUE(written.count(op.name)) << op.name;
    }
  }
}

// A tiny evaluator of the prefix codes the compiler writes for arithmetic.
std::int32_t Evaluate(const Bytes& bytes, std::size_t& at) {
  // The position is shared by the whole recursion: each call leaves it just past the value it
  // read, which is where the next operand or the destination starts.
  const std::uint8_t code = bytes.at(at++);
  if (code == 16) {
    // A constant is four bytes, low byte first, and all four must be present. The top byte is
    // widened to unsigned before the shift, as 0xF9 << 24 does not fit an int; F9 FF FF FF reads
    // as -7.
    const std::uint32_t v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
    at += 4;
    return static_cast<std::int32_t>(v);
  }
  // Code 9 takes one operand, so it must return before a second one is read.
  if (code == 9) return Evaluate(bytes, at) == 0;
  // Two separate statements fix the reading order; as arguments of one call, the operands could be
  // read in either order.
  const std::int32_t a = Evaluate(bytes, at);
  const std::int32_t b = Evaluate(bytes, at);
  switch (code) {
    case 0: return a == b;
    case 2: return a < b;
    case 6: return a & b;
    case 7: return a | b;
    // Add, subtract and multiply go through unsigned so that overflow wraps instead of being
    // undefined: -2147483648 - 1 gives 2147483647.
    case 10: return static_cast<std::int32_t>(std::uint32_t(a) + std::uint32_t(b));
    case 11: return static_cast<std::int32_t>(std::uint32_t(b) - std::uint32_t(a));
    case 12: return static_cast<std::int32_t>(std::uint32_t(a) * std::uint32_t(b));
    // Both operators cut toward zero, so 7 / 2 is 3 and -7 % 3 is -1.
    case 13: return b / a;
    case 14: return b % a;
    default: ADD_FAILURE() << "code " << int(code); return 0;
  }
}

TEST(SccExpressions, InfixCompilesToPrefixCodesWithTheRightSideFirstForSubtractDivideAndRemainder) {
  struct Case {
    const char* expression;
    Bytes value;  // empty: only the value is checked
    std::int32_t result;
  };
  const Case cases[] = {
      // The table computes B - A, B / A, B % A: A is the right side.
      {"10 - 3", {11, 16, 3, 0, 0, 0, 16, 10, 0, 0, 0}, 7},
      {"7 / 2", {13, 16, 2, 0, 0, 0, 16, 7, 0, 0, 0}, 3},
      {"-7 % 3", {14, 16, 3, 0, 0, 0, 16, 0xF9, 0xFF, 0xFF, 0xFF}, -1},
      {"-(7)", {11, 16, 7, 0, 0, 0, 16, 0, 0, 0, 0}, -7},
      {"1 + 2 * 3", {}, 7},
      {"(1 + 2) * 3", {}, 9},
      {"10 - 3 - 2", {}, 5},
      {"100 / 10 / 5", {}, 2},
      {"1 | 2 & 3 == 3", {}, 1},
      {"!0 + !5", {}, 1},
      {"3 < 5 == 1", {}, 1},
      {"0xFFFFFFFF + 2", {}, 1},
      {"-2147483648 - 1", {}, 2147483647},
  };
  // The cases without bytes pin precedence and grouping. In 1 | 2 & 3 == 3 the comparison gives 1,
  // 2 & 1 gives 0 and 1 | 0 gives 1; 10 - 3 - 2 groups from the left to 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const lumo::scc::CompileResult result =
        Compile(".chapter 1\nlet result = " + std::string(c.expression) + "\nret\n");
    ASSERT_TRUE(result.ok) << Describe(result);
    const Bytes bytes = ChapterBytes(result);
    ASSERT_EQ(bytes[0], 8);
    std::size_t at = 1;
    // Must run before the next check, because it moves the position from the first value byte to
    // the destination code.
    EXPECT_EQ(Evaluate(bytes, at), c.result);
    EXPECT_EQ(bytes.at(at), 17) << "the destination follows the value";
    if (!c.value.empty()) {
      EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 1 + c.value.size()), c.value);
    }
  }
  // Destinations and readers.
  const lumo::scc::CompileResult result = Compile(
      ".chapter 1\nlet ints[3] = flag[4095] + local[33] + rand(6) + result\nlet flag[2] = 1\nlet local[0] = 1\nret\n");
  ASSERT_TRUE(result.ok) << Describe(result);
  const Bytes bytes = ChapterBytes(result);
  // Three adds (10) come first because the sum groups from the left. Flag (20) and ints (19) take
  // their index as a full constant, 4095 being FF 0F 00 00, while local (22) takes one plain byte,
  // 33.
  const Bytes first = {8, 10, 10, 10, 20, 16, 0xFF, 0x0F, 0, 0, 22, 33, 18, 16, 6, 0, 0, 0, 17, 19, 16, 3, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + first.size()), first);
  // The second let follows directly; its flag index is left out of the comparison.
  EXPECT_EQ(Bytes(bytes.begin() + first.size(), bytes.begin() + first.size() + 7), (Bytes{8, 16, 1, 0, 0, 0, 20}));
}

}  // namespace
