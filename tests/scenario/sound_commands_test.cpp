// The clip and music commands through the real loader on the demo archives,
// with the mix pumped by the test.
#include <chrono>
#include <thread>

#include "core/load_queue.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "platform/headless/wave_out_pumped.h"
#include "platform/wave_out.h"
#include "scenario_fixture.h"
#include "support/wait_limit.h"
#include "text/message_text.h"
#include "text/text_page.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;
using script_test::U16;
using script_test::U32;

constexpr std::uint32_t kPlay = 0x10000000u;

Bytes I16(std::int32_t value) { return U16(static_cast<std::uint16_t>(value)); }

class SoundCommands : public ScenarioFixture {
 protected:
  void SetUp() override {
    // Before any driver opens a device.
    SetWaveOutSink(&sink);
    ScenarioFixture::SetUp();
    UseDemoArchives();
  }
  void TearDown() override {
    GetLoadQueue().running.store(1);
    GetMenuSound().StopMusic();
    ScenarioFixture::TearDown();
    SetWaveOutSink(nullptr);
  }

  // Runs frames until the script has ended (the loader works in real time).
  bool RunToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (scene->pc != nullptr) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The loader serves nothing until resumed, so a request stays pending.
  static void HoldLoader() { GetLoadQueue().running.store(0); }
  static void ResumeLoader() { GetLoadQueue().running.store(1); }

  template <typename Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sink.Pump(1024);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  static int ClipsPlaying() {
    int playing = 0;
    for (int i = 0; i < GameSound::kSeCount; ++i) playing += GetGameSound().seDrivers[i].IsPlaying();
    return playing;
  }

  template <typename Done>
  static bool WaitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  PumpedWaveOutSink sink{48000};
};

// What a clip does to the message window: voices (entries below 100) hide it
// with text option C off; effects never do; with clips switched off nothing
// loads, the window shows, and the command takes no frame.
TEST_F(SoundCommands, ClipsAndTheWindow) {
  struct Case {
    std::uint32_t entry;
    std::int32_t optionB, optionC;
    std::int32_t window;  // windowState afterwards, from 0
    int played;
  };
  const Case cases[] = {
      {5, 1, 0, 2, 1},
      {101, 1, 0, 0, 1},
      {100, 1, 0, 0, 1},  // the first effect
      {5, 1, 1, 0, 1},
      {5, 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry << " B " << c.optionB << " C " << c.optionC);
    ScriptBuilder b;
    b.Begin(1).Cmd(32, {U32(kPlay | c.entry)}).Ret();
    Load(b.Build());
    StartChapter(1);
    textOptionB = c.optionB;
    textOptionC = c.optionC;
    scene->windowState = 0;
    scene->messageText->page->cueWaitCounter = 40;
    if (c.optionB == 0) {
      RunFrame();
      EXPECT_EQ(scene->pc, nullptr) << "no frame taken";
    }
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(scene->windowState, c.window);
    EXPECT_EQ(ClipsPlaying(), c.played);
    // A clip restarts the running cue wait's count.
    EXPECT_EQ(scene->messageText->page->cueWaitCounter, c.played != 0 ? 0 : 40);
    EXPECT_EQ(scene->stageRequests.clipRequest, -1);
    GetGameSound().StopAll();
  }
}

// Operands that name nothing playable: nothing is queued or played, the
// command's operands are all read and the next command runs.
TEST_F(SoundCommands, BadOperandsPlayNothingAndKeepTheScriptAligned) {
  struct Case {
    const char* name;
    Bytes command;
    bool loads;  // the entry is loaded (and released) all the same
  };
  const Case cases[] = {
      {"se without the play bit", Bytes{32, 5, 0, 0, 0}, true},
      {"se entry 103", Bytes{32, 103, 0, 0, 0x10}, false},
      {"se entry 0", Bytes{32, 0, 0, 0, 0x10}, false},
      {"se entry 0xFFFF", Bytes{32, 0xFF, 0xFF, 0, 0x10}, false},
      {"bgm mode 2", Bytes{49, 3, 0, 60, 0, 0, 0, 2}, true},
      {"bgm entry 14", Bytes{49, 14, 0, 60, 0, 0, 0, 0}, false},
      {"bgm entry -1", Bytes{49, 0xFF, 0xFF, 60, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1).Raw(c.command).Cmd(81, {Bytes{2}}).Ret();  // `tint 2` marks the next command
    Load(b.Build());
    StartChapter(1);
    textOptionB = 1;
    textOptionC = 0;
    scene->windowState = 0;
    LoadQueue& queue = GetLoadQueue();
    const std::uint32_t queued = queue.writeIndex.load();
    if (!c.loads) {
      RunFrame();
      EXPECT_EQ(scene->pc, nullptr) << "the next command ran in the same frame";
      EXPECT_EQ(queue.writeIndex.load(), queued) << "nothing queued";
    }
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(stageState.tint, 2);
    EXPECT_EQ(ClipsPlaying(), 0);
    EXPECT_FALSE(GetGameSound().bgmDrivers[GetGameSound().currentBgm].HasDecodeThread());
    EXPECT_EQ(scene->windowState, 0);
    EXPECT_EQ(scene->stageRequests.clipRequest, -1);
    EXPECT_EQ(scene->stageRequests.musicRequest, -1);
    for (int slot = 0; slot < kLoadQueueSize; ++slot) EXPECT_EQ(queue.Request(slot).data, nullptr) << slot;
  }
  // The stage keeps the numbers a music command gave.
  EXPECT_EQ(stageState.music, -1);
  EXPECT_EQ(stageState.musicVolume, 60);
}

// Clips switched off while one loads: the command still waits for its entry,
// reads nothing more, plays nothing and the script goes on with the next
// command.
TEST_F(SoundCommands, ClipsSwitchedOffDuringTheLoad) {
  ScriptBuilder b;
  b.Begin(1).Cmd(32, {U32(kPlay | 101)}).Cmd(81, {Bytes{2}}).Ret();
  Load(b.Build());
  StartChapter(1);
  textOptionB = 1;
  HoldLoader();
  RunFrame();
  ASSERT_GE(scene->stageRequests.clipRequest, 0);
  textOptionB = 0;
  RunFrames(3);
  EXPECT_EQ(scene->pendingOpcode, 32);
  ResumeLoader();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(stageState.tint, 2);
  EXPECT_EQ(ClipsPlaying(), 0);
  EXPECT_EQ(scene->stageRequests.clipRequest, -1);
}

// In the settings screen the preview's music goes to the menu set at
// (volume / 10) x bgmLevel percent; in the game to the game set, which
// applies the level itself. Either way 75 at level 8 is heard at 0.56: the
// volume's tens times the level.
TEST_F(SoundCommands, MusicGoesToTheSetOfTheScene) {
  for (const std::int32_t where : {SceneConfig, SceneConfigFromGame, SceneGame}) {
    SCOPED_TRACE(where);
    const bool settings = where != SceneGame;
    ScriptBuilder b;
    b.Begin(1).Cmd(49, {I16(3), I16(75), I16(2000), Bytes{0}}).Ret();
    Load(b.Build());
    StartChapter(1);
    currentScene = where;
    // The game's music under the settings screen.
    stageState.music = 7;
    stageState.musicVolume = 50;
    bgmLevel = 8;
    ASSERT_TRUE(RunToEnd());
    MenuSound& menu = GetMenuSound();
    GameSound& game = GetGameSound();
    VorbisDriver& driver = settings ? menu.bgmDrivers[menu.currentBgm] : game.bgmDrivers[game.currentBgm];
    EXPECT_EQ(driver.IsPlaying(), 1);
    EXPECT_EQ(driver.LoopStart(), BgmLoopTable[3]);
    EXPECT_EQ(settings ? menu.bgmVolume[menu.currentBgm] : game.bgmVolume[game.currentBgm], settings ? 56 : 75);
    // The track fades in over its 2 s: below its volume with its first
    // buffers decoded.
    ASSERT_TRUE(WaitUntil([&] { return driver.GetVolume() > 0.0f; }));
    EXPECT_LT(driver.GetVolume(), 0.56f);
    ASSERT_TRUE(PumpUntil([&] { return driver.GetVolume() == 0.56f; }));
    // The other set plays nothing.
    VorbisDriver& other = settings ? game.bgmDrivers[game.currentBgm] : menu.bgmDrivers[menu.currentBgm];
    EXPECT_EQ(other.IsPlaying(), 0);
    // Only the game's music is stage state: the preview leaves the game's.
    EXPECT_EQ(stageState.music, settings ? 7 : 3);
    EXPECT_EQ(stageState.musicVolume, settings ? 50 : 75);
    // So is a stop's volume.
    ScriptBuilder stop;
    stop.Begin(1).Cmd(50, {U16(40), U16(0), Bytes{0}}).Ret();
    Load(stop.Build());
    chapterIndex = 1;
    stageState.scriptOffset = 0;
    currentScene = where;
    ASSERT_EQ(scene->StartChapter(), S_OK);
    stageState.musicVolume = 50;
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(stageState.musicVolume, settings ? 50 : 40);
    menu.StopMusic();
    game.StopAll();
  }
}

// A cross-fade hands the track to the other driver, looping from the table
// sample of its entry; mode 1 without a running track plays as mode 0; a
// stop fades to its volume and the stream goes on.
TEST_F(SoundCommands, CrossfadeAndStop) {
  ScriptBuilder b;
  b.Begin(1)
      .Cmd(49, {I16(2), I16(100), I16(0), Bytes{1}})
      .Cmd(49, {I16(10), I16(100), I16(0), Bytes{1}})
      .Cmd(50, {U16(40), U16(0), Bytes{0}})
      .Ret();
  Load(b.Build());
  StartChapter(1);
  bgmLevel = 10;
  GameSound& game = GetGameSound();
  const std::int32_t first = game.currentBgm;
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(game.currentBgm, first ^ 1);
  VorbisDriver& oldDriver = game.bgmDrivers[first];
  VorbisDriver& newDriver = game.bgmDrivers[first ^ 1];
  EXPECT_EQ(oldDriver.LoopStart(), BgmLoopTable[2]);
  EXPECT_EQ(newDriver.LoopStart(), BgmLoopTable[10]);
  EXPECT_EQ(game.bgmVolume[first], 0);
  EXPECT_EQ(game.bgmVolume[first ^ 1], 40);
  EXPECT_EQ(stageState.music, 10);
  EXPECT_EQ(stageState.musicVolume, 40);
  ASSERT_TRUE(PumpUntil([&] { return newDriver.GetVolume() == LevelVolume(40, 10) && oldDriver.GetVolume() == 0.0f; }));
  EXPECT_EQ(oldDriver.IsPlaying(), 1);
  EXPECT_EQ(newDriver.IsPlaying(), 1);
}

// While `bgm` waits for its entry, its volume, fade and mode are unread: a
// save records the command's start. A stage reset meanwhile returns the
// request, which is released once the loader is done with it.
// The history view, opened from a read page's side button, holds the game's
// music while it is read.
TEST_F(SoundCommands, TheHistoryViewHoldsTheMusic) {
  ScriptBuilder b;
  b.Begin(1).Cmd(49, {I16(3), I16(75), I16(0), Bytes{0}}).Cmd(3, {U16(2), Bytes(8, 0)});
  b.Text({0x29, 0x2B}).Yield().Ret();
  Load(b.Build());
  const std::int32_t mode = textOptionA;
  textOptionA = 0;  // click mode: the read page waits
  StartChapter(1);
  GameSound& sound = GetGameSound();
  const VorbisDriver& music = sound.bgmDrivers[sound.currentBgm];
  const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
  while ((scene->messageText->page->pageDone != 1 || music.State() != DriverPlaying) &&
         std::chrono::steady_clock::now() < deadline) {
    RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(scene->messageText->page->pageDone, 1);
  ASSERT_EQ(music.State(), DriverPlaying);
  const Square2D& top = scene->messageWindow->buttonStrip->buttons[0];
  backend.SetPointer(static_cast<std::int32_t>(top.position[0]) + 4, static_cast<std::int32_t>(top.position[1]) + 4);
  backend.SetButtons(true, false);
  RunFrames(2);  // pressed, then fired
  backend.SetButtons(false, false);
  textOptionA = mode;
  ASSERT_EQ(scene->historyOpen, 1);
  EXPECT_EQ(music.State(), DriverPaused);
}

TEST_F(SoundCommands, PendingMusicSavesItsStartAndIsReleasedByAReset) {
  ScriptBuilder b;
  b.Begin(1).Nop();
  const std::uint32_t start = b.Here();
  b.Cmd(49, {I16(4), I16(70), I16(0), Bytes{0}}).Ret();
  Load(b.Build());
  StartChapter(1);
  HoldLoader();
  RunFrames(2);
  ASSERT_GE(scene->stageRequests.musicRequest, 0);
  EXPECT_EQ(scene->pendingOpcode, 49);
  EXPECT_EQ(stageState.scriptOffset, start);

  scene->ReleaseStageRequests();
  EXPECT_EQ(scene->stageRequests.musicRequest, -1);
  EXPECT_EQ(scene->orphanCount, 1);
  ResumeLoader();
  const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
  while (scene->orphanCount != 0 && std::chrono::steady_clock::now() < deadline) {
    scene->ReleaseOrphanedRequests();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(scene->orphanCount, 0);
  for (int slot = 0; slot < kLoadQueueSize; ++slot) EXPECT_EQ(GetLoadQueue().Request(slot).data, nullptr) << slot;
}

}  // namespace
