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
//            writes the target pixels it covers.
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
// After the runs it prints, for both frames, the median time of each (of the
// repetitions), each peer's ratio to the device and the floor's, and the
// mean and largest difference of a colour channel between each peer's frame
// and the device's. Run it on one core: taskset -c 2 build/bench/bench_rasteriser
#include <SDL.h>
#include <pixman.h>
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

namespace {

struct Vertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(Vertex) == 28);

enum class BlendKind { Off, Over, Add };

// One DrawQuad of the engine with the states in force for it.
struct Item {
  int texture = -1;  // index into Picture list, -1 untextured
  BlendKind blend = BlendKind::Over;
  bool linear = true;
  bool clampU = false;
  Vertex v[4];
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> texels;
};

struct Frame {
  std::vector<Picture> pictures;
  std::vector<Item> items;
};

std::uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// An opaque picture with some texture to it.
Picture Opaque(int w, int h, std::uint32_t seed) {
  Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(random() & 31);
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
      const float d = std::sqrt(dx * dx + dy * dy);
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
  if (picture != nullptr && u1 < 0) {
    u1 = w / static_cast<float>(picture->width);
    v1 = h / static_cast<float>(picture->height);
  }
  const float l = std::floor(x) - 0.5f, t = std::floor(y) - 0.5f;
  const float r = std::floor(x + w) - 0.5f, b = std::floor(y + h) - 0.5f;
  item.v[0] = {l, t, 0, 1, colour, u0, v0};
  item.v[1] = {r, t, 0, 1, colour, u1, v0};
  item.v[2] = {l, b, 0, 1, colour, u0, v1};
  item.v[3] = {r, b, 0, 1, colour, u1, v1};
  return item;
}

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
  for (auto& t : window.texels) t = (t & 0x00FFFFFFu) | 0xC0000000u;
  f.pictures.push_back(window);
  f.pictures.push_back(Figure(128, 128, 16, 16, 14, 14, 9));                 // 8 cursor sheet
  const int firstGlyph = static_cast<int>(f.pictures.size());
  for (int i = 0; i < 90; ++i) f.pictures.push_back(Glyph(100 + i));

  f.items.push_back(Quad(0, &f.pictures[0], 0, 0, 800, 600, 0xFFFFFFFFu));
  AddCharacter(f, 1, 2, 40, 139, 430, 461, 256);
  AddCharacter(f, 4, 5, 340, 139, 430, 461, 256);

  // Message window at (4, 480), 792x116: corners 48x32, edges and centre
  // stretched from 32- and 64-texel cells (POINT).
  const float wx = 4, wy = 480, ww = 792, wh = 116;
  auto slice = [&](float x, float y, float w, float h, float cu, float cv, float cw, float ch) {
    Item it = Quad(7, nullptr, x, y, w, h, 0xFFFFFFFFu, cu / 256, cv / 256, (cu + cw) / 256, (cv + ch) / 256);
    it.linear = false;
    f.items.push_back(it);
  };
  slice(wx, wy, 48, 32, 0, 0, 48, 32);
  slice(wx + 48, wy, ww - 96, 32, 48, 0, 32, 32);
  slice(wx + ww - 48, wy, 48, 32, 80, 0, 48, 32);
  slice(wx, wy + 32, 48, wh - 64, 0, 32, 48, 32);
  slice(wx + 48, wy + 32, ww - 96, wh - 64, 48, 32, 64, 64);
  slice(wx + ww - 48, wy + 32, 48, wh - 64, 80, 32, 48, 32);
  slice(wx, wy + wh - 32, 48, 32, 0, 64, 48, 32);
  slice(wx + 48, wy + wh - 32, ww - 96, 32, 48, 64, 32, 32);
  slice(wx + ww - 48, wy + wh - 32, 48, 32, 80, 64, 48, 32);
  for (int i = 0; i < 6; ++i) {
    Item it = Quad(7, nullptr, 700 + 30 * (i % 3), 452 + (i / 3) * 120 - 100 * (i / 3), 32, 32, 0xFFFFFFFFu,
                   (128 + 32 * (i % 3)) / 256.0f, 128 / 256.0f, (160 + 32 * (i % 3)) / 256.0f, 160 / 256.0f);
    it.linear = false;
    it.clampU = true;
    f.items.push_back(it);
  }
  // Three lines of 30 letters, 24 px apart, the bottom vertices of the last
  // few carrying a reveal alpha.
  for (int i = 0; i < 90; ++i) {
    Item it = Quad(firstGlyph + i, &f.pictures[firstGlyph + i], 40 + 24 * (i % 30), 500 + 26 * (i / 30), 32, 32,
                   0xFFFFFFFFu, 0, 0, 1, 1);
    if (i >= 86) it.v[2].diffuse = it.v[3].diffuse = 0x80FFFFFFu;
    it.linear = false;
    it.clampU = true;
    f.items.push_back(it);
  }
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
      const int a = (x * 7 + y * 3) % 256;
      flame.texels[y * 1024 + x] = (flame.texels[y * 1024 + x] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
    }
  }
  f.pictures.push_back(flame);

  f.items.push_back(Quad(0, &f.pictures[0], 0, 0, 800, 600, 0xFFFFFFFFu));
  f.items.push_back(Quad(1, &f.pictures[1], 0, 0, 800, 600, 0x80FFFFFFu));  // cross-fade
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 3; ++k) f.items.push_back(Quad(2 + 3 * c + k, &f.pictures[2 + 3 * c + k], 0, 0, 800, 600,
                                                       0xFFFFFFFFu));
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
      f.items.push_back(it);
    }
  }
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

class DeviceRunner {
 public:
  explicit DeviceRunner(const Frame& frame) : frame_(frame) {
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
    d->Clear(0, nullptr, kClearTarget, ClearColour(iteration_++), 1.0f, 0);
    d->BeginScene();
    d->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d->SetFVF(kFvfQuadVertex);
    for (const Item& it : frame_.items) {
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
  explicit SdlRunner(const Frame& frame) : frame_(frame) {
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
    SDL_RenderClear(renderer_);
    for (const Item& it : frame_.items) {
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
  explicit PixmanRunner(const Frame& frame) : frame_(frame), pixels_(kWidth * kHeight) {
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
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, target_, &clear, 1, &all);
    for (std::size_t n = 0; n < layers_.size(); ++n) {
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
  std::vector<std::uint32_t> pixels_;
  pixman_image_t* target_;
  std::vector<std::vector<std::uint32_t>> premultiplied_;
  std::vector<pixman_image_t*> images_;
  std::vector<Layer> layers_;
  std::vector<std::uint8_t> coverage_;
  int iteration_ = 0;
};

// --- the memory floor -------------------------------------------------------------

// Moves the frame's bytes and computes nothing: the clear writes the target;
// each layer reads the texels it covers (for each row of its box on screen
// the texel row under it, as many texels as it spans) and reads and writes
// the target pixels of its box (an OR, so nothing can be left out).
class FloorRunner {
 public:
  explicit FloorRunner(const Frame& frame) : frame_(frame), pixels_(kWidth * kHeight) {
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
        box.tv0 = v0 * p.height + dv * (box.y0 - sy0);
        box.dv = dv;
      }
      boxes_.push_back(box);
    }
  }

  void Draw() {
    std::fill(pixels_.begin(), pixels_.end(), ClearColour(iteration_++));
    for (std::size_t n = 0; n < boxes_.size(); ++n) {
      const Item& it = frame_.items[n];
      const Box& box = boxes_[n];
      const int w = box.x1 - box.x0;
      if (w <= 0) continue;
      if (it.texture < 0) {
        const std::uint32_t c = it.v[0].diffuse;
        for (int y = box.y0; y < box.y1; ++y) {
          std::uint32_t* d = &pixels_[y * kWidth + box.x0];
          for (int x = 0; x < w; ++x) d[x] |= c;
        }
        continue;
      }
      const Picture& p = frame_.pictures[it.texture];
      const int tw = box.tu1 - box.tu0;
      for (int y = box.y0; y < box.y1; ++y) {
        const int row = std::clamp(static_cast<int>(box.tv0 + box.dv * (y - box.y0)), 0, p.height - 1);
        const std::uint32_t* s = &p.texels[static_cast<std::size_t>(row) * p.width + box.tu0];
        std::uint32_t* d = &pixels_[y * kWidth + box.x0];
        if (tw == w) {
          for (int x = 0; x < w; ++x) d[x] |= s[x];
        } else {
          // The texels of the row and the pixels of the row, each once.
          std::uint32_t sum = 0;
          for (int x = 0; x < tw; ++x) sum |= s[x];
          for (int x = 0; x < w; ++x) d[x] |= sum;
        }
      }
    }
    benchmark::DoNotOptimize(pixels_[1234]);
  }

 private:
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int tu0 = 0, tu1 = 0;
    double tv0 = 0, dv = 0;
  };
  const Frame& frame_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Box> boxes_;
  int iteration_ = 0;
};

const Frame& TypicalFrame() {
  static const Frame frame = Typical();
  return frame;
}
const Frame& HeavyFrame() {
  static const Frame frame = Heavy();
  return frame;
}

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
void BM_PixmanTypical(benchmark::State& state) { RunFrame<PixmanRunner>(state, TypicalFrame()); }
void BM_PixmanHeavy(benchmark::State& state) { RunFrame<PixmanRunner>(state, HeavyFrame()); }
void BM_FloorTypical(benchmark::State& state) { RunFrame<FloorRunner>(state, TypicalFrame()); }
void BM_FloorHeavy(benchmark::State& state) { RunFrame<FloorRunner>(state, HeavyFrame()); }

constexpr int kRepetitions = 7;
BENCHMARK(BM_DeviceTypical)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_DeviceHeavy)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_Sdl2Typical)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_Sdl2Heavy)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_PixmanTypical)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_PixmanHeavy)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_FloorTypical)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_FloorHeavy)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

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

}  // namespace

int main(int argc, char** argv) {
  HeadlessBackend backend;
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nmedians of %d repetitions; ratio = peer time / device time\n", kRepetitions);
  for (const char* frame : {"Typical", "Heavy"}) {
    const std::string name = frame;
    const Frame& f = name == "Typical" ? TypicalFrame() : HeavyFrame();
    const double device = reporter.Median("BM_Device" + name);
    if (device <= 0) continue;
    const std::vector<std::uint32_t> reference = OneFrame<DeviceRunner>(f);
    std::printf("%-8s %.2f M pixels: device %.3f ms\n", frame, PixelsTouched(f) / 1e6, device);
    struct Peer {
      const char* label;
      std::string benchmark;
      std::vector<std::uint32_t> (*draw)(const Frame&);
    };
    const Peer peers[] = {{"SDL2 best path", "BM_Sdl2" + name, &OneFrame<SdlRunner>},
                          {"pixman", "BM_Pixman" + name, &OneFrame<PixmanRunner>},
                          {"memory floor", "BM_Floor" + name, nullptr}};
    for (const Peer& peer : peers) {
      const double ms = reporter.Median(peer.benchmark);
      if (ms <= 0) continue;
      std::printf("  %-15s %8.3f ms  ratio %5.2f", peer.label, ms, ms / device);
      if (peer.draw != nullptr) {
        const Difference d = Compare(peer.draw(f), reference);
        std::printf("  channel difference mean %.3f, largest %d", d.mean, d.largest);
      }
      std::printf("\n");
    }
    const double sdl = reporter.Median("BM_Sdl2" + name), pixman = reporter.Median("BM_Pixman" + name),
                 floor = reporter.Median("BM_Floor" + name);
    if (name == "Typical") {
      if (sdl > 0) std::printf("  goal: >= 4x faster than SDL2's best path: %.2fx (%s)\n", sdl / device,
                               sdl / device >= 4 ? "met" : "not met");
      if (pixman > 0) std::printf("  goal: no slower than pixman: %.2fx (%s)\n", pixman / device,
                                  pixman >= device ? "met" : "not met");
    } else if (floor > 0) {
      std::printf("  goal: within 1.3x of the memory floor: %.2fx (%s)\n", device / floor,
                  device <= 1.3 * floor ? "met" : "not met");
    }
  }
  benchmark::Shutdown();
  return 0;
}
