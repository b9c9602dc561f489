// The scene object's life: construction and reset put up the black cover,
// DestroyParts frees each part once; and the 96-byte stage snapshot.
#include <cstring>

#include "drawables/mask.h"
#include "scenario_fixture.h"

namespace {

using script_test::ScriptBuilder;

TEST_F(ScenarioFixture, ConstructionAndResetCoverTheScreenInBlack) {
  ScriptBuilder b;
  b.Begin(1).Wait(100).Ret();
  Load(b.Build());
  scene->colourMask->Update();
  EXPECT_EQ(scene->colourMask->colour[3], 1.0f);
  EXPECT_EQ(scene->colourMask->size[0], 800.0f);
  EXPECT_EQ(scene->tintMask->colour[3], 0.0f) << "the tint overlay stays invisible until a tint command";
  StartChapter(1);  // Reset, then one update pass
  EXPECT_EQ(scene->colourMask->colour[3], 1.0f);
  EXPECT_NE(scene->historyCaptions, nullptr);
  EXPECT_EQ(scene->pendingOpcode, -1);
  // The letterbox of the chapter left goes out of view with the next start,
  // and the auto-mode bar fades out over 10 frames.
  scene->letterbox->SlideIn(1, 40.0f, 560.0f);
  scene->autoModeIcon->StartAlphaFade(1, 0.0f, 1.0f);
  RunFrame();
  ASSERT_EQ(scene->letterbox->bars[1].position[1], 560.0f);
  ASSERT_EQ(scene->autoModeIcon->colour[3], 1.0f);
  StartChapter(1);
  EXPECT_LE(scene->letterbox->bars[0].position[1] + scene->letterbox->bars[0].size[1], 0.0f);
  EXPECT_GE(scene->letterbox->bars[1].position[1], 600.0f);
  RunFrames(9);
  EXPECT_EQ(scene->autoModeIcon->colour[3], 0.0f);
  // A reset with nothing on the stage deletes nothing and does not fail;
  // a pause of auto mode left on does not freeze the next chapter's stage.
  scene->autoPause = 1;
  EXPECT_EQ(scene->Reset(), 0);
  EXPECT_EQ(scene->historyCaptions, nullptr);
  EXPECT_EQ(scene->autoPause, 0);
}

// DestroyParts leaves the scene object itself in place, and TearDown still deletes it after the
// test, so the pointers to freed parts have to be null by then.
TEST_F(ScenarioFixture, DestroyPartsFreesEachPartOnce) {
  ScriptBuilder b;
  b.Begin(1).Yield();
  Load(b.Build());
  StartChapter(1);
  scene->DestroyParts();
  EXPECT_EQ(scene->messageWindow, nullptr);
  EXPECT_EQ(scene->scriptBuffer, nullptr);
  EXPECT_EQ(fontTable.current, nullptr);
  EXPECT_EQ(fontTable.glyphSets[3], nullptr) << "no kanji set points into the freed image";
  scene->DestroyParts();  // frees nothing
}

TEST(StageSnapshotTest, FieldsSitAtTheirOffsetsAndThePadIsZero) {
  StageState s;
  // Four different bytes, so a wrong byte order shows: the snapshot must begin 04 03 02 01.
  s.scriptOffset = 0x01020304u;
  for (int i = 0; i < 7; ++i) s.slotCharacter[i] = 10 + i;
  s.background = -2;
  s.layoutPattern = 7;
  s.screenFade = 1;
  s.windowLines = 5;
  s.windowMode = 56;
  s.backgroundEffect = 16;
  s.music = 3;
  s.musicVolume = 64;
  s.picture = 33;
  s.pictureX = 100;
  s.pictureY = 200;
  s.backgroundZoom = 150;
  s.backgroundX = -200;
  s.backgroundY = 12;
  s.actProgress = 255;
  s.tint = 2;
  s.letterboxTop = -400;
  s.letterboxBottom = 500;
  std::uint8_t bytes[kStageSnapshotSize];
  // A byte the writer skips keeps 0xCC, so the check of the pad at 89 proves that it is written
  // and not merely left alone.
  std::memset(bytes, 0xCC, sizeof bytes);
  WriteStageSnapshot(s, bytes);
  auto u32 = [&](int at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  // The cast brings the sign back: -400 is stored as 70 FE, joins to 0xFE70 and reads as -400
  // again.
  auto i16 = [&](int at) { return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8); };
  EXPECT_EQ(u32(0), 0x01020304u);
  EXPECT_EQ(u32(4), 10u);
  // Slot i lies at 4 + 4 * i, so the last slot, 6, is at 28 and holds 10 + 6 = 16.
  EXPECT_EQ(u32(28), 16u);
  EXPECT_EQ(static_cast<std::int32_t>(u32(32)), -2);
  EXPECT_EQ(u32(40), 1u);
  EXPECT_EQ(u32(52), 16u);
  EXPECT_EQ(u32(76), 150u);
  EXPECT_EQ(static_cast<std::int32_t>(u32(80)), -200);
  EXPECT_EQ(bytes[88], 255);
  EXPECT_EQ(bytes[89], 0) << "the pad byte carries no stale memory";
  EXPECT_EQ(i16(90), 2);
  EXPECT_EQ(i16(92), -400);
  EXPECT_EQ(i16(94), 500);

  bytes[89] = 0x5A;  // readers ignore the pad
  StageState back;
  ReadStageSnapshot(bytes, back);
  std::uint8_t again[kStageSnapshotSize];
  WriteStageSnapshot(back, again);
  // The writer puts 0 in the pad, so the altered byte goes back to 0 before the whole buffers are
  // compared.
  bytes[89] = 0;
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);

  // The checkpoint keeps `valid` in the cover's place.
  Checkpoint c;
  c.valid = 1;
  c.windowLines = 3;
  WriteStageSnapshot(c, again);
  EXPECT_EQ(again[40], 1);
  EXPECT_EQ(again[44], 3);
  Checkpoint read;
  ReadStageSnapshot(again, read);
  EXPECT_EQ(read.valid, 1);
}

}  // namespace
