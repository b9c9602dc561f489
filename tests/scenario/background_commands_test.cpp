// The background and picture commands through the real loader on the demo
// archives: cross-fades, replacement, moves, the mid-command save, a stage
// reset under a pending load, and operands that name no entry.
#include "background_stage_fixture.h"
#include "core/load_queue.h"
#include "drawables/character.h"
#include "drawables/effects.h"
#include "drawables/sprite.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;
using script_test::U16;

Bytes Bg(std::uint16_t entry, std::int16_t zoom, std::int16_t x, std::int16_t y, std::uint8_t crossfade,
         std::uint8_t speed) {
  Bytes out = U16(entry);
  for (const std::int16_t v : {zoom, x, y}) {
    const Bytes b = U16(static_cast<std::uint16_t>(v));
    out.insert(out.end(), b.begin(), b.end());
  }
  out.push_back(crossfade);
  out.push_back(speed);
  return out;
}

Bytes Pic(std::uint8_t entry, std::uint16_t x, std::uint16_t y, std::uint8_t crossfade) {
  Bytes out{entry};
  for (const std::uint16_t v : {x, y}) {
    const Bytes b = U16(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.push_back(crossfade);
  return out;
}

Bytes Words(std::initializer_list<std::int32_t> values) {
  Bytes out;
  for (const std::int32_t v : values) {
    const Bytes b = U16(static_cast<std::uint16_t>(v));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// A cross-fade from entry 1 to entry 2 at speed 1: half-way after 30 of its
// 60 frames, then the old sprite goes and the script moves on.
TEST_F(StageFixture, BackgroundCrossfade) {
  ScriptBuilder b;
  b.Begin(1).Cmd(21, {Bg(1, 100, 0, 0, 0, 0)}).Cmd(21, {Bg(2, 100, 0, 0, 1, 1)});
  const std::uint32_t after = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());

  RunUntil([&] { return scene->pendingOpcode == 40; });
  EXPECT_EQ(scene->backgroundCrossfade, 1);
  EXPECT_EQ(scene->oldBackground, 0);
  EXPECT_EQ(scene->currentBackground, 1);
  EXPECT_EQ(stageState.background, 2);
  // The frame that started the fade counted as its first.
  RunFrames(29);
  EXPECT_EQ(CompareFrame("bg_crossfade_half"), "");

  EXPECT_EQ(RunPastYield(after), 31);
  EXPECT_EQ(scene->backgrounds[0], nullptr);
  ASSERT_NE(scene->backgrounds[1], nullptr);
  EXPECT_EQ(scene->backgroundCrossfade, 0);
  EXPECT_EQ(scene->oldBackground, -1);
  EXPECT_EQ(scene->backgrounds[1]->colour[3], 1.0f);
}

// Without a cross-fade each background replaces the last in the same slot,
// sized by its entry.
TEST_F(StageFixture, BackgroundWidthsAndReplacement) {
  struct Case {
    std::uint16_t entry;
    float width;
    float uRight;
  };
  const Case cases[] = {{3, 800.0f, 0.78125f}, {14, 1024.0f, 1.0f}, {21, 1189.0f, 0.58056640625f}};
  ScriptBuilder b;
  b.Begin(1);
  std::vector<std::uint32_t> stops;
  for (const Case& c : cases) {
    b.Cmd(21, {Bg(c.entry, 100, -5, 3, 0, 0)});
    stops.push_back(b.Here());
    b.Yield();
  }
  b.Ret();
  StartUncovered(b.Build());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].entry);
    RunPastYield(stops[i]);
    ASSERT_NE(scene->backgrounds[0], nullptr);
    EXPECT_EQ(scene->backgrounds[1], nullptr);
    const Sprite& bg = *scene->backgrounds[0];
    ASSERT_NE(bg.holder->texture, nullptr);
    EXPECT_EQ(bg.size[0], cases[i].width);
    EXPECT_EQ(bg.size[1], 600.0f);
    EXPECT_EQ(bg.uRight, cases[i].uRight);
    EXPECT_EQ(bg.vBottom, 0.5859375f);
    EXPECT_EQ(bg.position[0], -5.0f);
    EXPECT_EQ(bg.position[1], 3.0f);
    EXPECT_EQ(stageState.background, cases[i].entry);
    EXPECT_EQ(scene->stageRequests.backgroundRequest, -1);
  }
}

// stagemove moves the background and brings the slot characters along from
// where the background stood to their homes, leaving the recorded place, so
// a restore puts the background back; bgmove records it.
TEST_F(StageFixture, BackgroundMoves) {
  ScriptBuilder b;
  b.Begin(1).Cmd(21, {Bg(1, 100, -200, 0, 0, 0)});
  b.Cmd(47, {Words({2, 0, 0, 0, 0, 0}), Bytes{0, 0}});
  const std::uint32_t shown = b.Here();
  b.Yield().Cmd(88, {Words({8, 0, 0})});
  const std::uint32_t staged = b.Here();
  b.Yield().Cmd(41, {Words({10, -100, 20})});
  const std::uint32_t moved = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());

  RunPastYield(shown);
  ASSERT_NE(scene->characters[2], nullptr);
  const Character& character = *scene->characters[2];
  EXPECT_EQ(character.position[0], -15.0f);  // id 2's home in slot 1
  RunFrame();
  // 200 px to the left of its home, then the first of eight 25-px steps.
  EXPECT_EQ(scene->pendingOpcode, 89);
  EXPECT_EQ(character.position[0], -15.0f - 200.0f + 25.0f);
  EXPECT_EQ(RunPastYield(staged), 8);
  EXPECT_EQ(character.position[0], -15.0f);
  EXPECT_EQ(character.position[1], 139.0f);
  ASSERT_NE(scene->backgrounds[0], nullptr);
  EXPECT_EQ(scene->backgrounds[0]->position[0], 0.0f);
  EXPECT_EQ(stageState.backgroundX, -200);

  RunPastYield(moved);
  EXPECT_EQ(stageState.backgroundX, -100);
  EXPECT_EQ(stageState.backgroundY, 20);
  EXPECT_EQ(scene->backgrounds[0]->position[0], -100.0f);
  EXPECT_EQ(scene->backgrounds[0]->position[1], 20.0f);
}

// bgfadeout leaves the sprite, faded out, but clears `background`, so a save
// afterwards restores none; bgfadein brings the same sprite back.
TEST_F(StageFixture, BackgroundFades) {
  ScriptBuilder b;
  b.Begin(1).Cmd(21, {Bg(2, 100, 0, 0, 0, 0)}).Cmd(36, {U16(10)});
  const std::uint32_t out = b.Here();
  b.Yield().Cmd(34, {U16(6)});
  const std::uint32_t in = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());

  RunUntil([&] { return scene->pendingOpcode == 37; });
  EXPECT_EQ(RunPastYield(out), 10);
  ASSERT_NE(scene->backgrounds[0], nullptr);
  const Sprite* faded = scene->backgrounds[0];
  EXPECT_EQ(faded->colour[3], 0.0f);
  EXPECT_EQ(stageState.background, 0);
  EXPECT_EQ(RunPastYield(in), 7);
  EXPECT_EQ(scene->backgrounds[0], faded);
  EXPECT_EQ(faded->colour[3], 1.0f);
}

// The inset picture: shown at once, cross-faded over 120 frames from a
// five-picture entry (only its first picture is used), then deleted.
TEST_F(StageFixture, PictureCrossfadeAndDelete) {
  ScriptBuilder b;
  b.Begin(1).Cmd(70, {Pic(1, 100, 50, 0)});
  const std::uint32_t shown = b.Here();
  b.Yield().Cmd(70, {Pic(25, 300, 60, 1)});
  const std::uint32_t faded = b.Here();
  b.Yield().Cmd(74);
  const std::uint32_t deleted = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());

  RunPastYield(shown);
  ASSERT_NE(scene->pictures[0], nullptr);
  EXPECT_EQ(scene->pictures[0]->position[0], 100.0f);
  EXPECT_EQ(scene->pictures[0]->size[0], 256.0f);
  EXPECT_EQ(scene->pictures[0]->size[1], 128.0f);

  RunUntil([&] { return scene->pendingOpcode == 71; });
  EXPECT_EQ(scene->oldPicture, 0);
  EXPECT_EQ(scene->currentPicture, 1);
  EXPECT_EQ(RunPastYield(faded), 120);
  EXPECT_EQ(scene->pictures[0], nullptr);
  ASSERT_NE(scene->pictures[1], nullptr);
  EXPECT_NE(scene->pictures[1]->holder->texture, nullptr);
  EXPECT_EQ(stageState.picture, 25);
  EXPECT_EQ(stageState.pictureX, 300);

  RunPastYield(deleted);
  EXPECT_EQ(scene->pictures[1], nullptr);
  EXPECT_EQ(scene->currentPicture, 0);
  EXPECT_EQ(stageState.picture, 0);
}

// While bg waits for its entry a save records the command's start; the
// restore rebuilds the stage and then runs bg again.
TEST_F(StageFixture, SaveDuringBackgroundLoadResumesAtTheCommand) {
  ScriptBuilder b;
  b.Begin(1).Nop();
  const std::uint32_t bg = b.Here();
  b.Cmd(21, {Bg(4, 100, 0, 0, 0, 0)});
  const std::uint32_t after = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());

  RunFrame();  // nop, then bg: the load starts as 67 next frame
  EXPECT_EQ(scene->pendingOpcode, 67);
  EXPECT_EQ(stageState.scriptOffset, bg);
  RunFrame();
  ASSERT_GE(scene->stageRequests.backgroundRequest, 0);
  EXPECT_EQ(stageState.scriptOffset, bg);
  const std::uint32_t saved = stageState.scriptOffset;

  Restore(1, saved);
  EXPECT_EQ(Offset(), bg);
  RunPastYield(after);
  ASSERT_NE(scene->backgrounds[0], nullptr);
  EXPECT_NE(scene->backgrounds[0]->holder->texture, nullptr);
  EXPECT_EQ(stageState.background, 4);
  EXPECT_EQ(stageState.scriptOffset, after + 1);
}

// A chapter restart while the load is pending: the request goes on the
// orphan list and is released once, when the loader is done with it; the
// restarted chapter's own load is not disturbed.
TEST_F(StageFixture, StageResetDuringPendingLoad) {
  LoadQueue& queue = GetLoadQueue();
  ScriptBuilder b;
  b.Begin(1).Cmd(21, {Bg(5, 100, 0, 0, 0, 0)});
  const std::uint32_t after = b.Here();
  b.Yield().Ret();
  // Requests ahead keep the worker busy, so that the command's stays pending.
  int ahead[3];
  for (int i = 0; i < 3; ++i) ahead[i] = queue.EnqueueEntry(2, 6 + static_cast<std::uint32_t>(i));
  StartUncovered(b.Build());
  RunFrames(2);
  const std::int32_t slot = scene->stageRequests.backgroundRequest;
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(queue.IsPending(slot));

  StartChapter(1);
  EXPECT_EQ(scene->stageRequests.backgroundRequest, -1);
  EXPECT_EQ(scene->orphanCount, 1);
  RunPastYield(after);
  RunUntil([&] { return scene->orphanCount == 0; });
  EXPECT_EQ(queue.Request(slot).data, nullptr);
  ASSERT_NE(scene->backgrounds[0], nullptr);
  EXPECT_NE(scene->backgrounds[0]->holder->texture, nullptr);
  for (const int s : ahead) {
    RunUntil([&] { return !queue.IsPending(s); });
    queue.Release(s);
  }
}

// Operands that name no entry queue nothing; the command still reads all of
// its operands, builds nothing, and the script goes on.
TEST_F(StageFixture, OperandsNamingNoEntry) {
  struct Case {
    const char* name;
    std::uint8_t opcode;
    Bytes operands;
    std::function<void(ScenarioScene&)> check;
    bool backgroundFirst = false;  // a background stands before the command
  };
  const Case cases[] = {
      {"pic 0x80", 70, Pic(0x80, 12, 34, 0),
       [](ScenarioScene& s) {
         EXPECT_EQ(stageState.picture, -128);
         EXPECT_EQ(stageState.pictureX, 12);
         EXPECT_EQ(s.pictures[0], nullptr);
         EXPECT_EQ(s.pictures[1], nullptr);
       }},
      {"bg 30", 21, Bg(30, 100, 7, 0, 0, 0),
       [](ScenarioScene& s) {
         EXPECT_EQ(stageState.background, 30);
         EXPECT_EQ(stageState.backgroundX, 7);
         EXPECT_EQ(s.backgrounds[0], nullptr);
       },
       true},
      {"bg 30 cross-faded", 21, Bg(30, 100, 7, 0, 1, 1),
       [](ScenarioScene& s) {
         EXPECT_EQ(s.backgrounds[0], nullptr);
         EXPECT_EQ(s.backgrounds[1], nullptr);
         EXPECT_EQ(s.backgroundCrossfade, 0);
       },
       true},
      {"shock 24", 79, [] {
         Bytes out{24};
         const Bytes rest = Words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         out.insert(out.end(), rest.begin(), rest.end());
         return out;
       }(),
       [](ScenarioScene& s) {
         EXPECT_EQ(s.shockEffect, nullptr);
         EXPECT_EQ(stageState.backgroundZoom, 100);
       }},
      {"bganim 34", 68, Bytes{34},
       [](ScenarioScene& s) {
         EXPECT_EQ(stageState.backgroundEffect, 34);
         EXPECT_EQ(s.bgAnimation, nullptr);
         EXPECT_EQ(s.flamePair, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1);
    const std::uint32_t first = b.Here();
    if (c.backgroundFirst) b.Cmd(21, {Bg(1, 100, 0, 0, 0, 0)}).Yield();
    b.Cmd(c.opcode, {c.operands});
    const std::uint32_t after = b.Here();
    b.Yield().Ret();
    StartUncovered(b.Build());
    if (c.backgroundFirst) RunPastYield(first + 11);
    const std::uint32_t written = GetLoadQueue().writeIndex.load();
    RunPastYield(after);
    EXPECT_EQ(GetLoadQueue().writeIndex.load(), written);
    c.check(*scene);
    RunFrame();  // ret
    EXPECT_EQ(scene->pc, nullptr);
  }
}

}  // namespace
