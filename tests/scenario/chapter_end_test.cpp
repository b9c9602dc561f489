// The chapter flow (the chapter end's fade, the next chapter, the title after
// the last one) and the history view.
#include "core/scene_manager.h"
#include "drawables/mask.h"
#include "scenario_fixture.h"
#include "text/message_text.h"
#include "text/text_caption.h"

namespace {

using script_test::ScriptBuilder;

// Chapters 1..7 each hold `yield`, `end`; the chapter end starts from state
// 3, as `chapend 2` leaves it.
class ChapterEndTest : public ScenarioFixture {
 protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    for (int chapter = 1; chapter <= kChapterCount; ++chapter) {
      entries[chapter] = b.Here();
      b.Begin(chapter).Yield().End();
    }
    b.Begin(kPreviewEntry).Yield().Ret();
    Load(b.Build());
  }

  // Frames until `done` holds, at most `limit`; the count.
  template <typename Done>
  int FramesUntil(Done done, int limit = 1000) {
    int frames = 0;
    while (!done() && frames < limit) {
      RunFrame();
      ++frames;
    }
    return frames;
  }

  ScriptBuilder b;
  std::uint32_t entries[kPreviewEntry + 1] = {};
};

TEST_F(ChapterEndTest, FadeOfOneHundredTwentyFramesThenTheNextChapter) {
  StartChapter(2);
  // What the chapter left on stage: the next start clears the layout, the
  // cover, the window's size, the effect and the slots (a save in the next
  // chapter would restore them), and keeps the background and the music.
  StageState& s = stageState;
  s.layoutPattern = 5;
  s.screenFade = 1;
  s.backgroundX = 40;
  s.backgroundEffect = 11;
  s.slotCharacter[2] = 7;
  s.background = 12;
  s.music = 9;
  scenarioState = 3;
  RunFrame();
  EXPECT_EQ(scenarioState, 4);
  EXPECT_EQ(chapterIndex, 3) << "raised once, at the start of the fade";
  EXPECT_EQ(scene->colourMask->fadeTo[3], 1.0f);
  EXPECT_EQ(FramesUntil([] { return scenarioState != 4; }), 120);
  EXPECT_EQ(scenarioState, 5) << "the message is cleared and the script runs again";
  // `yield` was passed before the end; `end` asks for the next chapter,
  // which starts in the same update.
  FramesUntil([] { return scenarioState != 5; });
  EXPECT_EQ(scenarioState, 0);
  EXPECT_EQ(chapterIndex, 3);
  EXPECT_EQ(scene->pc - scene->scriptBase, entries[3]);
  EXPECT_EQ(stageState.scriptOffset, 0u);
  EXPECT_EQ(s.layoutPattern, 0);
  EXPECT_EQ(s.screenFade, -1);
  EXPECT_EQ(s.backgroundX, 0);
  EXPECT_EQ(s.backgroundEffect, 0);
  EXPECT_EQ(s.slotCharacter[2], 0);
  EXPECT_EQ(s.background, 12);
  EXPECT_EQ(s.music, 9);
  // The end's unread pad belongs to the chapter that ended: a save in the
  // next one records the command after its first yield.
  RunFrame();
  EXPECT_EQ(stageState.scriptOffset, entries[3] + 1);
}

TEST_F(ChapterEndTest, AutoPauseHoldsTheFade) {
  StartChapter(1);
  scenarioState = 3;
  RunFrames(11);
  scene->autoPause = 1;
  const std::uint32_t counted = scene->frameCounter;
  RunFrames(200);
  EXPECT_EQ(scenarioState, 4);
  EXPECT_EQ(scene->frameCounter, counted);
  scene->autoPause = 0;
  EXPECT_EQ(FramesUntil([] { return scenarioState != 4; }), 110);
}

// Entry 8 is the preview script, never a chapter: after chapter 7 the
// title, and a chapter index beyond 7 starts no script.
TEST_F(ChapterEndTest, AfterTheLastChapterTheTitle) {
  StartChapter(kChapterCount);
  scenarioState = 3;
  FramesUntil([] { return currentScene != SceneGame; });
  EXPECT_EQ(currentScene, SceneEnterTitle);
  EXPECT_EQ(chapterIndex, kChapterCount + 1);
  EXPECT_EQ(scenarioState, 0);

  StartChapter(kPreviewEntry);
  EXPECT_EQ(scene->pc, nullptr);
  StartChapter(0);
  EXPECT_EQ(scene->pc, nullptr);
}

TEST_F(ChapterEndTest, ResetMessageWindowLeavesTheGameLayoutInTheSettings) {
  StartChapter(1);
  stageState.windowLines = 5;
  stageState.windowMode = 56;
  currentScene = SceneConfigFromGame;
  scene->ResetMessageWindow();
  EXPECT_EQ(stageState.windowLines, 5);
  EXPECT_EQ(stageState.windowMode, 56);
  currentScene = SceneGame;
  scene->ResetMessageWindow();
  EXPECT_EQ(stageState.windowLines, 3);
  EXPECT_EQ(stageState.windowMode, 0);
}

// A new game clears what the last game left on stage and in the save
// position (music and its volume too, or the first save of the new game
// would restore the old game's music), and keeps the act progress, the tint
// and the letterbox.
TEST_F(ChapterEndTest, NewGameClearsTheLastGamesStage) {
  scenarioState = 5;
  chapterIndex = 4;
  StageState& s = stageState;
  s = StageState{1234, {0, 3, 4, 5, 6, 7, 8}, 12, 5, 1, 6, 200, 16, 9, 60, 7, 30, 40, 130, 50, 60, 3, 2, -100, 500};
  ResetGameState();
  EXPECT_EQ(scenarioState, 0);
  EXPECT_EQ(chapterIndex, 1);
  EXPECT_EQ(s.scriptOffset, 0u);
  for (std::int32_t id : s.slotCharacter) EXPECT_EQ(id, 0);
  const std::int32_t fields[][2] = {
      {s.background, 0},  {s.layoutPattern, 0},  {s.screenFade, -1}, {s.windowLines, 3},
      {s.windowMode, 0},  {s.backgroundEffect, 0}, {s.music, 0},     {s.musicVolume, 0},
      {s.picture, 0},     {s.pictureX, 0},       {s.pictureY, 0},     {s.backgroundZoom, 100},
      {s.backgroundX, 0}, {s.backgroundY, 0},    {s.actProgress, 3},  {s.tint, 2},
      {s.letterboxTop, -100}, {s.letterboxBottom, 500},
  };
  for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i][0], fields[i][1]) << "field " << i;
}

// Log entry k is caption string k % 36 of k % 36 + 1 letters, so a history
// line's letter count tells which entry it shows.
class HistoryTest : public ScenarioFixture {
 protected:
  void Open(int entries) {
    ScriptBuilder b;
    for (int k = 0; k < 36; ++k) b.String(k, script_test::Bytes(static_cast<std::size_t>(k + 1), 0x30));
    b.Begin(1).Yield().Yield();
    Load(b.Build());
    StartChapter(1);
    for (int k = 0; k < entries; ++k) scene->textLog[k] = scene->ScriptString(static_cast<std::uint32_t>(k % 36));
    scene->textLogCount = static_cast<std::int16_t>(entries);
    scene->historyOpen = 1;
    scene->historyScroll = 0;
  }
  // The log entry history line `line` shows (-1 for an empty line).
  int Shown(int line) const {
    const std::uint32_t letters = scene->historyCaptions[line].letterCount;
    return letters == 0 ? -1 : static_cast<int>(letters) - 1;
  }
  void Back() {
    backend.AddWheel(120);
    RunFrame();
  }
};

TEST_F(HistoryTest, FortyEntriesShowTheSixteenBeforeTheNewest) {
  Open(40);
  RunFrame();
  EXPECT_EQ(Shown(0), 23);
  EXPECT_EQ(Shown(15), 38 % 36);
  for (int i = 0; i < 23; ++i) Back();
  EXPECT_EQ(scene->historyScroll, -23);
  EXPECT_EQ(Shown(0), 0);
  EXPECT_EQ(Shown(15), 15);
  Back();
  EXPECT_EQ(scene->historyScroll, -23) << "the 24th step back changes nothing";
  backend.AddWheel(-120);
  RunFrame();
  EXPECT_EQ(scene->historyScroll, -22);
  EXPECT_EQ(Shown(0), 1);
}

TEST_F(HistoryTest, TenEntriesAreAllShown) {
  Open(10);
  RunFrame();
  for (int line = 0; line < 10; ++line) EXPECT_EQ(Shown(line), line);
  EXPECT_EQ(Shown(10), -1);
  Back();
  EXPECT_EQ(scene->historyScroll, 0);
  EXPECT_EQ(scene->pc - scene->scriptBase, scene->EntryOffset(1)) << "the script is held while the view is open";
}

}  // namespace
