// The dispatcher and the flow commands on small assembled scripts.
#include "scenario_fixture.h"

namespace {

using script_test::ScriptBuilder;
using script_test::U16;

// -2 results chain within one frame until a command stops it.
TEST_F(ScenarioFixture, RunNextChainsWithinOneFrame) {
  ScriptBuilder b;
  b.Begin(1).Nop().Cmd(10).Cmd(87).Yield().Nop().Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrame();
  EXPECT_EQ(scene->pc - scene->scriptBase, ScriptBuilder::kBytecodeStart + 1 + 4);
  RunFrame();
  EXPECT_EQ(scene->pc, nullptr);
}

}  // namespace
