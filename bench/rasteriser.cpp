// The software device on two frames built from the engine's draw lists, and
// the same layers through three peers:
//
//   SDL2     SDL2's software renderer by its best path for each quad:
//            SDL_RenderCopy for axis-aligned textured quads (blend mode,
//            colour and alpha modulation, LINEAR as SDL_ScaleModeLinear),
//            SDL_RenderFillRect for untextured ones, SDL_RenderGeometry
//            only where nothing else fits (the bending flames, the letters
//            whose bottom edge fades);
//   pixman   pixman_image_composite32 with OVER / ADD / SRC on premultiplied
//            copies of the textures, an affine transform and a bilinear or
//            nearest filter for scaled quads, solid fills, a gradient mask
//            for the fading letters, and triangles (one transform each) for
//            the flames;
//   floor    a kernel that moves the frame's bytes without computing: for
//            each layer it reads the texels the layer covers and reads and
//            writes the target pixels it covers, in explicit loads and stores
//            of the widest vectors the device uses (AVX-512, AVX2 or SSE2).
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
// It first prints the build type and the flags it was compiled with (those
// of the device too), with a banner on stdout and stderr when they do not
// optimise. After the runs it prints, for both frames, the median time of
// each (of the repetitions), each peer's time over the device's and the
// device's over it, and the mean and largest difference of a colour channel
// between each peer's frame and the device's; with --layers, each layer's
// time alone on the device, pixman and the floor. Run it on one core, once
// with all the vectors the processor has and once with AVX2 alone:
//   taskset -c 2 build/bench/bench_rasteriser [--layers]
//   taskset -c 2 build/bench/bench_rasteriser --vectors=avx2 [--layers]
#include <SDL.h>
#include <pixman.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/direct3d9.h"
#include "platform/headless/headless_backend.h"
#include "platform/rasteriser.h"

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
  const char* layer = "";  // the layer it belongs to: neighbouring items of one name form one
  int texture = -1;        // index into Picture list, -1 untextured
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

// The frame's items from `first` on, named `layer`.
void Name(Frame& f, std::size_t first, const char* layer) {
  for (std::size_t k = first; k < f.items.size(); ++k) f.items[k].layer = layer;
}

void AddCharacter(Frame& f, int body, int part, float x, float y, float w, float h, float partSize,
                  const char* const names[3]) {
  f.items.push_back(Quad(body, &f.pictures[body], x, y, w, h, 0xFFFFFFFFu));
  f.items.push_back(Quad(part, &f.pictures[part], x + w * 0.3f, y + h * 0.1f, partSize, partSize, 0xFFFFFFFFu));
  f.items.push_back(Quad(part + 1, &f.pictures[part + 1], x + w * 0.3f, y + h * 0.05f, partSize, partSize,
                         0xFFFFFFFFu));
  for (int k = 0; k < 3; ++k) f.items[f.items.size() - 3 + k].layer = names[k];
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
  for (auto& t : window.texels) t = (t & 0x00FFFFFFu) | 0xC0000000u;
  f.pictures.push_back(window);
  f.pictures.push_back(Figure(128, 128, 16, 16, 14, 14, 9));                 // 8 cursor sheet
  const int firstGlyph = static_cast<int>(f.pictures.size());
  for (int i = 0; i < 90; ++i) f.pictures.push_back(Glyph(100 + i));

  f.items.push_back(Quad(0, &f.pictures[0], 0, 0, 800, 600, 0xFFFFFFFFu));
  Name(f, 0, "background");
  static const char* const first[3] = {"body 1", "mouth 1", "eyes 1"};
  static const char* const second[3] = {"body 2", "mouth 2", "eyes 2"};
  AddCharacter(f, 1, 2, 40, 139, 430, 461, 256, first);
  AddCharacter(f, 4, 5, 340, 139, 430, 461, 256, second);

  // Message window at (4, 480), 792x116: corners 48x32, edges and centre
  // stretched from 32- and 64-texel cells (POINT).
  const float wx = 4, wy = 480, ww = 792, wh = 116;
  auto slice = [&](float x, float y, float w, float h, float cu, float cv, float cw, float ch) {
    Item it = Quad(7, nullptr, x, y, w, h, 0xFFFFFFFFu, cu / 256, cv / 256, (cu + cw) / 256, (cv + ch) / 256);
    it.linear = false;
    f.items.push_back(it);
  };
  std::size_t from = f.items.size();
  slice(wx, wy, 48, 32, 0, 0, 48, 32);
  slice(wx + 48, wy, ww - 96, 32, 48, 0, 32, 32);
  slice(wx + ww - 48, wy, 48, 32, 80, 0, 48, 32);
  slice(wx, wy + 32, 48, wh - 64, 0, 32, 48, 32);
  slice(wx + 48, wy + 32, ww - 96, wh - 64, 48, 32, 64, 64);
  slice(wx + ww - 48, wy + 32, 48, wh - 64, 80, 32, 48, 32);
  slice(wx, wy + wh - 32, 48, 32, 0, 64, 48, 32);
  slice(wx + 48, wy + wh - 32, ww - 96, 32, 48, 64, 32, 32);
  slice(wx + ww - 48, wy + wh - 32, 48, 32, 80, 64, 48, 32);
  Name(f, from, "window");
  from = f.items.size();
  for (int i = 0; i < 6; ++i) {
    Item it = Quad(7, nullptr, 700 + 30 * (i % 3), 452 + (i / 3) * 120 - 100 * (i / 3), 32, 32, 0xFFFFFFFFu,
                   (128 + 32 * (i % 3)) / 256.0f, 128 / 256.0f, (160 + 32 * (i % 3)) / 256.0f, 160 / 256.0f);
    it.linear = false;
    it.clampU = true;
    f.items.push_back(it);
  }
  Name(f, from, "buttons");
  // Three lines of 30 letters, 24 px apart, the bottom vertices of the last
  // few carrying a reveal alpha.
  for (int i = 0; i < 90; ++i) {
    Item it = Quad(firstGlyph + i, &f.pictures[firstGlyph + i], 40 + 24 * (i % 30), 500 + 26 * (i / 30), 32, 32,
                   0xFFFFFFFFu, 0, 0, 1, 1);
    it.layer = "letters";
    if (i >= 86) {
      it.v[2].diffuse = it.v[3].diffuse = 0x80FFFFFFu;
      it.layer = "fading letters";
    }
    it.linear = false;
    it.clampU = true;
    f.items.push_back(it);
  }
  Item cursor = Quad(8, nullptr, 400, 300, 32, 32, 0xFFFFFFFFu, 0, 0, 0.25f, 0.25f);
  cursor.clampU = true;
  cursor.layer = "cursor";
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
      const int a = (x * 7 + y * 3) % 256;
      flame.texels[y * 1024 + x] = (flame.texels[y * 1024 + x] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
    }
  }
  f.pictures.push_back(flame);

  f.items.push_back(Quad(0, &f.pictures[0], 0, 0, 800, 600, 0xFFFFFFFFu));
  Name(f, 0, "background");
  f.items.push_back(Quad(1, &f.pictures[1], 0, 0, 800, 600, 0x80FFFFFFu));
  Name(f, 1, "cross-fade");
  static const char* const names[3][3] = {
      {"body 1", "mouth 1", "eyes 1"}, {"body 2", "mouth 2", "eyes 2"}, {"body 3", "mouth 3", "eyes 3"}};
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 3; ++k) {
      f.items.push_back(Quad(2 + 3 * c + k, &f.pictures[2 + 3 * c + k], 0, 0, 800, 600, 0xFFFFFFFFu));
      f.items.back().layer = names[c][k];
    }
  }
  // Two flames of ten bands, 2048x102.4 each from x = -300, swaying with
  // amplitudes 150 and -150; each band's bottom edge follows the next band's
  // offset and is a little wider, so no band is a parallelogram.
  for (int flameIndex = 0; flameIndex < 2; ++flameIndex) {
    const float amplitude = flameIndex == 0 ? 150.0f : -150.0f;
    auto offset = [&](int i) {
      return static_cast<float>(std::sin(static_cast<float>(40 * 0.017453292f + i * 3.1415927f / 10))) * amplitude;
    };
    float vTop = 0;
    for (int i = 0; i < 10; ++i) {
      const float top = std::floor(i * 102.4f) - 0.5f, bottom = std::floor((i + 1) * 102.4f) - 0.5f;
      const float xt = -300 + offset(i), xb = -300 + offset(i + 1);
      Item it;
      it.texture = 11;
      it.blend = BlendKind::Add;
      const std::uint32_t c = 0x80FFFFFFu;
      it.v[0] = {xt, top, 0, 1, c, 0, vTop};
      it.v[1] = {xt + 2048, top, 0, 1, c, 1, vTop};
      it.v[2] = {xb, bottom, 0, 1, c, 0, vTop + 0.1f};
      it.v[3] = {xb + 2048 + 6.0f * (i - 5), bottom, 0, 1, c, 1, vTop + 0.1f};
      vTop += 0.1f;
      it.layer = flameIndex == 0 ? "flame 1" : "flame 2";
      f.items.push_back(it);
    }
  }
  f.items.push_back(Quad(-1, nullptr, 0, 0, 800, 600, 0x4C2040A0u));
  f.items.back().layer = "tint";
  f.items.push_back(Quad(-1, nullptr, 0, 0, 800, 600, 0x80FFE0C0u));
  f.items.back().layer = "colour mask";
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

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Every repetition draws a frame that differs from the one before in its
// clear colour (hidden under the opaque background), so that a device that
// keeps an unchanged frame still draws each one.
std::uint32_t ClearColour(int iteration) { return (iteration & 1) != 0 ? 0xFF010101u : 0xFF000000u; }

// What a runner draws each time: the whole frame from its clear, or the
// items [first, last) alone over what the target holds (one layer, timed
// by itself).
struct Part {
  bool whole = true;
  std::size_t first = 0;
  std::size_t last = 0;
  static Part Layer(std::size_t first, std::size_t last) { return Part{false, first, last}; }
  std::size_t Begin() const { return whole ? 0 : first; }
  std::size_t End(const Frame& f) const { return whole ? f.items.size() : last; }
};

class DeviceRunner {
 public:
  explicit DeviceRunner(const Frame& frame, Part part = {}) : frame_(frame), part_(part) {
    PresentParameters parameters;
    device_ = new IDirect3DDevice9(parameters);
    for (const Picture& p : frame.pictures) {
      IDirect3DTexture9* t = nullptr;
      device_->CreateTexture(p.width, p.height, 1, 0, Format::A8R8G8B8, Pool::Managed, &t);
      std::copy(p.texels.begin(), p.texels.end(), t->MutableTexels());
      textures_.push_back(t);
    }
  }
  ~DeviceRunner() {
    for (IDirect3DTexture9* t : textures_) t->Release();
    device_->Release();
  }

  void Draw() {
    IDirect3DDevice9* d = device_;
    if (part_.whole) d->Clear(0, nullptr, kClearTarget, ClearColour(iteration_++), 1.0f, 0);
    d->BeginScene();
    d->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d->SetFVF(kFvfQuadVertex);
    for (std::size_t n = part_.Begin(); n < part_.End(frame_); ++n) {
      const Item& it = frame_.items[n];
      d->SetRenderState(RenderState::AlphaBlendEnable, it.blend == BlendKind::Off ? 0u : 1u);
      d->SetRenderState(RenderState::DestBlend, it.blend == BlendKind::Add ? Blend::One : Blend::InvSrcAlpha);
      const TextureFilter filter = it.linear ? TextureFilter::Linear : TextureFilter::Point;
      d->SetSamplerState(0, SamplerState::MagFilter, filter);
      d->SetSamplerState(0, SamplerState::MinFilter, filter);
      d->SetSamplerState(0, SamplerState::AddressU, it.clampU ? TextureAddress::Clamp : TextureAddress::Wrap);
      d->SetTexture(0, it.texture >= 0 ? textures_[it.texture] : nullptr);
      d->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, it.v, sizeof(Vertex));
      d->SetTexture(0, nullptr);
    }
    d->EndScene();
    benchmark::DoNotOptimize(d->BackBuffer()[1234]);
  }

  // The frame drawn last, 800x600 0xFFRRGGBB.
  std::vector<std::uint32_t> Pixels() const {
    const std::uint32_t* p = device_->BackBuffer();
    return std::vector<std::uint32_t>(p, p + kWidth * kHeight);
  }

 private:
  const Frame& frame_;
  const Part part_;
  IDirect3DDevice9* device_;
  std::vector<IDirect3DTexture9*> textures_;
  int iteration_ = 0;
};

// --- what the peers share -----------------------------------------------------

bool SameColour(const Item& it) {
  return it.v[0].diffuse == it.v[1].diffuse && it.v[0].diffuse == it.v[2].diffuse &&
         it.v[0].diffuse == it.v[3].diffuse;
}

// An axis-aligned quad (strip order top-left, top-right, bottom-left,
// bottom-right) as the pixels it covers and the texel rectangle it maps.
struct AxisQuad {
  int x0, y0, x1, y1;        // pixels, right and bottom exclusive
  float u0, v0, u1, v1;      // texture coordinates at the quad's edges
};

bool AsAxisQuad(const Item& it, AxisQuad* quad) {
  const Vertex* v = it.v;
  if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[2].x || v[1].x != v[3].x) return false;
  if (v[0].u != v[2].u || v[1].u != v[3].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;
  // Pixel centres sit on whole coordinates: a quad from l - 0.5 to r - 0.5
  // covers pixels l .. r - 1.
  quad->x0 = static_cast<int>(std::ceil(v[0].x));
  quad->x1 = static_cast<int>(std::ceil(v[1].x));
  quad->y0 = static_cast<int>(std::ceil(v[0].y));
  quad->y1 = static_cast<int>(std::ceil(v[2].y));
  quad->u0 = v[0].u;
  quad->u1 = v[1].u;
  quad->v0 = v[0].v;
  quad->v1 = v[2].v;
  return quad->x1 > quad->x0 && quad->y1 > quad->y0;
}

// --- SDL2's software renderer, best path per quad ------------------------------

class SdlRunner {
 public:
  explicit SdlRunner(const Frame& frame, Part part = {}) : frame_(frame), part_(part) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    for (const Picture& p : frame.pictures) {
      SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.width,
                                         p.height);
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
    const std::uint32_t clear = ClearColour(iteration_++);
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(clear >> 16), static_cast<Uint8>(clear >> 8),
                           static_cast<Uint8>(clear), 255);
    if (part_.whole) SDL_RenderClear(renderer_);
    for (std::size_t n = part_.Begin(); n < part_.End(frame_); ++n) {
      const Item& it = frame_.items[n];
      const SDL_BlendMode mode = it.blend == BlendKind::Off   ? SDL_BLENDMODE_NONE
                                 : it.blend == BlendKind::Add ? SDL_BLENDMODE_ADD
                                                              : SDL_BLENDMODE_BLEND;
      const std::uint32_t c = it.v[0].diffuse;
      const Uint8 r = static_cast<Uint8>(c >> 16), g = static_cast<Uint8>(c >> 8), b = static_cast<Uint8>(c),
                  a = static_cast<Uint8>(c >> 24);
      AxisQuad quad{};
      const bool axis = AsAxisQuad(it, &quad) && SameColour(it);
      if (it.texture < 0 && axis) {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_SetRenderDrawColor(renderer_, r, g, b, a);
        const SDL_Rect rect{quad.x0, quad.y0, quad.x1 - quad.x0, quad.y1 - quad.y0};
        SDL_RenderFillRect(renderer_, &rect);
        continue;
      }
      SDL_Texture* t = it.texture >= 0 ? textures_[it.texture] : nullptr;
      if (t != nullptr) {
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetTextureScaleMode(t, it.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      }
      if (t != nullptr && axis) {
        const Picture& p = frame_.pictures[it.texture];
        SDL_SetTextureColorMod(t, r, g, b);
        SDL_SetTextureAlphaMod(t, a);
        const SDL_Rect source{static_cast<int>(std::lround(quad.u0 * p.width)),
                              static_cast<int>(std::lround(quad.v0 * p.height)),
                              static_cast<int>(std::lround((quad.u1 - quad.u0) * p.width)),
                              static_cast<int>(std::lround((quad.v1 - quad.v0) * p.height))};
        const SDL_Rect target{quad.x0, quad.y0, quad.x1 - quad.x0, quad.y1 - quad.y0};
        SDL_RenderCopy(renderer_, t, &source, &target);
        continue;
      }
      // Nothing else fits: the triangles.
      if (t != nullptr) {
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
      } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
      }
      static const int indices[6] = {0, 1, 2, 2, 1, 3};
      SDL_Vertex v[4];
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t vc = it.v[k].diffuse;
        // SDL's pixel centres sit at +0.5.
        v[k].position = SDL_FPoint{it.v[k].x + 0.5f, it.v[k].y + 0.5f};
        v[k].color = SDL_Color{static_cast<Uint8>(vc >> 16), static_cast<Uint8>(vc >> 8), static_cast<Uint8>(vc),
                               static_cast<Uint8>(vc >> 24)};
        v[k].tex_coord = SDL_FPoint{it.v[k].u, it.v[k].v};
      }
      SDL_RenderGeometry(renderer_, t, v, 4, indices, 6);
    }
    SDL_RenderFlush(renderer_);
    benchmark::DoNotOptimize(static_cast<std::uint32_t*>(surface_->pixels)[1234]);
  }

  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(&pixels[y * kWidth], static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch,
                  kWidth * 4);
    }
    return pixels;
  }

 private:
  const Frame& frame_;
  const Part part_;
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  std::vector<SDL_Texture*> textures_;
  int iteration_ = 0;
};

// --- pixman ---------------------------------------------------------------------

pixman_color_t PixmanColour(std::uint32_t argb) {
  // Premultiplied, 16 bits a channel.
  const std::uint32_t a = argb >> 24;
  auto channel = [&](int shift) {
    const std::uint32_t premultiplied = (((argb >> shift) & 0xFFu) * a + 127) / 255;
    return static_cast<std::uint16_t>(premultiplied * 0x101u);
  };
  return pixman_color_t{channel(16), channel(8), channel(0), static_cast<std::uint16_t>(a * 0x101u)};
}

pixman_fixed_t Fixed(double value) { return static_cast<pixman_fixed_t>(std::lround(value * 65536.0)); }

class PixmanRunner {
 public:
  explicit PixmanRunner(const Frame& frame, Part part = {}) : frame_(frame), part_(part), pixels_(kWidth * kHeight) {
    target_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels_.data(), kWidth * 4);
    // pixman composites premultiplied colours: the textures are kept so.
    for (const Picture& p : frame.pictures) {
      auto& texels = premultiplied_.emplace_back(p.texels.size());
      for (std::size_t i = 0; i < p.texels.size(); ++i) {
        const std::uint32_t t = p.texels[i], a = t >> 24;
        auto channel = [&](int shift) { return ((((t >> shift) & 0xFFu) * a + 127) / 255) << shift; };
        texels[i] = (a << 24) | channel(16) | channel(8) | channel(0);
      }
      images_.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, p.width, p.height, texels.data(), p.width * 4));
    }
    for (const Item& it : frame.items) {
      Layer layer;
      layer.op = it.blend == BlendKind::Off ? PIXMAN_OP_SRC : it.blend == BlendKind::Add ? PIXMAN_OP_ADD
                                                                                           : PIXMAN_OP_OVER;
      const std::uint32_t c = it.v[0].diffuse;
      layer.axis = AsAxisQuad(it, &layer.quad);
      if (it.texture < 0) {
        layer.fill = PixmanColour(c);
      } else if (!SameColour(it)) {
        // The letters whose bottom edge fades: a vertical gradient of the
        // vertices' alpha, in screen coordinates.
        pixman_point_fixed_t top{0, Fixed(it.v[0].y + 0.5)}, bottom{0, Fixed(it.v[2].y + 0.5)};
        const pixman_gradient_stop_t stops[2] = {
            {0, {0, 0, 0, static_cast<std::uint16_t>((it.v[0].diffuse >> 24) * 0x101u)}},
            {pixman_fixed_1, {0, 0, 0, static_cast<std::uint16_t>((it.v[2].diffuse >> 24) * 0x101u)}}};
        layer.mask = pixman_image_create_linear_gradient(&top, &bottom, stops, 2);
        pixman_image_set_repeat(layer.mask, PIXMAN_REPEAT_PAD);
      } else if (c != 0xFFFFFFFFu) {
        const pixman_color_t alpha = PixmanColour(c | 0x00FFFFFFu);
        layer.mask = pixman_image_create_solid_fill(&alpha);
      }
      layers_.push_back(layer);
    }
  }
  ~PixmanRunner() {
    for (Layer& layer : layers_) {
      if (layer.mask != nullptr) pixman_image_unref(layer.mask);
    }
    for (pixman_image_t* image : images_) pixman_image_unref(image);
    pixman_image_unref(target_);
  }

  void Draw() {
    const pixman_color_t clear = PixmanColour(ClearColour(iteration_++));
    const pixman_rectangle16_t all{0, 0, kWidth, kHeight};
    if (part_.whole) pixman_image_fill_rectangles(PIXMAN_OP_SRC, target_, &clear, 1, &all);
    for (std::size_t n = part_.Begin(); n < part_.End(frame_); ++n) {
      const Item& it = frame_.items[n];
      const Layer& layer = layers_[n];
      if (it.texture < 0) {
        const AxisQuad& q = layer.quad;
        const pixman_rectangle16_t rect{static_cast<std::int16_t>(q.x0), static_cast<std::int16_t>(q.y0),
                                        static_cast<std::uint16_t>(q.x1 - q.x0),
                                        static_cast<std::uint16_t>(q.y1 - q.y0)};
        pixman_image_fill_rectangles(layer.op == PIXMAN_OP_SRC ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, target_, &layer.fill,
                                     1, &rect);
        continue;
      }
      pixman_image_t* source = images_[it.texture];
      const Picture& p = frame_.pictures[it.texture];
      pixman_image_set_repeat(source, it.clampU ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NORMAL);
      const pixman_filter_t filter = it.linear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST;
      if (layer.axis) {
        const AxisQuad& q = layer.quad;
        const double sx = (q.u1 - q.u0) * p.width / (q.x1 - q.x0), sy = (q.v1 - q.v0) * p.height / (q.y1 - q.y0);
        const double tx = q.u0 * p.width, ty = q.v0 * p.height;
        const int x0 = std::max(q.x0, 0), y0 = std::max(q.y0, 0);
        const int x1 = std::min(q.x1, kWidth), y1 = std::min(q.y1, kHeight);
        if (sx == 1.0 && sy == 1.0 && tx == std::floor(tx) && ty == std::floor(ty)) {
          // One texel a pixel: no transform, the source offset alone.
          pixman_image_set_transform(source, nullptr);
          pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
          pixman_image_composite32(layer.op, source, layer.mask, target_, static_cast<int>(tx) + x0 - q.x0,
                                   static_cast<int>(ty) + y0 - q.y0, x0, y0, x0, y0, x1 - x0, y1 - y0);
        } else {
          // Screen point (x, y) (pixel centres at +0.5) to texels.
          pixman_transform_t m;
          pixman_transform_init_identity(&m);
          m.matrix[0][0] = Fixed(sx);
          m.matrix[0][2] = Fixed(tx - sx * q.x0);
          m.matrix[1][1] = Fixed(sy);
          m.matrix[1][2] = Fixed(ty - sy * q.y0);
          pixman_image_set_transform(source, &m);
          pixman_image_set_filter(source, filter, nullptr, 0);
          pixman_image_composite32(layer.op, source, layer.mask, target_, x0, y0, x0, y0, x0, y0, x1 - x0, y1 - y0);
        }
        continue;
      }
      // A bent quad: its two triangles, each with its own affine map.
      static const int kTriangles[2][3] = {{0, 1, 2}, {2, 1, 3}};
      pixman_image_set_filter(source, filter, nullptr, 0);
      for (const auto& tri : kTriangles) {
        const Vertex& a = it.v[tri[0]];
        const Vertex& b = it.v[tri[1]];
        const Vertex& c = it.v[tri[2]];
        // Screen to texels: solve M * (x + 0.5, y + 0.5, 1) = (u W, v H).
        const double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5, cx = c.x + 0.5,
                     cy = c.y + 0.5;
        const double det = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        if (det == 0) continue;
        auto row = [&](double fa, double fb, double fc, pixman_fixed_t* out) {
          const double dx = ((fb - fa) * (cy - ay) - (fc - fa) * (by - ay)) / det;
          const double dy = ((fc - fa) * (bx - ax) - (fb - fa) * (cx - ax)) / det;
          out[0] = Fixed(dx);
          out[1] = Fixed(dy);
          out[2] = Fixed(fa - dx * ax - dy * ay);
        };
        pixman_transform_t m;
        pixman_transform_init_identity(&m);
        row(a.u * p.width, b.u * p.width, c.u * p.width, m.matrix[0]);
        row(a.v * p.height, b.v * p.height, c.v * p.height, m.matrix[1]);
        pixman_image_set_transform(source, &m);
        const pixman_triangle_t triangle{{Fixed(ax), Fixed(ay)}, {Fixed(bx), Fixed(by)}, {Fixed(cx), Fixed(cy)}};
        if (layer.mask != nullptr) {
          // The vertex alpha through a mask of the triangle at that alpha.
          TriangleWithAlpha(layer, source, triangle);
        } else {
          pixman_composite_triangles(layer.op, source, target_, PIXMAN_a8, 0, 0, 0, 0, 1, &triangle);
        }
      }
    }
    benchmark::DoNotOptimize(pixels_[1234]);
  }

  std::vector<std::uint32_t> Pixels() const { return pixels_; }

 private:
  struct Layer {
    pixman_op_t op = PIXMAN_OP_OVER;
    bool axis = false;
    AxisQuad quad{};
    pixman_color_t fill{};
    pixman_image_t* mask = nullptr;  // the vertex colour's alpha, when not 1
  };

  // A triangle at the layer's alpha: its coverage into an a8 mask over the
  // triangle's rows, the mask scaled by the alpha, then one composite.
  void TriangleWithAlpha(const Layer& layer, pixman_image_t* source, const pixman_triangle_t& t) {
    const double top = std::min({t.p1.y, t.p2.y, t.p3.y}) / 65536.0;
    const double bottom = std::max({t.p1.y, t.p2.y, t.p3.y}) / 65536.0;
    const int y0 = std::clamp(static_cast<int>(std::floor(top)), 0, kHeight);
    const int y1 = std::clamp(static_cast<int>(std::ceil(bottom)), y0, kHeight);
    if (y1 == y0) return;
    coverage_.assign(static_cast<std::size_t>(kWidth) * (y1 - y0), 0);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, y1 - y0,
                                                    reinterpret_cast<std::uint32_t*>(coverage_.data()), kWidth);
    pixman_add_triangles(mask, 0, -y0, 1, &t);
    // The coverage times the vertex alpha, in place.
    pixman_image_composite32(PIXMAN_OP_IN, layer.mask, nullptr, mask, 0, 0, 0, 0, 0, 0, kWidth, y1 - y0);
    pixman_image_composite32(layer.op, source, mask, target_, 0, y0, 0, 0, 0, y0, kWidth, y1 - y0);
    pixman_image_unref(mask);
  }

  const Frame& frame_;
  const Part part_;
  std::vector<std::uint32_t> pixels_;
  pixman_image_t* target_;
  std::vector<std::vector<std::uint32_t>> premultiplied_;
  std::vector<pixman_image_t*> images_;
  std::vector<Layer> layers_;
  std::vector<std::uint8_t> coverage_;
  int iteration_ = 0;
};

// --- the memory floor -------------------------------------------------------------

// The floor's kernels at one vector width (floor_kernels.inc).
struct FloorKernels {
  void (*fill)(std::uint32_t* d, int n, std::uint32_t c);
  void (*orRow)(std::uint32_t* d, const std::uint32_t* s, int n);
  void (*orSpan)(std::uint32_t* d, int n, const std::uint32_t* s, int tw);
  void (*orColour)(std::uint32_t* d, int n, std::uint32_t c);
};

// One 32-bit lane: where the build has no vectors of its own.
namespace floor_scalar {
#define LUMO_FLOOR_TARGET inline
using V = std::uint32_t;
constexpr int kLanes = 1;
inline V Load(const std::uint32_t* p) { return *p; }
inline void Store(std::uint32_t* p, V v) { *p = v; }
inline V LoadPart(const std::uint32_t*, int) { return 0; }
inline void StorePart(std::uint32_t*, V, int) {}
inline V Or(V a, V b) { return a | b; }
inline V Broadcast(std::uint32_t c) { return c; }
#include "floor_kernels.inc"
#undef LUMO_FLOOR_TARGET
}  // namespace floor_scalar

#if defined(__x86_64__)
namespace floor_sse2 {
#define LUMO_FLOOR_TARGET [[gnu::target("sse2")]]
using V = __m128i;
constexpr int kLanes = 4;
LUMO_FLOOR_TARGET inline V Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
LUMO_FLOOR_TARGET inline void Store(std::uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
// The end of a row through a small buffer.
LUMO_FLOOR_TARGET inline V LoadPart(const std::uint32_t* p, int n) {
  alignas(V) std::uint32_t lanes[kLanes] = {};
  std::memcpy(lanes, p, 4 * static_cast<std::size_t>(n));
  return Load(lanes);
}
LUMO_FLOOR_TARGET inline void StorePart(std::uint32_t* p, V v, int n) {
  alignas(V) std::uint32_t lanes[kLanes];
  Store(lanes, v);
  std::memcpy(p, lanes, 4 * static_cast<std::size_t>(n));
}
LUMO_FLOOR_TARGET inline V Or(V a, V b) { return _mm_or_si128(a, b); }
LUMO_FLOOR_TARGET inline V Broadcast(std::uint32_t c) { return _mm_set1_epi32(static_cast<int>(c)); }
#include "floor_kernels.inc"
#undef LUMO_FLOOR_TARGET
}  // namespace floor_sse2

namespace floor_avx2 {
#define LUMO_FLOOR_TARGET [[gnu::target("avx2")]]
using V = __m256i;
constexpr int kLanes = 8;
LUMO_FLOOR_TARGET inline V Load(const std::uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
}
LUMO_FLOOR_TARGET inline void Store(std::uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
// The end of a row through a small buffer.
LUMO_FLOOR_TARGET inline V LoadPart(const std::uint32_t* p, int n) {
  alignas(V) std::uint32_t lanes[kLanes] = {};
  std::memcpy(lanes, p, 4 * static_cast<std::size_t>(n));
  return Load(lanes);
}
LUMO_FLOOR_TARGET inline void StorePart(std::uint32_t* p, V v, int n) {
  alignas(V) std::uint32_t lanes[kLanes];
  Store(lanes, v);
  std::memcpy(p, lanes, 4 * static_cast<std::size_t>(n));
}
LUMO_FLOOR_TARGET inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
LUMO_FLOOR_TARGET inline V Broadcast(std::uint32_t c) { return _mm256_set1_epi32(static_cast<int>(c)); }
#include "floor_kernels.inc"
#undef LUMO_FLOOR_TARGET
}  // namespace floor_avx2

namespace floor_avx512 {
#define LUMO_FLOOR_TARGET [[gnu::target("avx512f")]]
using V = __m512i;
constexpr int kLanes = 16;
LUMO_FLOOR_TARGET inline V Load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
LUMO_FLOOR_TARGET inline void Store(std::uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
LUMO_FLOOR_TARGET inline __mmask16 Lanes(int n) { return static_cast<__mmask16>((1u << n) - 1); }
LUMO_FLOOR_TARGET inline V LoadPart(const std::uint32_t* p, int n) { return _mm512_maskz_loadu_epi32(Lanes(n), p); }
LUMO_FLOOR_TARGET inline void StorePart(std::uint32_t* p, V v, int n) { _mm512_mask_storeu_epi32(p, Lanes(n), v); }
LUMO_FLOOR_TARGET inline V Or(V a, V b) { return _mm512_or_si512(a, b); }
LUMO_FLOOR_TARGET inline V Broadcast(std::uint32_t c) { return _mm512_set1_epi32(static_cast<int>(c)); }
#include "floor_kernels.inc"
#undef LUMO_FLOOR_TARGET
}  // namespace floor_avx512
#endif

// The kernels of the widest vectors the device's spans use now.
const FloorKernels& WidestFloorKernels() {
#if defined(__x86_64__)
  switch (raster::WidestVectors()) {
    case raster::Vectors::Avx512: return floor_avx512::kKernels;
    case raster::Vectors::Avx2: return floor_avx2::kKernels;
    case raster::Vectors::Baseline: return floor_sse2::kKernels;
  }
#endif
  return floor_scalar::kKernels;
}

// Moves the frame's bytes and computes nothing: the clear writes the target;
// each layer reads the texels it covers (for each row of its box on screen
// the texel row under it, as many texels as it spans) and reads and writes
// the target pixels of its box (an OR, so nothing can be left out). Every
// byte moves in an explicit load or store of the widest vectors the device
// uses, so that what the compiler makes of a loop does not change the
// floor.
class FloorRunner {
 public:
  explicit FloorRunner(const Frame& frame, Part part = {})
      : frame_(frame), part_(part), pixels_(kWidth * kHeight), kernels_(WidestFloorKernels()) {
    for (const Item& it : frame.items) {
      Box box;
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f, u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
      for (const Vertex& v : it.v) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        u0 = std::min(u0, v.u), u1 = std::max(u1, v.u), v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
      }
      const int sx0 = static_cast<int>(std::ceil(x0)), sx1 = static_cast<int>(std::ceil(x1));
      const int sy0 = static_cast<int>(std::ceil(y0)), sy1 = static_cast<int>(std::ceil(y1));
      box.x0 = std::clamp(sx0, 0, kWidth), box.x1 = std::clamp(sx1, box.x0, kWidth);
      box.y0 = std::clamp(sy0, 0, kHeight), box.y1 = std::clamp(sy1, box.y0, kHeight);
      if (it.texture >= 0 && sx1 > sx0 && sy1 > sy0) {
        const Picture& p = frame.pictures[it.texture];
        // The texels under the visible part of the box.
        const double du = (u1 - u0) * p.width / (sx1 - sx0), dv = (v1 - v0) * p.height / (sy1 - sy0);
        box.tu0 = std::clamp(static_cast<int>(u0 * p.width + du * (box.x0 - sx0)), 0, p.width);
        box.tu1 = std::clamp(static_cast<int>(std::ceil(u0 * p.width + du * (box.x1 - sx0))), box.tu0, p.width);
        for (int y = box.y0; y < box.y1; ++y) {
          const double row = v0 * p.height + dv * (y - sy0);
          box.rows.push_back(std::clamp(static_cast<int>(row), 0, p.height - 1));
        }
      }
      boxes_.push_back(box);
    }
  }

  void Draw() {
    if (part_.whole) kernels_.fill(pixels_.data(), kWidth * kHeight, ClearColour(iteration_++));
    for (std::size_t n = part_.Begin(); n < part_.End(frame_); ++n) {
      const Item& it = frame_.items[n];
      const Box& box = boxes_[n];
      const int w = box.x1 - box.x0;
      if (w <= 0) continue;
      if (it.texture < 0) {
        for (int y = box.y0; y < box.y1; ++y) kernels_.orColour(&pixels_[y * kWidth + box.x0], w, it.v[0].diffuse);
        continue;
      }
      const Picture& p = frame_.pictures[it.texture];
      const int tw = box.tu1 - box.tu0;
      for (int y = box.y0; y < box.y1; ++y) {
        const std::uint32_t* s = &p.texels[static_cast<std::size_t>(box.rows[y - box.y0]) * p.width + box.tu0];
        std::uint32_t* d = &pixels_[y * kWidth + box.x0];
        if (tw == w) {
          kernels_.orRow(d, s, w);
        } else {
          kernels_.orSpan(d, w, s, tw);
        }
      }
    }
    benchmark::DoNotOptimize(pixels_[1234]);
  }

 private:
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int tu0 = 0, tu1 = 0;
    std::vector<int> rows;  // the texel row under each row of the box
  };
  const Frame& frame_;
  const Part part_;
  std::vector<std::uint32_t> pixels_;
  const FloorKernels& kernels_;
  std::vector<Box> boxes_;
  int iteration_ = 0;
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

// The frame's layers: runs of neighbouring items of one name.
struct LayerRange {
  std::string name;
  std::size_t first, last;
};
std::vector<LayerRange> Layers(const Frame& f) {
  std::vector<LayerRange> layers;
  for (std::size_t k = 0; k < f.items.size(); ++k) {
    if (layers.empty() || layers.back().name != f.items[k].layer) {
      layers.push_back(LayerRange{f.items[k].layer, k, k + 1});
    } else {
      layers.back().last = k + 1;
    }
  }
  return layers;
}

template <class Runner>
void RunFrame(benchmark::State& state, const Frame& frame, Part part) {
  Runner runner(frame, part);
  for (auto _ : state) runner.Draw();
  if (part.whole) state.counters["Mpixels"] = PixelsTouched(frame) / 1e6;
}

// --- the build and the run's options ----------------------------------------------

#ifndef LUMO_BUILD_TYPE
#define LUMO_BUILD_TYPE "unknown"
#endif
#ifndef LUMO_BUILD_FLAGS
#define LUMO_BUILD_FLAGS "unknown"
#endif

// Whether the build's flags optimise: the last -O flag decides, as for the
// compiler; a Debug build or a benchmark compiled without optimising does
// not.
bool Optimised() {
#if !defined(__OPTIMIZE__)
  return false;
#else
  if (std::string(LUMO_BUILD_TYPE) == "Debug") return false;
  std::string level = "-O0";
  const std::string flags = LUMO_BUILD_FLAGS;
  for (std::size_t at = flags.find("-O"); at != std::string::npos; at = flags.find("-O", at + 2)) {
    if (at != 0 && flags[at - 1] != ' ') continue;
    level = flags.substr(at, flags.find(' ', at) - at);
  }
  return level == "-O2" || level == "-O3" || level == "-Ofast";
#endif
}

const char* VectorsName(raster::Vectors v) {
  switch (v) {
    case raster::Vectors::Avx512: return "AVX-512";
    case raster::Vectors::Avx2: return "AVX2";
    case raster::Vectors::Baseline: return "baseline (SSE2 on x86-64)";
  }
  return "?";
}

void PrintBuild() {
  for (std::FILE* out : {stdout, stderr}) {
    std::fprintf(out, "build: %s, compiled with: %s\nvectors: %s\n", LUMO_BUILD_TYPE, LUMO_BUILD_FLAGS,
                 VectorsName(raster::WidestVectors()));
    if (!Optimised()) {
      std::fprintf(out,
                   "\n"
                   "************************************************************************\n"
                   "***  UNOPTIMISED BUILD: these times say nothing about the build that  ***\n"
                   "***  players get. Measure in the README's build (RelWithDebInfo, -O3) ***\n"
                   "************************************************************************\n\n");
    }
    std::fflush(out);
  }
}

// Keeps every repetition's time per iteration for the summary's medians.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        milliseconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime() * 1e3 /
                                                           benchmark::GetTimeUnitMultiplier(run.time_unit));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) {
    std::vector<double> times = milliseconds[name];
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }
  std::size_t Repetitions() const {
    std::size_t n = 0;
    for (const auto& [name, times] : milliseconds) n = std::max(n, times.size());
    return n;
  }
  std::map<std::string, std::vector<double>> milliseconds;
};

// The mean and the largest difference of a colour channel (red, green,
// blue) between two frames.
struct Difference {
  double mean = 0;
  int largest = 0;
};
Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  Difference d;
  double total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift : {16, 8, 0}) {
      const int delta = std::abs(static_cast<int>((a[i] >> shift) & 0xFFu) - static_cast<int>((b[i] >> shift) & 0xFFu));
      total += delta;
      d.largest = std::max(d.largest, delta);
    }
  }
  d.mean = total / (3.0 * static_cast<double>(a.size()));
  return d;
}

template <class Runner>
std::vector<std::uint32_t> OneFrame(const Frame& frame) {
  Runner runner(frame);
  runner.Draw();
  return runner.Pixels();
}

struct FrameEntry {
  const char* name;
  const Frame& (*frame)();
};
const FrameEntry kFrames[] = {{"Typical", &TypicalFrame}, {"Heavy", &HeavyFrame}};

// Every runner on both frames ("Device/Typical"), and with `layers` each
// layer alone on the device, pixman and the floor ("Device/Typical/window").
void Register(bool layers, int repetitions) {
  std::vector<benchmark::internal::Benchmark*> all;
  const auto add = [&](const std::string& name, void (*run)(benchmark::State&, const Frame&, Part), const Frame* f,
                       Part part) {
    all.push_back(benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { run(state, *f, part); }));
  };
  for (const FrameEntry& entry : kFrames) {
    const Frame* f = &entry.frame();
    const std::string frame = entry.name;
    add("Device/" + frame, &RunFrame<DeviceRunner>, f, Part{});
    add("Sdl2/" + frame, &RunFrame<SdlRunner>, f, Part{});
    add("Pixman/" + frame, &RunFrame<PixmanRunner>, f, Part{});
    add("Floor/" + frame, &RunFrame<FloorRunner>, f, Part{});
    if (!layers) continue;
    for (const LayerRange& layer : Layers(*f)) {
      const Part part = Part::Layer(layer.first, layer.last);
      const std::string suffix = "/" + frame + "/" + layer.name;
      add("Device" + suffix, &RunFrame<DeviceRunner>, f, part);
      add("Pixman" + suffix, &RunFrame<PixmanRunner>, f, part);
      add("Floor" + suffix, &RunFrame<FloorRunner>, f, part);
    }
  }
  for (benchmark::internal::Benchmark* b : all) {
    b->Unit(benchmark::kMillisecond);
    if (repetitions > 0) b->Repetitions(repetitions);
  }
}

// The whole frame against its peers and the goals.
void FrameSummary(SummaryReporter& reporter, const FrameEntry& entry) {
  const std::string name = entry.name;
  const Frame& f = entry.frame();
  const double device = reporter.Median("Device/" + name);
  if (device <= 0) return;
  const std::vector<std::uint32_t> reference = OneFrame<DeviceRunner>(f);
  std::printf("%-8s %.2f M pixels: device %.3f ms\n", entry.name, PixelsTouched(f) / 1e6, device);
  struct Peer {
    const char* label;
    const char* runner;
    std::vector<std::uint32_t> (*draw)(const Frame&);
  };
  const Peer peers[] = {{"SDL2 best path", "Sdl2/", &OneFrame<SdlRunner>},
                        {"pixman", "Pixman/", &OneFrame<PixmanRunner>},
                        {"memory floor", "Floor/", nullptr}};
  for (const Peer& peer : peers) {
    const double ms = reporter.Median(peer.runner + name);
    if (ms <= 0) continue;
    std::printf("  %-15s %8.3f ms  peer / device %5.2f  device / peer %5.2f", peer.label, ms, ms / device,
                device / ms);
    if (peer.draw != nullptr) {
      const Difference d = Compare(peer.draw(f), reference);
      std::printf("  channel difference mean %.3f, largest %d", d.mean, d.largest);
    }
    std::printf("\n");
  }
  const double sdl = reporter.Median("Sdl2/" + name), pixman = reporter.Median("Pixman/" + name),
               floor = reporter.Median("Floor/" + name);
  const auto goal = [](const char* what, double value, bool met) {
    std::printf("  goal: %s: %.2f (%s)\n", what, value, met ? "met" : "NOT MET");
  };
  const bool typical = name == "Typical";
  if (typical && sdl > 0) goal(">= 4x faster than SDL2's best path", sdl / device, sdl >= 4 * device);
  if (pixman > 0) {
    if (typical) {
      goal(">= 1.2x faster than pixman", pixman / device, pixman >= 1.2 * device);
    } else {
      goal("faster than pixman", pixman / device, pixman > device);
    }
  }
  if (floor > 0) {
    const double limit = typical ? 1.5 : 1.3;
    goal(typical ? "device / floor <= 1.5" : "device / floor <= 1.3", device / floor, device <= limit * floor);
  }
}

// Each layer alone, where it was timed.
void LayerSummary(SummaryReporter& reporter, const FrameEntry& entry) {
  const std::string name = entry.name;
  bool header = false;
  double sums[3] = {0, 0, 0};
  for (const LayerRange& layer : Layers(entry.frame())) {
    const std::string suffix = "/" + name + "/" + layer.name;
    const double times[3] = {reporter.Median("Device" + suffix), reporter.Median("Pixman" + suffix),
                             reporter.Median("Floor" + suffix)};
    if (times[0] <= 0) continue;
    if (!header) {
      std::printf("%-8s each layer alone, us:  device   pixman    floor  pixman/device  device/floor\n", entry.name);
      header = true;
    }
    char label[64];
    std::snprintf(label, sizeof label, "%s (%zu)", layer.name.c_str(), layer.last - layer.first);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("    %-22s %8.1f %8.1f %8.1f  %13.2f  %12.2f\n", label, 1e3 * times[0], 1e3 * times[1],
                1e3 * times[2], ratio(times[1], times[0]), ratio(times[0], times[2]));
    for (int k = 0; k < 3; ++k) sums[k] += times[k];
  }
  if (header) {
    std::printf("    %-22s %8.1f %8.1f %8.1f  %13.2f  %12.2f\n", "sum", 1e3 * sums[0], 1e3 * sums[1], 1e3 * sums[2],
                sums[1] / sums[0], sums[2] > 0 ? sums[0] / sums[2] : 0.0);
  }
}

void Summary(SummaryReporter& reporter) {
  std::printf("\nmedians of %zu repetitions; vectors: %s\n", reporter.Repetitions(),
              VectorsName(raster::WidestVectors()));
  for (const FrameEntry& entry : kFrames) {
    FrameSummary(reporter, entry);
    LayerSummary(reporter, entry);
  }
}

}  // namespace

// Options of its own, besides Google Benchmark's:
//   --vectors=avx512|avx2|baseline   the widest vectors the device (and the
//                                    floor) may use (raster::LimitVectors)
//   --layers                         also each layer of both frames alone
// Each benchmark runs 7 repetitions unless --benchmark_repetitions says
// otherwise; the repetitions of all benchmarks are interleaved at random
// unless --benchmark_enable_random_interleaving says otherwise, so that a
// machine busy now and then slows every runner alike.
int main(int argc, char** argv) {
  std::vector<char*> args;
  bool layers = false, repetitionsGiven = false, interleavingGiven = false;
  for (int k = 0; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--layers") {
      layers = true;
    } else if (arg.rfind("--vectors=", 0) == 0) {
      const std::string v = arg.substr(10);
      if (v == "avx512") {
        raster::LimitVectors(raster::Vectors::Avx512);
      } else if (v == "avx2") {
        raster::LimitVectors(raster::Vectors::Avx2);
      } else if (v == "baseline") {
        raster::LimitVectors(raster::Vectors::Baseline);
      } else {
        std::fprintf(stderr, "--vectors: avx512, avx2 or baseline\n");
        return 2;
      }
    } else {
      repetitionsGiven = repetitionsGiven || arg.rfind("--benchmark_repetitions", 0) == 0;
      interleavingGiven = interleavingGiven || arg.rfind("--benchmark_enable_random_interleaving", 0) == 0;
      args.push_back(argv[k]);
    }
  }
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!interleavingGiven) args.push_back(interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  PrintBuild();
  HeadlessBackend backend;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  Register(layers, repetitionsGiven ? 0 : 7);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Summary(reporter);
  if (!Optimised()) PrintBuild();
  benchmark::Shutdown();
  return 0;
}
