// The restore of a saved position: the replay to the saved command, the
// rebuild of the saved stage, and the requests the stage leaves behind.
#include <cstring>
#include <iterator>
#include <ostream>
#include <utility>
#include <vector>

#include "background_stage_fixture.h"
#include "compiled_chapters.h"
#include "core/load_batch.h"
#include "drawables/character.h"
#include "core/save_data.h"
#include "drawables/effects.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "golden_image.h"
#include "scenario/expressions.h"
#include "scenario/stage_state.h"
#include "scenario_fixture.h"
#include "support/wait_limit.h"
#include "text/message_text.h"
#include "text/text_page.h"

namespace {

using script_test::Bytes;
using script_test::Flag;
using script_test::Int;
using script_test::Lit;
using script_test::Local;
using script_test::Op;
using script_test::Result;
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
  // Every shape of operand, parsed and passed: none, one or two
  // sub-expressions, four raw bytes or one; a destination with an index.
  b.Let(Op(10, Op(9, Op(18, Lit(4))), Op(12, Result(), Op(11, Local(2), Bytes{21, 1, 0, 0, 0}))),
        Flag(Int(Op(13, Flag(Lit(3)), Lit(6)))));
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
// so the whole command runs again; a text resumed so is not logged twice.
// (`maskfade` in its 0xFF form, as the compiler writes it, is 11 bytes
// long.)
TEST_F(ScenarioFixture, OffsetInsideACommandResumesAtItsStart) {
  ScriptBuilder b;
  b.Begin(1).Nop();
  const std::uint32_t wait = b.Here();
  b.Wait(2);
  const std::uint32_t maskfade = b.Here();
  b.Cmd(15, {Bytes{0xFF, 0, 0, 0, 0, 0, 0, 0, 255, 30}});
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
    std::int16_t logged;  // the text's one piece, once the text lies before the resumed command
  } cases[] = {
      {wait + 1, wait, 0}, {wait + 2, wait, 0}, {maskfade + 10, maskfade, 0}, {maskfade + 11, maskfade + 11, 0},
      {let + 4, let, 0},   {text + 2, text, 0}, {jump + 3, jump, 1},          {jump + 5, jump + 5, 1},
  };
  for (const auto& c : cases) {
    Restore(1, c.saved);
    EXPECT_EQ(scene->pc - scene->scriptBase, c.resumed) << "saved " << c.saved;
    EXPECT_EQ(scene->textLogCount, c.logged) << "saved " << c.saved;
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
  const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
  while (GetLoadQueue().IsPending(slot) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  RunFrame();
  EXPECT_EQ(scene->orphanCount, 0);
  EXPECT_EQ(GetLoadQueue().Request(slot).data, nullptr);
  EXPECT_EQ(GetLoadQueue().Request(slot).textures[0], nullptr);
}


// Chapter 1 of the compiled chapters: two messages, the second of two
// lines, before the command at `resume`. The replay logs their three pieces
// and shows nothing; the saved command is the first to run.
TEST_F(ScenarioFixture, CompiledChapterRestoresItsTextLogAndRunsTheSavedCommand) {
  const CompiledChapters chapters = ReadCompiledChapters("stage");
  ASSERT_FALSE(chapters.image.empty());
  Load(chapters.image);
  const std::uint32_t first = chapters.commandAtLine.at(7);
  const std::uint32_t second = chapters.commandAtLine.at(8);
  ASSERT_EQ(chapters.image[first], 6);
  ASSERT_EQ(chapters.image[second], 6);

  Restore(1, chapters.Label("resume"));
  ASSERT_EQ(scene->textLogCount, 3);
  EXPECT_EQ(scene->textLog[0], scene->scriptBase + first + 1);
  EXPECT_EQ(scene->textLog[1], scene->scriptBase + second + 1);
  EXPECT_GT(scene->textLog[2], scene->textLog[1]);
  EXPECT_EQ(scene->textLog[2][-1], 0x11) << "the second line starts after its line end";
  EXPECT_EQ(scene->messageText->count, 0u) << "the replay shows no message";
  EXPECT_EQ(scene->pc - scene->scriptBase, chapters.Label("resume"));

  RunFrame();
  EXPECT_EQ(ScriptVariables::ints[0], 1) << "the saved command runs, once";
  EXPECT_EQ(ScriptVariables::ints[1], 0) << "the yield after it ends the frame";
}

// A save taken while a message waits for its click records the command
// after the message: the restore does not show it again, but its pieces are
// the newest entries of the log, and the next message follows.
TEST_F(ScenarioFixture, MessageWaitingForItsClickResumesAfterIt) {
  const CompiledChapters chapters = ReadCompiledChapters("stage");
  ASSERT_FALSE(chapters.image.empty());
  Load(chapters.image);
  textOptionA = 0;  // click mode: the page waits
  StartChapter(1);
  for (int frame = 0; frame < 10 && scene->pendingOpcode != 7; ++frame) RunFrame();
  ASSERT_EQ(scene->pendingOpcode, 7) << "the first message waits for its click";
  RunFrames(3);
  ASSERT_EQ(scene->pendingOpcode, 7);
  const std::uint32_t second = chapters.commandAtLine.at(8);
  EXPECT_EQ(stageState.scriptOffset, second) << "the save records the command after the message";

  std::uint8_t snapshot[kStageSnapshotSize];
  WriteStageSnapshot(stageState, snapshot);
  scene->Reset();
  stageState = StageState{};
  ReadStageSnapshot(snapshot, stageState);
  Restore(1, stageState.scriptOffset);
  EXPECT_EQ(scene->pc - scene->scriptBase, second);
  ASSERT_EQ(scene->textLogCount, 1);
  EXPECT_EQ(scene->textLog[0], scene->scriptBase + chapters.commandAtLine.at(7) + 1);
  EXPECT_EQ(scene->messageText->count, 0u);

  RunFrame();
  EXPECT_EQ(scene->pendingOpcode, 7) << "the next message waits for its click";
  EXPECT_EQ(scene->messageText->count, 2u);
  EXPECT_EQ(scene->textLogCount, 3);
}


// Chapter 2 of the compiled chapters sets every field of the stage state
// and waits. Its snapshot, after a reset, restores the same stage: the same frame under
// the white cover and in the thumbnail without it. (The animation's step and
// the characters' blinks and mouths are not saved, and they step with the
// frames that the loads took; the restored ones are put at the live ones'.)
TEST_F(ScenarioFixture, EveryStageFieldGivesTheSameFrameAfterSnapshotAndRestore) {
  UseDemoArchives();
  const CompiledChapters chapters = ReadCompiledChapters("stage");
  ASSERT_FALSE(chapters.image.empty());
  Load(chapters.image);
  StartChapter(2);
  const std::uint32_t staged = chapters.Label("staged");
  const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
  while (scene->commandStart != staged || scene->pendingOpcode != 13) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the chapter never reached its stage";
    ASSERT_NE(scene->pc, nullptr) << "ended after " << scene->commandStart;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    RunFrame();
  }
  const StageState live = stageState;
  EXPECT_EQ(live.background, 3);
  EXPECT_EQ(live.slotCharacter[2], 2);
  EXPECT_EQ(live.slotCharacter[5], 3);
  EXPECT_EQ(live.layoutPattern, 5);
  EXPECT_EQ(live.screenFade, 0);
  EXPECT_EQ(live.windowLines, 4);
  EXPECT_EQ(live.backgroundEffect, 11);
  EXPECT_EQ(live.music, 1);
  EXPECT_EQ(live.musicVolume, 70);
  EXPECT_EQ(live.picture, 1);
  EXPECT_EQ(live.pictureX, 500);
  EXPECT_EQ(live.backgroundZoom, 120);
  EXPECT_EQ(live.backgroundX, 380);
  EXPECT_EQ(live.backgroundY, 280);
  EXPECT_EQ(live.actProgress, 40);
  EXPECT_EQ(live.tint, 1);
  EXPECT_EQ(live.letterboxTop, 60);
  EXPECT_EQ(live.letterboxBottom, 540);
  ASSERT_NE(scene->bgAnimation, nullptr);
  const std::int32_t phase = scene->bgAnimation->phase;
  const std::int32_t phaseTimer = scene->bgAnimation->phaseTimer;
  std::vector<std::pair<std::int32_t, std::int32_t>> faces(std::size(scene->characters), {-1, -1});
  for (std::size_t id = 0; id < faces.size(); ++id) {
    const Character* character = scene->characters[id];
    if (character != nullptr) faces[id] = {character->eyeFrame, character->mouthFrame};
  }
  // The window's frame has no atlas here: its rectangle is compared instead.
  const float windowRect[4] = {scene->messageWindow->position[0], scene->messageWindow->position[1],
                               scene->messageWindow->size[0], scene->messageWindow->size[1]};
  scene->windowState = 1;
  const std::vector<std::uint32_t> covered = DrawFrame();
  const std::vector<std::uint32_t> stage = DrawFrame(true);

  std::uint8_t snapshot[kStageSnapshotSize];
  WriteStageSnapshot(stageState, snapshot);
  scene->Reset();
  stageState = StageState{};
  ReadStageSnapshot(snapshot, stageState);
  Restore(2, stageState.scriptOffset);
  EXPECT_EQ(scene->pc - scene->scriptBase, staged + 3) << "after the wait";
  RunFrame();  // the next wait; the stage steps as the live one did
  EXPECT_EQ(scene->pendingOpcode, 13);
  ASSERT_NE(scene->bgAnimation, nullptr);
  scene->bgAnimation->phase = phase;
  scene->bgAnimation->phaseTimer = phaseTimer;
  for (std::size_t id = 0; id < faces.size(); ++id) {
    ASSERT_EQ(scene->characters[id] != nullptr, faces[id].first >= 0) << "character " << id;
    if (scene->characters[id] == nullptr) continue;
    scene->characters[id]->eyeFrame = faces[id].first;
    scene->characters[id]->mouthFrame = faces[id].second;
  }
  EXPECT_EQ(scene->messageWindow->position[0], windowRect[0]);
  EXPECT_EQ(scene->messageWindow->position[1], windowRect[1]);
  EXPECT_EQ(scene->messageWindow->size[0], windowRect[2]);
  EXPECT_EQ(scene->messageWindow->size[1], windowRect[3]);
  scene->windowState = 1;
  int differing = 0;
  const std::vector<std::uint32_t>& restoredCovered = DrawFrame();
  for (std::size_t i = 0; i < covered.size(); ++i) differing += restoredCovered[i] != covered[i] ? 1 : 0;
  EXPECT_EQ(differing, 0) << "pixels under the cover";
  differing = 0;
  const std::vector<std::uint32_t>& restored = DrawFrame(true);
  for (std::size_t i = 0; i < stage.size(); ++i) differing += restored[i] != stage[i] ? 1 : 0;
  EXPECT_EQ(differing, 0) << "pixels of the thumbnail";
  if (differing != 0) {
    WritePng("stage_fields_live.png", CropFrame(stage.data(), 0, 0, 800, 600));
    WritePng("stage_fields_restored.png", CropFrame(restored.data(), 0, 0, 800, 600));
  }
}

// Operands of the background commands: little-endian halves, then bytes.
Bytes Operands(std::initializer_list<std::int32_t> halves, std::initializer_list<std::uint8_t> bytes = {}) {
  Bytes out;
  for (const std::int32_t v : halves) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// The drawn rectangle of a background (left, top, right, bottom vertex) and
// its zoomPercent, which a later `bgscale` starts from.
struct BackgroundPicture {
  float left, top, right, bottom;
  std::int32_t zoomPercent;
  bool operator==(const BackgroundPicture&) const = default;
};
std::ostream& operator<<(std::ostream& out, const BackgroundPicture& p) {
  return out << "(" << p.left << ", " << p.top << ")-(" << p.right << ", " << p.bottom << ") at " << p.zoomPercent;
}
BackgroundPicture PictureOf(const Sprite& s) {
  return {s.vertices[0].x, s.vertices[0].y, s.vertices[3].x, s.vertices[3].y, s.zoomPercent};
}

// The background's zoom after save and restore, at the saved position and at
// the checkpoint: `bg`'s zoom and `bgscale`'s scale are plain percentages
// about the centre, `bgzoom`'s a zoom about a point, and each comes back as
// the live picture. Which of the two the zoom is, the replay learns from the
// commands before the resumed one, never from the snapshot's pad byte: 0, 1
// and 0xA5 there restore the same frame. (Read as the other kind, a picture
// lands hundreds of pixels off.)
TEST_F(StageFixture, BackgroundZoomAndScaleRestoreAsTheLivePicture) {
  const Bytes bg = Operands({1, 100, 0, 0}, {0, 0});
  const Bytes bgscale = Operands({108, 240});
  // A stage swap without characters onto background `entry` at (x, y)
  // (entry 0 keeps the background), after the eyecatch's style or the
  // shock's animation entry; the shock has two unread bytes at its end.
  const auto swap = [](std::uint8_t lead, std::int32_t entry, std::int32_t x, std::int32_t y, bool shock) {
    Bytes out{lead};
    const Bytes rest = shock ? Operands({0, 0, 0, 0, 0, 0, entry, x, y, 0}) : Operands({0, 0, 0, 0, 0, 0, entry, x, y});
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  const Bytes shock = swap(25, 1, 0, 0, true);
  using Commands = std::vector<std::pair<std::uint8_t, Bytes>>;
  struct Case {
    const char* name;
    Commands beforeCheckpoint, afterCheckpoint;
  };
  const Case cases[] = {
      {"bgscale 108, then bgzoom 30 about (520, 190)",
       {{21, bg}, {53, bgscale}},
       {{21, bg}, {54, Operands({30, 90, 520, 190})}}},
      {"bgzoom 30 about (0, 0), then shock and bgscale 108",
       {{21, bg}, {54, Operands({30, 90, 0, 0})}},
       {{79, shock}, {53, bgscale}}},
      {"bg at 120 and bgscale 90, then bgzoom and bg at 120",
       {{21, Operands({1, 120, 40, -10}, {0, 0})}, {53, Operands({90, 30})}},
       {{54, Operands({30, 90, 520, 190})}, {21, Operands({1, 120, -30, 20}, {0, 0})}}},
      // The swap builds its background at 100 where it says: neither the
      // earlier zoom nor the earlier position is that of the new picture.
      {"bgscale 108, then eyecatch onto background 1 at (40, -10)",
       {{21, bg}, {53, bgscale}},
       {{58, swap(1, 1, 40, -10, false)}}},
      {"bgzoom 30 about (520, 190), then shock onto background 1 at (40, -10)",
       {{21, bg}, {54, Operands({30, 90, 520, 190})}},
       {{79, swap(25, 1, 40, -10, true)}}},
      // A swap that keeps the background keeps its zoom, and its kind.
      {"bgscale 108, then shock keeping the background", {{21, bg}}, {{53, bgscale}, {79, swap(25, 0, 0, 0, true)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1);
    for (const auto& [opcode, operands] : c.beforeCheckpoint) b.Cmd(opcode, {operands});
    b.Wait(300).Cmd(85).Yield();  // the first frame after a restore at the checkpoint
    for (const auto& [opcode, operands] : c.afterCheckpoint) b.Cmd(opcode, {operands});
    const std::uint32_t last = b.Here();
    b.Wait(400).Ret();
    StartUncovered(b.Build());
    // Every scale and zoom has run its course 250 frames into each wait.
    RunUntil([&] { return scene->pendingOpcode == 13; });
    RunFrames(250);
    ASSERT_NE(scene->backgrounds[scene->currentBackground], nullptr);
    const BackgroundPicture atCheckpoint = PictureOf(*scene->backgrounds[scene->currentBackground]);
    RunUntil([&] { return scene->commandStart == last && scene->pendingOpcode == 13; });
    RunFrames(250);
    ASSERT_NE(scene->backgrounds[scene->currentBackground], nullptr);
    const BackgroundPicture atPosition = PictureOf(*scene->backgrounds[scene->currentBackground]);

    std::uint8_t position[kStageSnapshotSize];
    std::uint8_t taken[kStageSnapshotSize];
    WriteStageSnapshot(stageState, position);
    WriteStageSnapshot(checkpoint, taken);
    EXPECT_EQ(position[89], 0);
    EXPECT_EQ(taken[89], 0);
    const struct {
      const char* name;
      const std::uint8_t* snapshot;
      const BackgroundPicture& live;
    } points[] = {{"at the position", position, atPosition}, {"at the checkpoint", taken, atCheckpoint}};
    for (const auto& point : points) {
      SCOPED_TRACE(point.name);
      std::vector<std::uint32_t> firstFrame;
      const std::uint8_t pads[] = {0x00, 0x01, 0xA5};
      for (const std::uint8_t pad : pads) {
        SCOPED_TRACE(int{pad});
        std::uint8_t snapshot[kStageSnapshotSize];
        std::memcpy(snapshot, point.snapshot, sizeof snapshot);
        snapshot[89] = pad;
        scene->Reset();
        stageState = StageState{};
        ReadStageSnapshot(snapshot, stageState);
        stageState.screenFade = -1;  // a load from the checkpoint resumes uncovered
        Restore(1, stageState.scriptOffset);
        RunFrame();
        ASSERT_NE(scene->backgrounds[scene->currentBackground], nullptr);
        const BackgroundPicture restored = PictureOf(*scene->backgrounds[scene->currentBackground]);
        // The live quad grew in many small steps, the restored one in one: an
        // edge may land a pixel apart where the live sum runs past a whole one.
        EXPECT_EQ(restored.zoomPercent, point.live.zoomPercent);
        EXPECT_NEAR(restored.left, point.live.left, 1.0f) << restored << " live " << point.live;
        EXPECT_NEAR(restored.top, point.live.top, 1.0f) << restored << " live " << point.live;
        EXPECT_NEAR(restored.right, point.live.right, 1.0f) << restored << " live " << point.live;
        EXPECT_NEAR(restored.bottom, point.live.bottom, 1.0f) << restored << " live " << point.live;
        const std::vector<std::uint32_t> frame = DrawFrame();
        if (firstFrame.empty()) {
          firstFrame = frame;
        } else {
          EXPECT_TRUE(frame == firstFrame) << "the frame differs from the one with the pad byte 0";
        }
      }
    }
  }
}

}  // namespace
