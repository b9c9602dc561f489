// The stage state's snapshot and the commands that only touch state: the
// checkpoint, the forced settings and their restore, the gallery unlock and
// the act caption.
#include <cstring>
#include <string>

#include "core/save_data.h"
#include "scenario_fixture.h"
#include "text/text_caption.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;

// Fixture for commands that change the player's settings. Those settings are globals, so they are
// reset before each test and again afterwards; otherwise values forced by a cfgsave would reach
// whatever test runs next.
class StateCommandsTest : public ScenarioFixture {
 protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    ResetSettings();
  }
  void TearDown() override {
    ResetSettings();
    ScenarioFixture::TearDown();
  }
};

// Every field set to a value of its own.
StageState DistinctState() {
  // Several values are negative or too big for one byte (-40, 300, -300, 520), so a lost sign, a
  // swapped byte order or a field written too narrow changes the snapshot.
  StageState s;
  s.scriptOffset = 0x01020304u;
  for (int slot = 0; slot < 7; ++slot) s.slotCharacter[slot] = 10 + slot;
  s.background = 29;
  s.layoutPattern = 7;
  s.screenFade = 1;
  s.windowLines = 5;
  s.windowMode = 120;
  s.backgroundEffect = 16;
  s.music = 13;
  s.musicVolume = 64;
  s.picture = 33;
  s.pictureX = -40;
  s.pictureY = 300;
  s.backgroundZoom = 150;
  s.backgroundX = -12;
  s.backgroundY = 34;
  s.actProgress = 200;
  s.tint = 2;
  s.letterboxTop = -300;
  s.letterboxBottom = 520;
  return s;
}

TEST(StageSnapshotTest, LaysTheFieldsOutLittleEndianWithThePadByteZero) {
  const StageState state = DistinctState();
  std::uint8_t bytes[kStageSnapshotSize];
  // The filler makes a skipped byte show: the pad at 89 would stay 0xAB instead of becoming zero.
  std::memset(bytes, 0xAB, sizeof bytes);
  WriteStageSnapshot(state, bytes);
  // Offsets follow from the field widths: the seven slots start at 4 with four bytes each, so the
  // last, holding 16, sits at 4 + 6 x 4 = 28. Negative values are two's complement: -40 is
  // 0xFFFFFFD8 in four bytes, -300 is 0xFED4 in two.
  const struct {
    std::size_t offset;
    Bytes expected;
  } fields[] = {
      {0, {0x04, 0x03, 0x02, 0x01}}, {4, {10, 0, 0, 0}},    {28, {16, 0, 0, 0}},     {32, {29, 0, 0, 0}},
      {40, {1, 0, 0, 0}},            {60, {64, 0, 0, 0}},   {68, {0xD8, 0xFF, 0xFF, 0xFF}},
      {88, {200, 0}},                {90, {2, 0}},          {92, {0xD4, 0xFE}},      {94, {0x08, 0x02}},
  };
  for (const auto& f : fields) {
    EXPECT_EQ(Bytes(bytes + f.offset, bytes + f.offset + f.expected.size()), f.expected) << "offset " << f.offset;
  }

  // A reader ignores whatever the pad byte holds.
  bytes[89] = 0x5A;
  StageState back{};
  ReadStageSnapshot(bytes, back);
  std::uint8_t again[kStageSnapshotSize];
  WriteStageSnapshot(back, again);
  // The writer puts zero in the pad, so the planted 0x5A is cleared first; every other byte has to
  // survive the round trip.
  bytes[89] = 0;
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
  EXPECT_EQ(back.letterboxTop, -300);
  EXPECT_EQ(back.pictureX, -40);

  // The checkpoint keeps `valid` in the cover's place.
  Checkpoint c;
  c.valid = 1;
  WriteStageSnapshot(c, again);
  EXPECT_EQ(again[40], 1);
  EXPECT_EQ(again[89], 0);
}

// After a black cover the checkpoint's word in the cover's place is `valid`;
// each chkpt records the offset of the command after it.
TEST_F(StateCommandsTest, ChkptCopiesTheStageAndTheNextOffset) {
  // The yields split the script into one chkpt per frame, so the stage can be changed between the
  // two.
  ScriptBuilder b;
  b.Begin(1).Cmd(85);
  const std::uint32_t first = b.Here();
  b.Yield().Cmd(85);
  const std::uint32_t second = b.Here();
  b.Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  stageState = DistinctState();
  stageState.screenFade = 1;  // the black cover a `fade` leaves

  RunFrame();
  std::uint8_t live[kStageSnapshotSize];
  std::uint8_t taken[kStageSnapshotSize];
  WriteStageSnapshot(stageState, live);
  WriteStageSnapshot(checkpoint, taken);
  EXPECT_EQ(checkpoint.scriptOffset, first);
  EXPECT_EQ(checkpoint.valid, 1);
  // Two ranges are left out: the script offset (bytes 0 to 3) and the cover's word (40 to 43),
  // where the checkpoint differs by design. The 36 bytes between them are seven slots, the
  // background and the layout pattern.
  EXPECT_EQ(std::memcmp(live + 4, taken + 4, 36), 0);
  EXPECT_EQ(std::memcmp(live + 44, taken + 44, kStageSnapshotSize - 44), 0);

  // With the cover at 0, a `valid` of 1 can't have been copied from screenFade, which the first
  // chkpt alone could not show.
  stageState.screenFade = 0;
  stageState.background = 3;
  RunFrame();
  EXPECT_EQ(checkpoint.scriptOffset, second);
  EXPECT_EQ(checkpoint.valid, 1);
  EXPECT_EQ(checkpoint.background, 3);
}

// A second cfgsave keeps the player's values held, so cfgload restores
// those; a cfgload with no cfgsave outstanding restores nothing.
TEST_F(StateCommandsTest, CfgsaveTwiceThenCfgload) {
  ScriptBuilder b;
  b.Begin(1).Cmd(75).Cmd(75).Yield().Cmd(76).Yield().Cmd(76).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  textOptionA = 0;
  textWaitLevel = 2;
  bgmLevel = 5;
  seLevel = 3;
  textOptionC = 1;
  textOptionB = 0;

  RunFrame();
  const std::int32_t forced[6] = {1, 0, 8, 8, 0, 1};
  const std::int32_t player[6] = {0, 2, 5, 3, 1, 0};
  const std::int32_t live[6] = {textOptionA, textWaitLevel, bgmLevel, seLevel, textOptionC, textOptionB};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(live[i], forced[i]) << i;
    EXPECT_EQ(scene->savedSettings[i], player[i]) << i;
  }
  EXPECT_EQ(scene->settingsSaved, 1);

  RunFrame();
  EXPECT_EQ(scene->settingsSaved, 0);
  EXPECT_EQ(LiveSettings(), (PlayerSettings{0, 0, 1, 5, 3, 2}));

  textOptionA = 1;
  bgmLevel = 4;
  RunFrame();
  EXPECT_EQ(textOptionA, 1);
  EXPECT_EQ(bgmLevel, 4);
}

// A stretch that ends by its cfgload or is left by a reset (a return to the
// title, a load, a new game) gives the player's settings back, with what the
// player changed meanwhile (the settings screen's music level, the menu's
// text speed), in force until then; a change taken (by a save) and set again
// counts as last set.
TEST_F(StateCommandsTest, StretchGivesBackThePlayersSettingsWithTheirChanges) {
  const PlayerSettings player{0, 0, 1, 5, 3, 2};
  for (const bool byReset : {false, true}) {
    SCOPED_TRACE(byReset ? "reset" : "cfgload");
    ScriptBuilder b;
    b.Begin(1).Cmd(75).Yield().Cmd(76).Yield().Ret();
    Load(b.Build());
    StartChapter(1);
    ApplySettings(player);
    RunFrame();
    EXPECT_EQ(LiveSettings(), (PlayerSettings{1, 1, 0, 8, 8, 0}));
    bgmLevel = 2;
    textWaitLevel = -1;
    PlayerSettings held{};
    ASSERT_TRUE(scene->HeldPlayerSettings(held));
    EXPECT_EQ(held, (PlayerSettings{0, 0, 1, 2, 3, -1}));
    EXPECT_EQ(LiveSettings(), (PlayerSettings{1, 1, 0, 2, 8, -1}));
    bgmLevel = 8;
    if (byReset) {
      scene->Reset();
    } else {
      RunFrame();
    }
    EXPECT_EQ(scene->settingsSaved, 0);
    EXPECT_EQ(LiveSettings(), (PlayerSettings{0, 0, 1, 8, 3, -1}));
    EXPECT_FALSE(scene->HeldPlayerSettings(held));
  }
}

// Entry 5 is raised to new and unlocked, entry 6 must not become new again, and operands 52 and
// 255 must change nothing.
TEST_F(StateCommandsTest, UnlockRaisesOnlyAFreshEntryInsideTheGallery) {
  galleryEntries[6] = GalleryEntry{0, 1, 2};  // unlocked and viewed
  ScriptBuilder b;
  b.Begin(1).Cmd(77, {Bytes{5}}).Cmd(77, {Bytes{6}}).Cmd(77, {Bytes{52}}).Cmd(77, {Bytes{255}});
  const std::uint32_t next = b.Here();
  b.Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  GalleryEntry before[kGalleryEntryCount];
  std::memcpy(before, galleryEntries, sizeof before);
  RunFrame();
  // One past `next`, because the one-byte yield has been read too.
  EXPECT_EQ(scene->pc - scene->scriptBase, next + 1);  // the script went on
  for (std::size_t i = 0; i < kGalleryEntryCount; ++i) {
    const GalleryEntry expected = i == 5 ? GalleryEntry{1, 1, 0} : before[i];
    EXPECT_EQ(galleryEntries[i].isNew, expected.isNew) << i;
    EXPECT_EQ(galleryEntries[i].unlocked, expected.unlocked) << i;
    EXPECT_EQ(galleryEntries[i].atlas, expected.atlas) << i;
  }
}

// Each letter takes two bytes and numbers carry no leading zeros, so progress 0 gives 14 bytes and
// 100 gives 18. The returned length leaves out the terminator.
TEST(ActCaptionTextTest, FullWidthChapterAndProgress) {
  const struct {
    std::int32_t chapter;
    std::uint8_t progress;
    Bytes expected;
  } cases[] = {
      {1, 0, {0x82, 0x60, 0x82, 0x62, 0x82, 0x73, 0x82, 0x50, 0x81, 0x40, 0x82, 0x4F, 0x81, 0x93}},
      {1, 100, {0x82, 0x60, 0x82, 0x62, 0x82, 0x73, 0x82, 0x50, 0x81, 0x40, 0x82, 0x50, 0x82, 0x4F, 0x82, 0x4F, 0x81, 0x93}},
      {2, 40, {0x82, 0x60, 0x82, 0x62, 0x82, 0x73, 0x82, 0x51, 0x81, 0x40, 0x82, 0x53, 0x82, 0x4F, 0x81, 0x93}},
  };
  for (const auto& c : cases) {
    std::uint8_t text[kActCaptionSize];
    const std::uint32_t length = ActCaptionText(c.chapter, c.progress, text);
    EXPECT_EQ(Bytes(text, text + length), c.expected) << c.chapter << " " << int{c.progress};
    EXPECT_EQ(text[length], 0);
  }
  // The widest: ten chapter digits and three progress digits.
  std::uint8_t text[kActCaptionSize];
  // The chapter prints as unsigned, so -1 becomes 4294967295. Five fixed letters, ten digits and
  // three digits make 18 letters, or 36 bytes, with one byte left for the terminator.
  EXPECT_EQ(ActCaptionText(-1, 255, text), kActCaptionSize - 1);
}

// The letter counts are half the byte lengths of the same captions above, 14 and 18. The position
// is the same for both, so the caption is not centred on its width.
TEST_F(StateCommandsTest, ActSetsTheProgressAndLaysTheCaptionOut) {
  const struct {
    std::uint8_t progress;
    std::uint32_t letters;
  } cases[] = {{0, 7}, {100, 9}};
  for (const auto& c : cases) {
    ScriptBuilder b;
    b.Begin(1).Cmd(78, {Bytes{c.progress}}).Yield().Ret();
    Load(b.Build());
    StartChapter(1);
    RunFrame();
    EXPECT_EQ(stageState.actProgress, c.progress);
    EXPECT_EQ(scene->actCaption->letterCount, c.letters);
    EXPECT_FLOAT_EQ(scene->actCaption->x, 16.0f);
    EXPECT_FLOAT_EQ(scene->actCaption->y, 15.0f);
  }
}

}  // namespace
