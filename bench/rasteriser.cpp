// The software device on two frames built from the engine's draw lists, and
// the same lists through SDL2's software renderer for comparison.
//
//   typical: clear, 800x600 background, two characters (430x461 bodies with
//            256x256 mouth and eye parts), a nine-slice message window of
//            792x116 (POINT, stretched) with buttons and signs, 90 letters of
//            32x32 (POINT), the cursor.
//   heavy:   clear, two cross-fading backgrounds, three full-screen
//            characters (800x600 body and two body-sized parts each),
//            additive flames (20 bands, 2048 px wide, bending), a tint and a
//            colour mask over the whole screen.
//
// After the runs it prints milliseconds per frame, pixels touched and the
// ratio to SDL2 for both frames.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/direct3d9.h"
#include "platform/headless/headless_backend.h"

namespace {

// Handed raw to DrawPrimitiveUP with sizeof(Vertex) as the stride, so field order and packing must
// match kFvfQuadVertex. Positions are already in screen pixels, with rhw fixed at 1.
struct Vertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
// Four floats, one colour and two floats make 16 + 4 + 8 = 28 bytes. Padding or an extra field
// would shift what the device reads.
static_assert(sizeof(Vertex) == 28);

enum class BlendKind { Off, Over, Add };

// One DrawQuad of the engine with the states in force for it.
struct Item {
  int texture = -1;  // index into Picture list, -1 untextured
  BlendKind blend = BlendKind::Over;
  bool linear = true;
  bool clampU = false;
  // Top-left, top-right, bottom-left, bottom-right: the order a two-triangle strip needs.
  Vertex v[4];
};

// Texels are 0xAARRGGBB, row by row with no gap between rows. Both runners upload them on that
// assumption.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> texels;
};

// Items name pictures by their position in this list, so the order in which a builder pushes
// pictures is part of the frame's data. The runners keep only a reference, so a frame must outlive
// them.
struct Frame {
  std::vector<Picture> pictures;
  std::vector<Item> items;
};

// Components are not masked: each must lie in 0..255, or it spills into its neighbours. Argb(255,
// 1, 2, 3) gives 0xFF010203.
std::uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// An opaque picture with some texture to it.
Picture Opaque(int w, int h, std::uint32_t seed) {
  Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  // A fixed seed and the generator's standardised sequence give the same picture on each run, so
  // timings stay comparable.
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(random() & 31);
      // Gradients plus noise of 0..31, wrapped to a byte: at x = 1020 the red part is 255 + n, so
      // n = 1 gives 0.
      p.texels[y * w + x] = Argb(255, (x / 4 + n) & 255, (y / 4 + n) & 255, (x + y + n) & 255);
    }
  }
  return p;
}

// A figure: opaque inside an ellipse covering (cw, ch) of (w, h) at (cx, cy),
// a soft rim, transparent elsewhere.
Picture Figure(int w, int h, float cx, float cy, float rx, float ry, std::uint32_t seed) {
  Picture p = Opaque(w, h, seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float dx = (x - cx) / rx, dy = (y - cy) / ry;
      // Distance measured in radii: 1 lies exactly on the ellipse, whatever rx and ry are.
      const float d = std::sqrt(dx * dx + dy * dy);
      // Alpha falls linearly over the rim from 255 at d = 0.95 to 0 at d = 1.05; halfway, at d =
      // 1, it is 0.05 * 2550, cut to 127. This gives blending opaque, partial and fully
      // transparent texels.
      int a = d < 0.95f ? 255 : (d < 1.05f ? static_cast<int>((1.05f - d) * 2550.0f) : 0);
      a = std::clamp(a, 0, 255);
      p.texels[y * w + x] = (p.texels[y * w + x] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
    }
  }
  return p;
}

// A glyph texture: 15 * v alpha in the top-left 24x20, transparent elsewhere.
Picture Glyph(std::uint32_t seed) {
  Picture p{32, 32, std::vector<std::uint32_t>(32 * 32, 0)};
  std::mt19937 random(seed);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 24; ++x) {
      // About two texels in three stay at 0; the rest draw 0..17, and 15 * 17 = 255 reaches full
      // alpha exactly.
      const int v = (random() % 3 == 0) ? static_cast<int>(random() % 18) : 0;
      p.texels[y * 32 + x] = Argb(std::min(255, 15 * v), 255, 255, 255);
    }
  }
  return p;
}

Item Quad(int texture, const Picture* picture, float x, float y, float w, float h, std::uint32_t colour,
          float u0 = 0, float v0 = 0, float u1 = -1, float v1 = -1) {
  Item item;
  item.texture = texture;
  // A negative u1 means no coordinates were given: they are then derived so that one texel covers
  // one pixel. A width of 800 on a 1024 texture gives u1 = 0.78125. Callers passing their own
  // coordinates may leave the picture null.
  if (picture != nullptr && u1 < 0) {
    u1 = w / static_cast<float>(picture->width);
    v1 = h / static_cast<float>(picture->height);
  }
  // Direct3D 9 puts pixel centres at whole coordinates, so edges move back by half a pixel to line
  // texels up with pixels. Flooring the sum x + w, not w alone, makes neighbouring quads share an
  // edge. For x = 40 and w = 430 the edges are 39.5 and 469.5, covering pixels 40 to 469.
  const float l = std::floor(x) - 0.5f, t = std::floor(y) - 0.5f;
  const float r = std::floor(x + w) - 0.5f, b = std::floor(y + h) - 0.5f;
  item.v[0] = {l, t, 0, 1, colour, u0, v0};
  item.v[1] = {r, t, 0, 1, colour, u1, v0};
  item.v[2] = {l, b, 0, 1, colour, u0, v1};
  item.v[3] = {r, b, 0, 1, colour, u1, v1};
  return item;
}

// The pictures must already be in the frame, with the second part directly after the first. The
// body goes in first because the parts blend over it.
void AddCharacter(Frame& f, int body, int part, float x, float y, float w, float h, float partSize) {
  f.items.push_back(Quad(body, &f.pictures[body], x, y, w, h, 0xFFFFFFFFu));
  f.items.push_back(Quad(part, &f.pictures[part], x + w * 0.3f, y + h * 0.1f, partSize, partSize, 0xFFFFFFFFu));
  f.items.push_back(Quad(part + 1, &f.pictures[part + 1], x + w * 0.3f, y + h * 0.05f, partSize, partSize,
                         0xFFFFFFFFu));
}

Frame Typical() {
  Frame f;
  f.pictures.push_back(Opaque(1024, 1024, 1));                                // 0 background
  f.pictures.push_back(Figure(512, 512, 215, 250, 200, 260, 2));             // 1 body
  f.pictures.push_back(Figure(256, 256, 128, 180, 40, 20, 3));               // 2 mouth
  f.pictures.push_back(Figure(256, 256, 128, 110, 90, 30, 4));               // 3 eyes
  f.pictures.push_back(Figure(512, 512, 215, 250, 190, 250, 5));             // 4 body
  f.pictures.push_back(Figure(256, 256, 128, 180, 40, 20, 6));               // 5 mouth
  f.pictures.push_back(Figure(256, 256, 128, 110, 90, 30, 7));               // 6 eyes
  Picture window = Opaque(256, 256, 8);                                      // 7 window atlas
  // Alpha becomes 192 of 255 throughout, so the window must be blended with the scene below it.
  for (auto& t : window.texels) t = (t & 0x00FFFFFFu) | 0xC0000000u;
  f.pictures.push_back(window);
  f.pictures.push_back(Figure(128, 128, 16, 16, 14, 14, 9));                 // 8 cursor sheet
  // The glyphs start at index 9, after the nine pictures above. Each letter has its own texture,
  // so the 90 letters cost 90 texture changes.
  const int firstGlyph = static_cast<int>(f.pictures.size());
  for (int i = 0; i < 90; ++i) f.pictures.push_back(Glyph(100 + i));

  f.items.push_back(Quad(0, &f.pictures[0], 0, 0, 800, 600, 0xFFFFFFFFu));
  AddCharacter(f, 1, 2, 40, 139, 430, 461, 256);
  AddCharacter(f, 4, 5, 340, 139, 430, 461, 256);

  // Message window at (4, 480), 792x116: corners 48x32, edges and centre
  // stretched from 32- and 64-texel cells (POINT).
  const float wx = 4, wy = 480, ww = 792, wh = 116;
  // Cell positions and sizes are in texels of the 256-wide atlas and are scaled to 0..1 here. The
  // explicit coordinates keep Quad from deriving its own.
  auto slice = [&](float x, float y, float w, float h, float cu, float cv, float cw, float ch) {
    Item it = Quad(7, nullptr, x, y, w, h, 0xFFFFFFFFu, cu / 256, cv / 256, (cu + cw) / 256, (cv + ch) / 256);
    it.linear = false;
    f.items.push_back(it);
  };
  // The nine slices tile the window without gaps: 48 + 696 + 48 = 792 across and 32 + 52 + 32 =
  // 116 down.
  slice(wx, wy, 48, 32, 0, 0, 48, 32);
  slice(wx + 48, wy, ww - 96, 32, 48, 0, 32, 32);
  slice(wx + ww - 48, wy, 48, 32, 80, 0, 48, 32);
  slice(wx, wy + 32, 48, wh - 64, 0, 32, 48, 32);
  // The centre maps 64x64 texels to 696x52 pixels, so it is stretched across but squeezed down.
  slice(wx + 48, wy + 32, ww - 96, wh - 64, 48, 32, 64, 64);
  slice(wx + ww - 48, wy + 32, 48, wh - 64, 80, 32, 48, 32);
  slice(wx, wy + wh - 32, 48, 32, 0, 64, 48, 32);
  slice(wx + 48, wy + wh - 32, ww - 96, 32, 48, 64, 32, 32);
  slice(wx + ww - 48, wy + wh - 32, 48, 32, 80, 64, 48, 32);
  for (int i = 0; i < 6; ++i) {
    // Two rows of three, 20 pixels apart: i = 4 lands at x = 730, y = 452 + 120 - 100 = 472, with
    // u running from 160/256 to 192/256. The 32-pixel quads overlap their neighbours.
    Item it = Quad(7, nullptr, 700 + 30 * (i % 3), 452 + (i / 3) * 120 - 100 * (i / 3), 32, 32, 0xFFFFFFFFu,
                   (128 + 32 * (i % 3)) / 256.0f, 128 / 256.0f, (160 + 32 * (i % 3)) / 256.0f, 160 / 256.0f);
    it.linear = false;
    it.clampU = true;
    f.items.push_back(it);
  }
  // Three lines of 30 letters, 24 px apart, the bottom vertices of the last
  // few carrying a reveal alpha.
  for (int i = 0; i < 90; ++i) {
    // Quads are 32 wide but only 24 apart; the overlapping strip is transparent, because Glyph
    // fills only the first 24 columns.
    Item it = Quad(firstGlyph + i, &f.pictures[firstGlyph + i], 40 + 24 * (i % 30), 500 + 26 * (i / 30), 32, 32,
                   0xFFFFFFFFu, 0, 0, 1, 1);
    // Vertices 2 and 3 are the bottom edge, so letters 86 to 89 fade from full alpha at the top to
    // about half at the bottom.
    if (i >= 86) it.v[2].diffuse = it.v[3].diffuse = 0x80FFFFFFu;
    it.linear = false;
    it.clampU = true;
    f.items.push_back(it);
  }
  // A quarter of the 128-texel sheet is 32 texels, so the cursor is drawn at its own size.
  Item cursor = Quad(8, nullptr, 400, 300, 32, 32, 0xFFFFFFFFu, 0, 0, 0.25f, 0.25f);
  cursor.clampU = true;
  f.items.push_back(cursor);
  return f;
}

Frame Heavy() {
  Frame f;
  f.pictures.push_back(Opaque(1024, 1024, 11));  // 0, 1 backgrounds
  f.pictures.push_back(Opaque(1024, 1024, 12));
  for (int c = 0; c < 3; ++c) {
    f.pictures.push_back(Figure(1024, 1024, 400, 330, 260, 320, 20 + c));  // body
    f.pictures.push_back(Figure(1024, 1024, 400, 200, 60, 30, 30 + c));    // body-sized mouth
    f.pictures.push_back(Figure(1024, 1024, 400, 150, 120, 40, 40 + c));   // body-sized eyes
  }
  Picture flame = Opaque(1024, 1024, 50);  // 11
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) {
      // A diagonal ramp that wraps at 256, so the alpha varies from texel to texel: x = 100, y = 0
      // gives 700 % 256 = 188.
      const int a = (x * 7 + y * 3) % 256;
      flame.texels[y * 1024 + x] = (flame.texels[y * 1024 + x] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
    }
  }
  f.pictures.push_back(flame);

  f.items.push_back(Quad(0, &f.pictures[0], 0, 0, 800, 600, 0xFFFFFFFFu));
  // The picture is opaque; the half alpha comes from the vertex colour, which multiplies the
  // texel.
  f.items.push_back(Quad(1, &f.pictures[1], 0, 0, 800, 600, 0x80FFFFFFu));  // cross-fade
  for (int c = 0; c < 3; ++c) {
    // Characters take pictures 2-4, 5-7 and 8-10, which leaves 11 for the flame. Each layer covers
    // the whole screen, even where its texels are transparent.
    for (int k = 0; k < 3; ++k) f.items.push_back(Quad(2 + 3 * c + k, &f.pictures[2 + 3 * c + k], 0, 0, 800, 600,
                                                       0xFFFFFFFFu));
  }
  // Two flames of ten bands, 2048x102.4 each from x = -300, swaying with
  // amplitudes 150 and -150; each band's bottom edge follows the next band's
  // offset and is a little wider, so no band is a parallelogram.
  for (int flameIndex = 0; flameIndex < 2; ++flameIndex) {
    const float amplitude = flameIndex == 0 ? 150.0f : -150.0f;
    // The argument counts band edges, not bands: the phase starts at 40 degrees and grows by 18
    // per edge. Edge 0 gives sin(40°) * 150, about 96 pixels, and edge 10 about -96.
    auto offset = [&](int i) {
      return static_cast<float>(std::sin(static_cast<float>(40 * 0.017453292f + i * 3.1415927f / 10))) * amplitude;
    };
    float vTop = 0;
    for (int i = 0; i < 10; ++i) {
      // The bottom of one band and the top of the next come from the same expression, so they meet
      // exactly. Bands 6 to 9 start at row 614 or lower, below the 600-pixel screen, and are
      // clipped away whole.
      const float top = std::floor(i * 102.4f) - 0.5f, bottom = std::floor((i + 1) * 102.4f) - 0.5f;
      const float xt = -300 + offset(i), xb = -300 + offset(i + 1);
      Item it;
      it.texture = 11;
      it.blend = BlendKind::Add;
      const std::uint32_t c = 0x80FFFFFFu;
      it.v[0] = {xt, top, 0, 1, c, 0, vTop};
      it.v[1] = {xt + 2048, top, 0, 1, c, 1, vTop};
      it.v[2] = {xb, bottom, 0, 1, c, 0, vTop + 0.1f};
      // The bottom edge is 2018 pixels wide at i = 0, 2048 at i = 5 and 2072 at i = 9, while the
      // top edge is 2048 in each band.
      it.v[3] = {xb + 2048 + 6.0f * (i - 5), bottom, 0, 1, c, 1, vTop + 0.1f};
      vTop += 0.1f;
      f.items.push_back(it);
    }
  }
  // With no picture the texture coordinates keep their -1 defaults, which are not used without a
  // texture. Alpha 0x4C is 76 of 255, about 30 percent.
  f.items.push_back(Quad(-1, nullptr, 0, 0, 800, 600, 0x4C2040A0u));  // tint mask
  f.items.push_back(Quad(-1, nullptr, 0, 0, 800, 600, 0x80FFE0C0u));  // colour mask
  return f;
}

// Pixels whose centres lie in each quad's bounding box, clipped: a measure
// of the work, counted per draw.
double PixelsTouched(const Frame& f) {
  double total = 800.0 * 600.0;  // the clear
  for (const Item& it : f.items) {
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Vertex& v : it.v) {
      x0 = std::min(x0, v.x);
      x1 = std::max(x1, v.x);
      y0 = std::min(y0, v.y);
      y1 = std::max(y1, v.y);
    }
    // Adding 0.5 undoes the shift made in Quad, so edges at -0.5 and 799.5 count as 800 pixels.
    // The outer max turns the negative extent of an off-screen quad into 0. A slanted band counts
    // by its box, more than it really covers.
    const double w = std::max(0.0f, std::min(800.0f, x1 + 0.5f) - std::max(0.0f, x0 + 0.5f));
    const double h = std::max(0.0f, std::min(600.0f, y1 + 0.5f) - std::max(0.0f, y0 + 0.5f));
    total += w * h;
  }
  return total;
}

// --- the software device ----------------------------------------------------

class DeviceRunner {
 public:
  explicit DeviceRunner(const Frame& frame) : frame_(frame) {
    PresentParameters parameters;
    device_ = new IDirect3DDevice9(parameters);
    for (const Picture& p : frame.pictures) {
      IDirect3DTexture9* t = nullptr;
      device_->CreateTexture(p.width, p.height, 1, 0, Format::A8R8G8B8, Pool::Managed, &t);
      // One copy of the whole block, which relies on the texture's rows being exactly width texels
      // apart.
      std::copy(p.texels.begin(), p.texels.end(), t->MutableTexels());
      textures_.push_back(t);
    }
  }
  ~DeviceRunner() {
    // The runner holds a reference to each texture and to the device, and gives the device back
    // last.
    for (IDirect3DTexture9* t : textures_) t->Release();
    device_->Release();
  }

  void Draw() {
    IDirect3DDevice9* d = device_;
    d->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    d->BeginScene();
    // The texel is multiplied by the vertex colour; the fades and reveal alphas depend on this.
    d->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d->SetFVF(kFvfQuadVertex);
    for (const Item& it : frame_.items) {
      d->SetRenderState(RenderState::AlphaBlendEnable, it.blend == BlendKind::Off ? 0u : 1u);
      // Add keeps the destination in full and Over scales it by one minus the source alpha. The
      // source is scaled by its alpha in both cases.
      d->SetRenderState(RenderState::DestBlend, it.blend == BlendKind::Add ? Blend::One : Blend::InvSrcAlpha);
      const TextureFilter filter = it.linear ? TextureFilter::Linear : TextureFilter::Point;
      d->SetSamplerState(0, SamplerState::MagFilter, filter);
      d->SetSamplerState(0, SamplerState::MinFilter, filter);
      d->SetSamplerState(0, SamplerState::AddressU, it.clampU ? TextureAddress::Clamp : TextureAddress::Wrap);
      d->SetTexture(0, it.texture >= 0 ? textures_[it.texture] : nullptr);
      // Two triangles from four vertices: the strip reads 0, 1, 2 and then 1, 2, 3.
      d->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, it.v, sizeof(Vertex));
      d->SetTexture(0, nullptr);
    }
    d->EndScene();
    // Reading a pixel keeps the drawing from being optimised away. Nothing is presented, so the
    // time is for drawing alone.
    benchmark::DoNotOptimize(d->BackBuffer()[1234]);
  }

 private:
  const Frame& frame_;
  IDirect3DDevice9* device_;
  std::vector<IDirect3DTexture9*> textures_;
};

// --- SDL2's software renderer -------------------------------------------------

class SdlRunner {
 public:
  explicit SdlRunner(const Frame& frame) : frame_(frame) {
    // The renderer draws straight into this surface, so the destructor frees it only after the
    // renderer.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    for (const Picture& p : frame.pictures) {
      SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.width,
                                         p.height);
      // The pitch is in bytes: four per texel, with no padding between rows.
      SDL_UpdateTexture(t, nullptr, p.texels.data(), p.width * 4);
      textures_.push_back(t);
    }
  }
  ~SdlRunner() {
    for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  void Draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // SDL takes a triangle list, so the strip is spelled out as two triangles sharing the edge
    // between vertices 1 and 2.
    static const int indices[6] = {0, 1, 2, 2, 1, 3};
    for (const Item& it : frame_.items) {
      SDL_Vertex v[4];
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t c = it.v[k].diffuse;
        // SDL's pixel centres sit at +0.5.
        v[k].position = SDL_FPoint{it.v[k].x + 0.5f, it.v[k].y + 0.5f};
        // The casts keep the low byte of each shift: 0x80FFE0C0 becomes red FF, green E0, blue C0,
        // alpha 80.
        v[k].color = SDL_Color{static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c),
                               static_cast<Uint8>(c >> 24)};
        v[k].tex_coord = SDL_FPoint{it.v[k].u, it.v[k].v};
      }
      SDL_Texture* t = it.texture >= 0 ? textures_[it.texture] : nullptr;
      // SDL's blend and add modes scale the source by its alpha, matching the factors DeviceRunner
      // sets.
      const SDL_BlendMode mode = it.blend == BlendKind::Off   ? SDL_BLENDMODE_NONE
                                 : it.blend == BlendKind::Add ? SDL_BLENDMODE_ADD
                                                              : SDL_BLENDMODE_BLEND;
      // SDL takes the blend mode from the texture when there is one and from the renderer
      // otherwise, so it has to be set in the right place before each draw.
      if (t != nullptr) {
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetTextureScaleMode(t, it.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
      }
      SDL_RenderGeometry(renderer_, t, v, 4, indices, 6);
    }
    // SDL queues its draw commands; without the flush their cost could fall outside the iteration
    // being timed.
    SDL_RenderFlush(renderer_);
    benchmark::DoNotOptimize(static_cast<std::uint32_t*>(surface_->pixels)[1234]);
  }

 private:
  const Frame& frame_;
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  std::vector<SDL_Texture*> textures_;
};

// Built on first use and kept until exit, so both runners and the summary share one frame.
const Frame& TypicalFrame() {
  static const Frame frame = Typical();
  return frame;
}
const Frame& HeavyFrame() {
  static const Frame frame = Heavy();
  return frame;
}

// Runner needs a constructor taking a Frame and a Draw method. Construction, with its texture
// uploads, happens before the loop and is not timed.
template <class Runner>
void RunFrame(benchmark::State& state, const Frame& frame) {
  Runner runner(frame);
  for (auto _ : state) runner.Draw();
  state.counters["Mpixels"] = PixelsTouched(frame) / 1e6;
}

void BM_DeviceTypical(benchmark::State& state) { RunFrame<DeviceRunner>(state, TypicalFrame()); }
void BM_DeviceHeavy(benchmark::State& state) { RunFrame<DeviceRunner>(state, HeavyFrame()); }
void BM_Sdl2Typical(benchmark::State& state) { RunFrame<SdlRunner>(state, TypicalFrame()); }
void BM_Sdl2Heavy(benchmark::State& state) { RunFrame<SdlRunner>(state, HeavyFrame()); }

BENCHMARK(BM_DeviceTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sdl2Typical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sdl2Heavy)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Skips aggregates such as mean and median. With repetitions, the last one overwrites those
      // before it.
      if (run.run_type == Run::RT_Iteration) {
        // The time comes in the run's own unit; dividing by the multiplier gives seconds, and 1e3
        // turns them into milliseconds. For a run in milliseconds the two factors cancel.
        milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    // Hands the runs on, so that the usual console table is still printed.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  // Declared first so that it exists for as long as the benchmarks create and release their
  // devices.
  HeadlessBackend backend;
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& ms = reporter.milliseconds;
  for (const char* frame : {"Typical", "Heavy"}) {
    // These names must match the registered functions; renaming a benchmark would silently drop
    // its summary line.
    const std::string device = std::string("BM_Device") + frame, sdl = std::string("BM_Sdl2") + frame;
    // A command-line filter may leave out one side. Checking with count avoids inserting a zero
    // that would spoil the ratio.
    if (ms.count(device) == 0 || ms.count(sdl) == 0) continue;
    // A ratio above 1 means the device is faster: 12 ms against 3 ms prints 4.0.
    std::printf("%-8s %.2f M pixels: device %.3f ms, SDL2 software renderer %.3f ms, SDL2 / device = %.1f\n", frame,
                PixelsTouched(std::string(frame) == "Typical" ? TypicalFrame() : HeavyFrame()) / 1e6, ms[device],
                ms[sdl], ms[sdl] / ms[device]);
  }
  benchmark::Shutdown();
  return 0;
}
