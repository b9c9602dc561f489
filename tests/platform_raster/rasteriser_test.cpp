// Pixels of the software device against values worked out by hand from the
// Direct3D 9 rules: pixel centres at integers, top-left fill, texel centres
// at (i + 0.5) / size, and the documented 8-bit rounding.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "platform/rasteriser.h"
#include "raster_fixture.h"

namespace {

std::vector<Color> RandomTexels(std::size_t count, std::uint32_t seed, bool opaque) {
  std::mt19937 random(seed);
  std::vector<Color> texels(count);
  for (Color& t : texels) {
    t = static_cast<Color>(random());
    if (opaque) t |= 0xFF000000u;
  }
  return texels;
}

// Random texels with transparent 6x5 blocks, opaque ones and partial ones.
std::vector<Color> BlockTexels(int width, int height, std::uint32_t seed) {
  std::vector<Color> texels = RandomTexels(static_cast<std::size_t>(width) * height, seed, false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Color& t = texels[static_cast<std::size_t>(y) * width + x];
      const int block = (x / 6 + 2 * (y / 5)) % 3;
      if (block == 0) t &= 0x00FFFFFFu;
      if (block == 1) t |= 0xFF000000u;
    }
  }
  return texels;
}

// Restores the fast paths after a test that turned them off.
struct FastPaths {
  explicit FastPaths(bool on) { raster::SetFastPathsEnabled(on); }
  ~FastPaths() { raster::SetFastPathsEnabled(true); }
};

// Restores the widest vectors after a test that limited them, also when it
// stops at a failed assertion.
struct VectorLimit {
  ~VectorLimit() { raster::LimitVectors(raster::Vectors::Avx512); }
};

constexpr Color kBlack = 0xFF000000u;
constexpr Color kHalfGrey = 0xFF808080u;  // 50% white over black, once

class RasteriserTest : public DeviceTest {};

// A quad with -0.5 edges over a 1:1 mapping reproduces its texels exactly,
// whatever the filter and U addressing.
TEST_F(RasteriserTest, OneToOneQuadReproducesTexture) {
  const std::vector<Color> texels = RandomTexels(128 * 64, 7, true);
  IDirect3DTexture9* texture = MakeTexture(128, 64, texels);
  struct Case {
    TextureFilter filter;
    TextureAddress address;
    bool fast;
  };
  for (const Case c : {Case{TextureFilter::Point, TextureAddress::Wrap, true},
                       Case{TextureFilter::Linear, TextureAddress::Wrap, true},
                       Case{TextureFilter::Linear, TextureAddress::Clamp, true},
                       Case{TextureFilter::Point, TextureAddress::Clamp, false},
                       Case{TextureFilter::Linear, TextureAddress::Wrap, false}}) {
    FastPaths fast(c.fast);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    SetFilter(c.filter);
    device->SetSamplerState(0, SamplerState::AddressU, c.address);
    // The whole texture at (100, 50), and texels [32, 96) x [16, 48) at (300, 200).
    Draw(MakeQuad(99.5f, 49.5f, 227.5f, 113.5f), texture);
    Draw(MakeQuad(299.5f, 199.5f, 363.5f, 231.5f, 0xFFFFFFFFu, 0.25f, 0.25f, 0.75f, 0.75f), texture);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) ASSERT_EQ(Pixel(100 + x, 50 + y), texels[y * 128 + x]) << x << "," << y;
    }
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) ASSERT_EQ(Pixel(300 + x, 200 + y), texels[(16 + y) * 128 + 32 + x]);
    }
    EXPECT_EQ(Pixel(99, 50), kBlack);
    EXPECT_EQ(Pixel(228, 50), kBlack);
    EXPECT_EQ(Pixel(100, 49), kBlack);
    EXPECT_EQ(Pixel(100, 114), kBlack);
  }
}

// A pixel is covered when its centre is inside, or on a left or top edge.
TEST_F(RasteriserTest, HalfPixelAndIntegerEdges) {
  struct Case {
    float from, to;
    int first, last;  // covered pixel range, last < first when none
  };
  const Case cases[] = {
      {9.5f, 59.5f, 10, 59}, {10.0f, 60.0f, 10, 59},  {9.4f, 59.6f, 10, 59},
      {9.6f, 59.4f, 10, 59}, {10.5f, 11.5f, 11, 11}, {10.2f, 10.8f, 1, 0},
  };
  for (const Case& c : cases) {
    for (const bool fast : {true, false}) {
      FastPaths paths(fast);
      device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
      Draw(MakeQuad(c.from, c.from, c.to, c.to), nullptr);
      for (int i = 5; i < 65; ++i) {
        const bool inside = i >= c.first && i <= c.last;
        ASSERT_EQ(Pixel(i, c.first <= c.last ? c.first : 10) == 0xFFFFFFFFu, inside) << c.from << " x " << i;
        ASSERT_EQ(Pixel(c.first <= c.last ? c.first : 10, i) == 0xFFFFFFFFu, inside) << c.from << " y " << i;
      }
    }
  }
}

// Two trapezoids that split a rectangle along a slanted line through pixel
// centres, and a diamond whose strip diagonal runs through a row of centres:
// at 50% alpha a pixel drawn twice would show lighter, a missed one black.
TEST_F(RasteriserTest, SharedEdgesAreDrawnExactlyOnce) {
  SetBlend(true);
  SetAlphaOp(TextureOp::Modulate);
  const Color half = 0x80FFFFFFu;
  for (const bool fast : {true, false}) {
    FastPaths paths(fast);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    // Rectangle [10, 60) x [10, 40) cut by the line x = 30 + (y - 10) / 3.
    const Quad left{{{10, 10, 0, 1, half, 0, 0}, {30, 10, 0, 1, half, 0, 0}, {10, 40, 0, 1, half, 0, 0},
                     {40, 40, 0, 1, half, 0, 0}}};
    const Quad right{{{30, 10, 0, 1, half, 0, 0}, {60, 10, 0, 1, half, 0, 0}, {40, 40, 0, 1, half, 0, 0},
                      {60, 40, 0, 1, half, 0, 0}}};
    Draw(left, nullptr);
    Draw(right, nullptr);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 70; ++x) {
        const bool inside = x >= 10 && x < 60 && y >= 10 && y < 40;
        ASSERT_EQ(Pixel(x, y), inside ? kHalfGrey : kBlack) << x << "," << y << " fast " << fast;
      }
    }

    // Diamond around (120, 20) of radius 10: the interior plus the two left
    // edges without their end points at the top and bottom, 200 pixels.
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    const Quad diamond{{{120, 10, 0, 1, half, 0, 0}, {130, 20, 0, 1, half, 0, 0}, {110, 20, 0, 1, half, 0, 0},
                        {120, 30, 0, 1, half, 0, 0}}};
    Draw(diamond, nullptr);
    int covered = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 100; x < 140; ++x) {
        const int d = std::abs(x - 120) + std::abs(y - 20);
        const bool inside = d < 10 || (d == 10 && x < 120 && y != 10 && y != 30);
        ASSERT_EQ(Pixel(x, y), inside ? kHalfGrey : kBlack) << x << "," << y << " fast " << fast;
        covered += inside ? 1 : 0;
      }
    }
    EXPECT_EQ(covered, 200);
  }
}

// Sample positions a quarter and three quarters between texel centres.
TEST_F(RasteriserTest, BilinearWeightsAtKnownTexels) {
  // 4x4 texture; texels (1,0) (2,0) (1,1) (2,1) carry the values below, and
  // (3, 0) / (0, 0) mark the far edges for the wrap case.
  std::vector<Color> texels(16, 0xFF000000u);
  texels[0 * 4 + 1] = 0xFFC86400u;  // r 200 g 100 b 0
  texels[0 * 4 + 2] = 0xFF0064FFu;  // r 0 g 100 b 255
  texels[1 * 4 + 1] = 0xFF000000u;
  texels[1 * 4 + 2] = 0xFFFFFFFFu;
  texels[0 * 4 + 0] = 0xFF00FF00u;
  texels[0 * 4 + 3] = 0xFFFF0000u;
  IDirect3DTexture9* texture = MakeTexture(4, 4, texels);
  SetFilter(TextureFilter::Linear);
  struct Case {
    float u, v;  // constant over a 1-pixel quad
    TextureAddress address;
    Color expected;
  };
  const Case cases[] = {
      // u*4 - 0.5 = 1.25, v on row 0: r (200*192 + 128) >> 8 = 150, g 100,
      // b (255*64 + 128) >> 8 = 64.
      {1.75f / 4, 0.5f / 4, TextureAddress::Wrap, 0xFF966440u},
      // Also three quarters down to row 1: lerp along v first (weight 192),
      // column 1 (50, 25, 0), column 2 (191, 216, 255); then along u (64):
      // r (50*192 + 191*64 + 128) >> 8 = 85, g (25*192 + 216*64 + 128) >> 8 = 73,
      // b (255*64 + 128) >> 8 = 64.
      {1.75f / 4, 1.25f / 4, TextureAddress::Wrap, 0xFF554940u},
      // At u = 0 the sample sits half-way between texel -1 and texel 0:
      // wrap mixes in texel 3, clamp reads texel 0 alone.
      {0.0f, 0.5f / 4, TextureAddress::Wrap, 0xFF808000u},
      {0.0f, 0.5f / 4, TextureAddress::Clamp, 0xFF00FF00u},
  };
  for (const Case& c : cases) {
    device->SetSamplerState(0, SamplerState::AddressU, c.address);
    Draw(MakeQuad(4.5f, 4.5f, 5.5f, 5.5f, 0xFFFFFFFFu, c.u, c.v, c.u, c.v), texture);
    EXPECT_EQ(Pixel(5, 5), c.expected) << c.u << "," << c.v;
  }
}

// Every pipeline configuration on one pixel with a one-colour texture.
TEST_F(RasteriserTest, BlendModesAndStageConfigurations) {
  struct Case {
    const char* name;
    bool blend;
    Blend dest;
    TextureOp alphaOp;
    TextureFilter filter;
    bool textured;
    Color texel, diffuse, background, expected;
  };
  const Case cases[] = {
      // A: colour only: (200, 100*128/255 = 50.2, 50*64/255 = 12.5) -> (200, 50, 13).
      {"write", false, Blend::InvSrcAlpha, TextureOp::SelectArg1, TextureFilter::Point, true, 0x4DC86432u,
       0xFFFF8040u, 0xFF123456u, 0xFFC8320Du},
      // B: alpha 128*128/255 -> 64; red 255*64/255 = 64, blue 255*191/255 = 191.
      {"over linear", true, Blend::InvSrcAlpha, TextureOp::Modulate, TextureFilter::Linear, true, 0x80FF0000u,
       0x80FFFFFFu, 0xFF0000FFu, 0xFF4000BFu},
      // C: the same with point sampling.
      {"over point", true, Blend::InvSrcAlpha, TextureOp::Modulate, TextureFilter::Point, true, 0x80FF0000u,
       0x80FFFFFFu, 0xFF0000FFu, 0xFF4000BFu},
      // D: untextured: alpha 128; red 128, blue 255*127/255 = 127.
      {"untextured", true, Blend::InvSrcAlpha, TextureOp::Modulate, TextureFilter::Linear, false, 0,
       0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu},
      // E: add: 128 + 100*128/255 (50.2) = 178, 128 + 100.4 = 228, 128 + 25.1 = 153.
      {"add", true, Blend::One, TextureOp::Modulate, TextureFilter::Linear, true, 0xFF64C832u, 0x80FFFFFFu,
       0xFF808080u, 0xFFB2E499u},
      {"add saturates", true, Blend::One, TextureOp::Modulate, TextureFilter::Linear, true, 0xFFFFFFFFu,
       0xFFFFFFFFu, 0xFFF0F0F0u, 0xFFFFFFFFu},
      // SELECTARG1 with blending: the texel's alpha 128 alone; 255*128/255 = 128 over black.
      {"over select", true, Blend::InvSrcAlpha, TextureOp::SelectArg1, TextureFilter::Point, true, 0x80FFFFFFu,
       0x10FFFFFFu, 0xFF000000u, 0xFF808080u},
      // Texel alpha 0 leaves the pixel, 255 replaces it.
      {"transparent texel", true, Blend::InvSrcAlpha, TextureOp::Modulate, TextureFilter::Point, true,
       0x00FFFFFFu, 0xFFFFFFFFu, 0xFF123456u, 0xFF123456u},
      {"opaque texel", true, Blend::InvSrcAlpha, TextureOp::Modulate, TextureFilter::Point, true, 0xFF654321u,
       0xFFFFFFFFu, 0xFF123456u, 0xFF654321u},
  };
  for (const Case& c : cases) {
    for (const bool fast : {true, false}) {
      FastPaths paths(fast);
      IDirect3DTexture9* texture = c.textured ? MakeTexture(2, 2, std::vector<Color>(4, c.texel)) : nullptr;
      device->Clear(0, nullptr, kClearTarget, c.background, 1.0f, 0);
      SetBlend(c.blend, c.dest);
      SetAlphaOp(c.alphaOp);
      SetFilter(c.filter);
      Draw(MakeQuad(9.5f, 9.5f, 19.5f, 19.5f, c.diffuse), texture);
      EXPECT_EQ(Pixel(10, 10), c.expected) << c.name << " fast " << fast;
      EXPECT_EQ(Pixel(19, 19), c.expected) << c.name << " fast " << fast;
      EXPECT_EQ(Pixel(20, 20), 0xFF000000u | c.background) << c.name;
    }
  }
}

// Diffuse colours are interpolated over each triangle on its own: a colour at
// the bottom-right corner alone never reaches the top-left triangle, and a
// top-to-bottom alpha ramp (the letters' reveal) is the same along each row on
// both sides of the diagonal.
TEST_F(RasteriserTest, VertexColoursInterpolatePerTriangle) {
  for (const bool fast : {true, false}) {
    FastPaths paths(fast);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    Quad corner = MakeQuad(-0.5f, -0.5f, 15.5f, 15.5f);
    corner[3].diffuse = 0xFFFF0000u;
    Draw(corner, nullptr);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x + y < 15; ++x) ASSERT_EQ(Pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    EXPECT_NE(Pixel(15, 15), 0xFFFFFFFFu);

    SetBlend(true);
    SetAlphaOp(TextureOp::Modulate);
    Quad ramp = MakeQuad(99.5f, 99.5f, 131.5f, 131.5f);
    ramp[2].diffuse = ramp[3].diffuse = 0x00FFFFFFu;
    Draw(ramp, nullptr);
    SetBlend(false);
    // Alpha at row centre y: 255 * (1 - (y + 0.5) / 32), rounded: 251 at the
    // top row, 123.52 -> 124 at row 16, 3.98 -> 4 at the bottom row.
    EXPECT_EQ(Pixel(100, 100), 0xFFFBFBFBu);
    EXPECT_EQ(Pixel(100, 116), 0xFF7C7C7Cu);
    EXPECT_EQ(Pixel(100, 131), 0xFF040404u);
    for (int y = 100; y < 132; ++y) {
      for (int x = 100; x < 132; ++x) ASSERT_EQ(Pixel(x, y), Pixel(100, y)) << x << "," << y;
    }
  }
}

// A quarter turn clockwise: u runs down the screen, v runs right to left.
TEST_F(RasteriserTest, RotatedQuadMapsTexelsByTheRotation) {
  const std::vector<Color> texels = RandomTexels(16, 3, true);
  IDirect3DTexture9* texture = MakeTexture(4, 4, texels);
  SetFilter(TextureFilter::Linear);
  const Quad turned{{{13.5f, 9.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
                     {13.5f, 13.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
                     {9.5f, 9.5f, 0, 1, 0xFFFFFFFFu, 0, 1},
                     {9.5f, 13.5f, 0, 1, 0xFFFFFFFFu, 1, 1}}};
  Draw(turned, texture);
  for (int y = 10; y < 14; ++y) {
    for (int x = 10; x < 14; ++x) EXPECT_EQ(Pixel(x, y), texels[(13 - x) * 4 + (y - 10)]) << x << "," << y;
  }
  EXPECT_EQ(Pixel(9, 10), kBlack);
  EXPECT_EQ(Pixel(14, 13), kBlack);
}

// Counter-clockwise quads (mirrored in x or y) are culled; turned by half a
// turn they are clockwise again and drawn.
TEST_F(RasteriserTest, MirroredQuadsAreCulled) {
  struct Case {
    float left, top, right, bottom;
    bool drawn;
  };
  for (const Case c : {Case{9.5f, 9.5f, 19.5f, 19.5f, true}, Case{19.5f, 9.5f, 9.5f, 19.5f, false},
                       Case{9.5f, 19.5f, 19.5f, 9.5f, false}, Case{19.5f, 19.5f, 9.5f, 9.5f, true}}) {
    for (const bool fast : {true, false}) {
      FastPaths paths(fast);
      device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
      Draw(MakeQuad(c.left, c.top, c.right, c.bottom), nullptr);
      EXPECT_EQ(Pixel(15, 15), c.drawn ? 0xFFFFFFFFu : kBlack) << c.left << "," << c.top;
    }
  }
}

// Quads beyond the screen edges are clipped with their texture still mapped
// 1:1; far-away and broken vertices draw nothing and do not crash.
TEST_F(RasteriserTest, ClippingAtTheScreenEdges) {
  const std::vector<Color> texels = RandomTexels(64 * 64, 11, true);
  IDirect3DTexture9* texture = MakeTexture(64, 64, texels);
  for (const bool fast : {true, false}) {
    FastPaths paths(fast);
    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    Draw(MakeQuad(-20.5f, -10.5f, 43.5f, 53.5f), texture);    // pixels -20..43 x -10..53
    Draw(MakeQuad(779.5f, 579.5f, 843.5f, 643.5f), texture);  // pixels 780..843 x 580..643
    EXPECT_EQ(Pixel(0, 0), texels[10 * 64 + 20]);
    EXPECT_EQ(Pixel(43, 53), texels[63 * 64 + 63]);
    EXPECT_EQ(Pixel(799, 599), texels[19 * 64 + 19]);
    EXPECT_EQ(Pixel(780, 580), texels[0]);
    EXPECT_EQ(Pixel(779, 599), kBlack);

    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    Draw(MakeQuad(-1024.5f, -1024.5f, 1024.5f, 800.5f), nullptr);  // covers the screen
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(799, 599), 0xFFFFFFFFu);

    device->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Draw(MakeQuad(nan, 10, 20, 20), nullptr);
    Draw(MakeQuad(-1e30f, -1e30f, 1e30f, 1e30f), nullptr);
    Draw(MakeQuad(10.5f, 10.5f, 10.5f, 10.5f), nullptr);  // 0x0
    Draw(MakeQuad(900, 10, 1000, 20), nullptr);
    for (int y = 0; y < 600; y += 7) {
      for (int x = 0; x < 800; x += 7) ASSERT_EQ(Pixel(x, y), kBlack);
    }
  }
}

// The specialised paths give the pixels of the general path on random draws:
// axis-aligned quads at half-integer, integer and fractional edges, 1:1 and
// scaled, uniform and per-row colours, general quads, and rotated quads of
// one colour whose texture steps in u and v along a row, in every pipeline
// configuration, over textures with transparent, opaque and partial texels.
TEST_F(RasteriserTest, FastPathsEqualTheGeneralPath) {
  std::mt19937 random(20240611);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  std::vector<Color> texels = RandomTexels(256 * 128, 5, false);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    if (i % 3 == 0) texels[i] &= 0x00FFFFFFu;
    if (i % 3 == 1) texels[i] |= 0xFF000000u;
  }
  IDirect3DTexture9* textureList[] = {MakeTexture(256, 128, texels),
                                      MakeTexture(48, 40, RandomTexels(48 * 40, 9, false)),
                                      MakeTexture(64, 64, RandomTexels(64 * 64, 13, true)), nullptr,
                                      MakeTexture(100, 60, BlockTexels(100, 60, 17))};

  struct Draw {
    Quad quad;
    int texture, blend, filter, address, alphaOp;
  };
  std::vector<Draw> draws;
  for (int n = 0; n < 1200; ++n) {
    Draw d{};
    d.texture = pick(4);
    d.blend = pick(3);
    d.filter = pick(2);
    d.address = pick(2);
    d.alphaOp = pick(2);
    const int tw = d.texture == 1 ? 48 : d.texture == 2 ? 64 : 256;
    const int th = d.texture == 1 ? 40 : d.texture == 2 ? 64 : 128;
    const int kind = pick(4);
    float x = std::floor(uniform(-60, 780)), y = std::floor(uniform(-60, 580));
    float w = std::floor(uniform(1, 200)), h = std::floor(uniform(1, 150));
    if (kind == 2) {
      x += uniform(0, 1);
      y += uniform(0, 1);
      w += uniform(0, 1);
    } else if (kind != 1) {
      x -= 0.5f;
      y -= 0.5f;
    }
    const bool oneToOne = pick(2) == 0;
    const float u0 = static_cast<float>(pick(tw)) / tw, v0 = static_cast<float>(pick(th)) / th;
    const float u1 = oneToOne ? u0 + w / tw : uniform(0, 2), v1 = oneToOne ? v0 + h / th : uniform(0, 2);
    const int tint = pick(3);  // white, white with an alpha, any colour
    const Color top = tint == 0   ? 0xFFFFFFFFu
                      : tint == 1 ? 0x00FFFFFFu | (static_cast<Color>(pick(256)) << 24)
                                  : static_cast<Color>(random());
    const Color bottom = pick(2) == 0 ? top : (top & 0x00FFFFFFu) | (static_cast<Color>(pick(256)) << 24);
    d.quad = MakeQuad(x, y, x + w, y + h, top, u0, v0, u1, v1);
    d.quad[2].diffuse = d.quad[3].diffuse = bottom;
    if (kind == 3) {
      for (TestVertex& v : d.quad) {
        v.x += uniform(-30, 30);
        v.y += uniform(-30, 30);
      }
    }
    draws.push_back(d);
  }
  // Rotated and scaled quads of one diffuse colour, so that u and v both step
  // along a row: turns from a hair to beyond a quarter, edges of 1 to 800
  // pixels, texture coordinates running a little past the texture's edges.
  const float turns[] = {0.001f, 0.02f, 0.3f, 1.0f, 1.5698f, 1.5708f, 1.5720f, 2.5f, 3.1416f, -0.7f};
  const float sizes[] = {1, 2, 5, 33, 200, 800};
  const float scales[] = {0.37f, 1.0f, 1.7f, 3.1f};
  for (const float turn : turns) {
    for (const float size : sizes) {
      for (const int filter : {0, 1}) {
        Draw d{};
        d.texture = pick(3) == 0 ? pick(3) : 4;  // mostly the one with transparent blocks
        d.blend = pick(3);
        d.filter = filter;
        d.address = pick(2);
        d.alphaOp = pick(2);
        const float tw = d.texture == 1 ? 48 : d.texture == 2 ? 64 : d.texture == 4 ? 100 : 256;
        const float w = size, h = std::max(1.0f, std::floor(uniform(0.2f, 1.0f) * size));
        const float scale = scales[pick(4)];
        const float u0 = uniform(-0.3f, 0.3f), v0 = uniform(-0.3f, 0.3f);
        const float u1 = u0 + w / (tw * scale), v1 = v0 + h / (tw * scale);
        const int tint = pick(3);
        const Color diffuse = tint == 0   ? 0xFFFFFFFFu
                              : tint == 1 ? 0x00FFFFFFu | (static_cast<Color>(pick(256)) << 24)
                                          : static_cast<Color>(random());
        d.quad = MakeQuad(-w / 2, -h / 2, w / 2, h / 2, diffuse, u0, v0, u1, v1);
        const float cx = uniform(0, 800), cy = uniform(0, 600), c = std::cos(turn), s = std::sin(turn);
        for (TestVertex& v : d.quad) {
          const float x = v.x, y = v.y;
          v.x = cx + x * c - y * s;
          v.y = cy + x * s + y * c;
        }
        draws.push_back(d);
      }
    }
  }

  // Each draw goes to this fixture's device with the fast paths and to a
  // second device without them; the two back buffers must agree after every
  // draw, so a later quad cannot hide a difference.
  PresentParameters parameters;
  IDirect3DDevice9* reference = new IDirect3DDevice9(parameters);
  // Drawn at each call, under the paths chosen for it, not kept for the
  // present.
  device->SetRecording(false);
  reference->SetRecording(false);
  auto apply = [&](IDirect3DDevice9* target, const Draw& d) {
    target->SetRenderState(RenderState::AlphaBlendEnable, d.blend != 0 ? 1u : 0u);
    target->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    target->SetRenderState(RenderState::DestBlend, d.blend == 2 ? Blend::One : Blend::InvSrcAlpha);
    const TextureFilter filter = d.filter == 0 ? TextureFilter::Point : TextureFilter::Linear;
    target->SetSamplerState(0, SamplerState::MagFilter, filter);
    target->SetSamplerState(0, SamplerState::MinFilter, filter);
    target->SetSamplerState(0, SamplerState::AddressU, d.address == 0 ? TextureAddress::Wrap : TextureAddress::Clamp);
    target->SetTextureStageState(0, TextureStageState::AlphaOp,
                                 d.alphaOp == 0 ? TextureOp::Modulate : TextureOp::SelectArg1);
    target->SetTexture(0, textureList[d.texture]);
    target->SetFVF(kFvfQuadVertex);
    target->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, d.quad.data(), sizeof(TestVertex));
    target->SetTexture(0, nullptr);
  };
  device->Clear(0, nullptr, kClearTarget, 0xFF203040u, 1.0f, 0);
  reference->Clear(0, nullptr, kClearTarget, 0xFF203040u, 1.0f, 0);
  for (std::size_t n = 0; n < draws.size(); ++n) {
    {
      FastPaths fast(true);
      apply(device, draws[n]);
    }
    {
      FastPaths general(false);
      apply(reference, draws[n]);
    }
    ASSERT_TRUE(std::equal(device->BackBuffer(), device->BackBuffer() + 800 * 600, reference->BackBuffer()))
        << "draw " << n;
  }
  reference->Release();
}

// Runs of one texel alpha (0, 1, 127, 254, 255, and mixed) through every
// blend mode, filter and alpha operation, under diffuse colours whose alpha
// is 0, 1, 128, 254 or 255, mapped 1:1 and stretched: the specialised paths,
// which skip, copy or blend whole runs of such texels, give the pixels of
// the general path.
TEST_F(RasteriserTest, FastPathsEqualTheGeneralPathOnAlphaRuns) {
  constexpr int kWidth = 256, kHeight = 4;
  const Color alphas[] = {0, 1, 127, 254, 255};
  std::vector<Color> texels = RandomTexels(kWidth * kHeight, 21, false);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int run = (i / 20) % 6;  // the sixth run keeps its random alphas
    if (run < 5) texels[i] = (texels[i] & 0x00FFFFFFu) | (alphas[run] << 24);
  }
  IDirect3DTexture9* texture = MakeTexture(kWidth, kHeight, texels);
  const Color diffuses[] = {0xFFFFFFFFu, 0x00FFFFFFu, 0x01FFFFFFu, 0x80FFFFFFu, 0xFEFFFFFFu,
                            0xFF806040u, 0x80806040u, 0x00806040u};

  PresentParameters parameters;
  IDirect3DDevice9* reference = new IDirect3DDevice9(parameters);
  // Drawn at each call, under the paths chosen for it, not kept for the
  // present.
  device->SetRecording(false);
  reference->SetRecording(false);
  auto apply = [&](IDirect3DDevice9* target, int blend, bool linear, bool select, const Quad& quad) {
    target->SetRenderState(RenderState::AlphaBlendEnable, blend != 0 ? 1u : 0u);
    target->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    target->SetRenderState(RenderState::DestBlend, blend == 2 ? Blend::One : Blend::InvSrcAlpha);
    const TextureFilter filter = linear ? TextureFilter::Linear : TextureFilter::Point;
    target->SetSamplerState(0, SamplerState::MagFilter, filter);
    target->SetSamplerState(0, SamplerState::MinFilter, filter);
    target->SetTextureStageState(0, TextureStageState::AlphaOp, select ? TextureOp::SelectArg1 : TextureOp::Modulate);
    target->SetTexture(0, texture);
    target->SetFVF(kFvfQuadVertex);
    target->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad.data(), sizeof(TestVertex));
    target->SetTexture(0, nullptr);
  };
  device->Clear(0, nullptr, kClearTarget, 0xFF405060u, 1.0f, 0);
  reference->Clear(0, nullptr, kClearTarget, 0xFF405060u, 1.0f, 0);
  int n = 0;
  for (int blend = 0; blend < 3; ++blend) {
    for (const bool linear : {false, true}) {
      for (const bool select : {false, true}) {
        for (const Color diffuse : diffuses) {
          for (const float stretch : {1.0f, 1.5f}) {
            // Each draw lands on the pixels of earlier ones, shifted a little.
            const float x = static_cast<float>(n % 37) - 0.5f, y = static_cast<float>(n % 50) * 4 - 0.5f;
            const Quad quad = MakeQuad(x, y, x + kWidth * stretch, y + kHeight * 8, diffuse, 0, 0, 1, 1);
            {
              FastPaths fast(true);
              apply(device, blend, linear, select, quad);
            }
            {
              FastPaths general(false);
              apply(reference, blend, linear, select, quad);
            }
            ASSERT_TRUE(std::equal(device->BackBuffer(), device->BackBuffer() + 800 * 600, reference->BackBuffer()))
                << "blend " << blend << " linear " << linear << " select " << select << " diffuse " << std::hex
                << diffuse << " stretch " << stretch;
            ++n;
          }
        }
      }
    }
  }
  reference->Release();
}

// A clear fills exactly its clip, whole rows or parts of them, at every
// vector width, and forces the alpha to 0xFF.
TEST_F(RasteriserTest, ClearFillsExactlyItsClip) {
  const raster::Clip clips[] = {{}, {0, 10, 800, 20}, {3, 5, 4, 9}, {17, 100, 32, 103}, {1, 598, 800, 600},
                                {0, 0, 799, 2}};
  std::vector<std::uint32_t> target(800 * 600);
  const VectorLimit restore;
  for (const raster::Vectors widest : {raster::Vectors::Baseline, raster::Vectors::Avx2, raster::Vectors::Avx512}) {
    raster::LimitVectors(widest);
    for (const raster::Clip& clip : clips) {
      for (std::size_t i = 0; i < target.size(); ++i) target[i] = static_cast<std::uint32_t>(i) | 0xFF000000u;
      raster::ClearTarget(target.data(), 0x00123456u, clip);
      for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
          const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          const std::uint32_t expected = inside ? 0xFF123456u : static_cast<std::uint32_t>(y * 800 + x) | 0xFF000000u;
          ASSERT_EQ(target[y * 800 + x], expected) << x << "," << y << " clip " << clip.left << "," << clip.top << ","
                                                   << clip.right << "," << clip.bottom << " vectors "
                                                   << static_cast<int>(widest);
        }
      }
    }
  }
}

// The vector spans (additive LINEAR rows, point sampled rows written or
// blended over, fading pictures copied one to one, translucent fills), at
// every vector width the processor offers, give the
// pixels of the general path: span lengths around their steps of 4, 8 and 16
// pixels, starts at every alignment, u steps from a sixteenth of a texel to
// just over one (and mirrored), rows that wrap or clamp at the texture's
// edges, and trapezoids whose two triangles step u differently.
TEST_F(RasteriserTest, VectorSpansEqualTheGeneralPath) {
  std::vector<Color> texels = RandomTexels(256 * 64, 31, false);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // Runs of transparent, opaque, half opaque and partial texels.
    if ((i / 24) % 4 == 0) texels[i] &= 0x00FFFFFFu;
    if ((i / 24) % 4 == 1 || ((i / 24) % 4 == 2 && i % 2 == 0)) texels[i] |= 0xFF000000u;
  }
  IDirect3DTexture9* textureList[] = {MakeTexture(256, 64, texels), MakeTexture(48, 40, RandomTexels(48 * 40, 37, false)),
                                      MakeTexture(256, 64, RandomTexels(256 * 64, 41, true))};
  struct Draw {
    Quad quad;
    int texture;  // -1 untextured
    Blend dest;
    bool linear, clamp, select;
    bool blend = true;
  };
  std::vector<Draw> draws;
  const int lengths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 23, 31, 33, 47, 63, 65, 130, 799, 800};
  const float steps[] = {1.0f / 16, 0.25f, 0.5f, 0.75f, 0.999f, 1.0f, 1.001f, 1.5f, -0.5f};
  const Color diffuses[] = {0xFFFFFFFFu, 0x80FFFFFFu, 0x01FFFFFFu, 0xFEFFFFFFu, 0x00FFFFFFu, 0xC0806040u};
  std::mt19937 random(29);
  const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  int n = 0;
  for (const int length : lengths) {
    for (const float step : steps) {
      for (const int texture : {0, 1}) {
        const float tw = texture == 0 ? 256.0f : 48.0f;
        const float x = static_cast<float>(pick(16)) - 0.5f + (pick(3) == 0 ? 0.3f : 0.0f);
        const float y = static_cast<float>(pick(560)) - 0.5f;
        // u starts anywhere, also before the texture's left edge.
        const float u0 = static_cast<float>(pick(5) - 1) * 0.37f + static_cast<float>(pick(7)) / (3 * tw);
        const float u1 = u0 + step * static_cast<float>(length) / tw;
        const Color diffuse = diffuses[pick(6)];
        const bool clamp = pick(3) == 0, select = pick(4) == 0;
        Draw d{MakeQuad(x, y, x + static_cast<float>(length), y + 3, diffuse, u0, 0.3f, u1, 0.3f + 3.0f / 40),
               texture, Blend::One, true, clamp, select};
        draws.push_back(d);
        // The same row as a trapezoid: its bottom edge a little longer.
        d.quad[3].x += 5;
        d.quad[2].x -= 2;
        draws.push_back(d);
        // Point sampled, blended over and written, mostly under white.
        Draw point{MakeQuad(x, y, x + static_cast<float>(length), y + 3, pick(3) == 0 ? diffuse : 0xFFFFFFFFu, u0,
                            0.3f, u1, 0.3f + 3.0f / 40),
                   texture, Blend::InvSrcAlpha, false, clamp, select};
        draws.push_back(point);
        point.blend = false;
        point.quad[3].x += 3;
        draws.push_back(point);
      }
    }
    for (int shift = 0; shift < 3; ++shift) {
      const float x = static_cast<float>(shift * 5 + length % 16) - 0.5f, y = static_cast<float>((n * 11) % 590) - 0.5f;
      const Color diffuse = diffuses[(n + shift) % 6];
      // A picture mapped one to one, blending over: runs of transparent,
      // opaque and partial texels, or an opaque one.
      const float u0 = static_cast<float>(shift * 9) / 256;
      const Quad picture = MakeQuad(x, y, x + static_cast<float>(length), y + 4, diffuse, u0, 0,
                                    u0 + static_cast<float>(length) / 256, 4.0f / 64);
      draws.push_back(Draw{picture, shift == 2 ? 2 : 0, Blend::InvSrcAlpha, shift == 1, false, false});
      draws.push_back(Draw{MakeQuad(x, y, x + static_cast<float>(length), y + 2, diffuse), -1, Blend::InvSrcAlpha,
                           false, false, false});
      ++n;
    }
  }

  PresentParameters parameters;
  IDirect3DDevice9* reference = new IDirect3DDevice9(parameters);
  // Drawn at each call, under the paths chosen for it, not kept for the
  // present.
  device->SetRecording(false);
  reference->SetRecording(false);
  auto apply = [&](IDirect3DDevice9* target, const Draw& d) {
    target->SetRenderState(RenderState::AlphaBlendEnable, d.blend ? 1u : 0u);
    target->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    target->SetRenderState(RenderState::DestBlend, d.dest);
    const TextureFilter filter = d.linear ? TextureFilter::Linear : TextureFilter::Point;
    target->SetSamplerState(0, SamplerState::MagFilter, filter);
    target->SetSamplerState(0, SamplerState::MinFilter, filter);
    target->SetSamplerState(0, SamplerState::AddressU, d.clamp ? TextureAddress::Clamp : TextureAddress::Wrap);
    target->SetTextureStageState(0, TextureStageState::AlphaOp, d.select ? TextureOp::SelectArg1 : TextureOp::Modulate);
    target->SetTexture(0, d.texture >= 0 ? textureList[d.texture] : nullptr);
    target->SetFVF(kFvfQuadVertex);
    target->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, d.quad.data(), sizeof(TestVertex));
    target->SetTexture(0, nullptr);
  };
  const VectorLimit restore;
  for (const raster::Vectors widest : {raster::Vectors::Baseline, raster::Vectors::Avx2, raster::Vectors::Avx512}) {
    raster::LimitVectors(widest);
    device->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0);
    reference->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0);
    for (std::size_t k = 0; k < draws.size(); ++k) {
      {
        FastPaths fast(true);
        apply(device, draws[k]);
      }
      {
        FastPaths general(false);
        apply(reference, draws[k]);
      }
      ASSERT_TRUE(std::equal(device->BackBuffer(), device->BackBuffer() + 800 * 600, reference->BackBuffer()))
          << "draw " << k << " vectors " << static_cast<int>(widest);
    }
  }
  reference->Release();
}

}  // namespace
