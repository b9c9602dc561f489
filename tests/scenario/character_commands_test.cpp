// The character commands: home positions, chshow through the real loader
// (waiting, cross-fade, a save taken while it loads), the commands on the
// characters that stand, and operands that name nothing.
#include <functional>

#include "core/load_queue.h"
#include "drawables/character.h"
#include "drawables/golden_image.h"
#include "drawables/mask.h"
#include "scenario/character_layout.h"
#include "scenario_fixture.h"
#include "support/wait_limit.h"
#include "text/talk_cue.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;
using script_test::U16;

constexpr std::uint8_t kChScale = 28, kChRotate = 30, kChClear = 31, kChFade = 43, kChTalk = 45, kChEyes = 46,
                       kChShow = 47, kChZoom = 51, kChMove = 90;

Bytes I16(std::int32_t value) { return U16(static_cast<std::uint16_t>(value)); }
Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}
// Six uint16 words for slots 1..6.
Bytes Slots(std::initializer_list<std::uint32_t> words) {
  Bytes out;
  for (std::uint32_t w : words) {
    const Bytes b = U16(w);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TEST(CharacterLayout, HomePositions) {
  struct Case {
    std::int32_t id, slot, pattern;
    float x, y;
  };
  const Case cases[] = {
      {2, 1, 0, -15, 139},   // 200 - 430/2, 600 - 461
      {4, 5, 7, 0, 0},       // an 800x600 body fills the screen
      {13, 5, 6, 200, 152},  // 600 - 147 - 301
      {31, 2, 7, 366, -9},   // 400 - trunc(34), 600 - 300 - 309
      {29, 1, 7, 44, -27},   // 133 - trunc(89)
      {2, 1, 8, -15, 139},   // a pattern outside 0..7 places as pattern 0
      {2, 1, -1, -15, 139},
      {365, 3, 7, 0, 0},  // the two fixed places
      {366, 1, 0, 218, 0},
      {2, 9, 0, -215, 139},  // no such slot: no home line
  };
  for (const Case& c : cases) {
    const StagePoint p = CharacterHomePosition(c.id, c.slot, c.pattern);
    EXPECT_EQ(p.x, c.x) << c.id << " in slot " << c.slot << ", pattern " << c.pattern;
    EXPECT_EQ(p.y, c.y) << c.id << " in slot " << c.slot << ", pattern " << c.pattern;
  }
}

class CharacterCommands : public ScenarioFixture {
 protected:
  // A character with no pictures standing in `slot`, as a finished chshow
  // leaves it.
  Character* Stand(std::int32_t id, int slot) {
    auto* character = new Character;
    IDirect3DTexture9* none[Character::kTextureCount] = {};
    const CharacterMetricsRecord& m = CharacterMetrics[id];
    const StagePoint home = CharacterHomePosition(id, slot, stageState.layoutPattern);
    const float white[4] = {1, 1, 1, 1};
    character->Init(white, id, none, m.bodyWidth, m.bodyHeight, home.x, home.y, 0, m.textureWidth);
    scene->characters[id] = character;
    stageState.slotCharacter[slot] = id;
    return character;
  }

  // Frames until the running command no longer waits with `opcode` (in real
  // time: the loader serves a request every 100 ms).
  void RunWhilePending(std::int16_t opcode) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (scene->pendingOpcode == opcode) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the load never finished";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      RunFrame();
    }
  }

  // Waits, without running frames, until loader slot `slot` is done.
  static void WaitForRequest(std::int32_t slot) {
    ASSERT_GE(slot, 0);
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (GetLoadQueue().IsPending(slot)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the load never finished";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static void ExpectAt(const Character* character, StagePoint home) {
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->position[0], home.x);
    EXPECT_EQ(character->position[1], home.y);
  }
};

// Slots 2 and 5 under pattern 7: two requests, the wait on slot 5's, both at
// their homes; a save taken meanwhile resumes at the command's start.
TEST_F(CharacterCommands, ShowWaitsOnTheLastSlotRequested) {
  UseDemoArchives();
  ScriptBuilder b;
  b.Begin(1);
  const std::uint32_t show = b.Here();
  b.Cmd(kChShow, {Slots({0, 28, 0, 0, 6, 0}), B({0, 0})});
  const std::uint32_t after = b.Here();
  b.Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  stageState.layoutPattern = 7;

  RunFrame();
  const StageCommandRequests& r = scene->stageRequests;
  EXPECT_EQ(scene->pendingOpcode, kChShow);
  EXPECT_EQ(r.lastCharacterSlot, 5);
  for (int s = 0; s < 7; ++s) EXPECT_EQ(r.characterRequests[s] >= 0, s == 2 || s == 5) << "slot " << s;
  EXPECT_EQ(stageState.scriptOffset, show) << "a save now runs the whole command again";

  // Slot 2's request done, slot 5's held: still waiting.
  WaitForRequest(r.characterRequests[2]);
  WaitForRequest(r.characterRequests[5]);
  std::atomic<std::int32_t>& lastPending = GetLoadQueue().Request(r.characterRequests[5]).pending;
  lastPending.store(1);
  RunFrames(2);
  EXPECT_EQ(scene->pendingOpcode, kChShow);
  EXPECT_EQ(scene->characters[28], nullptr);
  lastPending.store(0);

  RunWhilePending(kChShow);
  EXPECT_EQ(scene->pc - scene->scriptBase, after + 1);  // the yield ran
  EXPECT_EQ(stageState.slotCharacter[2], 28);
  EXPECT_EQ(stageState.slotCharacter[5], 6);
  ExpectAt(scene->characters[28], CharacterHomePosition(28, 2, 7));
  ExpectAt(scene->characters[6], CharacterHomePosition(6, 5, 7));
  ASSERT_NE(scene->characters[6]->eyes, nullptr);
  for (std::int32_t request : r.characterRequests) EXPECT_EQ(request, -1);
  EXPECT_EQ(r.characterLoadState, -1);
  EXPECT_EQ(scene->stageRequests.lastCharacterSlot, -1);

  // The save recorded while it loaded, whose stage had no characters yet:
  // the restore runs chshow again.
  for (std::int32_t& id : stageState.slotCharacter) id = 0;
  Restore(1, show);
  RunFrame();
  EXPECT_EQ(scene->pendingOpcode, kChShow);
  RunWhilePending(kChShow);
  EXPECT_NE(scene->characters[28], nullptr);
  EXPECT_NE(scene->characters[6], nullptr);
  EXPECT_EQ(scene->pc - scene->scriptBase, after + 1);
}

// With room in the ring for one request only, a chshow of two queues none
// and asks again each frame.
TEST_F(CharacterCommands, ShowQueuesAllOrNothing) {
  UseDemoArchives();
  ScriptBuilder b;
  b.Begin(1);
  const std::uint32_t show = b.Here();
  b.Cmd(kChShow, {Slots({2, 3, 0, 0, 0, 0}), B({0, 0})}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  LoadQueue& queue = GetLoadQueue();
  std::atomic<std::int32_t>& blocker = queue.Request((queue.writeIndex.load() + 2) % kLoadQueueSize).pending;
  ASSERT_TRUE(queue.HasRoomFor(1));
  blocker.store(1);
  ASSERT_FALSE(queue.HasRoomFor(2));

  RunFrames(2);
  EXPECT_EQ(scene->pendingOpcode, kChShow);
  for (std::int32_t request : scene->stageRequests.characterRequests) EXPECT_EQ(request, -1);
  EXPECT_EQ(scene->stageRequests.characterLoadState, -1);
  EXPECT_EQ(scene->pc - scene->scriptBase, show + 1);
  EXPECT_EQ(stageState.scriptOffset, show);

  blocker.store(0);
  RunWhilePending(kChShow);
  EXPECT_NE(scene->characters[2], nullptr);
  EXPECT_NE(scene->characters[3], nullptr);
}

// A cross-fade replaces slot 1's character over 45 frames; a character shown
// again in its own slot is neither faded nor deleted; a loaded copy of a
// character already on stage is released unused.
TEST_F(CharacterCommands, ShowCrossFade) {
  UseDemoArchives();
  ScriptBuilder b;
  b.Begin(1);
  b.Cmd(kChShow, {Slots({2, 0, 0, 0, 0, 0}), B({0, 0})}).Yield();
  b.Cmd(kChShow, {Slots({3, 0, 0, 0, 0, 0}), B({1, 1})}).Yield();
  b.Cmd(kChShow, {Slots({3, 3, 0, 0, 0, 0}), B({1, 2})}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);

  RunFrame();
  RunWhilePending(kChShow);
  ASSERT_NE(scene->characters[2], nullptr);

  RunFrame();
  RunWhilePending(kChShow);
  EXPECT_EQ(scene->pendingOpcode, 48);
  EXPECT_EQ(scene->characterCrossfade, 1);
  EXPECT_EQ(scene->oldSlotCharacters[1], 2);
  EXPECT_EQ(scene->waitLength, 45u);
  EXPECT_EQ(stageState.slotCharacter[1], 3);
  RunFrames(44);
  EXPECT_EQ(scene->pendingOpcode, 48);
  ASSERT_NE(scene->characters[2], nullptr);
  EXPECT_LT(scene->characters[2]->colour[3], 0.1f);
  EXPECT_GT(scene->characters[3]->colour[3], 0.9f);
  RunFrame();
  EXPECT_EQ(scene->pendingOpcode, -1);
  EXPECT_EQ(scene->characterCrossfade, 0);
  EXPECT_EQ(scene->characters[2], nullptr);
  EXPECT_EQ(scene->oldSlotCharacters[1], 0);

  // Character 3 again in slot 1, and in slot 2 (it already stands): built
  // once, and the second loaded copy goes with its pictures.
  RunFrame();
  const std::int32_t copy = scene->stageRequests.characterRequests[2];
  ASSERT_GE(copy, 0);
  RunWhilePending(kChShow);
  EXPECT_EQ(GetLoadQueue().Request(copy).data, nullptr);
  EXPECT_EQ(stageState.slotCharacter[2], 0);
  EXPECT_EQ(scene->oldSlotCharacters[1], 0);
  RunWhilePending(48);
  EXPECT_EQ(stageState.slotCharacter[1], 3);
  ASSERT_NE(scene->characters[3], nullptr);
  EXPECT_EQ(scene->characters[3]->colour[3], 1.0f);
}

// Each command between a `yield` and a `ret`: the script goes on with the
// next command in the same frame, and each empty slot gives its message.
TEST_F(CharacterCommands, CommandsOnTheStage) {
  struct Case {
    const char* name;
    std::uint8_t opcode;
    std::vector<Bytes> operands;
    const char* message;  // null: none
    std::function<void(ScenarioScene&)> check;
  };
  const char* kNoMouth = "口がありません";
  const char* kNoCharacter = "_?chmove キャラクターは存在しません。";
  const Case cases[] = {
      {"chshow 440 queues nothing", kChShow, {Slots({440, 0, 0, 0, 0, 0}), B({0, 0})}, nullptr,
       [](ScenarioScene& s) {
         for (std::int32_t request : s.stageRequests.characterRequests) EXPECT_EQ(request, -1);
         EXPECT_EQ(stageState.slotCharacter[1], 440);
         EXPECT_NE(s.characters[1], nullptr) << "no longer named by a slot, still drawn";
       }},
      {"chtalk slot 7", kChTalk, {B({0, 7}), I16(40), B({0})}, kNoMouth, nullptr},
      {"chtalk slot -1", kChTalk, {B({0, 0xFF}), I16(40), B({0})}, kNoMouth, nullptr},
      {"chtalk empty slot 3", kChTalk, {B({0, 3}), I16(40), B({0})}, kNoMouth,
       [](ScenarioScene&) { EXPECT_EQ(talkCue.length, 0); }},
      {"chtalk slot 1", kChTalk, {B({2, 1}), I16(40), B({7})}, nullptr,
       [](ScenarioScene& s) {
         EXPECT_EQ(s.characters[1]->talkLength, 40u);
         EXPECT_EQ(s.characters[1]->talkType, 2);
         EXPECT_EQ(s.characters[1]->talkFinalFrame, 2) << "three mouths";
         EXPECT_EQ(talkCue.length, 40);
       }},
      {"chrotate 0 names no character", kChRotate, {B({0}), I16(0), I16(90), I16(10)}, nullptr,
       [](ScenarioScene& s) { EXPECT_EQ(s.characters[1]->rotateLength, 0u); }},
      {"chrotate 2 turns character 1", kChRotate, {B({2}), I16(0), I16(90), I16(10)}, nullptr,
       [](ScenarioScene& s) { EXPECT_EQ(s.characters[1]->rotateLength, 10u); }},
      {"chzoom with slot 2 empty", kChZoom, {I16(150), I16(20), B({0})}, nullptr,
       [](ScenarioScene& s) {
         EXPECT_EQ(s.characters[1]->zoomLength, 0u);
         EXPECT_EQ(s.characters[1]->scaleLength, 0u);
       }},
      {"chscale acts on character 1", kChScale, {B({3}), I16(100), I16(120), I16(12)}, nullptr,
       [](ScenarioScene& s) {
         EXPECT_EQ(s.characters[1]->scaleLength, 12u);
         EXPECT_EQ(s.characters[1]->zoomPercent, 120);
       }},
      {"chmove empty slot 2", kChMove, {B({2}), I16(-100), I16(0), U16(20)}, kNoCharacter, nullptr},
      {"chmove slot 9", kChMove, {B({9}), I16(-100), I16(0), U16(20)}, kNoCharacter, nullptr},
      {"chmove slot 4 naming a deleted character", kChMove, {B({4}), I16(-100), I16(0), U16(20)}, kNoCharacter,
       nullptr},
      {"chmove slot 1", kChMove, {B({1}), I16(-100), I16(0), U16(20)}, nullptr,
       [](ScenarioScene& s) { EXPECT_EQ(s.characters[1]->moveLength, 20u); }},
      {"cheyes closes slot 1's eyes", kChEyes, {Slots({1, 0, 0, 0, 0, 0})}, nullptr,
       [](ScenarioScene& s) {
         EXPECT_EQ(s.characters[1]->eyesClosed, 1);
         EXPECT_EQ(s.characters[1]->eyeFrame, 0);
       }},
      {"chclear slots 1 and 4", kChClear, {Slots({1, 0, 0, 1, 0, 0})}, nullptr,
       [](ScenarioScene& s) {
         EXPECT_EQ(s.characters[1], nullptr);
         EXPECT_EQ(stageState.slotCharacter[1], 0);
         EXPECT_EQ(stageState.slotCharacter[4], 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1).Cmd(c.opcode);
    for (const Bytes& operand : c.operands) b.Raw(operand);
    const std::uint32_t next = b.Here();
    b.Yield().Ret();
    Load(b.Build());
    StartChapter(1);
    Stand(1, 1);
    stageState.slotCharacter[4] = 5;  // removed behind the slot's back
    talkCue = TalkCue{};
    backend.ClearMessageBoxes();

    RunFrame();
    EXPECT_EQ(scene->pc - scene->scriptBase, next + 1);
    const auto boxes = backend.MessageBoxes();
    ASSERT_EQ(boxes.size(), c.message != nullptr ? 1u : 0u);
    if (c.message != nullptr) {
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, "ERROR");
    }
    if (c.check) c.check(*scene);
    talkCue = TalkCue{};
  }
}

// chfade out removes the flagged characters when it ends; an empty flagged
// slot does nothing.
TEST_F(CharacterCommands, FadeOutRemoves) {
  ScriptBuilder b;
  b.Begin(1).Cmd(kChFade, {Slots({1, 1, 0, 0, 0, 0}), B({0, 1})}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  Character* character = Stand(1, 1);
  character->eyesClosed = 1;

  RunFrame();
  EXPECT_EQ(scene->pendingOpcode, 44);
  EXPECT_EQ(scene->waitLength, 30u);
  EXPECT_EQ(scene->fadingOutCharacters[1], 1);
  EXPECT_EQ(scene->fadingOutCharacters[2], 0);
  EXPECT_EQ(character->eyesClosed, 0) << "a fading character blinks again";
  RunFrames(30);
  EXPECT_EQ(scene->pendingOpcode, -1);
  EXPECT_EQ(scene->characters[1], nullptr);
  EXPECT_EQ(stageState.slotCharacter[1], 0);
  EXPECT_EQ(scene->fadingOutCharacters[1], 0);
}

// chmove 100 pixels to the left slides back to the home position.
TEST_F(CharacterCommands, MoveSlidesHome) {
  ScriptBuilder b;
  b.Begin(1).Cmd(kChMove, {B({1}), I16(-100), I16(0), U16(10)}).Wait(20).Ret();
  Load(b.Build());
  StartChapter(1);
  Character* character = Stand(2, 1);

  RunFrame();
  EXPECT_LT(character->position[0], -15.0f - 80.0f);
  RunFrames(12);
  ExpectAt(character, StagePoint{-15, 139});
}

// Six characters under pattern 7: three small ones on the upper row, three
// on the lower, through the loader and the device.
TEST_F(CharacterCommands, SixCharactersInPatternSeven) {
  UseDemoArchives();
  ScriptBuilder b;
  b.Begin(1).Cmd(kChShow, {Slots({28, 29, 37, 6, 8, 21}), B({0, 0})}).Wait(100).Ret();
  Load(b.Build());
  StartChapter(1);
  stageState.layoutPattern = 7;
  const float black[4] = {0, 0, 0, 1};
  const float clear[4] = {0, 0, 0, 0};
  scene->colourMask->StartColourFade(black, clear, 800, 600, 0, 0, 1);

  RunFrame();
  WaitForRequest(scene->stageRequests.characterRequests[6]);
  RunFrames(2);
  for (int s = 1; s <= 6; ++s) ASSERT_NE(scene->characters[stageState.slotCharacter[s]], nullptr) << s;
  const std::vector<std::uint32_t>& frame = DrawFrame();
  EXPECT_EQ(CompareWithGolden(CropFrame(frame.data(), 0, 0, 800, 600), "../scenario/character/six_in_pattern_7"), "");
}

}  // namespace
