// The device's frame record: a frame equal to the last is neither drawn nor
// shown, a changed one is drawn again (whole or where it changed) to the
// pixels a direct draw gives, bands of rows draw what the whole frame does,
// and a texture released or changed after its draw still draws as it was.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "raster_fixture.h"

namespace {

using Textures = std::vector<IDirect3DTexture9*>;

enum class Mode { Write, Over, Add };

// One draw of a scene with the states in force for it.
struct Item {
  int texture = -1;  // index into the scene's textures, -1 untextured
  Mode mode = Mode::Over;
  bool linear = true;
  bool clampU = false;
  std::vector<TestVertex> strip;  // a triangle strip, at least 3 vertices
};

struct Scene {
  Color clear = 0xFF000000u;
  std::vector<Item> items;
};

Item QuadItem(int texture, float x, float y, float w, float h, Color diffuse = 0xFFFFFFFFu, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
  const Quad q = MakeQuad(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, diffuse, u0, v0, u1, v1);
  Item item;
  item.texture = texture;
  item.strip.assign(q.begin(), q.end());
  return item;
}

// Opaque texels with some pattern (seeded), or with alpha falling off from
// the centre when `figure`.
std::vector<Color> Pattern(int w, int h, unsigned seed, bool figure) {
  std::vector<Color> texels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned n = (static_cast<unsigned>(x * 31 + y * 17) * 2654435761u + seed * 97u) >> 27;
      Color c = 0xFF000000u | (((x * 5 + n) & 255u) << 16) | (((y * 3 + n) & 255u) << 8) | ((x + y + n) & 255u);
      if (figure) {
        const float dx = (x - w / 2.0f) / (w / 2.0f), dy = (y - h / 2.0f) / (h / 2.0f);
        const float d = dx * dx + dy * dy;
        const unsigned a = d < 0.6f ? 255u : (d < 1.0f ? static_cast<unsigned>((1.0f - d) * 637.0f) : 0u);
        c = (c & 0x00FFFFFFu) | (std::min(a, 255u) << 24);
      }
      texels[static_cast<std::size_t>(y) * w + x] = c;
    }
  }
  return texels;
}

class RecordTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    direct = new IDirect3DDevice9(PresentParameters{});
    direct->SetRecording(false);
  }
  void TearDown() override {
    direct->Release();
    DeviceTest::TearDown();
  }

  void DrawScene(IDirect3DDevice9* d, const Scene& scene) {
    d->Clear(0, nullptr, kClearTarget, scene.clear, 1.0f, 0);
    d->BeginScene();
    DrawItems(d, scene.items);
    d->EndScene();
  }
  void DrawItems(IDirect3DDevice9* d, const std::vector<Item>& items) {
    d->SetFVF(kFvfQuadVertex);
    d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    for (const Item& it : items) {
      d->SetRenderState(RenderState::AlphaBlendEnable, it.mode == Mode::Write ? 0u : 1u);
      d->SetRenderState(RenderState::DestBlend, it.mode == Mode::Add ? Blend::One : Blend::InvSrcAlpha);
      const TextureFilter filter = it.linear ? TextureFilter::Linear : TextureFilter::Point;
      d->SetSamplerState(0, SamplerState::MagFilter, filter);
      d->SetSamplerState(0, SamplerState::MinFilter, filter);
      d->SetSamplerState(0, SamplerState::AddressU, it.clampU ? TextureAddress::Clamp : TextureAddress::Wrap);
      d->SetTexture(0, it.texture >= 0 ? textures[static_cast<std::size_t>(it.texture)] : nullptr);
      d->DrawPrimitiveUP(PrimitiveType::TriangleStrip, static_cast<std::uint32_t>(it.strip.size() - 2), it.strip.data(),
                         sizeof(TestVertex));
    }
    d->SetTexture(0, nullptr);
  }
  void Show(IDirect3DDevice9* d, const Scene& scene) {
    DrawScene(d, scene);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  }
  // The device's back buffer equals the direct draw of the scene.
  ::testing::AssertionResult DrawsAsDirect(const Scene& scene) {
    DrawScene(direct, scene);
    const Color* got = device->BackBuffer();
    const Color* want = direct->BackBuffer();
    for (int i = 0; i < 800 * 600; ++i) {
      if (got[i] != want[i]) {
        return ::testing::AssertionFailure()
               << "pixel (" << i % 800 << ", " << i / 800 << ") is " << std::hex << got[i] << ", directly " << want[i];
      }
    }
    return ::testing::AssertionSuccess();
  }

  // A page of the game: background, a figure, a window, letters (the last
  // ones fading in), the click-wait sign and the cursor.
  Scene Page() {
    if (textures.empty()) {
      MakeTexture(256, 256, Pattern(256, 256, 1, false));  // 0 background
      MakeTexture(128, 256, Pattern(128, 256, 2, true));   // 1 figure
      MakeTexture(64, 64, Pattern(64, 64, 3, false));      // 2 window and sign cells
      MakeTexture(32, 32, Pattern(32, 32, 4, true));       // 3 letter
      MakeTexture(16, 16, Pattern(16, 16, 5, true));       // 4 cursor
    }
    Scene s;
    s.items.push_back(QuadItem(0, 0, 0, 800, 600));
    s.items.push_back(QuadItem(1, 250, 100, 300, 500));
    Item window = QuadItem(2, 8, 450, 784, 140, 0xC0FFFFFFu, 0, 0, 0.5f, 0.5f);
    window.linear = false;
    s.items.push_back(window);
    for (int i = 0; i < 20; ++i) {
      Item letter = QuadItem(3, 30.0f + 24 * (i % 10), 470.0f + 30 * (i / 10), 32, 32);
      if (i >= 17) letter.strip[2].diffuse = letter.strip[3].diffuse = 0x60FFFFFFu;
      letter.linear = false;
      letter.clampU = true;
      s.items.push_back(letter);
    }
    Item sign = QuadItem(2, 740, 550, 16, 16, 0xFFFFFFFFu, 0.5f, 0.5f, 0.75f, 0.75f);
    sign.linear = false;
    s.items.push_back(sign);
    s.items.push_back(QuadItem(4, 400.3f, 300.7f, 16, 16));
    return s;
  }

  IDirect3DDevice9* direct = nullptr;
};

TEST_F(RecordTest, AnUnchangedFrameIsNeitherDrawnNorShownAgain) {
  const Scene page = Page();
  Show(device, page);
  const PresentedFrames first = device->Presented();
  EXPECT_EQ(first.whole, 1u);
  for (int k = 0; k < 3; ++k) Show(device, page);
  EXPECT_EQ(device->Presented().unchanged, 3u);
  EXPECT_EQ(device->Presented().whole, 1u);
  EXPECT_EQ(device->Presented().part, 0u);
  // The backend still hears of every frame, as one shown again unchanged.
  EXPECT_EQ(backend.PresentCount(), 4u);
  EXPECT_EQ(backend.UnchangedPresentCount(), 3u);
  EXPECT_TRUE(DrawsAsDirect(page));
  EXPECT_TRUE(std::equal(backend.LastFrame().begin(), backend.LastFrame().end(), direct->BackBuffer()));

  // Reset empties the back buffer: the same frame is drawn whole again.
  PresentParameters parameters = device->Parameters();
  ASSERT_EQ(device->Reset(&parameters), S_OK);
  Show(device, page);
  EXPECT_EQ(device->Presented().whole, 2u);
  EXPECT_TRUE(DrawsAsDirect(page));
}

// A frame differing from the last in one texture's texels, one vertex
// colour, one state or the clear is drawn again, to what a direct draw of
// it gives.
TEST_F(RecordTest, AFrameWithOneChangeIsDrawnAgain) {
  struct Case {
    const char* name;
    std::function<void(const Textures&, Scene&)> change;
  };
  const Case cases[] = {
      {"texels of the figure locked and changed",
       [](const Textures& t, Scene&) {
         LockedRect locked;
         ASSERT_EQ(t[1]->LockRect(0, &locked, nullptr, 0), S_OK);
         static_cast<Color*>(locked.bits)[128 * 64 + 64] ^= 0x00FF00FFu;
         t[1]->UnlockRect(0);
       }},
      {"one vertex colour of a letter", [](const Textures&, Scene& s) { s.items[5].strip[1].diffuse = 0xFFFF8080u; }},
      {"the background's filter", [](const Textures&, Scene& s) { s.items[0].linear = false; }},
      {"the window's addressing", [](const Textures&, Scene& s) { s.items[2].clampU = true; }},
      {"the figure's blending", [](const Textures&, Scene& s) { s.items[1].mode = Mode::Add; }},
      {"another texture", [](const Textures&, Scene& s) { s.items[2].texture = 0; }},
      {"the clear colour", [](const Textures&, Scene& s) { s.clear = 0xFF102030u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene = Page();
    Show(device, scene);
    Show(device, scene);
    const PresentedFrames before = device->Presented();
    c.change(textures, scene);
    Show(device, scene);
    const PresentedFrames after = device->Presented();
    EXPECT_EQ(after.unchanged, before.unchanged);
    EXPECT_EQ(after.whole + after.part, before.whole + before.part + 1);
    EXPECT_TRUE(DrawsAsDirect(scene));
    EXPECT_TRUE(std::equal(backend.LastFrame().begin(), backend.LastFrame().end(), direct->BackBuffer()));
  }
}

// Small changes over a page redraw only the rectangle they cover, and the
// back buffer is what a full draw gives.
TEST_F(RecordTest, APartialRedrawGivesTheFullDraw) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    Rect within;  // the shown rectangle lies inside
  };
  const Case cases[] = {
      {"the cursor moves",
       [](Scene& s) {
         for (TestVertex& v : s.items.back().strip) v.x += 37.25f, v.y -= 3.5f;
       },
       {390, 290, 460, 320}},
      {"the sign shows its next cell",
       [](Scene& s) {
         for (TestVertex& v : s.items[s.items.size() - 2].strip) v.u += 0.25f;
       },
       {736, 546, 760, 570}},
      {"a letter fades further in",
       [](Scene& s) { s.items[21].strip[2].diffuse = s.items[21].strip[3].diffuse = 0xA0FFFFFFu; },
       {218, 496, 258, 536}},
      {"a letter appears",
       [](Scene& s) {
         Item letter = s.items[22];
         for (TestVertex& v : letter.strip) v.x += 24;
         s.items.insert(s.items.begin() + 23, letter);
       },
       {266, 496, 306, 536}},
      {"the last letter goes", [](Scene& s) { s.items.erase(s.items.begin() + 22); }, {242, 496, 282, 536}},
      {"the figure steps aside",
       [](Scene& s) {
         for (TestVertex& v : s.items[1].strip) v.x -= 2;
       },
       {240, 90, 560, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene = Page();
    Show(device, scene);
    const PresentedFrames before = device->Presented();
    c.change(scene);
    Show(device, scene);
    EXPECT_EQ(device->Presented().part, before.part + 1);
    const Rect& shown = backend.LastChangedRect();
    EXPECT_GE(shown.left, c.within.left);
    EXPECT_GE(shown.top, c.within.top);
    EXPECT_LE(shown.right, c.within.right);
    EXPECT_LE(shown.bottom, c.within.bottom);
    EXPECT_TRUE(DrawsAsDirect(scene));
  }
}

// A frame drawn without a clear lies over the one before; the next cleared
// frame equal to that one is drawn again without the overlay.
TEST_F(RecordTest, AFrameWithoutAClearIsDrawnOverTheLast) {
  const Scene page = Page();
  Show(device, page);
  const std::vector<Item> overlay = {QuadItem(-1, 100, 100, 50, 40, 0x80FF0000u)};
  DrawItems(device, overlay);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  Scene covered = page;
  covered.items.push_back(overlay[0]);
  EXPECT_TRUE(DrawsAsDirect(covered));
  Show(device, page);
  EXPECT_EQ(device->Presented().unchanged, 0u);
  EXPECT_TRUE(DrawsAsDirect(page));
}

// Bands of rows give the pixels of the direct draw on a heavy frame: full-
// screen pictures stretched with LINEAR, a cross-fade, bending additive
// bands reaching past the screen, a shaded triangle strip and masks.
TEST_F(RecordTest, BandsDrawWhatTheDirectDrawDoes) {
  MakeTexture(256, 256, Pattern(256, 256, 11, false));
  MakeTexture(256, 256, Pattern(256, 256, 12, false));
  MakeTexture(200, 150, Pattern(200, 150, 13, true));
  MakeTexture(256, 256, Pattern(256, 256, 14, false));
  LockedRect locked;
  ASSERT_EQ(textures[3]->LockRect(0, &locked, nullptr, 0), S_OK);
  for (int i = 0; i < 256 * 256; ++i) {
    Color& t = static_cast<Color*>(locked.bits)[i];
    t = (t & 0x00FFFFFFu) | (static_cast<Color>((i * 7 + i / 256 * 3) % 256) << 24);
  }
  textures[3]->UnlockRect(0);

  Scene heavy;
  heavy.clear = 0xFF203040u;
  heavy.items.push_back(QuadItem(0, 0, 0, 800, 600));
  heavy.items.push_back(QuadItem(1, 0, 0, 800, 600, 0x80FFFFFFu));
  heavy.items.push_back(QuadItem(2, -13.3f, 20.6f, 830, 590));
  for (int i = 0; i < 10; ++i) {
    Item band;
    band.texture = 3;
    band.mode = Mode::Add;
    const float top = i * 61.3f - 7, bottom = (i + 1) * 61.3f - 7;
    const float xt = -300 + 150 * std::sin(i * 0.31f), xb = -300 + 150 * std::sin((i + 1) * 0.31f);
    band.strip = {{xt, top, 0, 1, 0x80FFFFFFu, 0, i * 0.1f},
                  {xt + 1500, top, 0, 1, 0x80FFFFFFu, 1, i * 0.1f},
                  {xb, bottom, 0, 1, 0x80FFFFFFu, 0, i * 0.1f + 0.1f},
                  {xb + 1500 + 6.0f * (i - 5), bottom, 0, 1, 0x80FFFFFFu, 1, i * 0.1f + 0.1f}};
    heavy.items.push_back(band);
  }
  Item fan;
  fan.texture = 2;
  fan.strip = {{100.2f, 80.7f, 0, 1, 0xFFFF0000u, 0, 0},
               {700.9f, 120.1f, 0, 1, 0x8000FF00u, 1, 0},
               {60.5f, 540.3f, 0, 1, 0x400000FFu, 0, 1},
               {650.4f, 580.8f, 0, 1, 0xFFFFFFFFu, 1, 1},
               {400.0f, 33.3f, 0, 1, 0xC0808080u, 0.5f, 0}};
  heavy.items.push_back(fan);
  heavy.items.push_back(QuadItem(-1, 0, 0, 800, 600, 0x4C2040A0u));
  Item mask = QuadItem(-1, 0, 0, 800, 600, 0x80FFE0C0u);
  mask.mode = Mode::Write;
  mask.strip[0].diffuse = 0x00000000u;  // a gradient: the general path
  heavy.items.push_back(mask);

  for (int rows : {0, 1, 7, 32, 64, 599}) {
    SCOPED_TRACE("bands of " + std::to_string(rows) + " rows");
    device->SetBandRows(rows);
    DrawScene(device, heavy);
    EXPECT_TRUE(DrawsAsDirect(heavy));
  }
}

// A draw keeps its texture as it was at the draw: released by its owner,
// or locked and changed (on this thread or another) before the frame is
// drawn.
TEST_F(RecordTest, ADrawShowsItsTextureAsItWasAtTheDraw) {
  struct Case {
    const char* name;
    std::function<void(IDirect3DTexture9*)> change;
  };
  const auto fill = [](IDirect3DTexture9* t, Color c) {
    LockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), S_OK);
    std::fill_n(static_cast<Color*>(locked.bits), 16, c);
    t->UnlockRect(0);
  };
  const Case cases[] = {
      {"locked", [&](IDirect3DTexture9* t) { fill(t, 0xFF0000FFu); }},
      {"locked on another thread while this one draws",
       [&](IDirect3DTexture9* t) {
         std::thread other([&] { fill(t, 0xFF0000FFu); });
         for (int i = 0; i < 200; ++i) Draw(MakeQuad(99.5f, 99.5f, 110.5f, 110.5f, 0xFF000000u | i), nullptr);
         other.join();
       }},
      {"written through MutableTexels", [](IDirect3DTexture9* t) { std::fill_n(t->MutableTexels(), 16, 0xFF0000FFu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* texture = MakeTexture(4, 4, std::vector<Color>(16, 0xFFFF0000u));
    device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    Draw(MakeQuad(9.5f, 9.5f, 13.5f, 13.5f), texture);
    c.change(texture);
    Draw(MakeQuad(19.5f, 9.5f, 23.5f, 13.5f), texture);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Pixel(11, 11), 0xFFFF0000u);
    EXPECT_EQ(Pixel(21, 11), 0xFF0000FFu);
    // The same frame again with the texture unchanged since: not drawn.
    const PresentedFrames before = device->Presented();
    device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    Draw(MakeQuad(9.5f, 9.5f, 13.5f, 13.5f), texture);
    Draw(MakeQuad(19.5f, 9.5f, 23.5f, 13.5f), texture);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(device->Presented().part, before.part + 1);  // the left quad is blue now
    EXPECT_EQ(Pixel(11, 11), 0xFF0000FFu);
  }

  // Released by its last owner after the draw: the draw keeps it.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture), S_OK);
  fill(texture, 0xFF00FF00u);
  device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  Draw(MakeQuad(29.5f, 9.5f, 33.5f, 13.5f), texture);
  EXPECT_EQ(texture->Release(), 1u);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Pixel(31, 11), 0xFF00FF00u);
  // A texture made now may take the released one's place in memory; it is
  // still another texture.
  IDirect3DTexture9* next = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &next), S_OK);
  fill(next, 0xFFFFFF00u);
  device->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  Draw(MakeQuad(29.5f, 9.5f, 33.5f, 13.5f), next);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Pixel(31, 11), 0xFFFFFF00u);
  next->Release();
}

// A read of the back buffer in the middle of a frame sees the draws so far;
// the frame then goes on and is shown whole.
TEST_F(RecordTest, AReadBackInTheMiddleOfAFrameSeesTheDrawsSoFar) {
  const Scene page = Page();
  Show(device, page);
  DrawScene(device, page);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, BackBufferType::Mono, &surface), S_OK);
  DrawScene(direct, page);
  EXPECT_TRUE(std::equal(surface->Pixels(), surface->Pixels() + 800 * 600, direct->BackBuffer()));
  surface->Release();
  const std::vector<Item> more = {QuadItem(-1, 10, 10, 20, 20, 0xFF00FF00u)};
  DrawItems(device, more);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(backend.FramePixel(15, 15), 0xFF00FF00u);
  Scene covered = page;
  covered.items.push_back(more[0]);
  EXPECT_TRUE(DrawsAsDirect(covered));
}

}  // namespace
