// The dispatcher and the flow commands on small assembled scripts.
#include <functional>

#include "drawables/character.h"
#include "drawables/mask.h"
#include "scenario/commands.h"
#include "scenario/expressions.h"
#include "scenario_fixture.h"
#include "text/talk_cue.h"

namespace {

using script_test::Int;
using script_test::Lit;
using script_test::Result;
using script_test::ScriptBuilder;

// `let ints[0] = 1`: shows in which frame the command after a wait ran.
void Marker(ScriptBuilder& b) { b.Let(Lit(1), Int(Lit(0))); }

// The frame (1 = the first update after the chapter start) in which the
// marker behind each prefix runs.
TEST_F(ScenarioFixture, CommandsStopTheFrameAsTheirResultSays) {
  struct Case {
    const char* name;
    std::function<void(ScriptBuilder&)> prefix;
    int markerFrame;
  };
  const Case cases[] = {
      {"-2 results chain in one frame",
       [](ScriptBuilder& b) { b.Nop().Cmd(10).Cmd(87).Cmd(29, {script_test::Bytes(11, 0xEE)}).Cmd(55, {{0xEE}}); },
       1},
      {"yield ends the frame", [](ScriptBuilder& b) { b.Yield(); }, 2},
      {"yield 16 ends the frame", [](ScriptBuilder& b) { b.Cmd(16); }, 2},
      {"wait 0 ends only this frame", [](ScriptBuilder& b) { b.Wait(0); }, 2},
      {"wait 1 goes on in the next frame", [](ScriptBuilder& b) { b.Wait(1); }, 2},
      {"wait 3 goes on in the third frame after", [](ScriptBuilder& b) { b.Wait(3); }, 4},
      // The cover stands at its target already: the next frame finds the
      // fade over, the script goes on in the frame after that.
      {"wait 0xFFFF for a finished fade", [](ScriptBuilder& b) { b.Wait(0xFFFF); }, 3},
      {"wait 32769 (negative) ends after one frame", [](ScriptBuilder& b) { b.Wait(32769); }, 2},
      {"a forward jump goes on at once", [](ScriptBuilder& b) { b.Jump(b.Here() + 5 + 2).Yield().Yield(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptVariables::ints[0] = 0;
    ScriptBuilder b;
    b.Begin(1);
    c.prefix(b);
    Marker(b);
    b.Yield().Ret();
    Load(b.Build());
    StartChapter(1);
    int frame = 0;
    while (ScriptVariables::ints[0] == 0 && frame < 10) {
      ++frame;
      RunFrame();
    }
    EXPECT_EQ(frame, c.markerFrame);
  }
}

// A pair n / n+1: the continuation runs on the next frame without a fetch.
TEST_F(ScenarioFixture, PendingOpcodeRunsWithoutFetching) {
  ScriptBuilder b;
  b.Begin(1).End().Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrame();
  const std::uint8_t* after = scene->pc;
  EXPECT_EQ(after - scene->scriptBase, b.CodeStart() + 2);  // past the opcode only: the pad is never read
  EXPECT_EQ(scene->pendingOpcode, 5);
  EXPECT_EQ(scenarioState, 0);
  // `end` keeps its pad unread: a save now records the command's start.
  EXPECT_EQ(stageState.scriptOffset, b.CodeStart() + 1);
  // Frame 2 runs 5, which asks for the next chapter; the chapter end then
  // starts chapter 1 again (no chapend raised the index).
  scene->pc = after;
  scene->RunScript();
  EXPECT_EQ(scene->pc, after);
  EXPECT_EQ(scenarioState, 6);
}

// The dispatcher counts every call of a handler: a wait once per frame it
// holds the script, then the command after it.
TEST_F(ScenarioFixture, TheDispatcherCountsTheHandlersItCalls) {
  ScriptBuilder b;
  b.Begin(1).Wait(2).Ret();
  Load(b.Build());
  StartChapter(1);
  for (int frame = 0; frame < 5; ++frame) RunFrame();
  std::uint32_t others = 0;
  for (int opcode = 1; opcode < opcodes::kOpcodeCount; ++opcode) others += opcode == 13 ? 0 : scene->handlerRuns[opcode];
  EXPECT_EQ(scene->handlerRuns[13], 3u);
  EXPECT_EQ(scene->handlerRuns[0], 1u);
  EXPECT_EQ(others, 0u);
}

// `ret` at depth 0 ends the script: pc null, the machine cleared; the scene
// keeps running only the chapter-end step.
TEST_F(ScenarioFixture, RetEndsTheScript) {
  ScriptBuilder b;
  b.Begin(1).Wait(2).Ret().Yield();
  Load(b.Build());
  StartChapter(1);
  RunFrames(3);
  EXPECT_EQ(scene->pc, nullptr);
  EXPECT_EQ(scene->waitCounter, 0);
  EXPECT_EQ(scene->callDepth, 0);
  scene->colourMask->StartAlphaFade(10, 0.0f, 1.0f);
  RunFrames(2);
  EXPECT_EQ(scene->colourMask->colour[3], 0.0f) << "no mask animates without a script";
}

// The update records the read position for a save in every frame, except
// while the settings preview's popup runs its script.
TEST_F(ScenarioFixture, PositionIsRecordedUnlessThePreviewRuns) {
  ScriptBuilder b;
  b.Begin(1).Yield();
  const std::uint32_t second = b.Here();
  b.Yield();
  const std::uint32_t third = b.Here();
  b.Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrame();
  EXPECT_EQ(stageState.scriptOffset, second);
  previewPopupState = 3;
  RunFrame();
  EXPECT_EQ(stageState.scriptOffset, second);
  EXPECT_EQ(scriptOffsetShadow, second);
  previewPopupState = 0;
  RunFrame();
  EXPECT_EQ(stageState.scriptOffset, third + 1);
}

// A published talk cue makes the character of its slot talk, slots 0 to 6;
// a cue of an empty slot or of none is taken without effect.
TEST_F(ScenarioFixture, TalkCueMakesTheSlotsCharacterTalk) {
  ScriptBuilder b;
  b.Begin(1).Wait(100).Ret();
  Load(b.Build());
  StartChapter(1);
  for (std::int32_t slot = 0; slot <= 6; ++slot) {
    stageState.slotCharacter[slot] = 10 + slot;
    scene->characters[10 + slot] = new Character;
  }
  stageState.slotCharacter[3] = 0;
  for (std::int32_t slot : {0, 1, 3, 6, 7, -1}) {
    SCOPED_TRACE(slot);
    talkCue = TalkCue{0, slot, 40 + slot, 1, 2};
    talkCuePending = 1;
    RunFrame();
    EXPECT_EQ(talkCuePending, 0);
    for (std::int32_t other = 0; other <= 6; ++other) {
      Character* character = scene->characters[10 + other];
      const bool talks = other == slot && other != 3;
      EXPECT_EQ(character->talkLength, talks ? static_cast<std::uint32_t>(40 + slot) : 0u) << other;
      character->talkLength = 0;
    }
  }
}

// `let`: value, then destination; the register holds what was stored.
TEST_F(ScenarioFixture, LetStoresAndLeavesTheValueInTheRegister) {
  ScriptBuilder b;
  b.Begin(1)
      .Let(Lit(42), Result())
      .Let(Result(), Result())  // register to register: unchanged
      .Let(Lit(-5), Int(Lit(7)))
      .Let(script_test::Op(10, Int(Lit(7)), Lit(2)), script_test::Local(3))
      .Yield();
  Load(b.Build());
  StartChapter(1);
  RunFrame();
  EXPECT_EQ(ScriptVariables::ints[7], -5);
  EXPECT_EQ(scene->locals[3], -3);
  EXPECT_EQ(ScriptVariables::result, -3);
  ScriptBuilder same;
  same.Begin(1).Let(Lit(42), Result()).Let(Result(), Result()).Yield();
  Load(same.Build());
  StartChapter(1);
  RunFrame();
  EXPECT_EQ(ScriptVariables::result, 42);
}

// A backward jump in play ends the frame instead of holding it for ever.
TEST_F(ScenarioFixture, BackwardJumpEndsTheFrame) {
  ScriptBuilder b;
  b.Begin(1);
  const std::uint32_t loop = b.Here();
  b.Let(script_test::Op(10, Int(Lit(1)), Lit(1)), Int(Lit(1))).Jump(loop);
  Load(b.Build());
  ScriptVariables::ints[1] = 0;
  StartChapter(1);
  RunFrames(5);
  EXPECT_EQ(ScriptVariables::ints[1], 5);
  EXPECT_NE(scene->pc, nullptr);
}

}  // namespace

namespace {

// The command table and the opcode table describe one command set: every
// opcode named "nop" runs the nop handler and no other does, and every
// opcode has a handler.
TEST(CommandTableTest, AgreesWithTheOpcodeTable) {
  for (int op = 0; op < opcodes::kOpcodeCount; ++op) {
    const bool nop = opcodes::kOpcodes[static_cast<std::size_t>(op)].name == "nop";
    EXPECT_EQ(CommandTable[static_cast<std::size_t>(op)] == CmdNop, nop) << "opcode " << op;
    EXPECT_NE(CommandTable[static_cast<std::size_t>(op)], nullptr) << "opcode " << op;
  }
}

}  // namespace
