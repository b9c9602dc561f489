// The text and message-window commands: the piece scanner, the message
// collection in its three scene forms, the window's sizes, the click wait
// and the chapter-end roll, on small assembled scripts.
#include <string>
#include <utility>

#include "core/save_data.h"
#include "core/scene_state.h"

#include "drawables/character.h"
#include "drawables/mask.h"
#include "drawables/golden_image.h"
#include "platform/d3dx9.h"
#include "scenario/commands.h"
#include "scenario_fixture.h"
#include "text/message_text.h"
#include "text/text_caption.h"
#include "text/text_page.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;
using script_test::U16;

constexpr std::uint8_t kLineEnd = 0x11;
constexpr std::uint8_t kTimed = 0x18;
constexpr std::uint8_t kCue = 0x19;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Repeat(const Bytes& part, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class TextCommandsTest : public ScenarioFixture {
 protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    ResetSettings();
    textOptionA = 0;
  }
  void TearDown() override {
    delete scene->previewCharacter;
    delete scene->previewMessageText;
    delete scene->previewWindow;
    scene->previewCharacter = nullptr;
    scene->previewMessageText = nullptr;
    scene->previewWindow = nullptr;
    previewPopupState = 0;
    ResetSettings();
    ScenarioFixture::TearDown();
  }

  std::uint32_t Offset(const std::uint8_t* p) const { return static_cast<std::uint32_t>(p - scene->scriptBase); }
  // The read position; all ones once the script has ended.
  std::uint32_t PcOffset() const { return scene->pc != nullptr ? Offset(scene->pc) : ~0u; }

  // A left click: pressed in one frame, released in the next.
  void Click() {
    backend.SetButtons(true, false);
    RunFrame();
    backend.SetButtons(false, false);
    RunFrame();
  }
  // Frames until the page is read (at most `limit`).
  void RunUntilPageDone(int limit = 400) {
    for (int i = 0; i < limit && scene->messageText->page->pageDone != 1; ++i) RunFrame();
    ASSERT_EQ(scene->messageText->page->pageDone, 1);
  }

  // The sample-text preview's objects, laid out as its load step does.
  void MakePreview() {
    scene->previewWindow = new MessageWindow;
    scene->previewWindow->Init(nullptr, 418, 90, 357.0f, 294.0f);
    scene->previewWindow->SetRect(357.0f, 294.0f, 418, 90, 1);
    scene->previewMessageText = new MessageText;
    scene->previewCharacter = new Character;
  }
  // The preview script from entry 8, in the settings scene.
  void StartPreview() {
    currentScene = SceneConfig;
    sceneFadeCounter = -1;
    scene->pendingOpcode = -1;
    scene->waitCounter = 0;
    scene->pc = scene->scriptBase + scene->EntryOffset(kPreviewEntry);
    previewPopupState = 3;
  }
  // One preview frame: input, the script, then the preview's objects.
  void RunPreviewFrame() {
    GetKeyboardInput().Update();
    GetMouseInput().Update();
    scene->RunScript();
    scene->previewCharacter->Update();
    scene->previewMessageText->Update();
    scene->previewWindow->Update();
    ++scene->frameCounter;
  }
};

// --- the piece scanner ------------------------------------------------------

TEST_F(TextCommandsTest, ScanTextPieceFindsEachLineEndAndStopsAtTheImageEnd) {
  struct Step {
    std::int32_t result;
    std::uint32_t pcAfter;  // from the message start
  };
  struct Case {
    const char* name;
    Bytes message;
    std::vector<Step> steps;
    bool cutOff;
  };
  const Case cases[] = {
      {"timed wait", {0x29, 0x2B, 0x2D, kLineEnd, kTimed, '1', '2', '3', 0x31, 0x33, 0x35, 0x00}, {{3, 8}, {0, 12}}, false},
      {"line end without wait", {0x29, 0x2B, kLineEnd, 0x31, 0x33, 0x00}, {{2, 3}, {0, 6}}, false},
      {"cue wait", {0x29, kLineEnd, kCue, '0', '1', '0', 0x00}, {{3, 6}, {0, 7}}, false},
      {"trail byte 0x11 is no line end", {0x82, kLineEnd, 0x29, 0x00}, {{0, 4}}, false},
      {"0x11 first is a character", {kLineEnd, 0x29, 0x00}, {{0, 3}}, false},
      {"0x15 marks the message as going on", {0x29, 0x15, 0x2B, 0x00, 0x31, kLineEnd, 0x33, 0x00}, {{1, 4}, {2, 6}, {0, 8}}, false},
      {"0xFD ends like the terminator", {0x29, 0xFD, 0x2B}, {{0, 2}}, false},
      {"empty message", {0x00}, {{0, 1}}, false},
      {"trailing wait leaves an empty piece", {0x29, kLineEnd, kTimed, '0', '0', '5', 0x00}, {{3, 6}, {0, 7}}, false},
      {"no terminator", {0x29, 0x2B}, {{0, 2}}, true},
      {"lead byte cut off", {0x29, 0x82}, {{0, 2}}, true},
      {"wait digits cut off", {0x29, kLineEnd, kTimed, '1'}, {{2, 4}, {0, 4}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer ends where the message does: nothing past it may be read.
    const Bytes buffer = c.message;
    scene->pc = buffer.data();
    scene->scriptEnd = buffer.data() + buffer.size();
    scene->scriptFault = false;
    for (const Step& step : c.steps) {
      EXPECT_EQ(scene->ScanTextPiece(), step.result);
      EXPECT_EQ(static_cast<std::uint32_t>(scene->pc - buffer.data()), step.pcAfter);
    }
    EXPECT_EQ(scene->scriptFault, c.cutOff);
  }
  scene->pc = nullptr;
  scene->scriptEnd = nullptr;
  scene->scriptFault = false;
}

// --- collecting a message -----------------------------------------------------

TEST_F(TextCommandsTest, TextRecordsThePiecesOfOneMessage) {
  struct Case {
    const char* name;
    Bytes message;  // without its terminator (the builder adds it)
    std::vector<std::uint32_t> pieces;
  };
  std::vector<std::uint32_t> seventyFive;
  for (std::uint32_t i = 0; i < 75; ++i) seventyFive.push_back(2 * i);
  const Case cases[] = {
      {"three, a timed wait, three", {0x29, 0x2B, 0x2D, kLineEnd, kTimed, '1', '2', '3', 0x31, 0x33, 0x35}, {0, 8}},
      {"two, a line end, two", {0x29, 0x2B, kLineEnd, 0x31, 0x33}, {0, 3}},
      {"0x15 goes on after the terminator", {0x29, 0x15, 0x00, 0x31, 0x33, kLineEnd, 0x35}, {0, 6}},
      {"a final wait adds an empty piece", {0x29, kLineEnd, kTimed, '0', '0', '5'}, {0, 6}},
      {"empty", {}, {0}},
      {"eighty lines: a page of them recorded", Cat({Repeat({0x29, kLineEnd}, 79), {0x29}}), seventyFive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1).Cmd(3, {U16(2), Bytes(8, 0)});
    const std::uint32_t start = b.Here() + 1;
    b.Text(c.message);
    const std::uint32_t next = b.Here();
    b.Nop().Yield().Ret();
    Load(b.Build());
    StartChapter(1);
    RunFrame();  // msgwin
    RunFrame();  // text, then the click wait
    ASSERT_NE(scene->pc, nullptr);
    EXPECT_EQ(PcOffset(), next);
    EXPECT_EQ(scene->pendingOpcode, 7);
    MessageText& text = *scene->messageText;
    ASSERT_EQ(text.count, c.pieces.size());
    ASSERT_EQ(static_cast<std::size_t>(scene->textLogCount), c.pieces.size());
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(Offset(text.pieces[i]), start + c.pieces[i]) << "piece " << i;
      EXPECT_EQ(scene->textLog[i], text.pieces[i]);
    }
    EXPECT_EQ(text.laidOut, 1u);
    EXPECT_EQ(scene->messageWindow->visible, 1);
  }
}

TEST_F(TextCommandsTest, RestoreReplayOnlyLogsTheMessages) {
  ScriptBuilder b;
  b.Begin(1).Text({0x29, kLineEnd, 0x2B}).Text({0x31});
  const std::uint32_t resume = b.Here();
  b.Yield().Ret();
  Load(b.Build());
  Restore(1, resume);
  EXPECT_EQ(scene->textLogCount, 3);
  EXPECT_EQ(scene->messageText->count, 0u);
  EXPECT_EQ(PcOffset(), resume);
}

TEST_F(TextCommandsTest, TextLogStopsGrowingWhenFull) {
  ScriptBuilder b;
  b.Begin(1).Text({0x29, kLineEnd, 0x2B}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  scene->textLogCount = ScenarioScene::kTextLogSize - 1;
  RunFrame();
  EXPECT_EQ(scene->textLogCount, ScenarioScene::kTextLogSize);
  EXPECT_EQ(scene->messageText->count, 2u);
}

// --- the window's size and place ----------------------------------------------

TEST_F(TextCommandsTest, MsgSizeLaysTheWindowOutForItsLines) {
  struct Case {
    const char* name;
    std::uint16_t lines, mode;
    float previousTop, previousHeight;
    float y, height;
    std::int32_t fadeType;
    float originY;
  };
  const Case cases[] = {
      {"five lines grow upward, bottom kept", 5, 0, 472, 116, 408, 180, 2, 424},
      {"three lines at 56 after a top of 56", 3, 56, 56, 532, 56, 116, 2, 72},
      {"back down from the history's top", 3, 0, 56, 532, 472, 116, 1, 488},
      {"a top of its own", 4, 100, 472, 116, 100, 148, 1, 116},
      {"bottom moved", 3, 0, 408, 116, 472, 116, 1, 488},
      // Below three lines the sizes stay zero; the layout falls back to
      // its defaults while the origin follows the zero top.
      {"two lines", 2, 0, 472, 116, 472, 116, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1).Cmd(33, {U16(c.lines), U16(c.mode)}).Yield().Ret();
    Load(b.Build());
    StartChapter(1);
    MessageWindow& window = *scene->messageWindow;
    window.previousTop = c.previousTop;
    window.previousHeight = c.previousHeight;
    RunFrame();
    EXPECT_FLOAT_EQ(window.position[0], 14.0f);
    EXPECT_FLOAT_EQ(window.position[1], c.y);
    EXPECT_FLOAT_EQ(window.size[0], 792.0f);
    EXPECT_FLOAT_EQ(window.size[1], c.height);
    EXPECT_EQ(window.fadeType, c.fadeType);
    EXPECT_FLOAT_EQ(scene->messageText->page->originX, 32.0f);
    EXPECT_FLOAT_EQ(scene->messageText->page->originY, c.originY);
    EXPECT_EQ(stageState.windowLines, c.lines);
    EXPECT_EQ(stageState.windowMode, c.mode);
    // msgsize goes on in the same frame, up to the yield.
    EXPECT_EQ(scene->pendingOpcode, -1);
  }
}

TEST_F(TextCommandsTest, MsgwinEndsTheFrameWithTheWindowAtTheBottom) {
  ScriptBuilder b;
  b.Begin(1).Cmd(3, {U16(1), Bytes(8, 0xEE)});
  const std::uint32_t next = b.Here();
  b.Cmd(62, {Bytes{0}}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrame();
  MessageWindow& window = *scene->messageWindow;
  EXPECT_EQ(PcOffset(), next);
  EXPECT_FLOAT_EQ(window.position[1], 472.0f);
  EXPECT_FLOAT_EQ(window.size[0], 766.0f);
  EXPECT_EQ(window.fadeType, 1);
  EXPECT_FLOAT_EQ(scene->messageText->page->originY, 488.0f);
  EXPECT_EQ(stageState.windowLines, 3);
  RunFrame();
  EXPECT_EQ(scene->windowState, 1);  // msghide
}

// --- the click wait -------------------------------------------------------------

// A message waits for its click: a click during the reveal completes the
// page (its long wait dropped), the next one advances, and the script goes
// on in the frame of the advance. A button held down is one click: the next
// page is revealed and waits.
TEST_F(TextCommandsTest, MessageWaitsForItsClick) {
  ScriptBuilder b;
  b.Begin(1).Cmd(3, {U16(2), Bytes(8, 0)}).Cmd(62, {Bytes{0}});
  // Click mode drops the message's last wait; the first one holds the page.
  b.Text({0x29, 0x2B, kLineEnd, kTimed, '9', '9', '9', 0x31, 0x33, kLineEnd, kTimed, '0', '0', '1', 0x35});
  const std::uint32_t waiting = b.Here();
  b.Nop();
  const std::uint32_t after = b.Here() + 1;
  b.Yield().Text({0x37, 0x39});
  const std::uint32_t nextWaiting = b.Here();
  b.Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrames(2);
  // A talking character on stage.
  stageState.slotCharacter[3] = 9;
  scene->characters[9] = new Character;
  scene->characters[9]->talkLength = 500;

  RunFrames(60);
  TextPage& page = *scene->messageText->page;
  EXPECT_EQ(page.pageDone, 0);  // held by the timed wait
  EXPECT_EQ(PcOffset(), waiting);
  Click();
  RunUntilPageDone(10);
  EXPECT_EQ(scene->messageWindow->indicatorShown, 1);
  EXPECT_EQ(scene->characters[9]->talkLength, 1u);
  EXPECT_EQ(scene->windowState, 1);
  RunFrames(200);
  EXPECT_EQ(PcOffset(), waiting);  // no advance without a click
  EXPECT_EQ(scene->pendingOpcode, 7);

  backend.SetButtons(true, false);
  RunFrame();
  EXPECT_EQ(PcOffset(), after);  // nop and yield in the frame of the advance
  EXPECT_EQ(scene->messageText->count, 0u);
  EXPECT_EQ(scene->windowState, 0);
  EXPECT_EQ(scene->messageWindow->indicatorShown, 0);

  RunFrames(120);
  EXPECT_EQ(PcOffset(), nextWaiting);
  EXPECT_EQ(page.pageDone, 1);
  backend.SetButtons(false, false);
  RunFrame();
  EXPECT_EQ(PcOffset(), nextWaiting);
}

TEST_F(TextCommandsTest, SideButtonOpensTheHistory) {
  ScriptBuilder b;
  b.Begin(1).Cmd(3, {U16(2), Bytes(8, 0)}).Text({0x29, 0x2B}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrames(2);
  RunUntilPageDone();
  MessageWindow& window = *scene->messageWindow;
  const Square2D& top = window.buttonStrip->buttons[0];
  backend.SetPointer(static_cast<std::int32_t>(top.position[0]) + 4, static_cast<std::int32_t>(top.position[1]) + 4);
  backend.SetButtons(true, false);
  RunFrame();  // pressed: the strip is busy, the page stays
  EXPECT_EQ(scene->historyOpen, 0);
  EXPECT_EQ(scene->messageText->count, 1u);
  RunFrame();  // fired
  EXPECT_EQ(scene->historyOpen, 1);
  EXPECT_EQ(scene->historyScroll, 0);
  EXPECT_FLOAT_EQ(window.position[1], 56.0f);
  EXPECT_FLOAT_EQ(window.size[1], 532.0f);
  EXPECT_EQ(window.fadeType, 1);
  EXPECT_EQ(window.indicatorShown, 0);
  EXPECT_EQ(scene->messageText->count, 1u);  // the page waits behind the view
  backend.SetButtons(false, false);
}

// While the right-click menu is open the game takes no input: a click, Enter,
// the side buttons and the history's wheel and arrows do nothing.
TEST_F(TextCommandsTest, TheOpenMenuHoldsTheGamesInput) {
  ScriptBuilder b;
  b.Begin(1).Cmd(3, {U16(2), Bytes(8, 0)});
  // Click mode drops the last wait; the first one holds the page.
  b.Text({0x29, 0x2B, kLineEnd, kTimed, '9', '9', '9', 0x31, kLineEnd, kTimed, '0', '0', '1', 0x33}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrames(30);
  TextPage& page = *scene->messageText->page;
  ASSERT_EQ(page.pageDone, 0);

  cursorMode = 1;
  Click();
  RunFrames(5);
  EXPECT_EQ(page.pageDone, 0);  // not completed
  cursorMode = 0;
  Click();
  RunUntilPageDone(10);

  cursorMode = 1;
  Click();
  backend.SetKey(DIK_RETURN, true);
  RunFrame();
  backend.SetKey(DIK_RETURN, false);
  RunFrames(3);
  EXPECT_EQ(scene->messageText->count, 3u);  // not advanced
  const Square2D& top = scene->messageWindow->buttonStrip->buttons[0];
  backend.SetPointer(static_cast<std::int32_t>(top.position[0]) + 4, static_cast<std::int32_t>(top.position[1]) + 4);
  Click();
  RunFrame();
  EXPECT_EQ(scene->historyOpen, 0);

  // The history, opened with the menu closed, does not scroll under it.
  cursorMode = 0;
  Click();
  RunFrame();
  ASSERT_EQ(scene->historyOpen, 1);
  backend.SetPointer(400, 300);
  cursorMode = 1;
  backend.SetKey(DIK_UP, true);
  RunFrame();
  backend.SetKey(DIK_UP, false);
  EXPECT_EQ(scene->historyScroll, 0);
  EXPECT_EQ(scene->historyOpen, 1);
  cursorMode = 0;
}

// A click on the bar's button pauses auto mode, and the page then stays;
// while a cfgsave holds the settings the button does nothing.
TEST_F(TextCommandsTest, AutoModePauseAndItsButtonUnderCfgsave) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "under cfgsave" : "player's auto mode");
    ScriptBuilder b;
    b.Begin(1).Cmd(3, {U16(2), Bytes(8, 0)});
    if (held) b.Cmd(75);
    b.Text({0x29, kLineEnd, kTimed, '0', '5', '0', 0x2B});
    const std::uint32_t after = b.Here();
    b.Wait(30000).Ret();
    Load(b.Build());
    textOptionA = 1;
    StartChapter(1);
    RunFrames(2);
    ASSERT_EQ(scene->pendingOpcode, 7);
    backend.SetPointer(690, 30);
    Click();
    backend.SetPointer(400, 300);
    EXPECT_EQ(scene->autoPause, held ? 0 : 1);
    RunFrames(200);
    EXPECT_EQ(PcOffset(), held ? after + 3 : after);
    scene->autoPause = 0;
  }
}

TEST_F(TextCommandsTest, ChapendOneRollsTheNextMessageAndEndsTheChapter) {
  ScriptBuilder b;
  b.Begin(1).Cmd(56, {Bytes{1}}).Text({0x29, 0x2B}).Cmd(4, {Bytes{0, 0}}).Ret();
  Load(b.Build());
  StartChapter(1);
  RunFrame();
  EXPECT_EQ(scenarioState, 1);
  TextPage& page = *scene->messageText->page;
  EXPECT_FLOAT_EQ(page.originX, 32.0f);
  EXPECT_FLOAT_EQ(page.originY, 580.0f);
  EXPECT_FLOAT_EQ(page.rollStepY, -1.0f);
  RunFrame();
  EXPECT_EQ(scenarioState, 2);
  for (int i = 0; i < 5000 && scenarioState == 2; ++i) RunFrame();
  EXPECT_GE(scenarioState, 3);
}

TEST_F(TextCommandsTest, ChapendTwoEndsNowAndOtherModesNothing) {
  const std::pair<std::uint8_t, bool> cases[] = {{2, true}, {0, false}, {9, false}};
  for (const auto& [mode, ends] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    ScriptBuilder b;
    b.Begin(1).Cmd(56, {Bytes{mode}}).Yield().Ret();
    Load(b.Build());
    StartChapter(1);
    RunFrame();
    // The chapter end takes 3 on to its fade in the same frame.
    EXPECT_EQ(scenarioState, ends ? 4 : 0);
    scenarioState = 0;
  }
}

// --- the settings preview ---------------------------------------------------------

TEST_F(TextCommandsTest, PreviewShowsItsSampleThenEndsWithTheWindowFadedOut) {
  ScriptBuilder b;
  b.Begin(1).Ret();
  b.Begin(kPreviewEntry).Text({0x29, kLineEnd, kTimed, '9', '9', '9', 0x2B, kLineEnd, kTimed, '0', '0', '1', 0x2D});
  b.Cmd(4, {Bytes{0, 0}});
  Load(b.Build());
  MakePreview();
  StartPreview();
  RunPreviewFrame();
  MessageText& text = *scene->previewMessageText;
  EXPECT_EQ(text.count, 3u);
  EXPECT_EQ(scene->messageText->count, 0u);
  EXPECT_EQ(scene->textLogCount, 0);
  EXPECT_EQ(scene->pendingOpcode, 7);

  // A click completes the page and closes the preview character's mouth.
  scene->previewCharacter->talkLength = 400;
  RunPreviewFrame();
  backend.SetButtons(true, false);
  RunPreviewFrame();
  backend.SetButtons(false, false);
  EXPECT_EQ(scene->previewCharacter->talkLength, 1u);
  RunPreviewFrame();
  for (int i = 0; i < 10 && text.page->pageDone != 1; ++i) RunPreviewFrame();
  ASSERT_EQ(text.page->pageDone, 1);
  EXPECT_EQ(scene->previewWindow->indicatorShown, 1);

  // The next click advances to `end`: the window fades out, then the popup
  // is told the script is over.
  backend.SetButtons(true, false);
  RunPreviewFrame();
  backend.SetButtons(false, false);
  EXPECT_EQ(scene->pendingOpcode, 5);
  EXPECT_EQ(scene->previewWindow->visible, 1);
  EXPECT_EQ(text.count, 0u);
  int frames = 0;
  while (previewPopupState == 3 && frames < 40) {
    RunPreviewFrame();
    ++frames;
  }
  EXPECT_EQ(previewPopupState, 4);
  EXPECT_GE(frames, 15);
  EXPECT_FLOAT_EQ(scene->previewWindow->colour[3], 0.0f);
  EXPECT_EQ(scenarioState, 0);  // the game's chapter flow is not touched
}

// --- a frame through the device ------------------------------------------------------

// The read page with the click-wait sign in the window's corner; under half
// a black cover the window and its sign are dimmed, while the text is drawn
// over the cover, undimmed.
TEST_F(TextCommandsTest, ClickWaitIndicatorFrame) {
  IDirect3DTexture9* atlas = nullptr;
  ASSERT_EQ(D3DXCreateTexture(GetGraphicsDevice().device, 256, 256, 1, 0, Format::A8R8G8B8, Pool::Managed, &atlas), 0);
  Color* texels = atlas->MutableTexels();
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      // The frame's cells a dim blue; the sign's three cells (row 191)
      // yellow, red and green, drawn over each other in its corner.
      const Color sign[3] = {0xFFFFD040u, 0x80FF3030u, 0x8030FF30u};
      texels[y * 256 + x] = y >= 191 && y < 207 && x < 48 ? sign[x / 16] : (0xC0203060u | (x & 0x1Fu) << 3);
    }
  }
  scene->messageWindow->Init(atlas, 792, 116, 14.0f, 472.0f);

  ScriptBuilder b;
  b.Begin(1).Cmd(3, {U16(2), Bytes(8, 0)}).Text({0x29, 0x2B, 0x2D}).Yield().Ret();
  Load(b.Build());
  StartChapter(1);
  scene->colourMask->StartAlphaFade(1, 0.0f, 0.0f);
  RunFrames(2);
  RunUntilPageDone();
  // Into the sign's cycle: the first part shown, the second fading in.
  RunFrames(15);
  ASSERT_EQ(scene->messageWindow->indicatorShown, 1);
  const std::vector<std::uint32_t>& frame = DrawFrame();
  EXPECT_EQ(CompareWithGolden(CropFrame(frame.data(), 0, 460, 800, 140), "../scenario/text/click_wait"), "");

  scene->colourMask->StartAlphaFade(1, 0.5f, 0.5f);
  scene->colourMask->Update();
  const std::vector<std::uint32_t>& covered = DrawFrame();
  EXPECT_EQ(CompareWithGolden(CropFrame(covered.data(), 0, 460, 800, 140), "../scenario/text/click_wait_half_cover"),
            "");
}

}  // namespace
