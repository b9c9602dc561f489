/*
 * Turns bytecode into DecodedCommand records by following the opcode table. DecodeScript walks a
 * range, and each command's size gives the offset of the next; a size of 0 ends the walk.
 * DecodeCommand reads the operands in table order and hands expressions to ExpressionReader, which
 * appends its nodes to the command being built. Problems are collected as text in the command or
 * the script instead of being thrown, so one pass can report several. WordValue and ValueWord
 * translate between an operand's words and its numbers.
 */
#include "command_decoder.h"

#include <algorithm>

#include "scenario/expression_codes.h"
#include "text_scan.h"

namespace lumo::script {

namespace {

using opcodes::Operand;
using opcodes::OperandType;

// The opcode whose first operand decides its length; DecodeCommand compares that operand with
// kMaskFadeLead.
constexpr std::uint8_t kMaskFadeOpcode = 15;
constexpr std::uint8_t kMaskFadeLead = 0xFF;

// Builds the value byte by byte, low byte first, so p needs no alignment. The wide result keeps
// signed and unsigned types apart: bytes FF FF give 65535 as U16 and -1 as I16. The caller must
// have checked that the bytes exist.
std::int64_t ReadValue(const std::uint8_t* p, OperandType type) {
  switch (type) {
    case OperandType::U8: return p[0];
    case OperandType::I8: return static_cast<std::int8_t>(p[0]);
    case OperandType::U16: return p[0] | p[1] << 8;
    case OperandType::I16: return static_cast<std::int16_t>(p[0] | p[1] << 8);
    case OperandType::U32:
    case OperandType::Target:
      // The top byte is made unsigned before the shift, which makes the whole sum unsigned: FF FF
      // FF FF reads as 4294967295, not -1.
      return static_cast<std::int64_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    default: return 0;
  }
}

// Recursive reader of prefix code. It writes straight into the command it was given, so the value
// and the destination of one command share a single node list, the second tree following the
// first.
class ExpressionReader {
 public:
  ExpressionReader(std::span<const std::uint8_t> image, std::uint32_t limit, DecodedCommand& command)
      : image_(image), limit_(limit), command_(command) {}

  // Reads one expression at pos; -1 when it is malformed (the error is noted).
  int Read(std::uint32_t& pos, int depth) {
    // Bounds the recursion, so a long chain of operators cannot exhaust the stack. Counting starts
    // at 0: depth 256 still passes, 257 fails.
    if (depth > kMaxExpressionDepth) return Fail("an expression nested deeper than 256");
    if (pos >= limit_) return Fail("an expression is cut off");
    const std::uint8_t code = image_[pos++];
    // An index is kept instead of a reference because the recursive calls below grow the vector
    // and may move its nodes.
    const int index = static_cast<int>(command_.nodes.size());
    command_.nodes.push_back(ExpressionNode{code, 0, {}});
    switch (expressions::ShapeOf(code)) {
      case expressions::Shape::Empty:
      case expressions::Shape::Store: return Fail("expression code " + std::to_string(code) + " has no table entry");
      case expressions::Shape::Binary:
      case expressions::Shape::Unary: {
        // A binary code followed by two literals becomes node 0 with children 1 and 2.
        const int operands = expressions::ShapeOf(code) == expressions::Shape::Binary ? 2 : 1;
        for (int i = 0; i < operands; ++i) {
          const int child = Read(pos, depth + 1);
          // The call that failed has already noted the error, so the callers only pass the -1 up.
          if (child < 0) return -1;
          command_.nodes[index].children.push_back(child);
        }
        break;
      }
      case expressions::Shape::Literal:
        // pos is at most limit_ here, so the unsigned subtraction cannot wrap.
        if (limit_ - pos < 4) return Fail("an expression literal is cut off");
        // Literals are signed: the stored 4294967295 becomes -1.
        command_.nodes[index].value = static_cast<std::int32_t>(ReadValue(&image_[pos], OperandType::U32));
        pos += 4;
        break;
      // No bytes follow a register; the code in the node says which one it is.
      case expressions::Shape::Register: break;
      case expressions::Shape::Local:
        if (pos >= limit_) return Fail("an expression's local index is cut off");
        command_.nodes[index].value = image_[pos++];
        if (command_.nodes[index].value >= expressions::kLocalCount) {
          // Noted without failing: the length is still known, so the rest of the command can be
          // decoded.
          command_.errors.push_back("local " + std::to_string(command_.nodes[index].value) + " outside 0..33");
        }
        break;
    }
    return index;
  }

  // The destination: a read-form code of a variable, then its operands.
  int ReadDestination(std::uint32_t& pos) {
    if (pos >= limit_) return Fail("the destination of let is cut off");
    // Looks at the code without consuming it; Read below takes the same byte again as the root of
    // the tree.
    if (!expressions::IsDestination(image_[pos])) {
      return Fail("destination code " + std::to_string(image_[pos]) + " is no variable (17, 19, 20 or 22)");
    }
    return Read(pos, 0);
  }

 private:
  int Fail(std::string message) {
    command_.errors.push_back(std::move(message));
    return -1;
  }

  std::span<const std::uint8_t> image_;
  std::uint32_t limit_;
  DecodedCommand& command_;
};

// Shows the limits as the source writes them, without the bias: stored 1..10 with bias 1 reads
// "0..9".
std::string RangeText(const Operand& operand) {
  return std::to_string(operand.min - operand.bias) + ".." + std::to_string(operand.max - operand.bias);
}

}  // namespace

bool IsSourceOperand(const Operand& operand) {
  switch (operand.type) {
    case OperandType::Skip: return false;
    case OperandType::U8:
    case OperandType::I8:
    case OperandType::U16:
    case OperandType::I16:
    case OperandType::U32: return operand.min != operand.max;
    default: return true;
  }
}

// Compares whole entries, so a prefix of a word does not match. In "black=1 white=0" the word
// "white" fails on "black=1", eight characters are dropped, and the next entry stores 0. On a miss
// *value is left untouched. Entries must have the form word=number, separated by one blank.
bool WordValue(const Operand& operand, std::string_view word, std::int32_t* value) {
  std::string_view words = operand.words;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view entry = words.substr(0, blank);
    const std::size_t equals = entry.find('=');
    if (entry.substr(0, equals) == word) {
      *value = std::stoi(std::string(entry.substr(equals + 1)));
      return true;
    }
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return false;
}

// The reverse lookup: the first entry with this value wins, and an empty view means that no word
// has it. The result points into the operand's own word text, which must outlive it.
std::string_view ValueWord(const Operand& operand, std::int32_t value) {
  std::string_view words = operand.words;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view entry = words.substr(0, blank);
    const std::size_t equals = entry.find('=');
    if (std::stoi(std::string(entry.substr(equals + 1))) == value) return entry.substr(0, equals);
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return {};
}

// Pushes one value per operand, so values line up with the operands of the table. An early return
// leaves size at 0 unless it sets one first, as the continuation and `maskfade` cases do.
DecodedCommand DecodeCommand(std::span<const std::uint8_t> image, std::uint32_t offset, std::uint32_t limit) {
  DecodedCommand command;
  command.offset = offset;
  // The later bounds checks look at limit alone, so it must not exceed the image.
  limit = std::min<std::uint32_t>(limit, static_cast<std::uint32_t>(image.size()));
  if (offset >= limit) {
    command.errors.push_back("a command is cut off");
    return command;
  }
  command.opcode = image[offset];
  if (command.opcode >= opcodes::kOpcodeCount) {
    command.errors.push_back("opcode " + std::to_string(command.opcode) + " is above 98");
    return command;
  }
  const opcodes::Opcode& op = opcodes::kOpcodes[command.opcode];
  command.op = &op;
  std::uint32_t pos = offset + 1;
  if (op.continuation) {
    command.errors.push_back("opcode " + std::to_string(command.opcode) + " only continues `" + std::string(op.name) +
                             "` and is never written");
    // A size of 1 lets DecodeScript go on at the next byte even though this command is an error.
    command.size = 1;
    return command;
  }
  ExpressionReader expressions(image, limit, command);
  for (const Operand& operand : op.operands) {
    // Pushed before decoding, so text and expression operands, which have no single number, still
    // hold their place with 0.
    command.values.push_back(0);
    switch (operand.type) {
      case OperandType::Text: {
        bool complete = false;
        command.textOffset = pos;
        command.textSize = ScanMessage(image.data() + pos, image.data() + limit, &complete);
        // Without the end of the message the next command cannot be located, so size stays 0.
        if (!complete) {
          command.errors.push_back("the message has no terminator within 75 lines before the script's end");
          return command;
        }
        pos += command.textSize;
        break;
      }
      case OperandType::Expression: {
        // Position decides the role: the first operand is the value, a later one the destination.
        // Comparing addresses works because the loop variable refers to the table entry itself.
        const bool destination = &operand != &op.operands.front();
        const int node = destination ? expressions.ReadDestination(pos) : expressions.Read(pos, 0);
        if (node < 0) return command;
        if (destination) command.destination = node;
        break;
      }
      default: {
        const int size = opcodes::OperandSize(operand);
        // The whole operand must fit before any byte of it is read.
        if (limit - pos < static_cast<std::uint32_t>(size)) {
          command.errors.push_back("`" + std::string(op.name) + "` is cut off");
          return command;
        }
        if (operand.type == OperandType::Skip) {
          const bool zero = std::all_of(&image[pos], &image[pos] + size, [](std::uint8_t b) { return b == 0; });
          command.values.back() = zero ? 0 : 1;
          if (!zero) command.errors.push_back("the reserved bytes of `" + std::string(op.name) + "` are not zero");
          pos += static_cast<std::uint32_t>(size);
          break;
        }
        const std::int64_t value = ReadValue(&image[pos], operand.type);
        command.values.back() = value;
        pos += static_cast<std::uint32_t>(size);
        if (operand.type == OperandType::Target) {
          // Not judged here: whether the target is a command boundary is known only after the
          // whole script is decoded.
          command.target = static_cast<std::uint32_t>(value);
          break;
        }
        if (command.opcode == kMaskFadeOpcode && &operand == &op.operands.front() && value != kMaskFadeLead) {
          // Any other lead makes the command one operand byte long.
          command.errors.push_back("the lead byte of `maskfade` is not 0xFF");
          // The opcode and the lead byte, so decoding resumes right behind the lead.
          command.size = pos - offset;
          return command;
        }
        // A value out of range is reported but its width is known, so the remaining operands are
        // still read. With range 1..10 and bias 1, a stored 0 gives "is stored as 0, outside 1..10
        // (0..9 + 1)".
        if (value < operand.min || value > operand.max) {
          std::string message = "`" + std::string(op.name) + "` " + std::string(operand.name) + " ";
          if (operand.bias == 0) {
            message += std::to_string(value) + " is outside " + RangeText(operand);
          } else {
            // The stored form carries a bias (a character id + 1, a clip's bit 28).
            message += "is stored as " + std::to_string(value) + ", outside " + std::to_string(operand.min) + ".." +
                       std::to_string(operand.max) + " (" + RangeText(operand) + " + " + std::to_string(operand.bias) +
                       ")";
          }
          command.errors.push_back(message);
        }
      }
    }
  }
  command.size = pos - offset;
  return command;
}

// Works in two passes, because a jump may name a command that has not been decoded yet when the
// jump is read.
DecodedScript DecodeScript(std::span<const std::uint8_t> image, std::uint32_t start, std::uint32_t end) {
  DecodedScript script;
  script.start = start;
  script.end = end;
  std::uint32_t pos = start;
  while (pos < end) {
    DecodedCommand command = DecodeCommand(image, pos, end);
    const std::uint32_t size = command.size;
    script.commands.push_back(std::move(command));
    // Without a size the walk could not advance. It returns before the jump and last-command
    // checks, which need the complete list of commands.
    if (size == 0) {
      script.stopped = true;
      script.stoppedAt = pos;
      return script;
    }
    pos += size;
  }
  // Offsets are added in rising order, as binary_search requires. The script's end is not among
  // them, so a jump to it is an issue too.
  std::vector<std::uint32_t> boundaries;
  for (const DecodedCommand& command : script.commands) boundaries.push_back(command.offset);
  for (std::size_t i = 0; i < script.commands.size(); ++i) {
    const DecodedCommand& command = script.commands[i];
    // A command with errors may not have had its target read, so it is left out.
    if (command.op == nullptr || command.op->replay != opcodes::kReplayJump || !command.Ok()) continue;
    if (command.target <= command.offset) {
      script.issues.push_back({i, "a jump back to " + std::to_string(command.target) + " (jumps go forward only)"});
    } else if (!std::binary_search(boundaries.begin(), boundaries.end(), command.target)) {
      script.issues.push_back(
          {i, "a jump to " + std::to_string(command.target) + ", which is no command of this script"});
    }
  }
  if (!script.commands.empty()) {
    const std::uint8_t last = script.commands.back().opcode;
    if (last != 0 && last != 4) {
      script.issues.push_back({script.commands.size() - 1, "the script's last command is neither `ret` nor `end`"});
    }
  }
  return script;
}

}  // namespace lumo::script
