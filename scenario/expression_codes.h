// The shapes of the prefix expression codes that `let` carries: what follows
// each code byte. The evaluator, the replay that parses `let` without running
// it, the scenario compiler, its disassembler and the linter read this table,
// so they agree on where an expression ends.
//
// Header only and free of engine types.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace expressions {

inline constexpr int kCodeCount = 64;

enum class Shape : std::uint8_t {
  Empty,     // no table entry: a malformed expression
  Binary,    // two sub-expressions, A then B
  Unary,     // one sub-expression
  Literal,   // four bytes, a little-endian int32
  Register,  // nothing follows (the result register)
  Local,     // one byte, the local index
  Store,     // a store form (code + 32 of a destination); never written inline
};

// Codes with a source form: the operators and the readers.
inline constexpr std::uint8_t kEqual = 0, kNotEqual = 1, kLess = 2, kLessEqual = 3, kGreater = 4, kGreaterEqual = 5;
inline constexpr std::uint8_t kAnd = 6, kOr = 7, kXor = 8, kNot = 9, kAdd = 10;
// B - A, B / A and B % A: the second encoded operand is the left side.
inline constexpr std::uint8_t kSubtract = 11, kMultiply = 12, kDivide = 13, kRemainder = 14;
inline constexpr std::uint8_t kLiteral = 16, kResult = 17, kRandom = 18, kInt = 19, kFlag = 20, kLiteralAlt = 21;
inline constexpr std::uint8_t kLocalVar = 22;
inline constexpr std::uint8_t kStoreOffset = 32;

inline constexpr int kIntCount = 128;
inline constexpr int kFlagCount = 4096;
inline constexpr int kLocalCount = 34;

constexpr std::array<Shape, kCodeCount> BuildShapes() {
  std::array<Shape, kCodeCount> shapes{};
  for (int code = kEqual; code <= kRemainder; ++code) shapes[code] = Shape::Binary;
  shapes[kNot] = Shape::Unary;
  shapes[kLiteral] = shapes[kLiteralAlt] = Shape::Literal;
  shapes[kResult] = Shape::Register;
  shapes[kRandom] = shapes[kInt] = shapes[kFlag] = Shape::Unary;
  shapes[kLocalVar] = Shape::Local;
  for (int code : {kResult, kInt, kFlag, kLocalVar}) shapes[code + kStoreOffset] = Shape::Store;
  return shapes;
}
inline constexpr std::array<Shape, kCodeCount> kShapes = BuildShapes();

constexpr Shape ShapeOf(std::uint8_t code) { return code < kCodeCount ? kShapes[code] : Shape::Empty; }

// A destination of `let` is written in the read form of its store.
constexpr bool IsDestination(std::uint8_t code) {
  return code == kResult || code == kInt || code == kFlag || code == kLocalVar;
}

}  // namespace expressions
