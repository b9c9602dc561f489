// The background animation, eye-catch and shock commands through the real
// loader on the demo archives.
#include "background_stage_fixture.h"
#include "core/load_queue.h"
#include "drawables/character.h"
#include "drawables/effects.h"
#include "drawables/sprite.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;
using script_test::U16;

Bytes Words(std::initializer_list<std::int32_t> values) {
  Bytes out;
  for (const std::int32_t v : values) {
    const Bytes b = U16(static_cast<std::uint16_t>(v));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// bg without cross-fade: entry, zoom, x, y, cross-fade, speed.
Bytes Bg(std::uint16_t entry, std::int16_t zoom) {
  Bytes out = Words({entry, zoom, 0, 0});
  out.push_back(0);
  out.push_back(0);
  return out;
}

// eyecatch: style, six ids, background entry, x, y.
Bytes Eyecatch(std::uint8_t style, std::initializer_list<std::int32_t> ids, std::int16_t background) {
  Bytes out{style};
  const Bytes rest = Words(ids);
  out.insert(out.end(), rest.begin(), rest.end());
  const Bytes tail = Words({background, 0, 0});
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// shock: animation entry, six ids, background entry, x, y, two unread bytes.
Bytes Shock(std::uint8_t entry, std::int16_t background) {
  Bytes out{entry};
  const Bytes rest = Words({0, 0, 0, 0, 0, 0, background, 0, 0, 0});
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A character standing in slot 2 for the swap to remove (no pictures needed).
void StandInSlot2(ScenarioScene& scene, std::int32_t id) {
  scene.characters[id] = new Character;
  stageState.slotCharacter[2] = id;
}

// The curtain slides in over 50 frames, the stage changes behind it, and it
// slides out over 50 more; with background 0 the background stays.
TEST_F(StageFixture, EyecatchWithAndWithoutBackground) {
  struct Case {
    const char* name;
    std::int16_t background;
    std::initializer_list<std::int32_t> ids;
    // The frame of the swap, when it comes at a fixed frame (nothing to
    // load: the curtain's pictures change every six frames).
    const char* golden;
  };
  const Case cases[] = {
      {"keeps the background", 0, {0, 0, 0, 0, 0, 0}, "eyecatch_swap"},
      {"new background", 5, {3, 0, 0, 0, 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1).Cmd(21, {Bg(1, 120)});
    const std::uint32_t shown = b.Here();
    b.Yield();
    const std::uint32_t eyecatch = b.Here();
    b.Cmd(58, {Eyecatch(1, c.ids, c.background)});
    const std::uint32_t after = b.Here();
    b.Yield().Ret();
    StartUncovered(b.Build());
    RunPastYield(shown);
    StandInSlot2(*scene, 7);
    const Sprite* before = scene->backgrounds[0];

    RunUntil([&] { return scene->pendingOpcode == 59; });
    ASSERT_NE(scene->slideCurtain, nullptr);
    EXPECT_EQ(scene->stageRequests.curtainRequest, -1);
    EXPECT_EQ(stageState.scriptOffset, eyecatch);

    const int covered = RunUntil([&] { return scene->pendingOpcode == 86; });
    if (c.background == 0) {
      EXPECT_EQ(covered, 50);
    } else {
      EXPECT_GE(covered, 50);
    }
    // The curtain covers the screen; the slide-out has taken its first step.
    const float curtainX = scene->slideCurtain->quad->position[0];
    EXPECT_LE(curtainX, 0.0f);
    EXPECT_GE(curtainX + 1024.0f, 800.0f);
    EXPECT_EQ(scene->characters[7], nullptr);
    EXPECT_EQ(stageState.slotCharacter[2], 0);
    EXPECT_EQ(stageState.scriptOffset, after);
    ASSERT_NE(scene->backgrounds[0], nullptr);
    if (c.background == 0) {
      EXPECT_EQ(scene->backgrounds[0], before);
      EXPECT_EQ(stageState.background, 1);
      EXPECT_EQ(stageState.backgroundZoom, 120);
    } else {
      // Built at 100, as the stage state now says.
      EXPECT_EQ(stageState.background, 5);
      EXPECT_EQ(stageState.backgroundZoom, 100);
      EXPECT_NE(scene->backgrounds[0]->holder->texture, nullptr);
      EXPECT_EQ(stageState.slotCharacter[1], 3);
      EXPECT_NE(scene->characters[3], nullptr);
    }
    if (c.golden != nullptr) {
      EXPECT_EQ(CompareFrame(c.golden), "");
    }
    const StageSwapRequests& set = scene->eyecatchRequests;
    EXPECT_EQ(set.stageLoadState, -1);
    EXPECT_EQ(set.backgroundRequest, -1);
    for (const std::int32_t request : set.characterRequests) EXPECT_EQ(request, -1);

    EXPECT_EQ(RunPastYield(after), 50);
    EXPECT_EQ(scene->slideCurtain, nullptr);
  }
}

// The swap queues its seven requests only when the ring has room for all of
// them; until then it reads its operands again each frame, and a save still
// resumes at the command.
TEST_F(StageFixture, EyecatchSwapWaitsForRoomInTheRing) {
  LoadQueue& queue = GetLoadQueue();
  ScriptBuilder b;
  b.Begin(1);
  const std::uint32_t eyecatch = b.Here();
  b.Cmd(58, {Eyecatch(0, {1, 2, 3, 6, 8, 12}, 9)});
  const std::uint32_t after = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());

  RunUntil([&] { return scene->pendingOpcode == 59; });
  // A slot three ahead still holds its data: six can be queued, not seven.
  const std::uint32_t written = queue.writeIndex.load();
  LoadRequest& held = queue.Request(static_cast<int>((written + 3) % kLoadQueueSize));
  held.data = new std::uint8_t[1];
  RunFrames(60);
  EXPECT_EQ(queue.writeIndex.load(), written);
  EXPECT_EQ(scene->eyecatchRequests.stageLoadState, -1);
  EXPECT_EQ(scene->pendingOpcode, 59);
  EXPECT_EQ(Offset(), eyecatch + 2);
  EXPECT_EQ(stageState.scriptOffset, eyecatch);

  delete[] held.data;
  held.data = nullptr;
  RunUntil([&] { return scene->pendingOpcode == 86; });
  EXPECT_EQ(queue.writeIndex.load(), (written + 7) % kLoadQueueSize);
  EXPECT_EQ(stageState.background, 9);
  EXPECT_EQ(stageState.scriptOffset, after);
  for (const std::int32_t request : scene->eyecatchRequests.characterRequests) EXPECT_EQ(request, -1);
  RunPastYield(after);
}

// shock 25 plays type 0 (five pictures of four updates) over the swap and
// the command ends with the animation; the background zoom goes back to 100.
TEST_F(StageFixture, ShockEndsWithItsAnimation) {
  ScriptBuilder b;
  b.Begin(1).Cmd(21, {Bg(1, 150)});
  const std::uint32_t shown = b.Here();
  b.Yield().Cmd(79, {Shock(25, 6)});
  const std::uint32_t after = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());
  RunPastYield(shown);
  EXPECT_EQ(stageState.backgroundZoom, 150);

  RunUntil([&] { return scene->pendingOpcode == 80; });
  ASSERT_NE(scene->shockEffect, nullptr);
  EXPECT_EQ(scene->shockEffect->type, 0);
  EXPECT_EQ(stageState.backgroundZoom, 100);
  EXPECT_EQ(stageState.background, 6);
  ASSERT_NE(scene->backgrounds[0], nullptr);
  EXPECT_EQ(scene->shockRequests.effectRequest, -1);
  EXPECT_EQ(scene->shockRequests.backgroundRequest, -1);
  RunFrames(5);
  EXPECT_EQ(scene->shockEffect->frame, 1);
  EXPECT_EQ(CompareFrame("shock_frame"), "");

  // 20 steps in all: one by 79, then 80 once a frame.
  EXPECT_EQ(RunPastYield(after), 14);
  EXPECT_EQ(scene->shockEffect, nullptr);
}

// bganim 16 makes the flames, a second bganim 16 makes them anew; the
// flicker is made once and a second flicker entry keeps it; bganimoff ends
// both.
TEST_F(StageFixture, BackgroundAnimations) {
  ScriptBuilder b;
  b.Begin(1);
  std::vector<std::uint32_t> stops;
  for (const std::uint8_t entry : {16, 16, 11, 12}) {
    b.Cmd(68, {Bytes{entry}});
    stops.push_back(b.Here());
    b.Yield();
  }
  b.Cmd(69);
  const std::uint32_t off = b.Here();
  b.Yield().Cmd(68, {Bytes{16}});
  const std::uint32_t flamesAgain = b.Here();
  b.Yield().Cmd(69);
  const std::uint32_t flamesOff = b.Here();
  b.Yield().Ret();
  StartUncovered(b.Build());

  RunPastYield(stops[0]);
  ASSERT_NE(scene->flamePair, nullptr);
  EXPECT_NE(scene->flamePair->holder->texture, nullptr);
  EXPECT_EQ(stageState.backgroundEffect, 16);
  RunPastYield(stops[1]);
  ASSERT_NE(scene->flamePair, nullptr);
  EXPECT_NE(scene->flamePair->holder->texture, nullptr);

  RunPastYield(stops[2]);
  const BgAnimaEffect* flicker = scene->bgAnimation;
  ASSERT_NE(flicker, nullptr);
  // The flames go with any new bganim.
  EXPECT_EQ(scene->flamePair, nullptr);
  EXPECT_NE(flicker->sprites[0].holder->texture, nullptr);
  EXPECT_NE(flicker->sprites[1].holder->texture, nullptr);
  RunPastYield(stops[3]);
  EXPECT_EQ(scene->bgAnimation, flicker);
  EXPECT_EQ(stageState.backgroundEffect, 12);
  EXPECT_EQ(scene->stageRequests.bgAnimationRequest, -1);

  RunPastYield(off);
  EXPECT_EQ(scene->bgAnimation, nullptr);
  EXPECT_EQ(stageState.backgroundEffect, 0);

  RunPastYield(flamesAgain);
  ASSERT_NE(scene->flamePair, nullptr);
  RunPastYield(flamesOff);
  EXPECT_EQ(scene->flamePair, nullptr);
  EXPECT_EQ(stageState.backgroundEffect, 0);
}

}  // namespace
