// The sample-text preview of the settings screen: the popup as drawn, the
// window states, the talk cues, and the game's script machine, which the
// preview borrows and the game gets back as it left it.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "config_fixture.h"
#include "drawables/character.h"
#include "scenario/chapter_flow.h"
#include "scenario/stage_state.h"
#include "script_builder.h"
#include "support/wait_limit.h"
#include "text/message_text.h"
#include "text/message_window.h"
#include "text/talk_cue.h"
#include "text/text_page.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;
using script_test::U16;
using script_test::U32;

constexpr int kPopupX = 650, kPopupY = 400;
constexpr int kCloseX = 650, kCloseY = 50;
// A place on the screen where no control lies.
constexpr int kIdleX = 700, kIdleY = 560;

constexpr std::uint8_t kOpText = 6;
constexpr std::uint8_t kOpTextWait = 7;
constexpr std::uint8_t kOpSe = 32;
constexpr std::uint8_t kOpBgm = 49;
constexpr std::uint8_t kOpMsgHide = 62;
constexpr std::uint32_t kPlay = 0x10000000u;

Bytes I16(std::int32_t value) { return U16(static_cast<std::uint16_t>(value)); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// `bgm`: entry, volume 100, no fade, played at once.
Bytes Bgm(std::int32_t entry) { return Cat({I16(entry), I16(100), I16(0), Bytes{0}}); }

// What the preview shares with the game.
struct Machine {
  std::uint32_t pc = 0;  // from scriptBase; ~0 for none
  std::int16_t pendingOpcode = 0;
  std::int16_t waitCounter = 0;
  std::uint32_t frameCounter = 0;
  std::uint32_t waitLength = 0;
  std::int32_t windowState = 0;
  std::int32_t musicRequest = 0;
  std::int32_t clipRequest = 0;
  std::uint32_t scriptOffset = 0;
  std::int32_t talkCuePending = 0;
  std::int32_t talkLength = 0;

  static Machine Of(const ScenarioScene& s) {
    Machine m;
    m.pc = s.pc != nullptr ? static_cast<std::uint32_t>(s.pc - s.scriptBase) : ~0u;
    m.pendingOpcode = s.pendingOpcode;
    m.waitCounter = s.waitCounter;
    m.frameCounter = s.frameCounter;
    m.waitLength = s.waitLength;
    m.windowState = s.windowState;
    m.musicRequest = s.stageRequests.musicRequest;
    m.clipRequest = s.stageRequests.clipRequest;
    m.scriptOffset = stageState.scriptOffset;
    m.talkCuePending = ::talkCuePending;
    m.talkLength = ::talkCue.length;
    return m;
  }
};

void ExpectSameMachine(const Machine& a, const Machine& b) {
  EXPECT_EQ(a.pc, b.pc);
  EXPECT_EQ(a.pendingOpcode, b.pendingOpcode);
  EXPECT_EQ(a.waitCounter, b.waitCounter);
  EXPECT_EQ(a.frameCounter, b.frameCounter);
  EXPECT_EQ(a.waitLength, b.waitLength);
  EXPECT_EQ(a.windowState, b.windowState);
  EXPECT_EQ(a.musicRequest, b.musicRequest);
  EXPECT_EQ(a.clipRequest, b.clipRequest);
  EXPECT_EQ(a.scriptOffset, b.scriptOffset);
  EXPECT_EQ(a.talkCuePending, b.talkCuePending);
  EXPECT_EQ(a.talkLength, b.talkLength);
}

// The machine as the game's first update after the settings finds it.
struct ResumedLog {
  bool seen = false;
  Machine machine;
};
ResumedLog resumedLog;
void RecordResumedGame(SceneManager& manager) {
  if (!resumedLog.seen) {
    resumedLog.machine = Machine::Of(*manager.scenario);
    resumedLog.seen = true;
  }
  manager.scenario->Update();
}

int PlayingClips() {
  int playing = 0;
  for (int i = 0; i < GameSound::kSeCount; ++i) {
    VorbisDriver& driver = GetGameSound().seDrivers[i];
    playing += driver.IsPlaying() != 0 && driver.State() != DriverPaused;
  }
  return playing;
}

class ConfigPreviewTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    resumedLog = ResumedLog{};
    manager->rows[SceneGameResumed].update = RecordResumedGame;
  }

  // The game's chapter 1 and the preview's entry 8 from a script of the
  // test's own (fonts and pictures stay the demo's).
  void UseScript(const ScriptBuilder& b) {
    const Bytes image = b.Build();
    ASSERT_TRUE(Scenario().BindScriptImage(image.data(), static_cast<std::uint32_t>(image.size())));
  }
  void StartGame() {
    chapterIndex = 1;
    stageState.scriptOffset = 0;
    currentScene = SceneEnterGame;
    ASSERT_TRUE(RunUntilRunning(SceneGame));
  }
  void OpenPopup() {
    Click(kPopupX, kPopupY);
    EXPECT_EQ(previewPopupState, 2);
  }
  // Runs the open popup to its end, clicking through the sample (a press
  // every third frame, the button up in between); the frames in state 3.
  int RunSampleToItsEnd() {
    int running = 0;
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (previewPopupState != 6 && std::chrono::steady_clock::now() < deadline) {
      if (previewPopupState == 3) ++running;
      Frame(kIdleX, kIdleY, previewPopupState == 3 && running % 3 == 2);
      sink.Pump(800);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(previewPopupState, 6);
    return running;
  }
  // Opens the popup and runs it until the sample's text waits, then
  // `frames` frames more.
  void RunIntoTheText(int frames) {
    OpenPopup();
    ASSERT_TRUE(FramesUntil([&] { return previewPopupState == 3 && Scenario().pendingOpcode == kOpTextWait; }));
    for (int i = 0; i < frames; ++i) Frame(kIdleX, kIdleY);
  }
  void HoldBlinks() {
    Character& character = *Scenario().previewCharacter;
    character.blinkTimer = 0;
    character.blinkInterval = 100000;
  }
};

// The popup half-way through the demo's sample, over the screen with the
// captions of option 1; then the window states: 1 hides the window but not
// the text, 2 hides both.
TEST_F(ConfigPreviewTest, PopupHalfWayThroughTheSample) {
  EnterSettings(false);
  HoldBlinks();
  RunIntoTheText(20);
  EXPECT_EQ(Screen().iconShown, 1);  // on the popup button until the end
  EXPECT_FLOAT_EQ(Screen().pressIcon->position[0], 595.0f);
  DrawSettings();
  EXPECT_EQ(MatchesGolden("settings/popup", 0, 0, 800, 600), "");

  // Left of the character, inside the window, the preview alone over black:
  // the window's frame and the first letters of the text.
  auto previewOnly = [&](std::int32_t windowState) {
    Scenario().windowState = windowState;
    DrawOnBlack([&] { Scenario().DrawConfigPreview(); });
    int lit = 0;
    const std::vector<std::uint32_t>& frame = backend.LastFrame();
    for (int y = 294; y < 384; ++y) {
      for (int x = 357; x < 466; ++x) lit += frame[static_cast<std::size_t>(y) * 800 + x] != 0xFF000000u;
    }
    return lit;
  };
  const int shown = previewOnly(0);
  const int textOnly = previewOnly(1);
  const int hidden = previewOnly(2);
  EXPECT_GT(shown, textOnly);
  EXPECT_GT(textOnly, 0);
  EXPECT_EQ(hidden, 0);
  Scenario().windowState = 0;
}

// A cue of the sample's text makes the preview character talk, whichever
// stage slot it names; the cue is taken.
TEST_F(ConfigPreviewTest, TalkCueOfAnySlotMakesThePreviewCharacterTalk) {
  EnterSettings(false);
  // A sample without a cue of its own (only the test's cues are published)
  // that holds its page with a long timed wait.
  ScriptBuilder b;
  b.Begin(kPreviewEntry).Text({0x31, 0x33, 0x35, 0x11, 0x18, 0x39, 0x39, 0x39}).End();
  UseScript(b);
  RunIntoTheText(0);
  for (std::int32_t slot : {0, 3, 6}) {
    SCOPED_TRACE(slot);
    talkCue = TalkCue{0, slot, 45 + slot, 1, 2};
    talkCuePending = 1;
    Frame(kIdleX, kIdleY);
    EXPECT_EQ(Scenario().previewCharacter->talkLength, static_cast<std::uint32_t>(45 + slot));
    EXPECT_EQ(talkCuePending, 0);
  }
}

// Entered from the game, the samples (with music and a clip of their own)
// run on the game's script machine; the game comes back to the same read
// position, pending command, waits, window state, requests and talk cue,
// after two samples in one visit. Entered at the click wait after a hidden window, and
// while the game's music still loads.
TEST_F(ConfigPreviewTest, GameGoesOnWhereItStoodAfterTheSamples) {
  struct Case {
    const char* name;
    bool musicLoading;
  };
  const Case cases[] = {{"at the click wait", false}, {"music loading", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resumedLog = ResumedLog{};
    ScriptBuilder b;
    b.Begin(1).Cmd(kOpBgm, {Bgm(3)}).Cmd(kOpMsgHide, {Bytes{0}}).Text({0x29, 0x2B, 0x2D}).Ret();
    b.Begin(kPreviewEntry).Cmd(kOpBgm, {Bgm(6)}).Cmd(kOpSe, {U32(kPlay | 100)}).Text({0x31, 0x33, 0x35}).End();
    UseScript(b);
    textOptionA = 0;  // click mode, game and sample alike
    if (c.musicLoading) GetLoadQueue().running.store(0);
    StartGame();
    if (c.musicLoading) {
      Frame();
      ASSERT_EQ(Scenario().pendingOpcode, kOpBgm);
      ASSERT_GE(Scenario().stageRequests.musicRequest, 0);
    } else {
      ASSERT_TRUE(FramesUntil([&] { return Scenario().pendingOpcode == kOpTextWait; }));
      ASSERT_EQ(Scenario().windowState, 1);
    }
    scriptOffsetShadow = stageState.scriptOffset;
    // A cue the game's text has just published, not yet handed over.
    talkCue = TalkCue{0, 2, 33, 1, 2};
    talkCuePending = 1;
    const Machine left = Machine::Of(Scenario());

    currentScene = SceneEnterConfigFromGame;
    GetLoadQueue().running.store(1);
    ASSERT_TRUE(RunUntilRunning(SceneConfigFromGame));
    EXPECT_EQ(Scenario().stageRequests.musicRequest, -1);

    OpenPopup();
    EXPECT_GT(RunSampleToItsEnd(), 0);
    EXPECT_EQ(GetMenuSound().bgmDrivers[GetMenuSound().currentBgm].IsPlaying(), 1);  // the sample's music
    EXPECT_EQ(stageState.music, 3);  // the game's stage keeps its own

    // The second sample starts over from entry 8, the character fading in.
    OpenPopup();
    EXPECT_EQ(Scenario().pc, Scenario().scriptBase + Scenario().EntryOffset(kPreviewEntry));
    EXPECT_LT(Scenario().previewCharacter->colour[3], 0.1f);
    EXPECT_GT(RunSampleToItsEnd(), 0);

    Click(kCloseX, kCloseY);
    ASSERT_TRUE(FramesUntil([] { return resumedLog.seen; }));
    ExpectSameMachine(resumedLog.machine, left);
    if (c.musicLoading) {
      // The game's own request comes through: its music plays and the
      // chapter reaches its click wait.
      ASSERT_TRUE(FramesUntil([&] { return Scenario().pendingOpcode == kOpTextWait; }));
      EXPECT_EQ(GetGameSound().bgmDrivers[GetGameSound().currentBgm].IsPlaying(), 1);
      EXPECT_EQ(stageState.music, 3);
    } else {
      for (int i = 0; i < 10; ++i) Frame();
      EXPECT_EQ(Scenario().pendingOpcode, kOpTextWait);
      EXPECT_EQ(Scenario().windowState, 1);
      // The position the running game records: a save still resumes here.
      EXPECT_EQ(stageState.scriptOffset, left.scriptOffset);
    }
    GetGameSound().StopAll();
    GetMenuSound().StopMusic();
  }
}

// With the game's auto pause on (its music and clip paused), the sample's
// clip still plays, and stopping every clip afterwards returns.
TEST_F(ConfigPreviewTest, SampleClipPlaysUnderTheGamesAutoPause) {
  ScriptBuilder b;
  b.Begin(1).Cmd(kOpBgm, {Bgm(3)}).Cmd(kOpSe, {U32(kPlay | 101)}).Text({0x29, 0x2B, 0x2D}).Ret();
  b.Begin(kPreviewEntry).Cmd(kOpSe, {U32(kPlay | 100)}).Text({0x31, 0x33, 0x35}).End();
  UseScript(b);
  textOptionA = 1;
  StartGame();
  ASSERT_TRUE(FramesUntil([&] { return Scenario().pendingOpcode == kOpTextWait && PlayingClips() == 1; }));
  // The auto-mode bar's pause: every stream of the game held.
  Scenario().autoPause = 1;
  GameSound& game = GetGameSound();
  for (int i = 0; i < 2; ++i) {
    if (game.bgmDrivers[i].State() != DriverClosed) game.bgmDrivers[i].Pause();
  }
  for (int i = 0; i < GameSound::kSeCount; ++i) {
    if (game.seDrivers[i].State() != DriverClosed) game.seDrivers[i].Pause();
  }
  ASSERT_EQ(PlayingClips(), 0);

  EnterSettings(true);
  OpenPopup();
  bool clipHeard = false;
  ASSERT_TRUE(FramesUntil([&] {
    clipHeard = clipHeard || PlayingClips() > 0;
    return previewPopupState == 6;
  }));
  EXPECT_TRUE(clipHeard);
  Click(kCloseX, kCloseY);
  ASSERT_TRUE(FramesUntil([] { return resumedLog.seen; }));
  EXPECT_EQ(Scenario().autoPause, 1);

  auto stop = std::make_shared<std::packaged_task<void()>>([] { GetGameSound().StopAll(); });
  std::future<void> stopped = stop->get_future();
  std::thread([stop] { (*stop)(); }).detach();
  ASSERT_EQ(stopped.wait_for(test_support::kThreadWaitLimit), std::future_status::ready) << "stopping the clips hangs";
  for (int i = 0; i < GameSound::kSeCount; ++i) EXPECT_EQ(game.seData[i], nullptr);
}

// The window picture and the character are queued together or not at all;
// the step asks again while the ring has room for one only. The teardown
// frees each object once.
TEST_F(ConfigPreviewTest, PreviewQueuesBothRequestsOrNoneAndFreesOnce) {
  LoadQueue& queue = GetLoadQueue();
  queue.running.store(0);
  while (queue.HasRoomFor(2)) ASSERT_GE(queue.EnqueueEntry(1, 0), 0);
  ASSERT_TRUE(queue.HasRoomFor(1));
  const std::uint32_t written = queue.writeIndex.load();
  ScenarioScene& scene = Scenario();
  for (int call = 0; call < 3; ++call) {
    EXPECT_NE(scene.LoadConfigPreview(), S_OK);
    EXPECT_EQ(scene.captionLoadState, -1);
    EXPECT_EQ(queue.writeIndex.load(), written);
  }
  EXPECT_NE(scene.previewWindow, nullptr);
  scene.ShowOptionCaptions(2);
  ASSERT_NE(scene.optionCaptions, nullptr);
  for (int call = 0; call < 2; ++call) {
    scene.DestroyConfigPreview();
    EXPECT_EQ(scene.previewWindow, nullptr);
    EXPECT_EQ(scene.previewMessageText, nullptr);
    EXPECT_EQ(scene.previewCharacter, nullptr);
    EXPECT_EQ(scene.optionCaptions, nullptr);
    EXPECT_FALSE(scene.machineKept);
  }
}

// A sample that stops without its `end` (here entry 8 only returns) ends the
// popup as `end` would, so the screen's controls come back.
TEST_F(ConfigPreviewTest, SampleWithoutItsEndStillEndsThePopup) {
  ScriptBuilder b;
  b.Begin(1).Ret();
  UseScript(b);
  EnterSettings(false);
  OpenPopup();
  ASSERT_TRUE(FramesUntil([] { return previewPopupState == 5; }));
  // The character and the panel fade out over 60 frames before the controls
  // answer again.
  int fading = 0;
  ASSERT_TRUE(FramesUntil([&] { return previewPopupState == 6 || ++fading > 100; }));
  EXPECT_EQ(fading, 60);
  EXPECT_EQ(Scenario().previewCharacter->colour[3], 0.0f);
  EXPECT_EQ(Screen().iconShown, 0);
  Click(kCloseX, kCloseY);
  EXPECT_EQ(Screen().exitCounter, 1);
}

}  // namespace
