// The save and load screen through scripted input, its frames, and the
// thumbnail capture of the scenes before it.
#include <cmath>
#include <cstring>
#include <functional>

#include "drawables/mask.h"
#include "platform/d3dx9.h"
#include "save_screen_fixture.h"
#include "scenario/commands.h"
#include "screens/save_thumbnail.h"
#include "support/wait_limit.h"

namespace {

// The digit a date cell shows (cells 8 pixels apart from x 800).
int DigitOf(const Square2D& quad) { return static_cast<int>(std::lround((quad.uLeft * 1024.0f - 800.0f) / 8.0f)); }

// The atlas cell's top-left of a quad, in atlas pixels.
std::pair<int, int> CellOf(const Square2D& quad) {
  return {static_cast<int>(std::lround(quad.uLeft * 1024.0f)), static_cast<int>(std::lround(quad.vTop * 1024.0f))};
}

std::pair<float, float> PositionOf(const Square2D& quad) { return {quad.position[0], quad.position[1]}; }

TEST_F(SaveScreenTest, FromTheTitleOnlyUsedSlotsHaveAMenuAndLoadingGoesToTheSave) {
  MakeSave(0, 2);
  MakeSave(2, 3);
  ASSERT_EQ(RunMksave("damage " + SavePath(2) + " --offset 40"), 0);
  OpenScreen(SceneEnterSaveLoad);
  EXPECT_EQ(screen->broken[2], 1);

  for (int slot : {1, 2}) {  // empty, broken
    Click(SlotX(slot), SlotY(slot));
    EXPECT_EQ(screen->slotMenuOpen, 0) << slot;
    EXPECT_EQ(screen->selectedSlot, -1) << slot;
  }
  Click(SlotX(0), SlotY(0));
  ASSERT_EQ(screen->slotMenuOpen, 1);
  EXPECT_EQ(sounds.back(), 0);
  // Right of a first-column frame; the two load items in the first two rows.
  EXPECT_EQ(PositionOf(*screen->slotMenuPanel), std::make_pair(212.0f, 144.0f));
  EXPECT_EQ(PositionOf(screen->slotMenuItems[1]), std::make_pair(224.0f, 156.0f));
  EXPECT_EQ(PositionOf(screen->slotMenuItems[2]), std::make_pair(224.0f, 180.0f));

  ClickItem(1);
  ASSERT_EQ(screen->confirmOpen, 1);
  EXPECT_EQ(CellOf(*screen->confirmQuestion), std::make_pair(196, 852));  // "load?"
  EXPECT_EQ(PositionOf(*screen->confirmPanel), std::make_pair(232.0f, 156.0f));
  ClickAnswer(0);
  EXPECT_EQ(screen->exitCountdown, 1);
  Frames(59);
  EXPECT_EQ(currentScene, SceneSaveLoad);
  EXPECT_NEAR(fadeMask.colour[3], 1.0f, 1e-5f);
  Frame();
  EXPECT_EQ(currentScene, SceneEnterGame);
  EXPECT_EQ(chapterIndex, 2);
  EXPECT_EQ(stageState.scriptOffset, chapterOffsets[2]);
}

TEST_F(SaveScreenTest, FromTheGameTheMenuOffersWhatTheSlotAllowsAndSavesInPlace) {
  MakeSave(3, 1);
  chapterIndex = 2;
  stageState = SampleStage(chapterOffsets[2]);
  OpenScreen(SceneEnterSaveLoadFromGame);

  // An empty slot's menu saves only; its load rows do nothing.
  Click(SlotX(0), SlotY(0));
  ASSERT_EQ(screen->slotMenuOpen, 1);
  Click(230, 210);  // row 1 only, where a load item would be
  EXPECT_EQ(screen->slotAction, -1);
  EXPECT_EQ(screen->confirmOpen, 0);
  sounds.clear();
  RightClick();
  EXPECT_EQ(screen->slotMenuOpen, 0);
  EXPECT_EQ(sounds.front(), 3);

  // The menu opens right of the first two columns and left of the others,
  // so that it stays on the screen.
  for (const auto& [slot, panelX] : {std::pair{1, 380.0f}, std::pair{2, 108.0f}}) {
    Click(SlotX(slot), SlotY(slot));
    ASSERT_EQ(screen->slotMenuOpen, 1) << slot;
    EXPECT_EQ(PositionOf(*screen->slotMenuPanel), std::make_pair(panelX, 144.0f)) << slot;
    RightClick();
  }

  // A used slot in the last column: the menu to the left, all three items.
  Click(SlotX(3), SlotY(3));
  ASSERT_EQ(screen->slotMenuOpen, 1);
  EXPECT_EQ(PositionOf(*screen->slotMenuPanel), std::make_pair(276.0f, 144.0f));
  ClickItem(2);
  EXPECT_EQ(screen->confirmOpen, 1);
  EXPECT_EQ(screen->slotAction, 2);
  RightClick();

  // Save into slot 0: "no" returns to the menu, "yes" saves and shows the grid.
  Click(SlotX(0), SlotY(0));
  ClickItem(0);
  ASSERT_EQ(screen->confirmOpen, 1);
  EXPECT_EQ(CellOf(*screen->confirmQuestion), std::make_pair(0, 852));  // "save?"
  sounds.clear();
  ClickAnswer(1);
  EXPECT_EQ(screen->confirmOpen, 0);
  EXPECT_EQ(screen->slotMenuOpen, 1);
  EXPECT_EQ(sounds.back(), 3);
  ClickItem(0);
  sounds.clear();
  ClickAnswer(0);
  EXPECT_EQ(sounds, (std::vector<int>{2, 0}));  // the hover of the answer, then the save
  EXPECT_EQ(screen->slotMenuOpen, 0);
  EXPECT_EQ(screen->confirmOpen, 0);
  EXPECT_EQ(screen->selectedSlot, -1);
  EXPECT_EQ(currentScene, SceneSaveLoadFromGame);
  ASSERT_NE(screen->thumbnails[0], nullptr);
  EXPECT_EQ(screen->records[0].chapterIndex, 2);
  EXPECT_TRUE(std::filesystem::exists(programDir + kSystemDataPath));
  // Without a screenshot the default thumbnail is stored.
  const Bytes file = ReadBytes(SavePath(0));
  EXPECT_EQ(Bytes(file.begin() + 1024, file.end()),
            Bytes(screen->defaultThumbnail, screen->defaultThumbnail + screen->defaultThumbnailSize));
}

TEST_F(SaveScreenTest, FailedSaveSoundsTheCancelAndKeepsTheSlot) {
  MakeSave(0, 1);
  const Bytes old = ReadBytes(SavePath(0));
  chapterIndex = 3;
  OpenScreen(SceneEnterSaveLoadFromGame);
  Click(SlotX(0), SlotY(0));
  ClickItem(0);
  SetFileFaultHook([](FileStep step, const std::string&) { return step == FileStep::Rename; });
  sounds.clear();
  ClickAnswer(0);
  SetFileFaultHook(nullptr);
  EXPECT_EQ(sounds, (std::vector<int>{2, 3}));  // the cancel sound in place of the decide sound
  EXPECT_EQ(screen->slotMenuOpen, 0);
  EXPECT_EQ(screen->records[0].chapterIndex, 1);
  EXPECT_NE(screen->thumbnails[0], nullptr);
  EXPECT_EQ(ReadBytes(SavePath(0)), old);
  EXPECT_FALSE(std::filesystem::exists(programDir + kSystemDataPath));
}

TEST_F(SaveScreenTest, RightClicksAndPressesOutsideTheGridClose) {
  OpenScreen(SceneEnterSaveLoadFromGame);
  // One right click closes the popup and the slot menu in the same update.
  Click(SlotX(5), SlotY(5));
  ClickItem(0);
  ASSERT_EQ(screen->confirmOpen, 1);
  sounds.clear();
  backend.SetButtons(false, true);
  Frame();
  EXPECT_EQ(screen->confirmOpen, 0);
  EXPECT_EQ(screen->slotMenuOpen, 0);
  EXPECT_EQ(screen->selectedSlot, -1);
  EXPECT_EQ(sounds, (std::vector<int>{3}));
  backend.SetButtons(false, false);
  Frame();

  // A left press inside the grid keeps the menu; outside it closes silently.
  Click(SlotX(5), SlotY(5));
  Click(60, 560);
  EXPECT_EQ(screen->slotMenuOpen, 1);
  sounds.clear();
  Press(760, 300);
  EXPECT_EQ(screen->slotMenuOpen, 0);
  EXPECT_EQ(screen->selectedSlot, -1);
  EXPECT_TRUE(sounds.empty());
  Release();
}

TEST_F(SaveScreenTest, BackReturnsWhereTheScreenWasOpenedFrom) {
  struct Case {
    std::int32_t entering, back, target;
  };
  const Case cases[] = {{SceneEnterSaveLoad, 603 + 90, SceneEnterTitle},
                        {SceneEnterSaveLoadFromGame, 642 + 90, SceneGameResumed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entering);
    OpenScreen(c.entering);
    const std::int32_t running = currentScene;
    Click(c.back, 50);  // the release is the fade's first update
    EXPECT_EQ(screen->exitCountdown, 1);
    Frames(58);
    // No input while the fade runs.
    Press(SlotX(0), SlotY(0));  // the 60th update
    EXPECT_EQ(screen->selectedSlot, -1);
    EXPECT_EQ(currentScene, running);
    Release();  // the 61st
    EXPECT_EQ(currentScene, c.target);
    Frame();  // the scene manager deletes the screen
    EXPECT_EQ(manager->saveLoad, nullptr);
  }
}

TEST_F(SaveScreenTest, ChapterTabZeroStartsChapterOneFromEitherEntry) {
  for (std::int32_t entering : {SceneEnterSaveLoad, SceneEnterSaveLoadFromGame}) {
    SCOPED_TRACE(entering);
    chapterIndex = 3;
    stageState = SampleStage(chapterOffsets[3]);
    OpenScreen(entering);
    Click(27 + 40, 76 + 18);
    ASSERT_EQ(screen->confirmOpen, 1);
    EXPECT_EQ(screen->chosenTab, 0);
    EXPECT_EQ(CellOf(*screen->confirmQuestion), std::make_pair(392, 852));  // "this chapter?"
    EXPECT_EQ(PositionOf(*screen->confirmPanel), std::make_pair(35.0f, 104.0f));
    EXPECT_EQ(screen->pressIndicatorShown, 1);
    ClickAnswer(0);
    Frames(60);
    EXPECT_EQ(currentScene, SceneEnterGame);
    EXPECT_EQ(chapterIndex, 1);
    EXPECT_EQ(stageState.scriptOffset, 0u);
    EXPECT_EQ(stageState.background, 0);
  }
}

// The six settings of the stored record.
PlayerSettings StoredSettings(const std::string& programDir) {
  SystemData record{};
  const Bytes stored = ReadBytes(programDir + kSystemDataPath);
  if (stored.size() != sizeof record) return {};
  std::memcpy(&record, stored.data(), sizeof record);
  if (!OpenSystemData(record, crcTable)) return {};
  return {record.textOptionA, record.textOptionB, record.textOptionC,
          record.bgmLevel,    record.seLevel,     record.textWaitLevel};
}

// A save during a stretch of forced settings (`cfgsave`) stores the player's
// own while the forced ones stay in force, and whatever leaves the chapter
// then puts the player's own back in force, with what the player changed
// meanwhile (the music level, as the settings screen sets it).
TEST_F(SaveScreenTest, ForcedSettingsNeverReachTheRecordAndLeavingTheChapterGivesThePlayersBack) {
  const PlayerSettings player{0, 0, 1, 5, 3, 2};
  const PlayerSettings changed{0, 0, 1, 2, 3, 2};
  const struct {
    const char* name;
    std::function<void()> leave;
  } paths[] = {
      {"a return to the title", [] { currentScene = SceneEnterTitle; }},
      {"a load", [&] { Click(SlotX(0), SlotY(0)); ClickItem(1); ClickAnswer(0); }},
      {"a new start", [] { ResetGameState(); currentScene = SceneEnterGame; }},
      {"a chapter tab", [&] { Click(27 + 40, 76 + 18); ClickAnswer(0); }},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    chapterIndex = 2;
    stageState = StageState{};
    stageState.scriptOffset = chapterOffsets[2];
    ApplySettings(player);
    CommandTable[75](75, *manager->scenario);
    bgmLevel = 2;
    OpenScreen(SceneEnterSaveLoadFromGame);
    Click(SlotX(0), SlotY(0));
    ClickItem(0);
    ClickAnswer(0);
    ASSERT_NE(screen->thumbnails[0], nullptr);
    EXPECT_EQ(LiveSettings(), (PlayerSettings{1, 1, 0, 2, 8, 0})) << "the stretch goes on";
    EXPECT_EQ(StoredSettings(programDir), changed);

    path.leave();
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!(sceneReady == 1 && (currentScene == SceneTitle || currentScene == SceneGame))) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "never left for the title or the game";
      Frame();
      std::this_thread::yield();
    }
    EXPECT_EQ(manager->scenario->settingsSaved, 0);
    EXPECT_EQ(LiveSettings(), changed);
    EXPECT_EQ(StoredSettings(programDir), changed);
  }
}

// With the left button held, only the slot menu items and the confirm
// answers light and sound; slots and the back button do not.
TEST_F(SaveScreenTest, HeldDragLightsOnlyMenuItemsAndAnswers) {
  OpenScreen(SceneEnterSaveLoadFromGame);
  Press(5, 300);
  Move(SlotX(0), SlotY(0));
  Move(700, 50);  // the back button
  EXPECT_EQ(screen->hoverId, -1);
  EXPECT_EQ(CellOf(screen->slotFrames[0]), std::make_pair(800, 0));
  EXPECT_TRUE(sounds.empty());
  Release();
  sounds.clear();

  Click(SlotX(0), SlotY(0));
  Press(100, 560);  // inside the grid: the menu stays
  sounds.clear();
  Move(CentreX(screen->slotMenuItems[0]), CentreY(screen->slotMenuItems[0]));
  EXPECT_EQ(screen->hoverId, 23);
  EXPECT_EQ(CellOf(screen->slotMenuItems[0]), std::make_pair(240, 744));
  EXPECT_EQ(sounds, (std::vector<int>{2}));
  Release();  // a release without a press on the item does nothing
  EXPECT_EQ(screen->confirmOpen, 0);

  ClickItem(0);
  Press(100, 560);
  sounds.clear();
  Move(CentreX(screen->confirmAnswers[1]), CentreY(screen->confirmAnswers[1]));
  EXPECT_EQ(screen->hoverId, 22);
  EXPECT_EQ(CellOf(screen->confirmAnswers[1]), std::make_pair(80, 924));
  EXPECT_EQ(sounds, (std::vector<int>{2}));
  Release();
}

TEST_F(SaveScreenTest, HoverSoundPlaysOncePerNewlyHoveredControl) {
  OpenScreen(SceneEnterSaveLoad);
  Move(SlotX(0), SlotY(0));
  Move(SlotX(0) + 10, SlotY(0));
  EXPECT_EQ(sounds, (std::vector<int>{2}));
  EXPECT_EQ(CellOf(screen->slotFrames[0]), std::make_pair(800, 164));
  Move(SlotX(1), SlotY(1));
  EXPECT_EQ(CellOf(screen->slotFrames[0]), std::make_pair(800, 0));
  Move(5, 300);
  EXPECT_EQ(screen->hoverId, -1);
  Move(SlotX(1), SlotY(1));
  Move(27 + 40, 90);  // tab 0
  EXPECT_EQ(sounds, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(screen->hoverId, 12);
}

// The answers overlap by 12 pixels; there the yes answer takes the press.
TEST_F(SaveScreenTest, OverlapOfTheAnswersTakesYes) {
  OpenScreen(SceneEnterSaveLoadFromGame);
  Click(SlotX(0), SlotY(0));
  ClickItem(0);
  const Square2D& no = screen->confirmAnswers[1];
  Press(CentreX(no), static_cast<std::int32_t>(no.position[1]) + 4);
  EXPECT_EQ(screen->pressedAnswer, 0);
  EXPECT_EQ(screen->popupIndicatorShown, 1);
  EXPECT_EQ(PositionOf(*screen->popupPressIndicator), PositionOf(screen->confirmAnswers[0]));
  Release();
}

TEST_F(SaveScreenTest, DateShowsEveryFieldZeroPadded) {
  const SystemTime time{2025, 3, 6, 8, 9, 5, 7, 0};
  OverrideLocalTime(&time);
  OpenScreen(SceneEnterSaveLoadFromGame);
  ASSERT_EQ(screen->WriteSaveFile(5), S_OK);
  Frame();
  const SlotDateView& view = screen->dateViews[5];
  const auto digits = [](const Square2D* quads, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(DigitOf(quads[i]));
    return out;
  };
  EXPECT_EQ(digits(view.yearDigits, 4), (std::vector<int>{2, 0, 2, 5}));
  EXPECT_EQ(digits(view.monthDigits, 2), (std::vector<int>{0, 3}));
  EXPECT_EQ(digits(view.dayDigits, 2), (std::vector<int>{0, 8}));
  EXPECT_EQ(digits(view.hourDigits, 2), (std::vector<int>{0, 9}));
  EXPECT_EQ(digits(view.minuteDigits, 2), (std::vector<int>{0, 5}));
  EXPECT_EQ(digits(view.secondDigits, 2), (std::vector<int>{0, 7}));
  // The cells sit at the slot's date base (218 + 8k, 403).
  EXPECT_EQ(PositionOf(view.monthDigits[0]), std::make_pair(218.0f + 40.0f, 403.0f));
}

TEST_F(SaveScreenTest, TabCountFollowsTheSavesAndTheRunningChapter) {
  MakeSave(0, 3);
  MakeSave(4, 5);
  MakeSave(7, 7);
  ASSERT_EQ(RunMksave("damage " + SavePath(7) + " --offset 16"), 0);  // a broken file counts for nothing
  OpenScreen(SceneEnterSaveLoad);
  EXPECT_EQ(screen->activeTabCount, 5);
  Frame();
  // Tab 5 (the sixth) is neither drawn nor hit.
  Click(27 + 80 * 5 + 40, 90);
  EXPECT_EQ(screen->chosenTab, -1);

  chapterIndex = 6;
  OpenScreen(SceneEnterSaveLoadFromGame);
  EXPECT_EQ(screen->activeTabCount, 6);
  // A save is counted at once: overwriting the chapter-5 slot at chapter 2
  // leaves 3 from the saves and 6 from the game.
  chapterIndex = 2;
  ASSERT_EQ(screen->WriteSaveFile(4), S_OK);
  EXPECT_EQ(screen->activeTabCount, 3);
}

TEST_F(SaveScreenTest, FramesShowTheGridTheSlotMenuAndTheConfirmPopup) {
  MakeSave(0, 2);
  MakeSave(2, 3);
  ASSERT_EQ(RunMksave("damage " + SavePath(2) + " --offset 100"), 0);
  MakeSave(5, 4, "--no-thumbnail --date 2025-03-08 --time 09:05:07");
  OpenScreen(SceneEnterSaveLoad);
  Move(790, 590);
  EXPECT_EQ(CompareFrame("grid_from_title"), "");

  OpenScreen(SceneEnterSaveLoadFromGame);
  Click(SlotX(0), SlotY(0));
  ClickItem(1);
  Move(CentreX(screen->confirmAnswers[0]), CentreY(screen->confirmAnswers[0]));
  EXPECT_EQ(CompareFrame("slot_menu_confirm_from_game"), "");
}

// --- the thumbnail capture -------------------------------------------------------

// Four coloured quarters drawn over the whole back buffer.
void DrawQuarters() {
  IDirect3DDevice9* device = GetGraphicsDevice().device;
  device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  SetTextureBlend(1);
  const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  TextureHolder none;
  for (int q = 0; q < 4; ++q) {
    Square2D quad;
    quad.SetRect(400.0f * static_cast<float>(q % 2), 300.0f * static_cast<float>(q / 2), 400.0f, 300.0f);
    for (int c = 0; c < 3; ++c) quad.colour[c] = colours[q][c];
    quad.Update();
    quad.DrawQuad(none);
  }
}

// The screenshot file's picture: 256x256, 0xAARRGGBB texels.
std::vector<std::uint32_t> DecodeScreenshot(const Bytes& jpeg, std::uint32_t* width, std::uint32_t* height) {
  IDirect3DTexture9* texture = nullptr;
  if (Failed(D3DXCreateTextureFromFileInMemory(GetGraphicsDevice().device, jpeg.data(),
                                               static_cast<std::uint32_t>(jpeg.size()), &texture))) {
    return {};
  }
  *width = texture->Width();
  *height = texture->Height();
  std::vector<std::uint32_t> texels(texture->Texels(), texture->Texels() + *width * *height);
  texture->Release();
  return texels;
}

TEST_F(SaveScreenTest, CaptureScalesTheScreenIntoTheTopLeftOfA256Picture) {
  IDirect3DDevice9* device = GetGraphicsDevice().device;
  device->BeginScene();
  DrawQuarters();
  ASSERT_EQ(CaptureThumbnail(GetThumbnailSurface(), programDir), S_OK);
  device->EndScene();
  EXPECT_EQ(GetThumbnailSurface(), nullptr);
  // The back buffer is left black.
  const Color* back = device->BackBuffer();
  EXPECT_EQ(back[0], 0xFF000000u);
  EXPECT_EQ(back[599 * 800 + 799], 0xFF000000u);

  std::uint32_t width = 0, height = 0;
  const std::vector<std::uint32_t> picture = DecodeScreenshot(ReadBytes(ScreenshotPath()), &width, &height);
  ASSERT_EQ(width, 256u);
  ASSERT_EQ(height, 256u);
  // The expected picture: the quarters at 80x60 each, black elsewhere. JPEG
  // and the scaling soften the edges; away from them the colours hold.
  const std::uint32_t quarters[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu};
  long long total = 0;
  int worst = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint32_t expected = x < 160 && y < 120 ? quarters[(x / 80) + 2 * (y / 60)] : 0u;
      const std::uint32_t actual = picture[static_cast<std::size_t>(y) * 256 + x];
      const bool nearEdge = std::abs(x - 80) < 4 || std::abs(x - 160) < 4 || std::abs(y - 60) < 4 ||
                            std::abs(y - 120) < 4;
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF));
        total += d;
        if (!nearEdge) worst = std::max(worst, d);
      }
    }
  }
  EXPECT_LE(worst, 40);
  EXPECT_LE(static_cast<double>(total) / (256.0 * 256.0 * 3.0), 3.0);
}

// Scene 20, written from the game, is captured in the next drawn frame,
// which is presented black; the screen then builds under 14 and runs as 15,
// its saves carry the screenshot, and leaving it deletes the file.
TEST_F(SaveScreenTest, CaptureRunsInOneDrawnFrameAndTheVisitsSavesShareIt) {
  currentScene = lastScene = SceneGame;
  sceneReady = 1;
  currentScene = SceneRequestThumbnail;
  Frame();
  EXPECT_EQ(currentScene, SceneEnterSaveLoadFromGame);
  for (std::uint32_t pixel : backend.LastFrame()) ASSERT_EQ(pixel, 0xFF000000u);
  const Bytes screenshot = ReadBytes(ScreenshotPath());
  ASSERT_FALSE(screenshot.empty());

  const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
  while (!(currentScene == SceneSaveLoadFromGame && sceneReady == 1)) {
    Frame();
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  }
  ASSERT_EQ(screen->WriteSaveFile(0), S_OK);
  ASSERT_EQ(screen->WriteSaveFile(1), S_OK);
  for (int slot : {0, 1}) {
    const Bytes file = ReadBytes(SavePath(slot));
    EXPECT_EQ(Bytes(file.begin() + 1024, file.end()), screenshot) << slot;
  }
  currentScene = SceneGameResumed;
  Frame();
  EXPECT_EQ(manager->saveLoad, nullptr);
  EXPECT_FALSE(std::filesystem::exists(ScreenshotPath()));
}

// Whatever step of the capture fails, no surface or texture is kept and no
// screenshot is left, so the visit's saves carry the default thumbnail; a
// screenshot that cannot be read back is reported.
TEST_F(SaveScreenTest, FailedCaptureLeavesNoScreenshotAndHoldsNothing) {
  IDirect3DDevice9* device = GetGraphicsDevice().device;
  struct Case {
    const char* name;
    std::uint32_t failingGrab;  // the nth back-buffer grab fails, 0 none
    FileStep step;              // the failing file step
    int nth;                    // 0: none
    bool message;
  };
  const Case cases[] = {
      {"first grab", 1, FileStep::Write, 0, false},
      {"second grab", 2, FileStep::Write, 0, false},
      {"first save", 0, FileStep::OpenForWriting, 1, false},
      {"read back", 0, FileStep::OpenForReading, 1, true},
      {"second save", 0, FileStep::OpenForWriting, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.ClearMessageBoxes();
    WriteBytes(ScreenshotPath(), Bytes(100, 1));  // an old screenshot goes too
    device->FailBackBufferGrab(c.failingGrab);
    int seen = 0;
    SetFileFaultHook([&](FileStep step, const std::string&) { return c.nth != 0 && step == c.step && ++seen == c.nth; });
    device->BeginScene();
    DrawQuarters();
    EXPECT_EQ(CaptureThumbnail(GetThumbnailSurface(), programDir), E_FAIL);
    device->EndScene();
    SetFileFaultHook(nullptr);
    device->FailBackBufferGrab(0);
    EXPECT_EQ(GetThumbnailSurface(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(ScreenshotPath()));
    const auto boxes = backend.MessageBoxes();
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(boxes[0].text, "TEMP.DATの取得に失敗しました");
      EXPECT_EQ(boxes[0].caption, "ERROR");
    }
  }
  OpenScreen(SceneEnterSaveLoadFromGame);
  ASSERT_EQ(screen->WriteSaveFile(0), S_OK);
  const Bytes file = ReadBytes(SavePath(0));
  EXPECT_EQ(Bytes(file.begin() + 1024, file.end()),
            Bytes(screen->defaultThumbnail, screen->defaultThumbnail + screen->defaultThumbnailSize));
}

}  // namespace
