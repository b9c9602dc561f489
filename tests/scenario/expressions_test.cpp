// The expression evaluator: the codes' semantics, the B - A order, and what
// the script never produces (out-of-range indices, division by 0, the
// overflowing division, empty codes, deep nesting, cut operands).
#include <gtest/gtest.h>

#include <climits>

#include "platform/system.h"
#include "scenario/expressions.h"
#include "scenario/scenario_scene.h"
#include "script_builder.h"

namespace {

using script_test::Bytes;
using script_test::Flag;
using script_test::Int;
using script_test::Lit;
using script_test::Local;
using script_test::Op;

// Runs hand-assembled byte strings through EvaluateExpression and StoreExpression and checks the
// value, the malformed flag and, for reads, that the reader stopped exactly at the end. Each
// helper call builds a new ExpressionReader over one byte vector and the fixture's scene, which
// holds the locals. The ints, flags and register are static in ScriptVariables and outlive the
// fixture, so ResetScenarioGlobals runs before and after each test.
class ExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScenarioGlobals(); }
  void TearDown() override { ResetScenarioGlobals(); }

  // Evaluates `bytes`; malformed is reported through `ok`.
  std::int32_t Eval(const Bytes& bytes, bool* ok = nullptr) {
    ExpressionReader reader{bytes.data(), bytes.data() + bytes.size(), &scene};
    const std::int32_t value = EvaluateExpression(reader);
    // Both conditions count: a code that read too few operands would leave p short of the end even
    // with a plausible value. Op(13, Lit(2), Lit(7)) has to use up 1 + 5 + 5 = 11 bytes.
    if (ok != nullptr) *ok = !reader.malformed && reader.p == bytes.data() + bytes.size();
    return value;
  }
  std::int32_t Store(const Bytes& destination, std::int32_t value, bool* ok = nullptr) {
    ExpressionReader reader{destination.data(), destination.data() + destination.size(), &scene};
    const std::int32_t stored = StoreExpression(reader, value);
    if (ok != nullptr) *ok = !reader.malformed;
    return stored;
  }

  ScenarioScene scene;
};

TEST_F(ExpressionTest, CodesGiveTheirValues) {
  ScriptVariables::ints[5] = 99;
  // A word holds 32 flags: 35 / 32 = word 1, 35 % 32 = bit 3. Flag 34 is bit 2 of the same word
  // and stays clear, so the two flag rows tell neighbouring bits apart.
  ScriptVariables::flags[1] = 1u << 3;  // flag 35
  scene.locals[33] = -8;
  ScriptVariables::result = 12;
  struct Case {
    const char* name;
    Bytes bytes;
    std::int32_t value;
  };
  // The first operand given to Op is A. Comparisons read A op B, so code 4 with 5 and 6 asks 5 > 6
  // and gives 0, while 11, 13 and 14 compute B op A: A 2, B 7 gives 7 / 2 = 3, where the swapped
  // order would give 0.
  const Case cases[] = {
      {"0 equal", Op(0, Lit(4), Lit(4)), 1},
      {"1 not equal", Op(1, Lit(4), Lit(4)), 0},
      {"2 less, signed", Op(2, Lit(-1), Lit(0)), 1},
      {"2 less of equal values", Op(2, Lit(5), Lit(5)), 0},
      {"3 less or equal", Op(3, Lit(5), Lit(5)), 1},
      {"4 greater", Op(4, Lit(5), Lit(6)), 0},
      {"4 greater of equal values", Op(4, Lit(5), Lit(5)), 0},
      {"5 greater or equal", Op(5, Lit(6), Lit(5)), 1},
      {"5 greater or equal of equal values", Op(5, Lit(5), Lit(5)), 1},
      {"6 and", Op(6, Lit(0x0F0F), Lit(0x00FF)), 0x000F},
      {"7 or", Op(7, Lit(0x0F00), Lit(0x00F0)), 0x0FF0},
      {"8 xor", Op(8, Lit(0xFF), Lit(0x0F)), 0xF0},
      {"9 not of 5", Op(9, Lit(5)), 0},
      {"9 not of 0", Op(9, Lit(0)), 1},
      {"10 add wraps", Op(10, Lit(INT_MAX), Lit(1)), INT_MIN},
      {"11 B - A: A 3, B 10", Op(11, Lit(3), Lit(10)), 7},
      {"12 multiply wraps", Op(12, Lit(0x10000), Lit(0x10000)), 0},
      {"13 B / A: A 2, B 7", Op(13, Lit(2), Lit(7)), 3},
      {"13 toward zero", Op(13, Lit(2), Lit(-7)), -3},
      {"14 B % A: A 3, B -7", Op(14, Lit(3), Lit(-7)), -1},
      {"16 literal", Lit(-123456), -123456},
      {"21 literal", Bytes{21, 0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {"17 register", Bytes{17}, 12},
      {"19 ints", Int(Lit(5)), 99},
      {"20 flag set", Flag(Lit(35)), 1},
      {"20 flag clear", Flag(Lit(34)), 0},
      {"22 local", Local(33), -8},
      // What the script never produces.
      {"flag 4096 reads 0", Flag(Lit(4096)), 0},
      {"flag -1 reads 0", Flag(Lit(-1)), 0},
      {"ints 128 reads 0", Int(Lit(128)), 0},
      {"ints -1 reads 0", Int(Lit(-1)), 0},
      {"local 34 reads 0", Local(34), 0},
      {"division by 0 gives 0", Op(13, Lit(0), Lit(7)), 0},
      {"remainder by 0 gives 0", Op(14, Lit(0), Lit(7)), 0},
      {"INT_MIN / -1 gives INT_MIN", Op(13, Lit(-1), Lit(INT_MIN)), INT_MIN},
      {"INT_MIN % -1 gives 0", Op(14, Lit(-1), Lit(INT_MIN)), 0},
      {"rand() % 0 gives 0", Op(18, Lit(0)), 0},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(Eval(c.bytes, &ok), c.value) << c.name;
    // A malformed expression yields 0 as well, so ok is what separates the out-of-range rows,
    // which are complete expressions with the value 0, from broken ones.
    EXPECT_TRUE(ok) << c.name << ": every byte read, nothing malformed";
  }
}

// A, the first encoded operand, is evaluated first: `L - R` is written
// 11 R L, so R's random number is drawn before L's.
TEST_F(ExpressionTest, OperandsAreEvaluatedInEncodedOrder) {
  SeedRandom(1234);
  const std::int32_t first = Random();
  const std::int32_t second = Random();
  SeedRandom(1234);
  // A draws first and B second, so B - A is second - first; the reverse order would flip the sign.
  // The bare draws match only as long as % 32768 leaves them unchanged.
  EXPECT_EQ(Eval(Op(11, Op(18, Lit(32768)), Op(18, Lit(32768)))), second - first);
}

TEST_F(ExpressionTest, StoresSetTheirVariableAndReturnTheValue) {
  bool ok = false;
  EXPECT_EQ(Store(Int(Lit(3)), 77, &ok), 77);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ScriptVariables::ints[3], 77);
  EXPECT_EQ(Store(Flag(Lit(40)), 9), 9);
  EXPECT_EQ(ScriptVariables::flags[1], 1u << 8) << "any value but 0 sets the flag to 1";
  EXPECT_EQ(Store(Flag(Lit(40)), 0), 0);
  EXPECT_EQ(ScriptVariables::flags[1], 0u) << "0 clears it";
  EXPECT_EQ(Store(Local(2), -4), -4);
  EXPECT_EQ(scene.locals[2], -4);
  EXPECT_EQ(Store(Bytes{17}, 5), 5);
  EXPECT_EQ(ScriptVariables::result, 5);
  // Out of range: the value comes back, nothing is stored.
  std::uint32_t flags[ScriptVariables::kFlagWords];
  // The whole array is compared because a wrapped index would hit a valid word: 4096 reduced
  // modulo 4096 would be flag 0.
  std::copy(std::begin(ScriptVariables::flags), std::end(ScriptVariables::flags), flags);
  EXPECT_EQ(Store(Flag(Lit(4096)), 1, &ok), 1);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(std::equal(std::begin(flags), std::end(flags), std::begin(ScriptVariables::flags)));
  EXPECT_EQ(Store(Int(Lit(128)), 1), 1);
  EXPECT_EQ(Store(Local(200), 1), 1);
}

TEST_F(ExpressionTest, MalformedExpressionsStopReading) {
  // With its literal appended this expression is complete, so only the depth can make it
  // malformed. An even count of `!` on 0 gives 0 anyway, so the value check alone could not tell.
  Bytes deep(1000, 9);  // 1000 nested `!`
  const Bytes zero = Lit(0);
  deep.insert(deep.end(), zero.begin(), zero.end());
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"code 15 is empty", Bytes{15}},
      {"code 23 is empty", Bytes{23}},
      {"code 64", Bytes{64}},
      {"code 255", Bytes{255}},
      {"a store form read as a value", Bytes{51, 16, 0, 0, 0, 0}},
      {"a literal cut short", Bytes{16, 1, 2}},
      {"an operator missing B", Op(10, Lit(1))},
      {"a local without its byte", Bytes{22}},
      {"nothing at all", Bytes{}},
      {"nesting 1000 deep", deep},
  };
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(Eval(c.bytes, &ok), 0) << c.name;
    EXPECT_FALSE(ok) << c.name;
  }
  bool ok = true;
  // A whole literal follows the code, so the refusal comes from the code itself, not from a cut
  // operand.
  Store(Bytes{40, 16, 0, 0, 0, 0}, 1, &ok);
  EXPECT_FALSE(ok) << "destination 40";
  Store(Bytes{18, 16, 0, 0, 0, 0}, 1, &ok);
  EXPECT_FALSE(ok) << "destination 18 (a read form without a store form)";
}

}  // namespace
