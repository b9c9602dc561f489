// Shared pieces of the device tests: a device fixture on the headless
// backend, and quad building in the engine's strip order (top-left,
// top-right, bottom-left, bottom-right).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/direct3d9.h"

struct TestVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
// Seven four-byte fields without padding. The size is passed as the stride to DrawPrimitiveUP, so
// padding or a new field would shift every vertex after the first.
static_assert(sizeof(TestVertex) == 28);

using Quad = std::array<TestVertex, 4>;

// Pixel centres lie at integers, so edges at halves cover whole pixels: from -0.5 to 159.5 covers
// pixels 0 to 159.
inline Quad MakeQuad(float left, float top, float right, float bottom, Color diffuse = 0xFFFFFFFFu, float u0 = 0,
                     float v0 = 0, float u1 = 1, float v1 = 1) {
  return Quad{{{left, top, 0, 1, diffuse, u0, v0},
               {right, top, 0, 1, diffuse, u1, v0},
               {left, bottom, 0, 1, diffuse, u0, v1},
               {right, bottom, 0, 1, diffuse, u1, v1}}};
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParameters parameters;
    parameters.backBufferWidth = 800;
    parameters.backBufferHeight = 600;
    device = new IDirect3DDevice9(parameters);
    device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  }
  void TearDown() override {
    // Textures go before the device that made them.
    for (IDirect3DTexture9* t : textures) t->Release();
    device->Release();
  }

  // A texture owned by the fixture, filled with the given texels.
  IDirect3DTexture9* MakeTexture(std::uint32_t width, std::uint32_t height, const std::vector<Color>& texels) {
    IDirect3DTexture9* texture = nullptr;
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), S_OK);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (std::uint32_t y = 0; y < height; ++y) {
      // Copies row by row because the pitch is in bytes and need not equal width * 4. The vector
      // must hold width * height texels, or the copy reads past its end.
      std::memcpy(static_cast<char*>(locked.bits) + y * locked.pitch, texels.data() + y * width, width * 4);
    }
    texture->UnlockRect(0);
    textures.push_back(texture);
    return texture;
  }

  void Draw(const Quad& quad, IDirect3DTexture9* texture) {
    device->SetTexture(0, texture);
    device->SetFVF(kFvfQuadVertex);
    device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad.data(), sizeof(TestVertex));
    // Unbinding drops the device's reference to the texture. Blending, filter and stage states are
    // left as they were, so they carry over to the next draw.
    device->SetTexture(0, nullptr);
  }

  // The factors are set even when blending is off. The default destination factor blends over the
  // background, while Blend::One adds to it.
  void SetBlend(bool on, Blend dest = Blend::InvSrcAlpha) {
    device->SetRenderState(RenderState::AlphaBlendEnable, on ? 1u : 0u);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, dest);
  }
  void SetFilter(TextureFilter filter) {
    device->SetSamplerState(0, SamplerState::MagFilter, filter);
    device->SetSamplerState(0, SamplerState::MinFilter, filter);
  }
  // Colour is always texture times diffuse, and only the alpha operation varies: Modulate
  // multiplies the two alphas, SelectArg1 takes the texture's alone.
  void SetAlphaOp(TextureOp op) {
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, op);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
  }

  // Relies on the 800-pixel width chosen in SetUp and checks no bounds, so x must be 0 to 799 and
  // y 0 to 599.
  Color Pixel(int x, int y) const { return device->BackBuffer()[y * 800 + x]; }

  // As a member it exists before SetUp creates the device and lives until after TearDown releases
  // it. The device is never handed it explicitly, yet presented frames arrive here.
  HeadlessBackend backend;
  IDirect3DDevice9* device = nullptr;
  std::vector<IDirect3DTexture9*> textures;
};
