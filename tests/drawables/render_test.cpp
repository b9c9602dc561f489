// Frames drawn by the drawables through the software device, compared pixel
// for pixel with golden frames (see golden_image.h for how to regenerate
// them) and, at chosen points, with values worked out by hand.
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/graphics_device.h"
#include "drawables/character.h"
#include "drawables/division_eff.h"
#include "drawables/effects.h"
#include "drawables/sprite.h"
#include "golden_image.h"
#include "platform/direct3d9.h"

namespace {

constexpr Color kGrey = 0xFF404040u;

int Channel(Color c, int shift) { return static_cast<int>(c >> shift & 0xFF); }

// Each channel within `tolerance` of the expected one.
testing::AssertionResult Near(Color actual, Color expected, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
      return testing::AssertionFailure() << std::hex << actual << " is not within " << std::dec << tolerance
                                         << " of " << std::hex << expected;
    }
  }
  return testing::AssertionSuccess();
}

// Side-by-side frames of one sequence, kept as one golden picture.
GoldenImage SideBySide(const std::vector<GoldenImage>& parts) {
  GoldenImage out;
  out.height = parts.front().height;
  for (const GoldenImage& p : parts) out.width += p.width;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  int left = 0;
  for (const GoldenImage& p : parts) {
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) out.pixels[y * out.width + left + x] = p.pixels[y * p.width + x];
    }
    left += p.width;
  }
  return out;
}

class DrawablesFrame : public testing::Test {
 protected:
  void SetUp() override {
    PresentParameters parameters;
    parameters.backBufferWidth = 800;
    parameters.backBufferHeight = 600;
    device = new IDirect3DDevice9(parameters);
    renderStateDevice = device;
  }
  void TearDown() override {
    renderStateDevice = nullptr;
    device->Release();
  }

  // Clears to `background` and sets the states the scenario scene draws
  // pictures with: blending SRCALPHA / INVSRCALPHA (or ONE), modulated
  // texture and diffuse, linear filtering.
  void BeginFrame(Color background, Blend destination = Blend::InvSrcAlpha) {
    device->Clear(0, nullptr, kClearTarget, background, 1.0f, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, destination);
    SetTextureBlend(1);
    device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
    device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  }

  // A texture with texel(x, y) = 0xAARRGGBB; the caller hands it on.
  IDirect3DTexture9* MakeTexture(int w, int h, const std::function<Color(int, int)>& texel) {
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    Color* texels = texture->MutableTexels();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) texels[y * w + x] = texel(x, y);
    }
    return texture;
  }

  Color Pixel(int x, int y) const { return device->BackBuffer()[y * 800 + x] | 0xFF000000u; }
  GoldenImage Crop(int left, int top, int w, int h) const { return CropFrame(device->BackBuffer(), left, top, w, h); }

  IDirect3DDevice9* device = nullptr;
};

TEST_F(DrawablesFrame, SpriteFadesIn) {
  // Red, green, blue and white quadrants of 16x16 texels, drawn twice their
  // size so that the linear filter blends the borders.
  Sprite sprite;
  const float white[4] = {1, 1, 1, 1};
  sprite.Init(white, 100,
              MakeTexture(32, 32,
                          [](int x, int y) {
                            static const Color kQuadrants[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
                            return kQuadrants[(y / 16) * 2 + x / 16];
                          }),
              64, 64, 20, 20, 0);
  sprite.StartAlphaFade(4, 0, 1);

  BeginFrame(kGrey);
  EXPECT_EQ(sprite.Draw(), E_FAIL);  // alpha 0: nothing drawn
  EXPECT_EQ(Pixel(30, 30), kGrey);

  std::vector<GoldenImage> frames;
  for (int update = 1; update <= 5; ++update) {
    sprite.Update();
    BeginFrame(kGrey);
    EXPECT_EQ(sprite.Draw(), S_OK);
    frames.push_back(Crop(16, 16, 72, 72));
    if (update == 2) {
      // Half of red over half of the grey, alpha byte 128.
      EXPECT_TRUE(Near(Pixel(30, 30), 0xFFA02020u, 1));
      EXPECT_TRUE(Near(Pixel(70, 70), 0xFFA0A0A0u, 1));
    }
  }
  // Opaque from the fourth update on; the quad covers pixels 20..83 exactly.
  // Its corner pixels sample a quarter texel beyond the edge, which wraps to
  // the far side: 9/16 of the corner texel, 3/16 of each neighbour across
  // the wrap, 1/16 of the opposite corner.
  EXPECT_EQ(Pixel(30, 30), 0xFFFF0000u);
  EXPECT_TRUE(Near(Pixel(20, 20), 0xFF9F4040u, 1));
  EXPECT_TRUE(Near(Pixel(83, 83), 0xFF9FBFBFu, 1));
  EXPECT_EQ(Pixel(19, 30), kGrey);
  EXPECT_EQ(Pixel(84, 30), kGrey);
  EXPECT_EQ(Pixel(30, 84), kGrey);
  EXPECT_EQ(CompareWithGolden(SideBySide(frames), "sprite_fade_in"), "");
}

TEST_F(DrawablesFrame, CharacterTalksAndBlinks) {
  // A 64x64 body with body-sized face parts drawn 1:1: the mouth frames are
  // bars of growing height at rows 44.., the eye frames bars of shrinking
  // height at rows 20.. (open 8 rows, half 4, closed 1).
  constexpr Color kSkin = 0xFFF0C8A0u;
  constexpr Color kMouth = 0xFF901020u;
  constexpr Color kEye = 0xFF203060u;
  auto bar = [this](int top, int rows, Color colour) {
    return MakeTexture(64, 64, [=](int x, int y) {
      return x >= 20 && x < 44 && y >= top && y < top + rows ? colour : 0x00000000u;
    });
  };
  IDirect3DTexture9* textures[Character::kTextureCount] = {
      MakeTexture(64, 64, [](int x, int y) { return (x / 8 + y / 8) % 2 ? kSkin : 0xFFE0B890u; }),
      bar(44, 2, kMouth), bar(44, 5, kMouth), bar(44, 10, kMouth),
      bar(23, 1, kEye), bar(22, 4, kEye), bar(20, 8, kEye)};
  Character ch;
  const float white[4] = {1, 1, 1, 1};
  ch.Init(white, 7, textures, 64, 64, 100, 100, 0, 2048);
  ch.StartTalk(0, 100, 0);
  ch.blinkTimer = ch.blinkInterval;  // the blink starts now

  // Update 1: mouth 0, eyes open; 8: mouth 2, half closed; 10: mouth 2,
  // closed; 16: mouth 1, closed; 18: mouth 1, open again.
  const struct {
    int update;
    int mouthRows;
    int eyeTop, eyeRows;
  } shots[] = {{1, 2, 20, 8}, {8, 10, 22, 4}, {10, 10, 23, 1}, {16, 5, 23, 1}, {18, 5, 20, 8}};
  std::vector<GoldenImage> frames;
  int update = 0;
  for (const auto& shot : shots) {
    while (update < shot.update) {
      ch.Update();
      ++update;
    }
    BeginFrame(kGrey);
    ch.Draw();
    frames.push_back(Crop(100, 100, 64, 64));
    SCOPED_TRACE(testing::Message() << "update " << shot.update);
    for (int row = 40; row < 56; ++row) {
      const bool mouth = row >= 44 && row < 44 + shot.mouthRows;
      EXPECT_EQ(Pixel(132, 100 + row) == kMouth, mouth) << "row " << row;
    }
    for (int row = 16; row < 30; ++row) {
      const bool eye = row >= shot.eyeTop && row < shot.eyeTop + shot.eyeRows;
      EXPECT_EQ(Pixel(132, 100 + row) == kEye, eye) << "row " << row;
    }
  }
  EXPECT_EQ(CompareWithGolden(SideBySide(frames), "character_talk_blink"), "");
}

TEST_F(DrawablesFrame, DivisionStripsMidFlight) {
  DivisionEff division;
  division.StartIn(7, 10);
  auto updateStrips = [&](int frames) {
    for (int k = 0; k < frames; ++k) {
      for (int s = 0; s < DivisionEff::kStripCount; ++s) division.strips[s].Update();
    }
  };
  updateStrips(5);
  BeginFrame(kGrey);
  division.Draw();
  // Half way: the horizontal bar covers x 0..399, the two vertical bars
  // reach down to y 299.
  EXPECT_EQ(Pixel(399, 300), 0xFF000000u);
  EXPECT_EQ(Pixel(400, 300), kGrey);
  EXPECT_EQ(Pixel(266, 299), 0xFF000000u);
  EXPECT_EQ(Pixel(266, 310), kGrey);
  EXPECT_EQ(Pixel(256, 100), kGrey);
  EXPECT_EQ(Pixel(257, 100), 0xFF000000u);
  EXPECT_EQ(Pixel(275, 100), 0xFF000000u);
  EXPECT_EQ(Pixel(276, 100), kGrey);
  EXPECT_EQ(Pixel(530, 299), 0xFF000000u);
  EXPECT_EQ(Pixel(530, 300), kGrey);
  const GoldenImage flying = Crop(0, 0, 800, 600);

  updateStrips(5);
  division.StartFade(4, 1, 0);
  updateStrips(2);
  BeginFrame(kGrey);
  division.Draw();
  EXPECT_TRUE(Near(Pixel(100, 300), 0xFF202020u, 1));  // half-faded black over grey
  EXPECT_EQ(CompareWithGolden(SideBySide({flying, Crop(0, 0, 800, 600)}), "division_strips"), "");
}

TEST_F(DrawablesFrame, FlamesAddUp) {
  // Full red, a green ramp down the texture and blue stripes across it: two
  // half transparent flames added over a dark blue background saturate red,
  // add up green by rows, and bend the stripes with their sway.
  FlamePair pair;
  pair.Create(MakeTexture(64, 64, [](int x, int y) {
    return 0xFFFF0000u | static_cast<Color>(y * 4) << 8 | (x % 2 ? 0x80u : 0x00u);
  }));
  ResetEffectGlobals();
  for (int frame = 0; frame < 3; ++frame) {
    pair.flames[0].Update();
    pair.flames[1].Update();
  }
  EXPECT_EQ(flamePhase, 24);

  constexpr Color kNight = 0xFF102040u;
  BeginFrame(kNight);
  pair.flames[0].Draw();  // a flame of a pair has no holder of its own
  for (int y = 0; y < 600; y += 7) {
    for (int x = 0; x < 800; x += 7) ASSERT_EQ(Pixel(x, y), kNight) << x << "," << y;
  }

  BeginFrame(kNight, Blend::One);
  pair.Draw();
  EXPECT_EQ(Channel(Pixel(400, 300), 16), 255);
  // Row 300 of band 2 samples texel row 18.3 (green 73.2), added twice at
  // alpha 128/255 over the background's 0x20.
  EXPECT_NEAR(Channel(Pixel(400, 300), 8), 105, 2);
  EXPECT_EQ(Channel(Pixel(10, 590), 16), 255);
  EXPECT_EQ(CompareWithGolden(SideBySide({Crop(300, 180, 160, 160), Crop(0, 440, 160, 160)}), "flames_additive"),
            "");
}

}  // namespace
