// The script's prefix-coded expressions and the variables they work on.
//
// An expression is one code byte followed by its operands; an operand that is
// an expression follows at once, so a tree is written in prefix order and
// evaluated strictly left to right (A, the first encoded operand, before B).
// ExpressionTable has 64 entries: read forms 0..22 and store forms 49, 51,
// 52, 54 (a read-form code + 32), which store the value their caller passes.
//
// Arithmetic wraps in 32 bits. What the script never produces is defined
// here: an integer or local index out of range reads 0 and stores nothing,
// division and remainder by 0 give 0, INT_MIN / -1 gives INT_MIN and
// INT_MIN % -1 gives 0, `rand() % 0` gives 0. An empty code, a store through
// any other destination, an operand past the end of the expression's bytes or
// nesting deeper than ScenarioScene::kMaxExpressionDepth makes the expression
// malformed: nothing more is read and the caller ends the script.
#pragma once

#include <cstdint>

class ScenarioScene;

// Zero at program start, never cleared afterwards, never saved.
struct ScriptVariables {
  static constexpr int kFlagWords = 128;  // 4096 flags: flag k is bit k % 32 of word k / 32
  static constexpr int kIntCount = 128;
  static std::uint32_t flags[kFlagWords];
  static std::int32_t ints[kIntCount];
  static std::int32_t result;  // the value the last `let` stored
};

// The read position of an evaluation: the bytes it may read, the scene whose
// locals it addresses, and whether it went wrong.
struct ExpressionReader {
  const std::uint8_t* p = nullptr;
  const std::uint8_t* end = nullptr;
  ScenarioScene* scene = nullptr;
  int depth = 0;
  bool malformed = false;

  // The next byte, or 0 and malformed past the end.
  std::uint8_t Byte();
};

// One table entry: consumes its operands from the reader and returns the
// value (store forms store `value` and return it).
using ExpressionEntry = std::int32_t (*)(ExpressionReader& reader, std::int32_t value);
extern const ExpressionEntry ExpressionTable[64];

// Reads a code at the reader and runs its entry; 0 once malformed.
std::int32_t EvaluateExpression(ExpressionReader& reader);
// Reads a destination code d (17, 19, 20 or 22) and runs entry d + 32 with
// `value`; returns what the store returns.
std::int32_t StoreExpression(ExpressionReader& reader, std::int32_t value);
// Passes over one expression (or destination) without evaluating or storing
// anything: the replay parses `let`. False when it is malformed.
bool SkipExpression(ExpressionReader& reader, bool destination);
