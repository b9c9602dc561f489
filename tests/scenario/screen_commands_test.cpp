// The screen commands: colour cover, tint, division and letterbox, their
// waits, their stage state and two frames through the device.
#include <string>
#include <vector>

#include "drawables/division_eff.h"
#include "drawables/golden_image.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "scenario_fixture.h"

namespace {

using script_test::Bytes;
using script_test::ScriptBuilder;
using script_test::U16;

Bytes I16(std::int32_t value) { return U16(static_cast<std::uint16_t>(value)); }

// Commands as bytes.
Bytes Fade(int colour, int direction, int frames) {
  Bytes b{38, static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(direction)};
  const Bytes n = U16(static_cast<std::uint32_t>(frames));
  b.insert(b.end(), n.begin(), n.end());
  return b;
}
Bytes DivIn(int pattern) { return Bytes{60, static_cast<std::uint8_t>(pattern)}; }
const Bytes kDivOut{63};
Bytes DivFade(int speed) { return Bytes{65, static_cast<std::uint8_t>(speed)}; }
Bytes Tint(int preset) { return Bytes{81, static_cast<std::uint8_t>(preset)}; }
// Clears the chapter's black cover within the first frame's update.
const Bytes kUncover{15, 0xFF, 0, 0, 0, 255, 0, 0, 0, 0, 0};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ScreenCommands : public ScenarioFixture {
 protected:
  void Run(const Bytes& code) {
    ScriptBuilder b;
    b.Begin(1).Raw(code).Ret();
    Load(b.Build());
    StartChapter(1);
    SetBackground();
  }

  // A full-screen background of coloured squares (the chapter start clears
  // the stage, so it is set afterwards).
  void SetBackground() {
    IDirect3DTexture9* texture = nullptr;
    GetGraphicsDevice().device->CreateTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    std::uint32_t* texels = texture->MutableTexels();
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) texels[y * 64 + x] = (x / 8 + y / 8) % 2 ? 0xFFE0C060u : 0xFF4080E0u;
    }
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    auto* sprite = new Sprite;
    sprite->Init(white, 100, texture, 800.0f, 600.0f, 0.0f, 0.0f, 0.0f);
    DeleteSprite(scene->backgrounds[0]);
    scene->backgrounds[0] = sprite;
    scene->currentBackground = 0;
  }

  float BackgroundAlpha() const { return scene->backgrounds[0]->colour[3]; }

  // Frames until the script has ended, the background's alpha after each.
  int RunToEnd(std::vector<float>* alphas = nullptr) {
    int frames = 0;
    while (scene->pc != nullptr && frames < 1000) {
      RunFrame();
      ++frames;
      if (alphas != nullptr) alphas->push_back(BackgroundAlpha());
    }
    return frames;
  }
};

// Each waiting command holds the script for its wait length; the command
// after it runs in the frame the wait ends (so a script of waits takes one
// frame more than their sum).
TEST_F(ScreenCommands, WaitLengths) {
  struct Case {
    const char* name;
    Bytes code;
    int waits;
    std::int32_t screenFade;
    float coverGrey = -1.0f;  // the colour cover's red, green and blue; -1 unchecked
  };
  const Case cases[] = {
      {"fade 1 0 60", Fade(1, 0, 60), 60, 1, 0.0f},
      {"fade 1 1 60", Fade(1, 1, 60), 60, -1},
      {"fade 0 0 20", Fade(0, 0, 20), 20, 0, 1.0f},
      {"divin 3, divout", Join({DivIn(3), kDivOut}), 75 + 75, -1},
      {"divin 0, divout", Join({DivIn(0), kDivOut}), 30 + 30, -1},
      {"divin 6, divout", Join({DivIn(6), kDivOut}), 30 + 75, -1},
      {"divin 6, divfade 1", Join({DivIn(6), DivFade(1)}), 30 + 1, -1},
      {"divin 6, divfade 0", Join({DivIn(6), DivFade(0)}), 30 + 90, -1},
      {"divin 0, divfade 0", Join({DivIn(0), DivFade(0)}), 30 + 45, -1},
      {"divin 8, divout", Join({DivIn(8), kDivOut}), 75 + 75, -1},
      {"tintfade 1 12", Bytes{83, 1, 12, 0}, 12, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.code);
    EXPECT_EQ(RunToEnd(), c.waits + 1);
    EXPECT_EQ(stageState.screenFade, c.screenFade);
    if (c.coverGrey >= 0.0f) {
      for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(scene->colourMask->colour[i], c.coverGrey) << i;
      EXPECT_FLOAT_EQ(scene->colourMask->colour[3], 1.0f);
    }
  }
}

// The background's dimming: after the 30-frame fly-in it goes to 0.5 over
// 45 frames; a fly-out brings it back over the last 45 frames; pattern 6
// dims at once, and a fast division fade restores it at once.
TEST_F(ScreenCommands, DivisionDimsTheBackground) {
  std::vector<float> alpha;
  Run(Join({DivIn(3), kDivOut}));
  RunToEnd(&alpha);
  ASSERT_EQ(alpha.size(), 151u);
  EXPECT_EQ(stageState.layoutPattern, 3);
  // alpha[k] is the alpha after frame k + 1.
  EXPECT_NEAR(alpha[29], 1.0f, 1e-5f);  // the fly-in's 30 frames
  EXPECT_LT(alpha[30], 1.0f);
  EXPECT_NEAR(alpha[74], 0.5f, 1e-5f);
  EXPECT_NEAR(alpha[104], 0.5f, 1e-5f);  // the fly-out's 30 frames from frame 76
  EXPECT_GT(alpha[105], 0.5f);
  EXPECT_NEAR(alpha[149], 1.0f, 1e-5f);

  alpha.clear();
  Run(Join({DivIn(6), DivFade(1)}));
  RunToEnd(&alpha);
  EXPECT_NEAR(alpha[0], 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(scene->divisionEffect->strips[0].colour[3], 0.0f);
  EXPECT_NEAR(alpha.back(), 1.0f, 1e-5f);

  // Pattern 6's strips fade in over the 30 frames.
  Run(DivIn(6));
  RunFrame();
  EXPECT_LT(scene->divisionEffect->strips[0].colour[3], 0.1f);
  RunFrames(14);
  EXPECT_NEAR(scene->divisionEffect->strips[0].colour[3], 0.5f, 0.05f);

  alpha.clear();
  Run(Join({DivIn(6), DivFade(0)}));
  RunToEnd(&alpha);
  ASSERT_EQ(alpha.size(), 121u);
  EXPECT_NEAR(alpha[74], 0.5f, 1e-5f);  // the strips fade out first, from frame 31
  EXPECT_GT(alpha[75], 0.5f);
  EXPECT_NEAR(alpha[119], 1.0f, 1e-5f);
}

// The tint presets rest at alpha 0.4 from the first update; other presets,
// fade colours and directions change nothing and wait for nothing.
TEST_F(ScreenCommands, TintsAndFadesOutsideTheirValuesDoNothing) {
  struct Case {
    const char* name;
    Bytes code;
    std::int16_t tint;
    std::int32_t screenFade;
    float red, green, blue, alpha;  // the tint overlay after the frame
  };
  const Case cases[] = {
      {"tint 1", Tint(1), 1, -1, 90 / 255.0f, 99 / 255.0f, 87 / 255.0f, 0.4f},
      {"tint 2", Tint(2), 2, -1, 0.0f, 74 / 255.0f, 128 / 255.0f, 0.4f},
      {"tint 1, tint 3", Join({Tint(1), Tint(3)}), 1, -1, 90 / 255.0f, 99 / 255.0f, 87 / 255.0f, 0.4f},
      {"tint 2, tint 0", Join({Tint(2), Tint(0)}), 2, -1, 0.0f, 74 / 255.0f, 128 / 255.0f, 0.4f},
      {"tint 2, tintoff", Join({Tint(2), Bytes{82}}), 0, -1, 0.0f, 74 / 255.0f, 128 / 255.0f, 0.0f},
      {"fade 1 0 1, fade 2 1 60", Join({Fade(1, 0, 1), Fade(2, 1, 60)}), 0, 1, 1.0f, 1.0f, 1.0f, 0.0f},
      {"fade 1 0 1, fade 0 2 60", Join({Fade(1, 0, 1), Fade(0, 2, 60)}), 0, 1, 1.0f, 1.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stageState.tint = 0;
    Run(c.code);
    const int frames = RunToEnd();
    EXPECT_LE(frames, 2) << "no wait beyond the first fade's frame";
    EXPECT_EQ(stageState.tint, c.tint);
    EXPECT_EQ(stageState.screenFade, c.screenFade);
    const Mask& tint = *scene->tintMask;
    if (c.alpha > 0.0f) {
      EXPECT_FLOAT_EQ(tint.colour[0], c.red);
      EXPECT_FLOAT_EQ(tint.colour[1], c.green);
      EXPECT_FLOAT_EQ(tint.colour[2], c.blue);
    }
    EXPECT_FLOAT_EQ(tint.colour[3], c.alpha);
  }
}

// `tintfade 1` after `tintoff` brings the overlay back in the last preset's
// colour but leaves `tint` at 0, so a save restores no tint; `tintfade 0`
// takes the overlay away and the stage's tint with it.
TEST_F(ScreenCommands, TintFadeOnKeepsTheStageTint) {
  Run(Join({Tint(2), Bytes{82}, Bytes{83, 1, 10, 0}}));
  RunToEnd();
  EXPECT_EQ(stageState.tint, 0);
  EXPECT_FLOAT_EQ(scene->tintMask->colour[3], 0.4f);
  EXPECT_FLOAT_EQ(scene->tintMask->colour[2], 128 / 255.0f);

  Run(Join({Tint(1), Bytes{83, 0, 10, 0}}));
  RunToEnd();
  EXPECT_EQ(stageState.tint, 0);
  EXPECT_NEAR(scene->tintMask->colour[3], 0.0f, 1e-5f);
}

// `maskfade` with another lead byte is one byte long; `lboxin` records the
// bars for a restore, the other letterbox commands put them away.
TEST_F(ScreenCommands, MaskFadeLeadAndLetterboxState) {
  Run(Join({Bytes{15, 0x00}, Tint(1), Bytes{92}, I16(-400), I16(500), U16(30)}));
  RunToEnd();
  EXPECT_EQ(stageState.tint, 1);
  EXPECT_EQ(stageState.letterboxTop, -400);
  EXPECT_EQ(stageState.letterboxBottom, 500);
  for (const Bytes& away : {Bytes{94, 10, 0}, Bytes{96, 10, 0}, Bytes{98}}) {
    stageState.letterboxTop = -400;
    stageState.letterboxBottom = 500;
    Run(away);
    RunToEnd();
    EXPECT_EQ(stageState.letterboxTop, -512) << int{away[0]};
    EXPECT_EQ(stageState.letterboxBottom, 800) << int{away[0]};
  }
}

// A command cut by the image end reads nothing beyond it, changes nothing
// and ends the script.
TEST_F(ScreenCommands, CommandsCutByTheImageEnd) {
  const Bytes cut[] = {
      {15},         {15, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, {38, 1, 0, 60}, {81}, {83, 1, 9}, {60}, {65},
      {92, 0, 0, 0, 0, 30}, {94, 1}, {96, 1},
      {32, 5, 0, 0},  {49, 3, 0, 80, 0, 0, 0}, {50, 40, 0, 0, 0},
  };
  for (const Bytes& command : cut) {
    SCOPED_TRACE(int{command[0]});
    ScriptBuilder b;
    b.Begin(1);
    const std::uint32_t start = b.Here();
    b.Raw(command).Ret();
    Load(b.Build());
    StartChapter(1);
    // The image ends after these bytes.
    scene->scriptEnd = scene->scriptBase + start + command.size();
    const StageState before = stageState;
    RunFrame();
    EXPECT_EQ(scene->pc, nullptr);
    EXPECT_EQ(stageState.tint, before.tint);
    EXPECT_EQ(stageState.screenFade, before.screenFade);
    EXPECT_EQ(stageState.layoutPattern, before.layoutPattern);
    EXPECT_EQ(stageState.letterboxTop, before.letterboxTop);
    EXPECT_EQ(stageState.music, before.music);
    EXPECT_EQ(stageState.musicVolume, before.musicVolume);
    EXPECT_EQ(scene->stageRequests.clipRequest, -1);
    EXPECT_EQ(scene->stageRequests.musicRequest, -1);
  }
}

// The strips of pattern 3 over the dimmed background, and both tints.
TEST_F(ScreenCommands, Frames) {
  Run(Join({kUncover, DivIn(3)}));
  RunToEnd();
  EXPECT_EQ(CompareWithGolden(CropFrame(DrawFrame().data(), 0, 0, 800, 600), "../scenario/screen/division_pattern_3"),
            "");

  for (int preset : {1, 2}) {
    Run(Join({kUncover, Tint(preset)}));
    RunFrames(2);
    const std::string name = "../scenario/screen/tint_" + std::to_string(preset);
    EXPECT_EQ(CompareWithGolden(CropFrame(DrawFrame().data(), 0, 0, 800, 600), name), "") << preset;
  }
}

}  // namespace
