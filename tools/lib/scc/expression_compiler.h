// `let DEST = EXPR`: infix expressions compiled to the prefix codes of the
// expression table, and decoded ones written back as infix.
//
//   EXPR   operators, loosest first: |  ^  &  == !=  < <= > >=  + -  * / %
//          unary ! and -, parentheses
//   terms  numbers (decimal or 0x, -2147483648..4294967295), result,
//          ints[EXPR], flag[EXPR], local[K], rand(EXPR)
//   DEST   result | ints[EXPR] | flag[EXPR] | local[K]
//
// L - R, L / R and L % R are written as codes 11, 13, 14 with R first (the
// table computes B - A, B / A, B % A); -X is 0 - X, except that a minus
// before a number makes a negative literal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_decoder.h"
#include "text_encoder.h"

namespace lumo::scc {

// The operand bytes of `let`: the value, then the destination.
bool CompileLet(std::string_view text, SourcePos start, std::vector<std::uint8_t>* bytes, TextError* error);

// The source of a decoded `let`'s operands ("ints[3] = ints[3] + 1").
std::string LetSource(const script::DecodedCommand& command);

}  // namespace lumo::scc
