// The settings screen's controls through scripted input: the close by entry,
// the release outside, the sliders, the defaults, the option groups and
// their captions, the popup's lock on the controls, and the levels reaching
// the game's sound.
#include <cstdlib>
#include <vector>

#include "config_fixture.h"
#include "drawables/mask.h"
#include "drawables/square2d.h"
#include "sound/ogg_maker.h"
#include "scenario/stage_state.h"
#include "text/text_caption.h"

namespace {

// Pointer places on the controls.
constexpr int kDefaultsX = 100, kDefaultsY = 290;
constexpr int kPopupX = 650, kPopupY = 400;
constexpr int kCloseX = 650, kCloseY = 50;
constexpr int kSeKnobY = 175, kBgmKnobY = 222;
constexpr int kKnobAtLevel8X = 260;

float AtlasV(float pixel) { return pixel / 1024.0f; }

class ConfigScreenTest : public ConfigFixture {
 protected:
  // The text option captions as ShowOptionCaptions lays string `index` out.
  std::uint32_t LettersOfString(std::uint32_t index) {
    TextCaption caption;
    caption.LayOutText(Scenario().ScriptString(index), Scenario().scriptEnd, 40, 488);
    return caption.letterCount;
  }
};

// Entered from the title the close button shows its title picture and leads
// back there; from the game its own, and back to the game. The exit fades
// to black over 60 frames and puts the shadow offset back.
TEST_F(ConfigScreenTest, CloseLeadsBackWhereTheScreenWasEnteredFrom) {
  struct Case {
    bool fromGame;
    float pictureTop;
    std::int32_t next;
  };
  // The game first: its scene runs at once, so the next entry starts afresh.
  const Case cases[] = {{true, 936.0f, SceneGameResumed}, {false, 600.0f, SceneEnterTitle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromGame ? "from the game" : "from the title");
    EnterSettings(c.fromGame);
    EXPECT_FLOAT_EQ(Screen().closeButton->vTop, AtlasV(c.pictureTop));
    Frame(kCloseX, kCloseY);
    EXPECT_FLOAT_EQ(Screen().closeButton->uLeft, AtlasV(184.0f));  // lit while hovered

    scriptOffsetShadow = 321;
    stageState.scriptOffset = 0;
    Frame(kCloseX, kCloseY, true);
    EXPECT_EQ(Screen().iconShown, 1);
    EXPECT_FLOAT_EQ(Screen().pressIcon->position[0], 603.0f);
    Frame(kCloseX, kCloseY);
    EXPECT_EQ(Screen().exitCounter, 1);
    int frames = 1;
    while (currentScene == (c.fromGame ? SceneConfigFromGame : SceneConfig) && frames < 100) {
      Frame(0, 0, true);  // nothing reacts while the screen closes
      ++frames;
    }
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(currentScene, c.next);
    EXPECT_EQ(fadeMask.colour[3], 1.0f);
    EXPECT_EQ(stageState.scriptOffset, 321u);
    EXPECT_EQ(previewPopupState, 0);
    Frame();
    EXPECT_EQ(manager->config, nullptr);
  }
}

// A press on a button and a release beside it: nothing happens, the icon
// goes and the button is unlit.
TEST_F(ConfigScreenTest, ReleaseOutsideAButtonChangesNothing) {
  struct Case {
    const char* name;
    int x, y;
    std::int32_t ConfigScreen::*pressed;
    Square2D* ConfigScreen::*button;
  };
  const Case cases[] = {
      {"defaults", kDefaultsX, kDefaultsY, &ConfigScreen::defaultsPressed, &ConfigScreen::defaultsButton},
      {"popup", kPopupX, kPopupY, &ConfigScreen::popupPressed, &ConfigScreen::popupButton},
      {"close", kCloseX, kCloseY, &ConfigScreen::closePressed, &ConfigScreen::closeButton},
  };
  seLevel = 3;
  textOptionA = 0;
  EnterSettings(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame(c.x, c.y);
    Frame(c.x, c.y, true);
    EXPECT_EQ(Screen().*c.pressed, 1);
    Frame(c.x, c.y + 60, true);
    Frame(c.x, c.y + 60);
    EXPECT_EQ(Screen().*c.pressed, -1);
    EXPECT_EQ(Screen().iconShown, 0);
    EXPECT_FLOAT_EQ((Screen().*c.button)->uLeft, 0.0f);
    EXPECT_EQ(seLevel, 3);
    EXPECT_EQ(textOptionA, 0);
    EXPECT_EQ(previewPopupState, 0);
    EXPECT_EQ(Screen().exitCounter, -1);
  }
}

// The knob takes the lowest level whose cell holds x + 4; off the slider it
// stays, the drag going on until the release. Each new level asks for the
// hover sound once.
TEST_F(ConfigScreenTest, DraggedKnobTakesTheLevelUnderThePointer) {
  EnterSettings(false);
  ConfigScreen& screen = Screen();
  int sounds = 0;
  auto step = [&](int x, int y, bool down) {
    Input(x, y, down);
    screen.sePending = 0;
    screen.HandleVolumeSliders();
    if (screen.sePending != 0 && screen.seIndex == 2) ++sounds;
  };
  step(kKnobAtLevel8X, kSeKnobY, false);
  step(kKnobAtLevel8X, kSeKnobY, true);
  ASSERT_EQ(screen.dragSlider, 0);
  EXPECT_FLOAT_EQ(screen.pressIcon->position[1], 164.0f);  // at the SE label
  sounds = 0;

  struct Move {
    int x, y;
    std::int32_t level;
    int sounds;  // hover sounds so far
  };
  const Move moves[] = {
      {226, 170, 1, 1}, {226, 170, 1, 1}, {229, 170, 1, 1}, {182, 170, 0, 2}, {299, 170, 10, 3},
      {181, 170, 10, 3}, {300, 170, 10, 3}, {226, 190, 10, 3}, {226, 163, 10, 3}, {226, 188, 1, 4},
  };
  for (const Move& m : moves) {
    step(m.x, m.y, true);
    EXPECT_EQ(seLevel, m.level) << m.x << "," << m.y;
    EXPECT_EQ(sounds, m.sounds) << m.x << "," << m.y;
    EXPECT_EQ(screen.dragSlider, 0);
  }
  EXPECT_FLOAT_EQ(screen.volumeKnobs[0].position[0], 193.0f);
  // Swept along the slider, the knob stands over each level's mark in turn.
  std::vector<float> knobXs;
  for (int x = 182; x <= 299; ++x) {
    step(x, 170, true);
    const float knobX = screen.volumeKnobs[0].position[0];
    if (knobXs.empty() || knobXs.back() != knobX) knobXs.push_back(knobX);
  }
  EXPECT_EQ(knobXs, (std::vector<float>{186, 193, 201, 209, 217, 224, 231, 239, 247, 255, 263}));
  step(299, 170, false);  // the release frame still moves the knob
  EXPECT_EQ(seLevel, 10);
  EXPECT_EQ(screen.dragSlider, -1);
  EXPECT_EQ(screen.iconShown, 0);
  EXPECT_EQ(bgmLevel, 8);

  step(kKnobAtLevel8X, kBgmKnobY, false);
  step(kKnobAtLevel8X, kBgmKnobY, true);
  step(182, 215, true);
  EXPECT_EQ(bgmLevel, 0);
  EXPECT_EQ(screen.hoverId, 12);
  EXPECT_FLOAT_EQ(screen.volumeKnobs[1].position[1], 212.0f);
}

// The knobs start at the stored levels, one out of range at the nearer end;
// the defaults put both at 8, the options at auto mode, and lay the
// captions out again though option 1 already shows.
TEST_F(ConfigScreenTest, KnobsFollowTheLevelsAndTheDefaultsRestoreThem) {
  seLevel = 14;
  bgmLevel = -3;
  EnterSettings(false);
  EXPECT_FLOAT_EQ(Screen().volumeKnobs[0].position[0], 263.0f);
  EXPECT_FLOAT_EQ(Screen().volumeKnobs[1].position[0], 186.0f);
  EXPECT_FLOAT_EQ(Screen().volumeKnobs[1].position[1], 212.0f);
  ASSERT_EQ(ConfigScreen::CurrentOption(), 1);
  EXPECT_LT(Screen().previewOption, 0);

  Frame(kDefaultsX, kDefaultsY);
  Frame(kDefaultsX, kDefaultsY, true);
  Frame(kDefaultsX, kDefaultsY);
  EXPECT_EQ(seLevel, 8);
  EXPECT_EQ(bgmLevel, 8);
  EXPECT_EQ(textOptionA, 1);
  EXPECT_EQ(textOptionB, 1);
  EXPECT_EQ(textOptionC, 0);
  EXPECT_FLOAT_EQ(Screen().volumeKnobs[0].position[0], 247.0f);
  EXPECT_FLOAT_EQ(Screen().volumeKnobs[1].position[0], 247.0f);
  EXPECT_EQ(Screen().previewOption, 1);  // positive: laid out in this frame
  EXPECT_EQ(Screen().iconShown, 0);
  Frame(kDefaultsX, kDefaultsY);
  EXPECT_EQ(Screen().previewOption, -1);
}

// Hovering a cell or a mode row shows that option's captions and row
// picture in the same frame and changes no setting; moving off every control
// shows the current option again. Option 3 has one line. A release sets the
// control's own three options.
TEST_F(ConfigScreenTest, HoveredOptionShowsItsCaptionsWithoutChangingTheSettings) {
  struct Case {
    const char* name;
    int x, y;
    std::int32_t option;
    int row;
    float rowPictureTop;
    std::int32_t a, b, c;  // set by a release
  };
  const Case cases[] = {
      {"cell 0", 260, 105, 2, 0, 864.0f, 1, 1, 1}, {"cell 1", 300, 105, 1, 0, 888.0f, 1, 1, 0},
      {"cell 2", 260, 130, 4, 1, 864.0f, 0, 1, 1}, {"cell 3", 300, 130, 3, 1, 888.0f, 0, 0, 1},
      {"mode row 1", 150, 130, 3, 1, 888.0f, 0, 0, 1},
  };
  constexpr std::uint32_t kFirstString[5] = {0, 77, 79, 81, 82};
  textOptionA = 0;
  textOptionB = 1;
  textOptionC = 1;  // option 4
  EnterSettings(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame(c.x, c.y);
    // Positive (laid out in this frame) unless that option already showed.
    ASSERT_EQ(std::abs(Screen().previewOption), c.option);
    if (c.option != 4) {
      EXPECT_EQ(Screen().previewOption, c.option);
    }
    ASSERT_NE(Scenario().optionCaptions, nullptr);
    EXPECT_EQ(Scenario().optionCaptions[0].letterCount, LettersOfString(kFirstString[c.option]));
    EXPECT_GT(Scenario().optionCaptions[0].letterCount, 0u);
    EXPECT_EQ(Scenario().optionCaptions[1].letterCount,
              c.option == 3 ? 0u : LettersOfString(kFirstString[c.option] + 1));
    EXPECT_FLOAT_EQ(Screen().optionRows[c.row].vTop, AtlasV(c.rowPictureTop));
    EXPECT_FLOAT_EQ(Screen().optionRows[1 - c.row].vTop, AtlasV(912.0f));
    EXPECT_FLOAT_EQ(Screen().modeRows[c.row].uLeft, AtlasV(184.0f));
    EXPECT_FLOAT_EQ(Screen().modeRows[1 - c.row].uLeft, 0.0f);
    EXPECT_EQ(textOptionA, 0);
    EXPECT_EQ(textOptionB, 1);
    EXPECT_EQ(textOptionC, 1);

    Frame(700, 560);
    Frame(700, 560);  // a mode row hovered hands back one frame later
    EXPECT_EQ(std::abs(Screen().previewOption), 4);
    EXPECT_EQ(Scenario().optionCaptions[0].letterCount, LettersOfString(82));
    EXPECT_FLOAT_EQ(Screen().optionRows[1].vTop, AtlasV(864.0f));  // cell 2 lit again
    EXPECT_FLOAT_EQ(Screen().modeRows[1].uLeft, AtlasV(184.0f));    // click mode's row
    EXPECT_FLOAT_EQ(Screen().modeRows[0].uLeft, 0.0f);
  }

  // A mode row held down keeps showing its own option.
  Frame(150, 130);
  Frame(150, 130, true);
  Frame(150, 130, true);
  EXPECT_EQ(std::abs(Screen().previewOption), 3);
  EXPECT_FLOAT_EQ(Screen().optionRows[1].vTop, AtlasV(888.0f));
  Frame(700, 560);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame(700, 560);
    textOptionA = textOptionB = textOptionC = -1;  // what no control sets
    Click(c.x, c.y);
    EXPECT_EQ(textOptionA, c.a);
    EXPECT_EQ(textOptionB, c.b);
    EXPECT_EQ(textOptionC, c.c);
  }
}

// While the popup runs (states 1 to 5) no control answers hover or click.
TEST_F(ConfigScreenTest, NoControlAnswersWhileThePopupRuns) {
  seLevel = 3;
  EnterSettings(false);
  ConfigScreen& screen = Screen();
  for (std::int32_t state = 1; state <= 5; ++state) {
    SCOPED_TRACE(state);
    previewPopupState = state;
    const std::int16_t hover = screen.hoverId;
    Input(kDefaultsX, kDefaultsY);
    screen.Update();
    Input(kDefaultsX, kDefaultsY, true);
    screen.Update();
    Input(kDefaultsX, kDefaultsY);
    screen.Update();
    EXPECT_EQ(seLevel, 3);
    EXPECT_EQ(screen.defaultsPressed, -1);
    EXPECT_EQ(screen.hoverId, hover);
    EXPECT_FLOAT_EQ(screen.defaultsButton->uLeft, 0.0f);
  }
  previewPopupState = 0;
}

// A level set on a slider reaches the game's music only when the popup
// opens or the screen closes.
TEST_F(ConfigScreenTest, LevelsReachTheGameOnlyAtThePopupAndTheClose) {
  const std::vector<std::uint8_t> track = MakeOgg(48000 * 4, 0.5f);
  GameSound& game = GetGameSound();
  game.PlayBgm(20, track.data(), static_cast<std::uint32_t>(track.size()), 100, 0);
  VorbisDriver& music = game.bgmDrivers[game.currentBgm];
  ASSERT_TRUE(PumpUntil([&] { return music.GetVolume() == 0.8f; }));
  EnterSettings(true);

  auto drag = [&](int x) {
    const int knobX = static_cast<int>(Screen().volumeKnobs[1].position[0]) + 10;
    Frame(knobX, kBgmKnobY);
    Frame(knobX, kBgmKnobY, true);
    Frame(x, kBgmKnobY, true);
    Frame(x, kBgmKnobY);
  };
  drag(232);  // level 2
  ASSERT_EQ(bgmLevel, 2);
  for (int i = 0; i < 20; ++i) sink.Pump(800);
  EXPECT_FLOAT_EQ(music.GetVolume(), 0.8f);

  Click(kPopupX, kPopupY);
  EXPECT_EQ(previewPopupState, 2);
  EXPECT_FLOAT_EQ(music.GetVolume(), 0.2f);
  ASSERT_TRUE(FramesUntil([] { return previewPopupState == 6; }));

  drag(255);  // level 5
  ASSERT_EQ(bgmLevel, 5);
  for (int i = 0; i < 20; ++i) sink.Pump(800);
  EXPECT_FLOAT_EQ(music.GetVolume(), 0.2f);
  Click(kCloseX, kCloseY);
  EXPECT_FLOAT_EQ(music.GetVolume(), 0.5f);
}

}  // namespace
