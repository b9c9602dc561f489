// Linear decoding of bytecode by the opcode table: one command at a time, its
// operands as the table lays them out, `text` to the end of its message scan,
// `let` by its prefix expressions. Range checks follow the table; jumps are
// checked by DecodeScript, which walks a whole script.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scenario/opcode_table.h"

namespace lumo::script {

// One expression node in prefix order: children follow their parent.
struct ExpressionNode {
  std::uint8_t code = 0;
  std::int32_t value = 0;     // a literal's value, a local's index
  std::vector<int> children;  // indices into DecodedCommand::nodes
};

struct DecodedCommand {
  std::uint32_t offset = 0;  // of the opcode byte
  std::uint32_t size = 0;    // opcode byte included; 0 when it cannot be told
  std::uint8_t opcode = 0;
  const opcodes::Opcode* op = nullptr;  // null for an opcode above 98
  // Stored value of each table operand, in table order (Skip: 1 when any of
  // its bytes is not zero; Text, Expression: 0).
  std::vector<std::int64_t> values;
  std::uint32_t textOffset = 0;       // `text`: the message's first byte
  std::uint32_t textSize = 0;         // bytes of the message scan
  std::uint32_t target = 0;           // `jump`
  std::vector<ExpressionNode> nodes;  // `let`: the value tree at 0, then the destination
  int destination = -1;
  // Problems found; the first fatal one leaves `size` 0 (nothing after it can
  // be decoded).
  std::vector<std::string> errors;

  bool Ok() const { return errors.empty(); }
};

inline constexpr int kMaxExpressionDepth = 256;

// Decodes the command at `offset`; no byte at or past `limit` is read.
DecodedCommand DecodeCommand(std::span<const std::uint8_t> image, std::uint32_t offset, std::uint32_t limit);

// Whether the source language writes an operand: reserved bytes and operands
// of one possible value (the lead byte of `maskfade`) are the compiler's.
bool IsSourceOperand(const opcodes::Operand& operand);

// The words of an operand ("black=1 white=0") looked up both ways.
bool WordValue(const opcodes::Operand& operand, std::string_view word, std::int32_t* value);
std::string_view ValueWord(const opcodes::Operand& operand, std::int32_t value);

struct DecodedScript {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // the script's extent (ScriptImage::ScriptEnd)
  std::vector<DecodedCommand> commands;
  // Set when a command could not be sized: the bytes from `stoppedAt` to the
  // end were not decoded.
  bool stopped = false;
  std::uint32_t stoppedAt = 0;
  // Script-level errors (jumps, the last command), each at a command index.
  struct Issue {
    std::size_t command;
    std::string message;
  };
  std::vector<Issue> issues;
};

// Decodes the script in [start, end) command by command and checks that it
// is linear: every jump goes forward to a command boundary inside it, and the
// last command is `ret` or `end`, so that nothing runs on past `end`.
DecodedScript DecodeScript(std::span<const std::uint8_t> image, std::uint32_t start, std::uint32_t end);

}  // namespace lumo::script
