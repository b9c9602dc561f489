/*
 * Evaluates, stores through and skips the prefix-coded expressions of the scenario bytecode.
 * EvaluateExpression reads one code byte and calls its handler from a table; the handler calls
 * back for its operands, so the recursion follows the encoding and the reader ends just behind the
 * expression. StoreExpression sends a finished value to the store handler of a destination, while
 * SkipExpression walks the same bytes without touching a variable. All three share the reader's
 * position, nesting depth and malformed mark, which stays set once raised and turns further reads
 * into zeros.
 */
#include "scenario/expressions.h"

#include <climits>

#include "platform/system.h"
#include "scenario/scenario_scene.h"

// Flags are packed 32 to a word. These arrays and the result register are static, so every reader
// works on the same values, whereas locals belong to a scene.
std::uint32_t ScriptVariables::flags[ScriptVariables::kFlagWords] = {};
std::int32_t ScriptVariables::ints[ScriptVariables::kIntCount] = {};
std::int32_t ScriptVariables::result = 0;

std::uint8_t ExpressionReader::Byte() {
  // A failed read leaves p where it is. The returned 0 is also a valid code (Equal), so callers
  // have to test malformed before they act on the byte.
  if (malformed || p >= end) {
    malformed = true;
    return 0;
  }
  return *p++;
}

namespace {

constexpr int kFlagCount = ScriptVariables::kFlagWords * 32;

// Arithmetic passes through unsigned so that overflow wraps instead of being undefined: 65536 *
// 65536 gives 0.
std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Both operands, A first.
struct Pair {
  std::int32_t a, b;
};
// Two separate statements fix the order in which the bytes are consumed; calls inside one argument
// list could run in either order and swap A and B. Both operands are read in every case, so And
// and Or never short-circuit.
Pair Operands(ExpressionReader& r) {
  const std::int32_t a = EvaluateExpression(r);
  const std::int32_t b = EvaluateExpression(r);
  return {a, b};
}

std::int32_t Equal(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a == o.b; }
std::int32_t NotEqual(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a != o.b; }
std::int32_t Less(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a < o.b; }
std::int32_t LessEqual(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a <= o.b; }
std::int32_t Greater(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a > o.b; }
std::int32_t GreaterEqual(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a >= o.b; }
// Bitwise, not logical: 1 and 2 give 0. Comparisons yield 0 or 1, so combining those works as a
// truth test.
std::int32_t And(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a & o.b; }
std::int32_t Or(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a | o.b; }
std::int32_t Xor(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return o.a ^ o.b; }
std::int32_t Not(ExpressionReader& r, std::int32_t) { return EvaluateExpression(r) == 0; }
std::int32_t Add(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return S(U(o.a) + U(o.b)); }
// B - A: the second encoded operand is the left side.
std::int32_t Subtract(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return S(U(o.b) - U(o.a)); }
std::int32_t Multiply(ExpressionReader& r, std::int32_t) { const Pair o = Operands(r); return S(U(o.a) * U(o.b)); }
// B / A toward zero; by 0 gives 0, INT_MIN / -1 wraps to INT_MIN.
std::int32_t Divide(ExpressionReader& r, std::int32_t) {
  const Pair o = Operands(r);
  if (o.a == 0) return 0;
  // Negating in unsigned avoids the one quotient that does not fit, INT_MIN / -1.
  if (o.a == -1) return S(0u - U(o.b));
  return o.b / o.a;
}
// B % A with the sign of B; by 0 gives 0, INT_MIN % -1 gives 0.
std::int32_t Remainder(ExpressionReader& r, std::int32_t) {
  const Pair o = Operands(r);
  if (o.a == 0 || o.a == -1) return 0;
  return o.b % o.a;
}

// Least significant byte first: 2C 01 00 00 gives 0x12C, which is 300.
std::int32_t Literal(ExpressionReader& r, std::int32_t) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{r.Byte()} << (8 * i);
  return S(v);
}

std::int32_t ReadResult(ExpressionReader&, std::int32_t) { return ScriptVariables::result; }

// The runtime generator's next value (0..32767) % A; 0 for A = 0.
std::int32_t RandomModulo(ExpressionReader& r, std::int32_t) {
  const std::int32_t a = EvaluateExpression(r);
  if (r.malformed) return 0;
  // Drawn before the test for 0, so a well-formed operand always advances the generator, even when
  // the result is fixed at 0.
  const std::int32_t value = Random();
  if (a == 0 || a == -1) return 0;
  return value % a;
}

bool IntIndex(std::int32_t a) { return a >= 0 && a < ScriptVariables::kIntCount; }
bool FlagIndex(std::int32_t a) { return a >= 0 && a < kFlagCount; }

std::int32_t ReadInt(ExpressionReader& r, std::int32_t) {
  const std::int32_t a = EvaluateExpression(r);
  return IntIndex(a) ? ScriptVariables::ints[a] : 0;
}

std::int32_t ReadFlag(ExpressionReader& r, std::int32_t) {
  const std::int32_t a = EvaluateExpression(r);
  if (!FlagIndex(a)) return 0;
  // Flag 37 is bit 5 of word 1. The range check above also keeps negative indexes away from the
  // division and the shift.
  return static_cast<std::int32_t>((ScriptVariables::flags[a / 32] >> (a % 32)) & 1u);
}

// Local k of the current frame, or null outside the local area.
std::int32_t* Local(ExpressionReader& r) {
  // The index byte is consumed before any check, so the reader stays aligned even when there is no
  // such local.
  const std::uint8_t k = r.Byte();
  if (r.malformed || r.scene == nullptr) return nullptr;
  ScenarioScene& scene = *r.scene;
  if (scene.frameIndex < 0 || scene.frameIndex >= ScenarioScene::kFrameCount) return nullptr;
  // Added in 64 bits so the sum cannot wrap back into the valid range.
  const std::int64_t index = std::int64_t{scene.frameBases[scene.frameIndex]} + k;
  if (index < 0 || index >= ScenarioScene::kLocalCount) return nullptr;
  return &scene.locals[index];
}

std::int32_t ReadLocal(ExpressionReader& r, std::int32_t) {
  const std::int32_t* local = Local(r);
  return local != nullptr ? *local : 0;
}

std::int32_t StoreResult(ExpressionReader&, std::int32_t v) {
  ScriptVariables::result = v;
  return v;
}

std::int32_t StoreInt(ExpressionReader& r, std::int32_t v) {
  const std::int32_t a = EvaluateExpression(r);
  if (!r.malformed && IntIndex(a)) ScriptVariables::ints[a] = v;
  return v;
}

// Any nonzero value sets the bit, but the value itself is returned unchanged: storing 2 sets the
// flag and yields 2.
std::int32_t StoreFlag(ExpressionReader& r, std::int32_t v) {
  const std::int32_t a = EvaluateExpression(r);
  if (r.malformed || !FlagIndex(a)) return v;
  const std::uint32_t bit = 1u << (a % 32);
  if (v != 0) {
    ScriptVariables::flags[a / 32] |= bit;
  } else {
    ScriptVariables::flags[a / 32] &= ~bit;
  }
  return v;
}

std::int32_t StoreLocal(ExpressionReader& r, std::int32_t v) {
  std::int32_t* local = Local(r);
  if (local != nullptr) *local = v;
  return v;
}

constexpr std::array<ExpressionEntry, 64> BuildTable() {
  // Codes left out stay null, which the callers treat as malformed. A store handler sits 32 above
  // its read form, as 19 and 51 do.
  std::array<ExpressionEntry, 64> t{};
  t[0] = Equal;
  t[1] = NotEqual;
  t[2] = Less;
  t[3] = LessEqual;
  t[4] = Greater;
  t[5] = GreaterEqual;
  t[6] = And;
  t[7] = Or;
  t[8] = Xor;
  t[9] = Not;
  t[10] = Add;
  t[11] = Subtract;
  t[12] = Multiply;
  t[13] = Divide;
  t[14] = Remainder;
  t[16] = Literal;
  t[17] = ReadResult;
  t[18] = RandomModulo;
  t[19] = ReadInt;
  t[20] = ReadFlag;
  t[21] = Literal;
  t[22] = ReadLocal;
  t[49] = StoreResult;
  t[51] = StoreInt;
  t[52] = StoreFlag;
  t[54] = StoreLocal;
  return t;
}
constexpr std::array<ExpressionEntry, 64> kTable = BuildTable();

// Operand shapes for the replay's parse: how many sub-expressions a read
// form takes, and whether it carries raw bytes.
int SubExpressions(std::uint8_t code) {
  // Has to agree with what the handlers consume: a code present in the table but missing here
  // would be skipped without its operands, and the reader would go on in the middle of them.
  if (code <= 8 || (code >= 10 && code <= 14)) return 2;
  if (code == 9 || code == 18 || code == 19 || code == 20) return 1;
  return 0;
}
int RawBytes(std::uint8_t code) {
  if (code == 16 || code == 21) return 4;
  if (code == 22) return 1;
  return 0;
}
bool IsDestination(std::uint8_t code) { return code == 17 || code == 19 || code == 20 || code == 22; }

// Depth bookkeeping around one table call.
struct Nest {
  explicit Nest(ExpressionReader& r) : reader(r) {
    // Too deep a nesting only raises the mark; the next Byte then fails and the recursion unwinds.
    // The destructor restores the depth on early returns too.
    if (++reader.depth > ScenarioScene::kMaxExpressionDepth) reader.malformed = true;
  }
  ~Nest() { --reader.depth; }
  ExpressionReader& reader;
};

}  // namespace

const ExpressionEntry ExpressionTable[64] = {
    kTable[0],  kTable[1],  kTable[2],  kTable[3],  kTable[4],  kTable[5],  kTable[6],  kTable[7],
    kTable[8],  kTable[9],  kTable[10], kTable[11], kTable[12], kTable[13], kTable[14], kTable[15],
    kTable[16], kTable[17], kTable[18], kTable[19], kTable[20], kTable[21], kTable[22], kTable[23],
    kTable[24], kTable[25], kTable[26], kTable[27], kTable[28], kTable[29], kTable[30], kTable[31],
    kTable[32], kTable[33], kTable[34], kTable[35], kTable[36], kTable[37], kTable[38], kTable[39],
    kTable[40], kTable[41], kTable[42], kTable[43], kTable[44], kTable[45], kTable[46], kTable[47],
    kTable[48], kTable[49], kTable[50], kTable[51], kTable[52], kTable[53], kTable[54], kTable[55],
    kTable[56], kTable[57], kTable[58], kTable[59], kTable[60], kTable[61], kTable[62], kTable[63],
};

std::int32_t EvaluateExpression(ExpressionReader& reader) {
  const Nest nest(reader);
  const std::uint8_t code = reader.Byte();
  if (reader.malformed) return 0;
  // Store forms are reached only through StoreExpression.
  const ExpressionEntry entry = code < 49 ? ExpressionTable[code] : nullptr;
  if (entry == nullptr) {
    reader.malformed = true;
    return 0;
  }
  const std::int32_t value = entry(reader, 0);
  return reader.malformed ? 0 : value;
}

// With value 7, the bytes 19, 16, 05 00 00 00 select entry 51, which evaluates the index 5 and
// sets ints[5] to 7. An index out of range drops the store without raising malformed.
std::int32_t StoreExpression(ExpressionReader& reader, std::int32_t value) {
  const Nest nest(reader);
  const std::uint8_t code = reader.Byte();
  if (reader.malformed) return 0;
  if (!IsDestination(code)) {
    reader.malformed = true;
    return 0;
  }
  return ExpressionTable[code + 32](reader, value);
}

// For 10, 16, four literal bytes, 17 it passes seven bytes: the sum, its literal and the result
// register. Index values are not computed, so their ranges go unchecked, and no random number is
// drawn.
bool SkipExpression(ExpressionReader& reader, bool destination) {
  const Nest nest(reader);
  const std::uint8_t code = reader.Byte();
  if (reader.malformed) return false;
  const bool known = destination ? IsDestination(code) : (code < 49 && ExpressionTable[code] != nullptr);
  if (!known) {
    reader.malformed = true;
    return false;
  }
  for (int i = 0; i < RawBytes(code); ++i) reader.Byte();
  for (int i = 0; i < SubExpressions(code) && !reader.malformed; ++i) SkipExpression(reader, false);
  return !reader.malformed;
}
