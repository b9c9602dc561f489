// The device facade: sticky state and its defaults after Reset, the lost
// device, presenting, the back-buffer copy, textures and the Direct3D object.
#include <thread>

#include "raster_fixture.h"

namespace {

class DeviceStateTest : public DeviceTest {};

// Reset drops every state to the Direct3D 9 defaults: blending off with
// ONE/ZERO, POINT filtering, U wrapping, alpha SELECTARG1, no texture bound.
TEST_F(DeviceStateTest, ResetReturnsStatesToDefaults) {
  // Texel 0 half-transparent red, texel 1 opaque blue, one row.
  IDirect3DTexture9* texture = MakeTexture(2, 1, {0x80FF0000u, 0xFF0000FFu});
  SetBlend(true);
  SetFilter(TextureFilter::Linear);
  device->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
  SetAlphaOp(TextureOp::Modulate);
  device->SetTexture(0, texture);
  PresentParameters parameters = device->Parameters();
  ASSERT_EQ(device->Reset(&parameters), S_OK);
  EXPECT_EQ(device->ResetCount(), 1u);
  device->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0);

  // Nothing set: a quad bound to no texture draws white (the texture was unbound).
  device->SetFVF(kFvfQuadVertex);
  const Quad plain = MakeQuad(0.5f, 0.5f, 1.5f, 1.5f);
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, plain.data(), sizeof(TestVertex));
  EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);

  // Blending off: the half-transparent texel is written opaque. POINT: a
  // sample a quarter texel past texel 0's centre still reads texel 0 alone.
  Draw(MakeQuad(9.5f, 9.5f, 10.5f, 10.5f, 0xFFFFFFFFu, 0.625f / 2, 0.5f, 0.625f / 2, 0.5f), texture);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);

  // Enabling blending alone blends ONE/ZERO: still a plain write.
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  Draw(MakeQuad(19.5f, 9.5f, 20.5f, 10.5f, 0xFFFFFFFFu, 0.25f, 0.5f, 0.25f, 0.5f), texture);
  EXPECT_EQ(Pixel(20, 10), 0xFFFF0000u);

  // SRCALPHA/INVSRCALPHA with the default SELECTARG1: the texel alpha (128)
  // alone counts, the diffuse alpha does not: 255*128/255 red over green.
  SetBlend(true);
  Draw(MakeQuad(29.5f, 9.5f, 30.5f, 10.5f, 0x01FFFFFFu, 0.25f, 0.5f, 0.25f, 0.5f), texture);
  EXPECT_EQ(Pixel(30, 10), 0xFF807F00u);

  // LINEAR at u = 0 under the default WRAP mixes in texel 1 (the far edge):
  // half of each, written opaque.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  SetFilter(TextureFilter::Linear);
  Draw(MakeQuad(39.5f, 9.5f, 40.5f, 10.5f, 0xFFFFFFFFu, 0.0f, 0.5f, 0.0f, 0.5f), texture);
  EXPECT_EQ(Pixel(40, 10), 0xFF800080u);
}

TEST_F(DeviceStateTest, TextureMadeBeforeResetStillDraws) {
  IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u});
  PresentParameters parameters = device->Parameters();
  parameters.windowed = false;
  ASSERT_EQ(device->Reset(&parameters), S_OK);
  EXPECT_FALSE(device->Parameters().windowed);
  Draw(MakeQuad(99.5f, 99.5f, 101.5f, 101.5f), texture);
  EXPECT_EQ(Pixel(100, 100), 0xFF102030u);
  EXPECT_EQ(Pixel(101, 101), 0xFFA0B0C0u);
}

TEST_F(DeviceStateTest, LostDeviceAnswersNotResetUntilReset) {
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  device->SimulateLost();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  PresentParameters parameters = device->Parameters();
  ASSERT_EQ(device->Reset(&parameters), S_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
}

TEST_F(DeviceStateTest, PresentHandsTheBackBufferToTheBackend) {
  device->Clear(0, nullptr, kClearTarget, 0x00123456u, 1.0f, 0);
  device->BeginScene();
  Draw(MakeQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFF0000u), nullptr);
  device->EndScene();
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(backend.PresentCount(), 1u);
  EXPECT_EQ(device->PresentCount(), 1u);
  ASSERT_EQ(backend.LastFrame().size(), 800u * 600u);
  EXPECT_EQ(backend.LastFrame()[0], 0xFFFF0000u);
  EXPECT_EQ(backend.LastFrame()[1], 0xFF123456u);  // alpha of the clear colour ignored
}

TEST_F(DeviceStateTest, BackBufferCopyIsASnapshot) {
  device->Clear(0, nullptr, kClearTarget, 0xFF0000FFu, 1.0f, 0);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, BackBufferType::Mono, &surface), S_OK);
  device->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0);
  EXPECT_EQ(surface->Width(), 800u);
  EXPECT_EQ(surface->Height(), 600u);
  EXPECT_EQ(surface->Pixels()[300 * 800 + 799], 0xFF0000FFu);
  surface->Release();
}

// A texture bound to the device outlives its owner's Release until it is
// unbound; glyph textures start transparent and take writes through LockRect.
TEST_F(DeviceStateTest, TexturesAreCountedAndLockable) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture), S_OK);
  LockedRect locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  EXPECT_EQ(locked.pitch, 32 * 4);
  auto* texels = static_cast<Color*>(locked.bits);
  for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(texels[i], 0u);
  texels[1 * (locked.pitch / 4) + 2] = 0xFFFFFFFFu;
  texture->UnlockRect(0);

  SetBlend(true);
  SetAlphaOp(TextureOp::Modulate);
  device->SetTexture(0, texture);
  EXPECT_EQ(texture->Release(), 1u);  // the device's reference remains
  device->SetFVF(kFvfQuadVertex);
  const Quad quad = MakeQuad(99.5f, 99.5f, 131.5f, 131.5f);
  device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad.data(), sizeof(TestVertex));
  device->SetTexture(0, nullptr);
  EXPECT_EQ(Pixel(102, 101), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(100, 100), 0xFF000000u);
}

TEST_F(DeviceStateTest, TexturesCanBeCreatedFromSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 200; ++i) {
        IDirect3DTexture9* texture = nullptr;
        if (device->CreateTexture(64, 64, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture) == S_OK) texture->Release();
      }
    });
  }
  for (int i = 0; i < 50; ++i) Draw(MakeQuad(0.5f, 0.5f, 100.5f, 100.5f), nullptr);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Pixel(50, 50), 0xFFFFFFFFu);
}

// States outside the supported configurations stop a debug build with a
// message and are ignored otherwise.
TEST_F(DeviceStateTest, UnsupportedStatesAreRefused) {
  auto refused = [&] { return device->SetRenderState(RenderState::DestBlend, Blend::SrcAlpha); };
#ifdef NDEBUG
  EXPECT_EQ(refused(), E_INVALIDARG);
  EXPECT_EQ(device->SetSamplerState(0, SamplerState::AddressV, TextureAddress::Clamp), E_INVALIDARG);
  EXPECT_EQ(device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate), E_INVALIDARG);
#else
  EXPECT_DEATH(refused(), "unsupported DESTBLEND");
#endif
}

TEST_F(DeviceStateTest, Direct3DObjectFollowsTheBackend) {
  const std::uint32_t before = Direct3DCreateCount();
  IDirect3D9* direct3D = Direct3DCreate9(32);
  ASSERT_NE(direct3D, nullptr);
  DisplayMode mode;
  ASSERT_EQ(direct3D->GetAdapterDisplayMode(0, &mode), S_OK);
  EXPECT_EQ(mode.width, 1920u);
  EXPECT_EQ(mode.height, 1080u);
  EXPECT_EQ(mode.format, Format::X8R8G8B8);
  PresentParameters parameters;
  IDirect3DDevice9* second = nullptr;
  ASSERT_EQ(direct3D->CreateDevice(0, DeviceType::Hal, nullptr, kCreateMultithreaded, &parameters, &second), S_OK);
  second->Release();

  // Without a renderer the object exists but makes no device; without a
  // video system there is no object.
  backend.SetGraphicsAvailable(false);
  EXPECT_EQ(direct3D->CreateDevice(0, DeviceType::Hal, nullptr, kCreateMultithreaded, &parameters, &second),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(second, nullptr);
  direct3D->Release();
  backend.SetVideoAvailable(false);
  EXPECT_EQ(Direct3DCreate9(32), nullptr);
  EXPECT_EQ(Direct3DCreateCount(), before + 2);
}

}  // namespace
