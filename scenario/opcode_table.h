// Every opcode of the script bytecode, described once: its lower-case command
// name, whether it only continues the command before it, the operands it
// carries in byte order, and how the replay of a restored game passes it.
// The engine's dispatcher, the scenario compiler and its disassembler all
// read this table, so none of them can disagree about a command's bytes.
//
// Header only and free of engine types: the tools include it without
// linking the engine.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace opcodes {

inline constexpr int kOpcodeCount = 99;

// Replay lengths that are no byte count.
inline constexpr std::int8_t kReplayRun = -1;        // the handler runs during the replay
inline constexpr std::int8_t kReplayParse = -2;      // `let`: its expressions are parsed and skipped
inline constexpr std::int8_t kReplayJump = -3;       // `jump`: followed, forward only
inline constexpr std::int8_t kReplayMaskFade = -4;   // 10 when the lead byte is 0xFF, else 1

enum class OperandType : std::uint8_t {
  U8,
  I8,
  U16,
  I16,
  U32,
  Skip,        // `min` bytes that the engine never reads (written as zeros)
  Text,        // an inline message ended by 0x00
  Expression,  // a prefix expression (value, then destination)
  Target,      // u32 offset from the image start
};

struct Operand {
  OperandType type;
  std::string_view name;  // the source language's name=value key
  std::int32_t min = 0;   // the accepted range of the stored value (Skip: the byte count);
  std::int32_t max = 0;   // a range of one value is written by the compiler, never in the source
  // Words the source may write for values, "word=value" separated by blanks
  // (e.g. "black=1 white=0"); the disassembler prints the word.
  std::string_view words = {};
  // An operand the source may leave out; it then holds `fallback`.
  bool optional = false;
  std::int32_t fallback = 0;
  // The stored value is the source value + bias (a character id is stored + 1).
  std::int32_t bias = 0;
  // 1..6: the value is an entry of that archive (0 = none where min is 0).
  std::int8_t archive = 0;
};

struct Opcode {
  std::string_view name;  // the command's lower-case name
  bool continuation;      // entered through a pending return; never written by the compiler
  std::int8_t replay;     // operand bytes the replay skips, or one of the kReplay values
  std::span<const Operand> operands;
};

// The byte size of a fixed-size operand; 0 for Text and Expression.
constexpr int OperandSize(const Operand& operand) {
  switch (operand.type) {
    case OperandType::U8:
    case OperandType::I8: return 1;
    case OperandType::U16:
    case OperandType::I16: return 2;
    case OperandType::U32:
    case OperandType::Target: return 4;
    case OperandType::Skip: return operand.min;
    case OperandType::Text:
    case OperandType::Expression: return 0;
  }
  return 0;
}

namespace detail {
using T = OperandType;
inline constexpr std::int32_t kU8 = 0xFF;
inline constexpr std::int32_t kU16 = 0xFFFF;

// Source-level details of an operand: a default, words, a bias, an archive.
constexpr Operand Opt(Operand operand, std::int32_t fallback) {
  operand.optional = true;
  operand.fallback = fallback;
  return operand;
}
constexpr Operand Words(Operand operand, std::string_view words) {
  operand.words = words;
  return operand;
}
constexpr Operand Entry(Operand operand, std::int8_t archive) {
  operand.archive = archive;
  return operand;
}
constexpr Operand Bias(Operand operand, std::int32_t bias) {
  operand.bias = bias;
  return operand;
}
// A character id for a slot (0 = none), an entry of archive 3; a slot flag
// (not 0 = the command acts on the slot).
constexpr Operand CharacterId(std::string_view name) { return Opt(Entry({T::U16, name, 0, 43}, 3), 0); }
constexpr Operand SlotFlag(std::string_view name) { return Opt({T::U16, name, 0, kU16}, 0); }

inline constexpr Operand kNone[] = {{T::Skip, "", 0, 0}};
inline constexpr std::span<const Operand> kNoOperands = std::span<const Operand>(kNone, 0);

inline constexpr Operand kMsgwin[] = {{T::U16, "fade", 0, 2}, {T::Skip, "", 8, 0}};
inline constexpr Operand kEnd[] = {{T::Skip, "", 2, 0}};
inline constexpr Operand kText[] = {{T::Text, "message", 0, 0}};
inline constexpr Operand kLet[] = {{T::Expression, "value", 0, 0}, {T::Expression, "destination", 0, 0}};
inline constexpr Operand kJump[] = {{T::Target, "target", 0, 0}};
inline constexpr Operand kWait[] = {Words({T::U16, "frames", 0, kU16}, "fade=65535")};
inline constexpr Operand kMaskFade[] = {
    {T::U8, "lead", 0xFF, 0xFF}, {T::U8, "r1", 0, kU8}, {T::U8, "g1", 0, kU8},     {T::U8, "b1", 0, kU8},
    {T::U8, "a1", 0, kU8},       {T::U8, "r2", 0, kU8}, {T::U8, "g2", 0, kU8},     {T::U8, "b2", 0, kU8},
    {T::U8, "a2", 0, kU8},       {T::U8, "frames", 0, kU8}};
inline constexpr Operand kBg[] = {Entry({T::U16, "entry", 1, kU16}, 2),  Opt({T::I16, "zoom", -32768, 32767}, 100),
                                  Opt({T::I16, "x", -32768, 32767}, 0),   Opt({T::I16, "y", -32768, 32767}, 0),
                                  Opt({T::U8, "cross", 0, 1}, 0),         Opt({T::U8, "speed", 1, 2}, 1)};
inline constexpr Operand kChScale[] = {{T::Skip, "", 1, 0},
                                       {T::I16, "from", -32768, 32767},
                                       {T::I16, "to", -32768, 32767},
                                       {T::I16, "frames", 0, 32767}};
inline constexpr Operand kSkip11[] = {{T::Skip, "", 11, 0}};
inline constexpr Operand kChRotate[] = {Bias({T::U8, "id", 2, 44}, 1),
                                        {T::I16, "from", -32768, 32767},
                                        {T::I16, "to", -32768, 32767},
                                        {T::I16, "frames", 0, 32767}};
inline constexpr Operand kSixSlots[] = {SlotFlag("s1"), SlotFlag("s2"), SlotFlag("s3"),
                                        SlotFlag("s4"), SlotFlag("s5"), SlotFlag("s6")};
// Bits 0..15 the DATA6 entry, bit 28 set: without it the clip never finishes.
inline constexpr Operand kSe[] = {Entry(Bias({T::U32, "entry", 0x10000000, 0x1000FFFF}, 0x10000000), 6)};
// Fewer than 3 lines give the window no size; more than 17 grow it past the screen's top.
inline constexpr Operand kMsgSize[] = {{T::U16, "lines", 3, 17}, Opt({T::U16, "mode", 0, kU16}, 0)};
inline constexpr Operand kFrames16[] = {{T::U16, "frames", 0, kU16}};
inline constexpr Operand kFade[] = {Words({T::U8, "colour", 0, 1}, "black=1 white=0"),
                                    Words({T::U8, "direction", 0, 1}, "cover=0 clear=1"), {T::U16, "frames", 0, kU16}};
inline constexpr Operand kMove[] = {
    {T::U16, "frames", 0, kU16}, {T::I16, "x", -32768, 32767}, {T::I16, "y", -32768, 32767}};
inline constexpr Operand kChFade[] = {SlotFlag("s1"), SlotFlag("s2"), SlotFlag("s3"),
                                      SlotFlag("s4"), SlotFlag("s5"), SlotFlag("s6"),
                                      Words({T::U8, "dir", 0, 1}, "in=1 out=0"), Opt({T::U8, "speed", 1, 2}, 1)};
inline constexpr Operand kChTalk[] = {{T::I8, "type", 0, 3},
                                      {T::I8, "slot", 1, 6},
                                      {T::I16, "length", -32768, 32767},
                                      {T::I8, "final", 0, 2}};
inline constexpr Operand kChShow[] = {CharacterId("id1"),         CharacterId("id2"), CharacterId("id3"),
                                      CharacterId("id4"),         CharacterId("id5"), CharacterId("id6"),
                                      Opt({T::U8, "cross", 0, 1}, 0), Opt({T::U8, "speed", 1, 2}, 1)};
inline constexpr Operand kBgm[] = {Entry({T::I16, "entry", 1, 13}, 5),
                                   Opt({T::I16, "vol", 0, 100}, 80),
                                   Opt({T::I16, "fade", 0, 32767}, 2000),
                                   Opt(Words({T::U8, "mode", 0, 1}, "play=0 cross=1"), 0)};
inline constexpr Operand kBgmStop[] = {
    {T::U16, "vol", 0, 100}, {T::U16, "fade", 0, kU16}, Opt({T::U8, "flag", 0, kU8}, 0)};
inline constexpr Operand kChZoom[] = {
    {T::I16, "a", -32768, 32767}, {T::I16, "b", -32768, 32767}, Opt(Words({T::U8, "mode", 0, 1}, "zoom=0 scale=1"), 0)};
inline constexpr Operand kBgScale[] = {{T::I16, "zoom", -32768, 32767}, {T::I16, "frames", 0, 32767}};
inline constexpr Operand kBgZoom[] = {
    {T::U16, "zoom", 0, kU16}, {T::U16, "frames", 0, kU16}, {T::U16, "x", 0, kU16}, {T::U16, "y", 0, kU16}};
inline constexpr Operand kSkip1[] = {{T::Skip, "", 1, 0}};
inline constexpr Operand kChapEnd[] = {Words({T::U8, "mode", 1, 2}, "roll=1 now=2")};
inline constexpr Operand kEyecatch[] = {
    Opt(Words({T::U8, "style", 0, 1}, "left=1 right=0"), 1), CharacterId("id1"), CharacterId("id2"),
    CharacterId("id3"), CharacterId("id4"), CharacterId("id5"), CharacterId("id6"),
    Opt(Entry({T::I16, "bg", 0, 32767}, 2), 0), Opt({T::I16, "x", -32768, 32767}, 0),
    Opt({T::I16, "y", -32768, 32767}, 0)};
inline constexpr Operand kPattern[] = {{T::U8, "pattern", 0, 7}};
inline constexpr Operand kDivFade[] = {Words({T::U8, "speed", 0, 1}, "slow=0 fast=1")};
inline constexpr Operand kBgAnim[] = {Entry({T::I8, "entry", 1, 33}, 4)};
inline constexpr Operand kPic[] = {
    Entry({T::I8, "entry", 1, 33}, 4), {T::U16, "x", 0, kU16}, {T::U16, "y", 0, kU16}, Opt({T::U8, "cross", 0, 1}, 0)};
inline constexpr Operand kPicFade[] = {Words({T::U8, "dir", 0, 1}, "in=1 out=0"), {T::U16, "frames", 0, kU16}};
inline constexpr Operand kTintFade[] = {Words({T::U8, "state", 0, 1}, "on=1 off=0"), {T::U16, "frames", 0, kU16}};
inline constexpr Operand kUnlock[] = {{T::U8, "index", 0, 51}};
inline constexpr Operand kAct[] = {{T::U8, "progress", 0, kU8}};
inline constexpr Operand kShock[] = {
    Entry({T::I8, "entry", 25, 33}, 4), CharacterId("id1"), CharacterId("id2"), CharacterId("id3"),
    CharacterId("id4"), CharacterId("id5"), CharacterId("id6"), Opt(Entry({T::I16, "bg", 0, 32767}, 2), 0),
    Opt({T::I16, "x", -32768, 32767}, 0), Opt({T::I16, "y", -32768, 32767}, 0), {T::Skip, "", 2, 0}};
inline constexpr Operand kTint[] = {{T::U8, "preset", 1, 2}};
inline constexpr Operand kChMove[] = {{T::I8, "slot", 1, 6},
                                      {T::I16, "dx", -32768, 32767},
                                      {T::I16, "dy", -32768, 32767},
                                      {T::U16, "frames", 0, kU16}};
inline constexpr Operand kLboxIn[] = {
    {T::I16, "top", -32768, 32767}, {T::I16, "bottom", -32768, 32767}, {T::U16, "frames", 0, kU16}};

constexpr Opcode Command(std::string_view name, std::int8_t replay, std::span<const Operand> operands) {
  return Opcode{name, false, replay, operands};
}
constexpr Opcode Continuation(std::string_view name, std::int8_t replay) {
  return Opcode{name, true, replay, kNoOperands};
}
constexpr Opcode Nop() { return Command("nop", 0, kNoOperands); }
constexpr Opcode Yield() { return Command("yield", 0, kNoOperands); }

constexpr std::array<Opcode, kOpcodeCount> BuildTable() {
  std::array<Opcode, kOpcodeCount> t{};
  for (auto& op : t) op = Nop();
  t[0] = Command("ret", 0, kNoOperands);
  t[2] = Yield();
  t[3] = Command("msgwin", 10, kMsgwin);
  t[4] = Command("end", 2, kEnd);
  t[5] = Continuation("end", 0);
  t[6] = Command("text", kReplayRun, kText);
  t[7] = Continuation("text", 0);
  t[8] = Command("let", kReplayParse, kLet);
  t[9] = Command("jump", kReplayJump, kJump);
  t[13] = Command("wait", 2, kWait);
  t[15] = Command("maskfade", kReplayMaskFade, kMaskFade);
  t[16] = Yield();
  t[21] = Command("bg", 10, kBg);
  t[28] = Command("chscale", 7, kChScale);
  t[29] = Command("skip11", 11, kSkip11);
  t[30] = Command("chrotate", 7, kChRotate);
  t[31] = Command("chclear", 12, kSixSlots);
  t[32] = Command("se", 4, kSe);
  t[33] = Command("msgsize", 4, kMsgSize);
  t[34] = Command("bgfadein", 2, kFrames16);
  t[35] = Continuation("bgfadein", 0);
  t[36] = Command("bgfadeout", 2, kFrames16);
  t[37] = Continuation("bgfadeout", 0);
  t[38] = Command("fade", 4, kFade);
  t[39] = Continuation("fade", 0);
  t[40] = Continuation("bg", 0);
  t[41] = Command("bgmove", 6, kMove);
  t[42] = Continuation("bgmove", 0);
  t[43] = Command("chfade", 14, kChFade);
  t[44] = Continuation("chfade", 0);
  t[45] = Command("chtalk", 5, kChTalk);
  t[46] = Command("cheyes", 12, kSixSlots);
  t[47] = Command("chshow", 14, kChShow);
  t[48] = Continuation("chshow", 0);
  t[49] = Command("bgm", 7, kBgm);
  t[50] = Command("bgmstop", 5, kBgmStop);
  t[51] = Command("chzoom", 5, kChZoom);
  t[52] = Command("chzoom", 5, kChZoom);
  t[53] = Command("bgscale", 4, kBgScale);
  t[54] = Command("bgzoom", 8, kBgZoom);
  t[55] = Command("skip1", 1, kSkip1);
  t[56] = Command("chapend", 1, kChapEnd);
  t[57] = Continuation("chapend", 0);
  t[58] = Command("eyecatch", 19, kEyecatch);
  t[59] = Continuation("eyecatch", 0);
  t[60] = Command("divin", 1, kPattern);
  t[61] = Continuation("divin", 0);
  t[62] = Command("msghide", 1, kSkip1);
  t[63] = Command("divout", 0, kNoOperands);
  t[64] = Continuation("divout", 0);
  t[65] = Command("divfade", 1, kDivFade);
  t[66] = Continuation("divfade", 0);
  t[67] = Continuation("bgload", 0);
  t[68] = Command("bganim", 1, kBgAnim);
  t[69] = Command("bganimoff", 0, kNoOperands);
  t[70] = Command("pic", 6, kPic);
  t[71] = Continuation("pic", 0);
  t[72] = Command("picfade", 3, kPicFade);
  t[73] = Continuation("picfade", 0);
  t[74] = Command("picdel", 0, kNoOperands);
  t[75] = Command("cfgsave", 0, kNoOperands);
  t[76] = Command("cfgload", 0, kNoOperands);
  t[77] = Command("unlock", 1, kUnlock);
  t[78] = Command("act", 1, kAct);
  t[79] = Command("shock", 21, kShock);
  t[80] = Continuation("shock", 0);
  t[81] = Command("tint", 1, kTint);
  t[82] = Command("tintoff", 0, kNoOperands);
  t[83] = Command("tintfade", 3, kTintFade);
  t[84] = Continuation("tintfade", 0);
  t[85] = Command("chkpt", 0, kNoOperands);
  t[86] = Continuation("eyecatch", 0);
  t[87] = Command("nop", kReplayRun, kNoOperands);
  t[88] = Command("stagemove", 6, kMove);
  t[89] = Continuation("stagemove", 6);
  t[90] = Command("chmove", 7, kChMove);
  t[91] = Continuation("chmove", 0);
  t[92] = Command("lboxin", 6, kLboxIn);
  t[93] = Continuation("lboxin", 0);
  t[94] = Command("lboxfade", 2, kFrames16);
  t[95] = Continuation("lboxfade", 0);
  t[96] = Command("lboxout", 2, kFrames16);
  t[97] = Continuation("lboxout", 0);
  t[98] = Command("lboxoff", 0, kNoOperands);
  return t;
}
}  // namespace detail

inline constexpr std::array<Opcode, kOpcodeCount> kOpcodes = detail::BuildTable();

// The fixed operand bytes of a command (the sum over its fixed-size
// operands); Text and Expression operands add their own length.
constexpr int FixedOperandBytes(const Opcode& op) {
  int bytes = 0;
  for (const Operand& operand : op.operands) bytes += OperandSize(operand);
  return bytes;
}

// The replay table as the dispatcher reads it: a byte count, or kReplayRun.
// `let`, `jump` and `maskfade` carry the kReplay values above, which the
// dispatcher handles by reading their operands.
constexpr std::array<std::int8_t, kOpcodeCount> BuildReplayLengths() {
  std::array<std::int8_t, kOpcodeCount> lengths{};
  for (int i = 0; i < kOpcodeCount; ++i) lengths[static_cast<std::size_t>(i)] = kOpcodes[static_cast<std::size_t>(i)].replay;
  return lengths;
}
inline constexpr std::array<std::int8_t, kOpcodeCount> kReplayLengths = BuildReplayLengths();

// Every command the compiler writes reads exactly the bytes it replays.
constexpr bool ReplayLengthsMatchOperands() {
  for (const Opcode& op : kOpcodes) {
    if (op.continuation || op.replay < 0) continue;
    if (op.replay != FixedOperandBytes(op)) return false;
  }
  return true;
}
static_assert(ReplayLengthsMatchOperands(), "a command's replay length differs from its operand bytes");

}  // namespace opcodes
