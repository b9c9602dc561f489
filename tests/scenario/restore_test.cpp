// The restore of a saved position: the replay to the saved command, the
// rebuild of the saved stage, and the requests the stage leaves behind.
#include "core/load_batch.h"
#include "drawables/mask.h"
#include "scenario/expressions.h"
#include "scenario_fixture.h"
#include "text/message_text.h"
#include "text/text_page.h"

namespace {

using script_test::Int;
using script_test::Lit;
using script_test::ScriptBuilder;

// `let ints[n] = 1`.
void Mark(ScriptBuilder& b, int n) { b.Let(Lit(1), Int(Lit(n))); }

// The replay passes every command before the saved one without running it
// (texts only log, `let` is parsed, a forward jump is followed), and the
// first command run after the restore is the saved one.
TEST_F(ScenarioFixture, RestoreResumesAtTheSavedCommand) {
  ScriptBuilder b;
  b.Begin(1);
  Mark(b, 0);
  b.Text({0x30, 0x31, 0x11, 0x32}).Wait(3).Cmd(21, {script_test::Bytes(10, 0)});
  const std::uint32_t jump = b.Here();
  b.Jump(jump + 5 + 3).Raw({0xFF, 0xFF, 0xFF});  // bytes only a jump passes
  Mark(b, 1);
  const std::uint32_t saved = b.Here();
  Mark(b, 2);
  b.Yield();
  Load(b.Build());

  Restore(1, saved);
  EXPECT_EQ(scene->pc - scene->scriptBase, saved);
  EXPECT_EQ(scene->pendingOpcode, -1);
  EXPECT_EQ(restoreStep, -1);
  EXPECT_EQ(ScriptVariables::ints[0] + ScriptVariables::ints[1], 0) << "the replay runs no `let`";
  RunFrame();
  EXPECT_EQ(ScriptVariables::ints[2], 1) << "the saved command runs first";
  EXPECT_EQ(ScriptVariables::ints[1], 0);
}

// An offset that falls inside a command (a save of an older build, or one
// taken while the command read its operands) resumes at the command's start,
// so the whole command runs again.
TEST_F(ScenarioFixture, OffsetInsideACommandResumesAtItsStart) {
  ScriptBuilder b;
  b.Begin(1).Nop();
  const std::uint32_t wait = b.Here();
  b.Wait(2);
  const std::uint32_t let = b.Here();
  b.Let(Lit(1), Int(Lit(3)));
  const std::uint32_t text = b.Here();
  b.Text({0x30, 0x31, 0x32});
  const std::uint32_t jump = b.Here();
  b.Jump(jump + 5);
  b.Yield();
  Load(b.Build());
  const struct {
    std::uint32_t saved;
    std::uint32_t resumed;
  } cases[] = {
      {wait + 1, wait}, {wait + 2, wait}, {let + 4, let}, {text + 2, text}, {jump + 3, jump}, {jump + 5, jump + 5},
  };
  for (const auto& c : cases) {
    Restore(1, c.saved);
    EXPECT_EQ(scene->pc - scene->scriptBase, c.resumed) << "saved " << c.saved;
  }
}

// The replay never loops and never reads past the image: a backward jump
// is malformed there (the restore resumes at it), and an offset beyond the
// chapter stops at the image end, where the script then ends.
TEST_F(ScenarioFixture, ReplayStopsAtBackwardJumpsAndTheImageEnd) {
  ScriptBuilder b;
  b.Begin(1);
  const std::uint32_t loop = b.Here();
  b.Nop();
  const std::uint32_t jump = b.Here();
  b.Jump(loop).Nop().Nop();
  Load(b.Build());
  Restore(1, jump + 7);
  EXPECT_EQ(scene->pc - scene->scriptBase, jump);

  ScriptBuilder past;
  past.Begin(1).Nop().Wait(4);
  const auto image = past.Build();
  Load(image);
  Restore(1, static_cast<std::uint32_t>(image.size()) + 1000);
  EXPECT_EQ(scene->pc, scene->scriptEnd);
  RunFrame();
  EXPECT_EQ(scene->pc, nullptr);
}

// The saved layout: windowLines 5 in mode 0 grows the window upward to y
// 408 and height 180, text origin (32, 424); a mode is the top y.
TEST_F(ScenarioFixture, RestoreLaysTheWindowOutFromTheSavedLines) {
  ScriptBuilder b;
  b.Begin(1).Nop().Nop().Yield();
  Load(b.Build());
  const struct {
    std::int32_t lines, mode;
    float y, h;
  } cases[] = {{5, 0, 408.0f, 180.0f}, {3, 0, 472.0f, 116.0f}, {4, 56, 56.0f, 148.0f}};
  for (const auto& c : cases) {
    stageState.windowLines = c.lines;
    stageState.windowMode = c.mode;
    Restore(1, b.CodeStart() + 2);
    EXPECT_EQ(scene->messageWindow->position[1], c.y) << c.lines << " lines";
    EXPECT_EQ(scene->messageWindow->size[1], c.h) << c.lines << " lines";
    EXPECT_EQ(scene->messageText->page->originX, 32.0f);
    EXPECT_EQ(scene->messageText->page->originY, c.y + 16.0f);
    EXPECT_EQ(stageState.windowLines, c.lines) << "the restore keeps the saved layout";
  }
  // Without a saved cover the black cover of the reset is taken away.
  stageState.screenFade = -1;
  Restore(1, b.CodeStart() + 2);
  EXPECT_EQ(scene->colourMask->fadeTo[3], 0.0f);
}

// Saved entry numbers that name no entry of their archive queue and build
// nothing; the restore does not wait for them.
TEST_F(ScenarioFixture, SavedEntriesOutOfRangeQueueNothing) {
  UseDemoArchives();
  ScriptBuilder b;
  b.Begin(1).Nop().Yield();
  Load(b.Build());
  stageState.background = 30;
  stageState.picture = 34;
  stageState.backgroundEffect = -1;
  stageState.music = 14;
  stageState.slotCharacter[1] = 44;
  stageState.slotCharacter[2] = 0x7FFFFFFF;
  const std::uint32_t written = GetLoadQueue().writeIndex.load();
  Restore(1, b.CodeStart() + 1);
  EXPECT_EQ(GetLoadQueue().writeIndex.load(), written);
  EXPECT_EQ(scene->pc - scene->scriptBase, b.CodeStart() + 1);
}

// A saved stage through the real loader: every entry is requested in one
// batch, the rebuild waits for the last, and every request is released
// (what no builder took is freed with it).
TEST_F(ScenarioFixture, RestoreLoadsTheSavedStageAndReleasesItsRequests) {
  UseDemoArchives();
  ScriptBuilder b;
  b.Begin(1).Nop().Yield();
  Load(b.Build());
  stageState.background = 1;
  stageState.slotCharacter[2] = 1;
  stageState.slotCharacter[5] = 2;
  stageState.picture = 1;
  stageState.music = 1;
  const std::uint32_t written = GetLoadQueue().writeIndex.load();
  Restore(1, b.CodeStart() + 1);
  EXPECT_EQ((GetLoadQueue().writeIndex.load() - written) % kLoadQueueSize, 5u);
  for (int i = 0; i < 5; ++i) {
    const LoadRequest& request = GetLoadQueue().Request(static_cast<int>((written + i) % kLoadQueueSize));
    EXPECT_EQ(request.data, nullptr) << "request " << i << " released";
  }
  EXPECT_EQ(stageRebuildSlots.background, -1);
  EXPECT_EQ(stageRequestsState, -1);
  EXPECT_EQ(scene->pc - scene->scriptBase, b.CodeStart() + 1);
}

// A reset while a request is still loading: the variable is -1 at once, the
// request is released by a later update, once the loader is done with it.
TEST_F(ScenarioFixture, ResetReleasesPendingRequestsOnceTheyFinish) {
  UseDemoArchives();
  ScriptBuilder b;
  b.Begin(1).Yield().Yield().Yield();
  Load(b.Build());
  StartChapter(1);
  const int slot = GetLoadQueue().EnqueueEntry(2, 1);
  ASSERT_GE(slot, 0);
  scene->stageRequests.backgroundRequest = slot;
  scene->Reset();
  EXPECT_EQ(scene->stageRequests.backgroundRequest, -1);
  if (GetLoadQueue().IsPending(slot)) {
    EXPECT_EQ(scene->orphanCount, 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (GetLoadQueue().IsPending(slot) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  RunFrame();
  EXPECT_EQ(scene->orphanCount, 0);
  EXPECT_EQ(GetLoadQueue().Request(slot).data, nullptr);
  EXPECT_EQ(GetLoadQueue().Request(slot).textures[0], nullptr);
}

}  // namespace
