#include <gtest/gtest.h>

#include "drawables/mask.h"
#include "screen_fixture.h"
#include "screens/menu_sound_request.h"
#include "text/text_caption.h"

namespace {

constexpr std::int32_t kBack[2] = {690, 50};
constexpr std::int32_t kPlay[2] = {400, 104};
constexpr std::int32_t kNowhere[2] = {400, 20};  // on no control

class MusicRoomTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // Runs after the base set-up, because the tests reach the room through the manager.
    Enter(SceneEnterMusicRoom, SceneMusicRoom);
  }
  // Dereferences the manager's pointer, so it must not be called once leaving has set that pointer
  // to null.
  MusicRoomScreen& room() { return *manager->musicRoom; }

  static std::int32_t TrackX(int t) { return t < 13 ? 200 : 560; }
  // Rows are 32 pixels apart and the second column starts again at the top: track 20 is row 7, so
  // y = 164 + 32 * 7 = 388, with x = 560.
  static std::int32_t TrackY(int t) { return 164 + 32 * (t < 13 ? t : t - 13); }
  void ClickTrack(int t) { Click(TrackX(t), TrackY(t)); }
  void ClickAt(const std::int32_t (&point)[2]) { Click(point[0], point[1]); }

  // Clicks track t and runs until its stream plays.
  void StartTrack(int t) {
    ClickTrack(t);
    // The click just queues the start; startPending drops to 0 within a few frames, and the driver
    // is checked after that.
    ASSERT_TRUE(FramesUntil([&] { return room().startPending == 0; }, 10));
    ASSERT_EQ(room().selectedTrack, t);
    ASSERT_TRUE(MusicDriver().HasDecodeThread());
  }
  // Looks the driver up by currentBgm on every call, so the result follows that index when it
  // changes.
  static VorbisDriver& MusicDriver() { return GetMenuSound().bgmDrivers[GetMenuSound().currentBgm]; }

  // Track icon t's cell: 0 selected or playing, 1 normal, 2 lit.
  int IconCell(int t) { return static_cast<int>((room().trackIcons[t].uLeft * 1024.0f - 368.0f) / 36.0f + 0.5f); }
  // The play/stop button shows the picture of a playing track.
  bool PlayButtonShowsPlaying() { return room().playButton->vTop == 0.0f; }
  // Samples the first colour component of the first letter: 1.0 is white, while an idle title has
  // 0.62.
  bool TitleWhite(int t) { return manager->scenario->trackTitles[t].letters[0].colour[0] == 1.0f; }
};

TEST_F(MusicRoomTest, TitlesAreLaidOutGreyFromTheScript) {
  ASSERT_NE(manager->scenario->trackTitles, nullptr);
  // Both ends of the left column and the top of the right one, where the x position switches, plus
  // track 24.
  for (int t : {0, 12, 13, 24}) {
    const TextCaption& title = manager->scenario->trackTitles[t];
    EXPECT_GT(title.letterCount, 0u) << t;
    EXPECT_FLOAT_EQ(title.letters[0].colour[0], 0.62f) << t;
    EXPECT_EQ(title.x, t < 13 ? 72.0f : 432.0f) << t;
  }
  EXPECT_EQ(room().playButton->visible, 1);
  EXPECT_EQ(room().selectedTrack, -1);
}

TEST_F(MusicRoomTest, SelectedTitleStaysWhiteWhileAnotherIsHovered) {
  StartTrack(3);
  // A title takes the pointer over its whole row, down to its last pixels.
  Hover(TrackX(5), TrackY(5) + 12);
  EXPECT_EQ(room().hoverTrack, 5);
  Hover(TrackX(5), TrackY(5));
  EXPECT_EQ(room().hoverTrack, 5);
  EXPECT_TRUE(TitleWhite(3));
  EXPECT_TRUE(TitleWhite(5));
  EXPECT_FALSE(TitleWhite(4));
  EXPECT_EQ(IconCell(3), 0);
  EXPECT_EQ(IconCell(5), 2);
  Hover(kNowhere[0], kNowhere[1]);
  EXPECT_EQ(room().hoverTrack, -1);
  EXPECT_TRUE(TitleWhite(3));
  EXPECT_FALSE(TitleWhite(5));
}

TEST_F(MusicRoomTest, PressMovedOffBeforeItsReleaseKeepsTheSelection) {
  StartTrack(3);
  Hover(TrackX(20), TrackY(20));
  Press(TrackX(20), TrackY(20));
  EXPECT_EQ(room().pressedTrack, 20);
  EXPECT_TRUE(TitleWhite(20));
  EXPECT_EQ(IconCell(3), 1);  // the selection's icon goes normal while the press runs
  // Letting go off the pressed track cancels the press: pressedTrack returns to 3 and no start is
  // queued.
  Release(kNowhere[0], kNowhere[1]);
  EXPECT_EQ(room().pressedTrack, 3);
  EXPECT_EQ(room().selectedTrack, 3);
  EXPECT_EQ(room().startPending, 0);
  EXPECT_EQ(IconCell(3), 0);  // playing: the selected cell again
  // The titles are checked one frame after the release, unlike the icon above.
  Frame();
  EXPECT_FALSE(TitleWhite(20));
  EXPECT_TRUE(TitleWhite(3));
}

TEST_F(MusicRoomTest, ReleaseOnTheSelectedTrackDoesNothing) {
  StartTrack(3);
  Hover(TrackX(3), TrackY(3));
  Press(TrackX(3), TrackY(3));
  EXPECT_EQ(room().trackPressActive, 0);
  Release(TrackX(3), TrackY(3));
  EXPECT_EQ(room().startPending, 0);
  EXPECT_EQ(musicTrackSlot, -1);
  EXPECT_EQ(room().hoverTrack, -1);  // it takes no hover either
}

// Track 0 is a song that plays once: when it has ended and its driver closed,
// the room shows no track playing, and the play button starts it again.
TEST_F(MusicRoomTest, TrackThatPlaysOnceEndsAndThePlayButtonRestartsIt) {
  StartTrack(0);
  EXPECT_EQ(MusicDriver().GetLoopMode(), 0);
  EXPECT_EQ(GetMenuSound().bgmVolume[GetMenuSound().currentBgm], 100);  // the song's own volume
  EXPECT_TRUE(PlayButtonShowsPlaying());
  ASSERT_TRUE(PumpUntil([] { return !MusicDriver().HasDecodeThread(); }));
  Hover(kNowhere[0], kNowhere[1]);
  EXPECT_EQ(room().playing, 0);
  EXPECT_FALSE(PlayButtonShowsPlaying());
  EXPECT_EQ(IconCell(0), 1);

  ClickAt(kPlay);
  ASSERT_TRUE(FramesUntil([&] { return room().startPending == 0; }, 10));
  EXPECT_EQ(room().playing, 1);
  EXPECT_TRUE(MusicDriver().HasDecodeThread());
  Hover(kNowhere[0], kNowhere[1]);
  EXPECT_TRUE(PlayButtonShowsPlaying());
  EXPECT_EQ(IconCell(0), 0);

  // A press taken off the button before its release changes nothing.
  Hover(kPlay[0], kPlay[1]);
  Press(kPlay[0], kPlay[1]);
  EXPECT_FALSE(PlayButtonShowsPlaying());
  Release(kNowhere[0], kNowhere[1]);
  EXPECT_EQ(room().playing, 1);
  EXPECT_TRUE(PlayButtonShowsPlaying());
  EXPECT_EQ(IconCell(0), 0);

  // And stops it.
  ClickAt(kPlay);
  EXPECT_EQ(room().playing, 0);
  EXPECT_FALSE(MusicDriver().HasDecodeThread());
  EXPECT_FALSE(PlayButtonShowsPlaying());
}

// A looping track loops from its music's table point and starts at its full
// volume, with no fade-in to hear.
TEST_F(MusicRoomTest, LoopingTrackLoopsFromItsTablePoint) {
  struct Row {
    int track;
    int music;
  };
  for (const Row row : {Row{13, 12}, Row{7, 10}}) {
    SCOPED_TRACE(row.track);
    StartTrack(row.track);
    EXPECT_EQ(MusicDriver().GetLoopMode(), 1);
    EXPECT_EQ(MusicDriver().LoopStart(), BgmLoopTable[row.music]);
    EXPECT_EQ(GetMenuSound().bgmVolume[GetMenuSound().currentBgm], 80);
    // The first sound of the track is at its full volume (no fade-in).
    ASSERT_TRUE(PumpUntil([&] { return MusicDriver().GetVolume() > 0.0f; }));
    EXPECT_FLOAT_EQ(MusicDriver().GetVolume(), 0.8f);
  }
}

TEST_F(MusicRoomTest, BackButtonRequestsOneHoverSoundUntilThePointerLeavesIt) {
  const VorbisDriver& hover = GetMenuSound().seDrivers[kMenuSoundHover];
  Hover(kBack[0], kBack[1]);
  EXPECT_EQ(room().hoverId, MusicRoomScreen::kBackButtonId);
  EXPECT_EQ(hover.State(), DriverPlaying);
  // The first sound has to finish, or a repeated request could not be told from the one still
  // playing.
  ASSERT_TRUE(PumpUntil([&] { return hover.State() != DriverPlaying; }));
  Frames(10);
  EXPECT_NE(hover.State(), DriverPlaying);
  // The play button has no hover sound; back again after leaving, one more.
  Hover(kNowhere[0], kNowhere[1]);
  EXPECT_EQ(room().hoverId, -1);
  Hover(kBack[0], kBack[1]);
  EXPECT_EQ(hover.State(), DriverPlaying);
}

TEST_F(MusicRoomTest, LeavingStopsTheMusicAfterTheFade) {
  StartTrack(3);
  ClickAt(kBack);
  EXPECT_EQ(room().exitCounter, 1);
  EXPECT_EQ(room().backPressed, 1);  // the press icon stays drawn
  Frames(59);
  EXPECT_NE(currentScene, SceneEnterTitle);
  EXPECT_TRUE(MusicDriver().HasDecodeThread());
  EXPECT_NEAR(fadeMask.colour[3], 1.0f, 1e-5f);
  Frame();
  EXPECT_EQ(currentScene, SceneEnterTitle);
  EXPECT_FALSE(MusicDriver().HasDecodeThread());
  EXPECT_EQ(GetMenuSound().bgmData[0], nullptr);
  EXPECT_EQ(GetMenuSound().bgmData[1], nullptr);
  Frame();
  EXPECT_EQ(manager->musicRoom, nullptr);
  EXPECT_EQ(manager->scenario->trackTitles, nullptr);
  // The title's own music: music 10 looping from its point, at volume 60.
  ASSERT_TRUE(FramesUntil([] { return MusicDriver().HasDecodeThread(); }));
  EXPECT_EQ(MusicDriver().GetLoopMode(), 1);
  EXPECT_EQ(MusicDriver().LoopStart(), BgmLoopTable[10]);
  EXPECT_EQ(GetMenuSound().bgmVolume[GetMenuSound().currentBgm], 60);
}

TEST_F(MusicRoomTest, PlayingRoomMatchesItsImage) {
  // Track 7 plays in the left column while 15 is hovered in the right, so one image covers both
  // states.
  StartTrack(7);
  Hover(TrackX(15), TrackY(15));
  EXPECT_EQ(CompareScreen("music_room/playing"), "");
}

}  // namespace
