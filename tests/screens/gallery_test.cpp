#include <gtest/gtest.h>

#include <initializer_list>

#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "platform/dinput8.h"
#include "screen_fixture.h"
#include "text/text_caption.h"

namespace {

// Screen points inside the controls.
constexpr std::int32_t kBack[2] = {690, 50};
constexpr std::int32_t kUp[2] = {745, 154};
constexpr std::int32_t kDown[2] = {745, 546};
constexpr std::int32_t kPrevious[2] = {619, 34};
constexpr std::int32_t kNext[2] = {764, 34};
constexpr std::int32_t kClose[2] = {680, 34};
constexpr std::int32_t kVoice[2] = {740, 574};

class GalleryTest : public ScreenFixture {
 protected:
  void Unlock(std::initializer_list<int> pictures, bool isNew = false) {
    for (int n : pictures) {
      galleryEntries[n].unlocked = 1;
      galleryEntries[n].isNew = isNew ? 1 : 0;
    }
  }
  void EnterGallery() { Enter(SceneEnterGallery, SceneGallery); }
  GalleryScreen& gallery() { return *manager->gallery; }

  static std::int32_t CellX(int cell) { return 124 + 168 * (cell % 4); }
  static std::int32_t CellY(int cell) { return 206 + 144 * (cell / 4); }
  void ClickAt(const std::int32_t (&point)[2]) { Click(point[0], point[1]); }
  void ClickCell(int cell) { Click(CellX(cell), CellY(cell)); }

  // Waits for the viewer to show its picture with the interface.
  void UntilViewing() {
    ASSERT_TRUE(FramesUntil([&] { return gallery().state == GalleryScreen::kViewing; }, 300));
  }
  void UntilGrid() {
    ASSERT_TRUE(FramesUntil([&] { return gallery().state == GalleryScreen::kGrid; }, 300));
  }
  void OpenCell(int cell) {
    ClickCell(cell);
    ASSERT_EQ(gallery().state, GalleryScreen::kOpening);
    UntilViewing();
  }
  // The action sound is started (and, never pumped, keeps playing).
  bool ActionSoundStarted() { return GetMenuSound().seDrivers[kMenuSoundActionIndex].IsPlaying() == 1; }

  static constexpr int kMenuSoundActionIndex = 0;
};

TEST_F(GalleryTest, LockedCellLightsButItsReleaseOpensNothing) {
  Unlock({1});
  EnterGallery();
  Hover(CellX(0), CellY(0));
  EXPECT_EQ(gallery().hoverId, 0);
  EXPECT_FLOAT_EQ(gallery().frames[0].vTop * 1024.0f, 164.0f);  // the lit frame
  Press(CellX(0), CellY(0));
  EXPECT_EQ(gallery().cellPressed, 0);
  Release(CellX(0), CellY(0));
  EXPECT_EQ(gallery().cellPressed, -1);
  Frames(70);
  EXPECT_EQ(gallery().state, GalleryScreen::kGrid);
  EXPECT_FALSE(ActionSoundStarted());
  EXPECT_EQ(fadeMask.colour[3], 0.0f);

  // The unlocked cell beside it opens, with the action sound.
  ClickCell(1);
  EXPECT_EQ(gallery().state, GalleryScreen::kOpening);
  EXPECT_EQ(gallery().item, 1);
  EXPECT_TRUE(ActionSoundStarted());
}

TEST_F(GalleryTest, NewBadgeIsClearedByOpeningAndByPreviousOrNext) {
  Unlock({0, 1, 2}, true);
  EnterGallery();
  for (int cell : {0, 1, 2}) EXPECT_EQ(gallery().newBadges[cell].colour[3], 1.0f) << cell;
  EXPECT_EQ(gallery().newBadges[3].colour[3], 0.0f);

  OpenCell(1);
  EXPECT_EQ(galleryEntries[1].isNew, 0);
  EXPECT_EQ(gallery().newBadges[1].colour[3], 0.0f);
  ClickAt(kNext);
  UntilViewing();
  EXPECT_EQ(gallery().item, 2);
  EXPECT_EQ(galleryEntries[2].isNew, 0);
  EXPECT_EQ(galleryEntries[0].isNew, 1);
  ClickAt(kPrevious);
  UntilViewing();
  ClickAt(kPrevious);
  UntilViewing();
  EXPECT_EQ(gallery().item, 0);
  EXPECT_EQ(galleryEntries[0].isNew, 0);

  ClickAt(kClose);
  UntilGrid();
  Frame();
  for (int cell : {0, 1, 2}) EXPECT_EQ(gallery().newBadges[cell].colour[3], 0.0f) << cell;
}

TEST_F(GalleryTest, PreviousAndNextSearchTheUnlockedPicturesRoundTheEnds) {
  struct Step {
    const std::int32_t* button;
    int expected;
  };
  Unlock({5});
  EnterGallery();
  OpenCell(5);
  // One picture unlocked: both reopen it.
  for (const Step& step : {Step{kNext, 5}, Step{kPrevious, 5}}) {
    Click(step.button[0], step.button[1]);
    EXPECT_EQ(gallery().state, GalleryScreen::kSwitching);
    UntilViewing();
    EXPECT_EQ(gallery().item, step.expected);
  }
  // From 0 previous wraps to the highest, from 51 next to the lowest.
  Unlock({0, 20, 51});
  const Step steps[] = {{kPrevious, 0}, {kPrevious, 51}, {kNext, 0},  {kNext, 5},
                        {kNext, 20},    {kNext, 51},     {kPrevious, 20}};
  for (const Step& step : steps) {
    Click(step.button[0], step.button[1]);
    UntilViewing();
    EXPECT_EQ(gallery().item, step.expected);
  }
}

TEST_F(GalleryTest, ArrowsKeepTheRowWithin0To10) {
  Unlock({1, 6}, true);
  EnterGallery();
  ClickAt(kUp);  // not shown at row 0
  EXPECT_EQ(gallery().scrollRow, 0);
  EXPECT_EQ(gallery().newBadges[1].colour[3], 1.0f);
  EXPECT_EQ(gallery().newBadges[2].colour[3], 0.0f);
  // The badges follow the pictures the rows show.
  ClickAt(kDown);
  Frame();
  EXPECT_EQ(gallery().newBadges[1].colour[3], 0.0f);  // picture 5
  EXPECT_EQ(gallery().newBadges[2].colour[3], 1.0f);  // picture 6
  ClickAt(kUp);
  // Each unlocked cell shows its picture's place in its thumbnail atlas:
  // 1024 pixels square for pictures 0 to 47, 512 for the others.
  struct Thumbnail {
    int row, cell;
    float x, y;
    std::uint8_t atlas;
  };
  const Thumbnail thumbnails[] = {{5, 0, 320, 480, 1}, {10, 7, 800, 840, 1}, {10, 8, 0, 0, 2}, {10, 11, 0, 360, 2}};
  for (const Thumbnail& t : thumbnails) Unlock({4 * t.row + t.cell});
  for (int row = 1; row <= 10; ++row) {
    ClickAt(kDown);
    EXPECT_EQ(gallery().scrollRow, row);
    for (const Thumbnail& t : thumbnails) {
      if (t.row != row) continue;
      SCOPED_TRACE(4 * t.row + t.cell);
      const float size = t.atlas == 1 ? 1024.0f : 512.0f;
      EXPECT_EQ(galleryEntries[4 * t.row + t.cell].atlas, t.atlas);
      EXPECT_FLOAT_EQ(gallery().thumbnails[t.cell].uLeft * size, t.x);
      EXPECT_FLOAT_EQ(gallery().thumbnails[t.cell].vTop * size, t.y);
      EXPECT_FLOAT_EQ(gallery().thumbnails[t.cell].uRight * size, t.x + 160);
    }
  }
  ClickAt(kDown);  // not shown at row 10
  EXPECT_EQ(gallery().scrollRow, 10);
  ClickAt(kUp);
  EXPECT_EQ(gallery().scrollRow, 9);
  // A press moved off the arrow before its release scrolls nothing.
  Hover(kUp[0], kUp[1]);
  Press(kUp[0], kUp[1]);
  Release(kUp[0] - 60, kUp[1]);
  EXPECT_EQ(gallery().scrollRow, 9);
}

TEST_F(GalleryTest, PreviousAndNextLeaveThePictureOnTheGridsBottomRow) {
  Unlock({0, 30});
  EnterGallery();
  OpenCell(0);
  ClickAt(kNext);
  UntilViewing();
  EXPECT_EQ(gallery().item, 30);
  ClickAt(kClose);
  UntilGrid();
  EXPECT_EQ(gallery().scrollRow, 5);  // rows 5 to 7: picture 30 in the bottom row

  // Opened from the grid, the rows stay as they were.
  OpenCell(30 - 4 * 5);
  EXPECT_EQ(gallery().item, 30);
  ClickAt(kClose);
  UntilGrid();
  EXPECT_EQ(gallery().scrollRow, 5);

  OpenCell(10);
  ClickAt(kPrevious);
  UntilViewing();
  EXPECT_EQ(gallery().item, 0);
  EXPECT_EQ(gallery().scrollRow, 0);
}

TEST_F(GalleryTest, EscapeHidesTheInterfaceAndNoButtonReactsWhileHiddenOrDuringVoices) {
  Unlock({0});
  EnterGallery();
  OpenCell(0);
  // Right of the next button the close picture's far end takes no press.
  Click(790, kClose[1]);
  EXPECT_EQ(gallery().state, GalleryScreen::kViewing);
  // A press on a button that the interface hides is dropped: its release,
  // and the interface shown again, act on nothing.
  for (const std::int32_t* button : {kClose, kNext, kVoice}) {
    Hover(button[0], button[1]);
    Press(button[0], button[1]);
    TapKey(DIK_ESCAPE);
    EXPECT_EQ(gallery().uiHidden, 1);
    Release(button[0], button[1]);
    Frame();  // a key down right after its release is held, not pressed
    TapKey(DIK_ESCAPE);
    Frame();
    EXPECT_EQ(gallery().uiHidden, 0);
    EXPECT_EQ(gallery().state, GalleryScreen::kViewing);
    EXPECT_EQ(gallery().voicePlaying, 0);
  }
  Hover(400, 300);

  TapKey(DIK_ESCAPE);
  EXPECT_EQ(gallery().uiHidden, 1);
  ClickAt(kClose);
  ClickAt(kNext);
  ClickAt(kVoice);
  EXPECT_EQ(gallery().state, GalleryScreen::kViewing);
  EXPECT_EQ(gallery().voicePlaying, 0);
  TapKey(DIK_ESCAPE);
  EXPECT_EQ(gallery().uiHidden, 0);

  ClickAt(kVoice);
  ASSERT_EQ(gallery().voicePlaying, 1);
  EXPECT_EQ(gallery().iconShown, 1);  // the press icon stays through the voices
  TapKey(DIK_ESCAPE);  // still toggles
  EXPECT_EQ(gallery().uiHidden, 1);
  EXPECT_EQ(gallery().iconShown, 1);
  TapKey(DIK_ESCAPE);
  ClickAt(kClose);
  ClickAt(kNext);
  EXPECT_EQ(gallery().state, GalleryScreen::kViewing);
  EXPECT_EQ(gallery().item, 0);
}

// The clips of a picture follow each other 30 frames after the one before
// has ended, each asked for once the gap is over; then the sequence ends and
// the buttons work again.
TEST_F(GalleryTest, VoiceClipsPlayThirtyFramesApart) {
  Unlock({0});  // picture 0 has three clips
  EnterGallery();
  OpenCell(0);
  ClickAt(kVoice);
  const VorbisDriver& voice = *GetMenuSound().voiceDriver;
  // A clip has ended once its thread has closed the driver.
  auto closed = [&] { return !voice.HasDecodeThread() && voice.State() == DriverClosed; };
  ASSERT_TRUE(FramesUntil([&] { return gallery().voiceIndex == 1; }, 5));
  for (int clip = 1; clip < 3; ++clip) {
    SCOPED_TRACE(clip);
    EXPECT_TRUE(voice.HasDecodeThread());
    ASSERT_TRUE(PumpUntil(closed));
    int frames = 0;
    while (gallery().voiceIndex == clip && frames < 200) {
      Frame();
      ++frames;
    }
    // The 30 frames of the gap, the last of which asks for the clip's
    // entry, then the frame that finds it loaded and plays it.
    EXPECT_EQ(frames, 31);
  }
  ASSERT_TRUE(PumpUntil(closed));
  Frame();
  EXPECT_EQ(gallery().voicePlaying, 0);
  EXPECT_EQ(gallery().iconShown, 0);
  EXPECT_EQ(galleryVoiceRequest, -1);
  ClickAt(kClose);
  EXPECT_EQ(gallery().state, GalleryScreen::kFadingOut);
  // The picture fades out, still seen half-way through.
  Frames(29);
  EXPECT_NE(DrawScreen()[300 * 800 + 400], 0xFF000000u);
}

// A picture larger than the screen shows its own pixels one to one, at the
// place that leaves the part it is shown for on the screen.
TEST_F(GalleryTest, LargePicturesShowTheirPixelsOneToOneAtTheirPlaces) {
  struct Row {
    int picture;
    float x, y, width, height;
  };
  const Row rows[] = {{7, -224, 0, 1024, 600},  {8, -334, 0, 1134, 600},  {40, 0, -145, 800, 1024},
                      {48, -334, 0, 1135, 600}, {49, 0, 0, 1171, 600}, {50, 0, 0, 800, 600}};
  Unlock({0});
  for (const Row& r : rows) Unlock({r.picture});
  EnterGallery();
  OpenCell(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.picture);
    ClickAt(kNext);
    UntilViewing();
    ASSERT_EQ(gallery().item, r.picture);
    const Sprite& picture = *gallery().viewerPicture;
    ASSERT_NE(picture.holder->texture, nullptr);
    EXPECT_EQ(picture.position[0], r.x);
    EXPECT_EQ(picture.position[1], r.y);
    EXPECT_EQ(picture.size[0], r.width);
    EXPECT_EQ(picture.size[1], r.height);
    EXPECT_FLOAT_EQ((picture.uRight - picture.uLeft) * static_cast<float>(picture.holder->texture->Width()), r.width);
    EXPECT_FLOAT_EQ((picture.vBottom - picture.vTop) * static_cast<float>(picture.holder->texture->Height()), r.height);
  }
}

// Every opening frees the picture shown before: its texture is released.
TEST_F(GalleryTest, ManyOpeningsFreeEachPicture) {
  Unlock({0, 1});
  EnterGallery();
  OpenCell(0);
  for (int opening = 0; opening < 50; ++opening) {
    IDirect3DTexture9* shown = gallery().viewerPicture->holder->texture;
    ASSERT_NE(shown, nullptr);
    shown->AddRef();
    ClickAt(kNext);
    UntilViewing();
    ASSERT_EQ(shown->Release(), 0u) << "opening " << opening << " kept the picture before";
  }
  EXPECT_EQ(galleryPictureRequest, -1);
}

// Pictures that did not decode leave their holders empty: the quads draw
// untextured, the viewer picture not at all, and the screen goes on.
TEST_F(GalleryTest, PicturesThatDidNotDecodeLeaveTheScreenWorking) {
  Unlock({0, 1});
  EnterGallery();
  for (int t = 0; t < 3; ++t) gallery().textures[t].Release();
  DrawScreen();
  OpenCell(0);
  gallery().viewerPicture->holder->Release();
  const std::vector<std::uint32_t>& frame = DrawScreen();
  EXPECT_EQ(frame[300 * 800 + 400], 0xFF000000u);  // no picture over the black
  ClickAt(kNext);
  UntilViewing();
  EXPECT_EQ(gallery().item, 1);
}

TEST_F(GalleryTest, BackButtonLeavesForTheTitleAfterItsFade) {
  EnterGallery();
  ASSERT_NE(manager->scenario->galleryCaption, nullptr);
  ClickAt(kBack);
  EXPECT_EQ(gallery().exitCounter, 1);  // counted in the frame of the release
  EXPECT_EQ(gallery().iconShown, 1);
  ASSERT_TRUE(FramesUntil([] { return currentScene == SceneEnterTitle; }, 100));
  EXPECT_EQ(fadeMask.colour[3], 1.0f);
  Frame();
  EXPECT_EQ(manager->gallery, nullptr);
  EXPECT_EQ(manager->scenario->galleryCaption, nullptr);
}

TEST_F(GalleryTest, GridWithBadgesAndTheViewerOfPicture8MatchTheirImages) {
  Unlock({0, 2, 5, 8, 9});
  Unlock({1, 10}, true);
  EnterGallery();
  Hover(CellX(5), CellY(5));
  EXPECT_EQ(CompareScreen("gallery/grid"), "");

  OpenCell(8);
  Hover(400, 300);
  EXPECT_EQ(CompareScreen("gallery/viewer8"), "");
  ASSERT_NE(manager->scenario->galleryCaption, nullptr);
  EXPECT_GT(manager->scenario->galleryCaption->letterCount, 0u);  // the title of picture 8
}

}  // namespace
