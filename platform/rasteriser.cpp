// The rasterisation and rounding rules. Everything after a double-precision
// set-up per triangle is integer arithmetic, so a frame is bit-identical on
// every machine and on every path through this file.
//
// Coverage. Vertex positions are snapped to 1/256 pixel (round half up). The
// centre of pixel (px, py) is the integer point (px, py). A pixel is covered
// when its centre lies strictly inside the triangle, or exactly on a top edge
// (horizontal, interior below) or a left edge (interior to the right): two
// triangles sharing an edge never both draw a pixel on it and never both miss
// it. Triangles counter-clockwise on screen (y down) and degenerate ones are
// culled; every second triangle of a strip has its winding flipped first.
// Coverage is clipped to the 800x600 target, or to a clip rectangle inside
// it: a clip only bounds the rows and spans, so every pixel inside it gets
// exactly what it gets without one. A triangle with a vertex that is
// not finite or lies beyond 2^21 pixels from the origin is dropped.
//
// Attributes. Per triangle, u*W and v*H (in 1/65536 texel) and the four diffuse
// channels (in 1/65536 of a level) are affine in the pixel position:
// A + Bx*px + By*py, with integer coefficients rounded once from the plane
// through the three snapped vertices. Every path evaluates these exactly in
// 64-bit integers. A diffuse channel is (C + 2^15) >> 16, clamped to 0..255.
//
// Sampling (level 0 only). POINT reads texel (floor(u*W), floor(v*H)). LINEAR
// reads the four texels around (u*W - 0.5, v*H - 0.5) with weights on a 1/256
// grid (fractions truncated to 8 bits), lerping along v (each column) and then
// along u, each lerp rounded half up to 8 bits:
// lerp(a, b, f) = (a*(256 - f) + b*f + 128) >> 8.
// A quad with -0.5 edges mapped 1:1 puts every pixel centre on a texel centre,
// so the weights are 0 and POINT, LINEAR, WRAP and CLAMP read the same texel.
// U wraps or clamps, V wraps. No texture reads as opaque white.
//
// Combining and blending work on 8-bit channels, with x (*) y = x*y/255 rounded
// to nearest:
//   colour = texel.rgb (*) diffuse.rgb
//   alpha  = texel.a (*) diffuse.a (MODULATE) or texel.a (SELECTARG1)
//   write: dst = colour
//   over:  dst = round((colour*alpha + dst*(255 - alpha)) / 255)
//   add:   dst = min(255, dst + colour (*) alpha)
// The target's alpha is always 255.
#include "platform/rasteriser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Spans with AVX2 where the processor has it, chosen at run time; the SSE2
// and scalar paths stay for the others and give the same pixels.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LUMO_AVX2 1
#include <immintrin.h>
#define LUMO_AVX2_SPAN [[gnu::target("avx2")]]
#define LUMO_AVX512_SPAN [[gnu::target("avx2,avx512f,avx512bw")]]
#endif

namespace raster {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;

bool fastPaths = true;
Vectors vectorLimit = Vectors::Avx512;

// The per-pixel helpers below must inline into every span loop.
#define LUMO_PIXEL [[gnu::always_inline]] inline

constexpr int kSubBits = 8;
constexpr i64 kSub = i64{1} << kSubBits;
constexpr double kMaxCoord = 2097152.0;     // 2^21 pixels
constexpr double kMaxCoefficient = 2.8e14;  // about 2^48: keeps A + Bx*px + By*py inside int64
constexpr i64 kUnit = 65536;                // attribute units per texel or colour level
constexpr i64 kHalf = 32768;

inline i64 FloorDiv(i64 a, i64 b) {  // b > 0
  i64 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}
inline i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
LUMO_PIXEL u32 Div255(u32 x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}
LUMO_PIXEL u32 Mul255(u32 a, u32 b) { return Div255(a * b); }

// Two 8-bit channels at a time in the 16-bit lanes of 0x00XX00YY.
LUMO_PIXEL u32 Div255Lanes(u32 x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

LUMO_PIXEL u32 BlendOver(u32 src, u32 dst, u32 a) {
  const u32 ia = 255 - a;
  const u32 rb = Div255Lanes((src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * ia);
  const u32 g = Div255(((src >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * ia);
  return 0xFF000000u | rb | (g << 8);
}

LUMO_PIXEL u32 BlendAdd(u32 src, u32 dst, u32 a) {
  u32 rb = (dst & 0x00FF00FFu) + Div255Lanes((src & 0x00FF00FFu) * a);
  const u32 carry = rb & 0x01000100u;
  rb = (rb | (carry - (carry >> 8))) & 0x00FF00FFu;
  u32 g = ((dst >> 8) & 0xFFu) + Mul255((src >> 8) & 0xFFu, a);
  if (g > 255) g = 255;
  return 0xFF000000u | rb | (g << 8);
}

template <BlendMode B>
LUMO_PIXEL void Store(u32& dst, u32 colour, u32 a) {
  if constexpr (B == BlendMode::Write) {
    dst = 0xFF000000u | colour;
  } else if constexpr (B == BlendMode::Over) {
    if (a == 255) {
      dst = 0xFF000000u | colour;
    } else if (a != 0) {
      dst = BlendOver(colour, dst, a);
    }
  } else {
    if (a != 0) dst = BlendAdd(colour, dst, a);
  }
}

// texel.rgb (*) diffuse.rgb, alpha byte zero.
LUMO_PIXEL u32 ModulateRgb(u32 t, u32 d) {
  return (Mul255((t >> 16) & 0xFFu, (d >> 16) & 0xFFu) << 16) | (Mul255((t >> 8) & 0xFFu, (d >> 8) & 0xFFu) << 8) |
         Mul255(t & 0xFFu, d & 0xFFu);
}

LUMO_PIXEL u32 Lerp(u32 c0, u32 c1, u32 f) {
  const u32 g = 256 - f;
  const u32 rb = ((((c0 & 0x00FF00FFu) * g + (c1 & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu);
  const u32 ag = ((((c0 >> 8) & 0x00FF00FFu) * g + ((c1 >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u);
  return rb | ag;
}

// Four 8-bit channels in the 16-bit lanes of a 64-bit word, B, R, G, A from
// the lowest lane up, so that a lerp or a product by one factor handles a
// whole texel at once with the same results as the channel-by-channel
// arithmetic above. Alpha sits in the top lane: x >> 48.
using u64 = std::uint64_t;
constexpr u64 kLanes = 0x00FF00FF00FF00FFull;
constexpr u64 kColourLanes = 0x0000FFFFFFFFFFFFull;  // B, R, G; alpha lane clear

LUMO_PIXEL u64 Spread(u32 c) { return (c | (static_cast<u64>(c) << 24)) & kLanes; }
LUMO_PIXEL u64 SpreadRgb(u32 c) { return (c | (static_cast<u64>(c) << 24)) & 0x000000FF00FF00FFull; }
// Lanes must hold 0..255.
LUMO_PIXEL u32 Pack(u64 x) { return static_cast<u32>(x) | static_cast<u32>(x >> 24); }
LUMO_PIXEL u64 LerpLanes(u64 c0, u64 c1, u32 f) {
  return ((c0 * (256 - f) + c1 * f + 0x0080008000800080ull) >> 8) & kLanes;
}
LUMO_PIXEL u64 Div255Lanes64(u64 x) {
  x += 0x0080008000800080ull;
  return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

struct Texture {
  const u32* texels = nullptr;
  int width = 0;
  int height = 0;
  bool clampU = false;
  bool powerU = false;
  bool powerV = false;

  int WrapU(i64 i) const {
    if (clampU) return static_cast<int>(std::clamp<i64>(i, 0, width - 1));
    if (powerU) return static_cast<int>(i & (width - 1));
    i64 m = i % width;
    return static_cast<int>(m < 0 ? m + width : m);
  }
  int WrapV(i64 j) const {
    if (powerV) return static_cast<int>(j & (height - 1));
    i64 m = j % height;
    return static_cast<int>(m < 0 ? m + height : m);
  }
  u32 Point(i64 s, i64 t) const { return texels[WrapV(t >> 16) * width + WrapU(s >> 16)]; }
  u32 Linear(i64 s, i64 t) const {
    s -= kHalf;
    t -= kHalf;
    const u32 fx = static_cast<u32>(s >> 8) & 0xFFu;
    const u32 fy = static_cast<u32>(t >> 8) & 0xFFu;
    const int x0 = WrapU(s >> 16);
    const int x1 = WrapU((s >> 16) + 1);
    const u32* r0 = texels + WrapV(t >> 16) * width;
    const u32* r1 = texels + WrapV((t >> 16) + 1) * width;
    return Lerp(Lerp(r0[x0], r1[x0], fy), Lerp(r0[x1], r1[x1], fy), fx);
  }
};

struct Plane {
  i64 a = 0;
  i64 bx = 0;
  i64 by = 0;
  i64 At(i64 x, i64 y) const { return a + bx * x + by * y; }
  bool operator==(const Plane&) const = default;
};

// (Not zeroed when made: SetUp sets all three; rectangles use none.)
struct Edge {
  i64 stepX;
  i64 stepY;
  i64 c;  // with the fill-rule bias: covered when c + stepY*py + stepX*px >= 0
};

struct Vertex {
  float x, y;
  u32 diffuse;
  float u, v;
};

struct Setup {
  Edge edges[3];
  int x0, x1, y0, y1;  // clipped pixel bounds, inclusive
  Plane s, t;
  Plane colour[4];  // b, g, r, a
  bool colourFlatX = false;
};

struct Context {
  u32* target;
  const Texture* texture;  // null: untextured
  bool alphaSelect;
};

// floor(x) for |x| < 2^52, exactly: the conversion toward zero is exact
// there, and one less for a negative x with a fraction. (No call into the
// C library, which std::floor is on processors without SSE4.1.)
inline i64 Floor(double x) {
  const i64 i = static_cast<i64>(x);
  return static_cast<double>(i) > x ? i - 1 : i;
}

bool Snap(float f, i64* out) {
  const double d = f;
  if (!(d >= -kMaxCoord && d <= kMaxCoord)) return false;
  *out = Floor(d * static_cast<double>(kSub) + 0.5);
  return true;
}

i64 RoundCoefficient(double v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, -kMaxCoefficient, kMaxCoefficient);
  return Floor(v + 0.5);
}

bool SetPlanes(const Vertex* v[3], const i64 X[3], const i64 Y[3], const Texture* texture, Setup* st);

bool SetUp(const Vertex* v[3], const i64 X[3], const i64 Y[3], const Texture* texture, const Clip& clip, Setup* st) {
  const i64 dx1 = X[1] - X[0], dy1 = Y[1] - Y[0];
  const i64 dx2 = X[2] - X[0], dy2 = Y[2] - Y[0];
  const i64 area = dx1 * dy2 - dx2 * dy1;
  if (area <= 0) return false;

  const i64 minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const i64 minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  st->x0 = static_cast<int>(std::max<i64>(clip.left, CeilDiv(minX, kSub)));
  st->x1 = static_cast<int>(std::min<i64>(clip.right - 1, FloorDiv(maxX, kSub)));
  st->y0 = static_cast<int>(std::max<i64>(clip.top, CeilDiv(minY, kSub)));
  st->y1 = static_cast<int>(std::min<i64>(clip.bottom - 1, FloorDiv(maxY, kSub)));
  if (st->x0 > st->x1 || st->y0 > st->y1) return false;

  for (int k = 0; k < 3; ++k) {
    const int n = (k + 1) % 3;
    const i64 dx = X[n] - X[k], dy = Y[n] - Y[k];
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    st->edges[k].stepX = -dy * kSub;
    st->edges[k].stepY = dx * kSub;
    st->edges[k].c = dy * X[k] - dx * Y[k] - (topLeft ? 0 : 1);
  }
  return SetPlanes(v, X, Y, texture, st);
}

// The attributes that planes interpolate: u*W and v*H in 1/65536 texel (0
// where not finite; both 0 without a texture), then the diffuse channels b,
// g, r, a in 1/65536 of a level.
constexpr int kAttributes = 6;

// The first `count` of them.
void AttributesOf(const Vertex& v, const Texture* texture, double out[kAttributes], int count = kAttributes) {
  auto finite = [](double d) { return std::isfinite(d) ? d : 0.0; };
  if (texture != nullptr) {
    const double w = static_cast<double>(texture->width) * kUnit;
    const double h = static_cast<double>(texture->height) * kUnit;
    out[0] = finite(v.u * w);
    out[1] = finite(v.v * h);
  } else {
    out[0] = out[1] = 0;
  }
  for (int c = 0; c < count - 2; ++c) out[2 + c] = static_cast<double>((v.diffuse >> (8 * c)) & 0xFFu) * kUnit;
}

Plane& PlaneOf(Setup& st, int k) { return k == 0 ? st.s : k == 1 ? st.t : st.colour[k - 2]; }

// A triangle's snapped vertices as the planes use them.
struct Shape {
  double dx1, dy1, dx2, dy2, area, x0, y0;
};

// False for a culled triangle.
bool ShapeOf(const i64 X[3], const i64 Y[3], Shape* shape) {
  const i64 dx1 = X[1] - X[0], dy1 = Y[1] - Y[0];
  const i64 dx2 = X[2] - X[0], dy2 = Y[2] - Y[0];
  const i64 area = dx1 * dy2 - dx2 * dy1;
  if (area <= 0) return false;
  *shape = Shape{static_cast<double>(dx1), static_cast<double>(dy1), static_cast<double>(dx2),
                 static_cast<double>(dy2), static_cast<double>(area), static_cast<double>(X[0]),
                 static_cast<double>(Y[0])};
  return true;
}

// The plane through an attribute's values at the three vertices, and the
// gradients it is rounded from (per 1/256 pixel). Equal values make the
// gradients exactly zero and the plane the constant itself.
Plane Through(const Shape& sh, double a0, double a1, double a2, double* gx, double* gy) {
  if (a0 == a1 && a0 == a2) {
    *gx = *gy = 0;
    return Plane{RoundCoefficient(a0), 0, 0};
  }
  const double d1 = a1 - a0, d2 = a2 - a0;
  *gx = (d1 * sh.dy2 - d2 * sh.dy1) / sh.area;
  *gy = (sh.dx1 * d2 - sh.dx2 * d1) / sh.area;
  Plane p;
  p.a = RoundCoefficient(a0 - *gx * sh.x0 - *gy * sh.y0);
  p.bx = RoundCoefficient(*gx * static_cast<double>(kSub));
  p.by = RoundCoefficient(*gy * static_cast<double>(kSub));
  return p;
}

void SetColourFlat(Setup* st) {
  st->colourFlatX = true;
  for (const Plane& c : st->colour) st->colourFlatX = st->colourFlatX && c.bx == 0;
}

// The attribute planes of a triangle (not culled: false when it is).
bool SetPlanes(const Vertex* v[3], const i64 X[3], const i64 Y[3], const Texture* texture, Setup* st) {
  Shape shape;
  if (!ShapeOf(X, Y, &shape)) return false;
  double values[3][kAttributes];
  for (int k = 0; k < 3; ++k) AttributesOf(*v[k], texture, values[k]);
  for (int k = 0; k < kAttributes; ++k) {
    double gx, gy;
    PlaneOf(*st, k) = Through(shape, values[0][k], values[1][k], values[2][k], &gx, &gy);
  }
  SetColourFlat(st);
  return true;
}

// The span [*xa, *xb] of row py covered by the triangle; false when empty.
bool RowSpan(const Setup& st, int py, int* xa, int* xb) {
  i64 lo = st.x0, hi = st.x1;
  for (const Edge& e : st.edges) {
    const i64 k = e.c + e.stepY * py;
    if (e.stepX > 0) {
      lo = std::max(lo, CeilDiv(-k, e.stepX));
    } else if (e.stepX < 0) {
      hi = std::min(hi, FloorDiv(k, -e.stepX));
    } else if (k < 0) {
      return false;
    }
  }
  if (lo > hi) return false;
  *xa = static_cast<int>(lo);
  *xb = static_cast<int>(hi);
  return true;
}

LUMO_PIXEL u32 Channel(i64 c) { return static_cast<u32>(std::clamp<i64>((c + kHalf) >> 16, 0, 255)); }

LUMO_PIXEL u32 Diffuse(const i64 c[4]) {
  return (Channel(c[3]) << 24) | (Channel(c[2]) << 16) | (Channel(c[1]) << 8) | Channel(c[0]);
}

inline u32 DiffuseAt(const Setup& st, int x, int y) {
  i64 c[4];
  for (int k = 0; k < 4; ++k) c[k] = st.colour[k].At(x, y);
  return Diffuse(c);
}

using SpanFn = void (*)(const Context&, const Setup&, int py, int xa, int xb);

// --- the general path: every attribute stepped per pixel -------------------

template <BlendMode B, bool Linear>
void ShadeGeneral(const Context& cx, const Setup& st, int py, int xa, int xb) {
  u32* row = cx.target + py * kTargetWidth;
  i64 s = st.s.At(xa, py), t = st.t.At(xa, py);
  i64 c[4];
  for (int k = 0; k < 4; ++k) c[k] = st.colour[k].At(xa, py);
  const Texture* tex = cx.texture;
  for (int x = xa; x <= xb; ++x) {
    u32 texel = 0xFFFFFFFFu;
    if (tex != nullptr) texel = Linear ? tex->Linear(s, t) : tex->Point(s, t);
    const u32 d = Diffuse(c);
    const u32 a = cx.alphaSelect ? texel >> 24 : Mul255(texel >> 24, d >> 24);
    Store<B>(row[x], ModulateRgb(texel, d), a);
    s += st.s.bx;
    t += st.t.bx;
    for (int k = 0; k < 4; ++k) c[k] += st.colour[k].bx;
  }
}

// --- specialised spans: colour constant along the row ----------------------

enum class Tint { White, AlphaOnly, Full };

inline Tint TintOf(u32 d) {
  if (d == 0xFFFFFFFFu) return Tint::White;
  if ((d & 0x00FFFFFFu) == 0x00FFFFFFu) return Tint::AlphaOnly;
  return Tint::Full;
}

template <BlendMode B, Tint T>
LUMO_PIXEL void StoreTinted(u32& dst, u32 texel, u32 d, bool alphaSelect) {
  u32 a;
  if constexpr (B == BlendMode::Write) {
    a = 255;
  } else if constexpr (T == Tint::White) {
    a = texel >> 24;
  } else {
    a = alphaSelect ? texel >> 24 : Mul255(texel >> 24, d >> 24);
  }
  const u32 colour = (T == Tint::Full) ? ModulateRgb(texel, d) : (texel & 0x00FFFFFFu);
  Store<B>(dst, colour, a);
}

struct ColumnPair {
  u64 base;
  u64 diff;
};

// texel.a -> blend alpha for additive spans of one diffuse colour: texel.a
// itself (white, SELECTARG1) or texel.a (*) diffuse.a from a table kept for
// the last diffuse alpha seen.
template <BlendMode B, Tint T>
class AlphaScale {
 public:
  static constexpr bool kUsed = B == BlendMode::Add && T == Tint::AlphaOnly;
  static constexpr bool kAdditive = B == BlendMode::Add && T != Tint::Full;
  AlphaScale(u32 d, bool alphaSelect) {
    if constexpr (kUsed) {
      const u32 da = alphaSelect ? 256 : d >> 24;
      if (da != cached_) {
        for (u32 ta = 0; ta < 256; ++ta) table_[ta] = static_cast<std::uint8_t>(da == 256 ? ta : Mul255(ta, da));
        cached_ = da;
      }
    }
  }
  LUMO_PIXEL u32 operator()(u32 ta) const {
    if constexpr (kUsed) {
      return table_[ta];
    } else {
      return ta;
    }
  }

 private:
  static inline thread_local std::uint8_t table_[256];
  static inline thread_local u32 cached_ = 0xFFFFFFFFu;
};

// colour (*) alpha of a spread texel in its B, R, G lanes, alpha lane clear.
template <BlendMode B, Tint T>
LUMO_PIXEL u64 AddedLanes(u64 texel, const AlphaScale<B, T>& scale) {
  return Div255Lanes64((texel & kColourLanes) * scale(static_cast<u32>(texel >> 48)));
}

// Bytewise min(255, x + y) on eight bytes: the low seven bits of each byte
// add without crossing into the next, the top bit and the carry out follow
// from the top bits and that sum.
LUMO_PIXEL u64 AddSaturated(u64 x, u64 y) {
  constexpr u64 kLow = 0x7F7F7F7F7F7F7F7Full, kTop = 0x8080808080808080ull;
  const u64 low = (x & kLow) + (y & kLow);
  const u64 carry = ((x & y) | (low & (x | y))) & kTop;
  return (low ^ ((x ^ y) & kTop)) | (carry - (carry >> 7)) | carry;
}

// Store of a spread texel; additive blending stays in lanes throughout.
template <BlendMode B, Tint T>
LUMO_PIXEL void StoreSpread(u32& dst, u64 texel, u32 d, bool alphaSelect, const AlphaScale<B, T>& scale) {
  if constexpr (B == BlendMode::Add && T != Tint::Full) {
    const u32 a = scale(static_cast<u32>(texel >> 48));
    if (a == 0) return;
    u64 sum = SpreadRgb(dst) + Div255Lanes64((texel & kColourLanes) * a);
    const u64 carry = sum & 0x0000010001000100ull;
    sum = (sum | (carry - (carry >> 8))) & kLanes;
    dst = 0xFF000000u | Pack(sum);
  } else {
    StoreTinted<B, T>(dst, Pack(texel), d, alphaSelect);
  }
}

// Hints the cache to fetch the texels `bytes` after `p`: the streams of
// full-screen pictures come from memory faster than the hardware alone
// fetches them. Never dereferenced, so it may point past the texture.
LUMO_PIXEL void Prefetch(const u32* p, std::uintptr_t bytes) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + bytes));
}

#if defined(__SSE2__)
// Four pixels per step in SSE2 registers. As in the scalar helpers above,
// the channels of four 0xAARRGGBB pixels split into the 16-bit lanes of two
// registers, blue and red (x & 0x00FF00FF) and green and alpha
// ((x >> 8) & 0x00FF00FF); every product and sum below stays under 65536, so
// each lane carries exactly the channel arithmetic of the scalar helpers and
// FourTinted stores what four StoreTinted calls would.

// Div255 on each lane, for lanes up to 255 * 255: with y = x + 128,
// (y + (y >> 8)) >> 8 is the high half of y * 257.
LUMO_PIXEL __m128i Div255x8(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

LUMO_PIXEL __m128i LowChannels(__m128i x) { return _mm_and_si128(x, _mm_set1_epi32(0x00FF00FF)); }
LUMO_PIXEL __m128i HighChannels(__m128i x) { return LowChannels(_mm_srli_epi32(x, 8)); }
// Lanes back into pixels; lanes must hold 0..255.
LUMO_PIXEL __m128i Join(__m128i low, __m128i high) { return _mm_or_si128(low, _mm_slli_epi32(high, 8)); }
// A value of 0..255 in the low lane of each pixel, copied into its high lane.
LUMO_PIXEL __m128i BothLanes(__m128i x) { return _mm_or_si128(x, _mm_slli_epi32(x, 16)); }

// The diffuse factors for texel x diffuse, in the lanes of LowChannels and
// HighChannels: blue and red, then green and the alpha factor (255 under
// SELECTARG1, as x (*) 255 = x). For a white tint only the alpha factor is
// used, and nothing at all for plain white.
struct TintFactors {
  __m128i low;
  __m128i high;
};

LUMO_PIXEL TintFactors TintLanes(u32 d, bool alphaSelect) {
  const u32 a = alphaSelect ? 255 : d >> 24;
  return {_mm_set1_epi32(static_cast<int>(d & 0x00FF00FFu)),
          _mm_set1_epi32(static_cast<int>(((d >> 8) & 0xFFu) | (a << 16)))};
}

// Colour lanes blended over the pixels `old` with alpha `a` (both lanes of
// each pixel), alpha byte 0xFF.
LUMO_PIXEL __m128i OverFour(__m128i low, __m128i high, __m128i a, __m128i old) {
  const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
  low = Div255x8(_mm_add_epi16(_mm_mullo_epi16(low, a), _mm_mullo_epi16(LowChannels(old), ia)));
  high = Div255x8(_mm_add_epi16(_mm_mullo_epi16(high, a), _mm_mullo_epi16(HighChannels(old), ia)));
  return _mm_or_si128(Join(low, high), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

template <BlendMode B, Tint T>
LUMO_PIXEL void FourTinted(u32* dst, __m128i texels, const TintFactors& tint) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  __m128i low = LowChannels(texels), high = HighChannels(texels);
  __m128i a;  // the blend alpha in both lanes of each pixel
  if constexpr (T == Tint::Full) {
    low = Div255x8(_mm_mullo_epi16(low, tint.low));
    high = Div255x8(_mm_mullo_epi16(high, tint.high));
    a = BothLanes(_mm_srli_epi32(high, 16));
  } else if constexpr (T == Tint::AlphaOnly) {
    a = BothLanes(Div255x8(_mm_mullo_epi16(_mm_srli_epi32(texels, 24), _mm_srli_epi32(tint.high, 16))));
  } else {
    a = BothLanes(_mm_srli_epi32(texels, 24));
  }
  if constexpr (B == BlendMode::Write) {
    const __m128i colour = T == Tint::Full ? Join(low, high) : texels;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(colour, opaque));
    return;
  }
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  __m128i out;
  if constexpr (B == BlendMode::Over) {
    out = OverFour(low, high, a, old);
    // Pixels with a blend alpha of 0 stay as they are.
    const __m128i keep = _mm_cmpeq_epi32(a, zero);
    out = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, out));
  } else {
    // colour (*) alpha, saturated onto the pixel. The added alpha byte is
    // 0xFF, or 0 where the blend alpha is 0: there colour (*) alpha is 0 as
    // well and the pixel stays as it is.
    low = Div255x8(_mm_mullo_epi16(low, a));
    high = Div255x8(_mm_mullo_epi16(_mm_and_si128(high, _mm_set1_epi32(0xFF)), a));
    const __m128i alpha = _mm_andnot_si128(_mm_cmpeq_epi32(a, zero), opaque);
    out = _mm_adds_epu8(old, _mm_or_si128(Join(low, high), alpha));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
}

LUMO_PIXEL __m128i LoadFour(const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bit k*4 of the result set when texel k of `texels` has alpha 0, resp. 255.
LUMO_PIXEL int ClearMask(__m128i texels) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(texels, 24), _mm_setzero_si128()));
}
LUMO_PIXEL int OpaqueMask(__m128i texels) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(texels, 24), _mm_set1_epi32(255)));
}
#endif

#if defined(LUMO_AVX2)
// The widest vectors the processor has, read once (with __builtin_cpu_init
// first: this may run before the constructors that would otherwise have set
// the processor's features up). Asked for every span, so a plain load once
// known; threads that race to read the features first store the same value.
std::atomic<int> processorVectors{-1};

Vectors ReadProcessorVectors() {
  __builtin_cpu_init();
  Vectors v = Vectors::Baseline;
  if (__builtin_cpu_supports("avx2") != 0) {
    v = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 ? Vectors::Avx512
                                                                                          : Vectors::Avx2;
  }
  processorVectors.store(static_cast<int>(v), std::memory_order_relaxed);
  return v;
}

inline Vectors Widest() {
  const int known = processorVectors.load(std::memory_order_relaxed);
  const Vectors has = known >= 0 ? static_cast<Vectors>(known) : ReadProcessorVectors();
  return std::min(has, vectorLimit);
}
inline bool HasAvx2() { return Widest() >= Vectors::Avx2; }
inline bool HasAvx512() { return Widest() >= Vectors::Avx512; }

// Div255 on each 16-bit lane, for lanes up to 255 * 255 (see Div255x8).
LUMO_AVX2_SPAN LUMO_PIXEL __m256i Div255x16(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// The weights (a, 255 - a) of one blend alpha in the two bytes of a 16-bit
// lane.
LUMO_PIXEL short Weights(u32 a) { return static_cast<short>(a | ((255 - a) << 8)); }

// round((colour * a + old * (255 - a)) / 255) on every channel of eight
// pixels, alpha byte 0xFF (OverFour eight pixels wide), from the weights
// (a, 255 - a) of each channel in the bytes of the 16-bit lanes of `wLow` and
// `wHigh`, in the order of _mm256_unpacklo_epi8 and _mm256_unpackhi_epi8.
// With the colour bytes' top bits flipped, c' = colour - 128 and o' = old -
// 128, one multiply-add of bytes gives a * c' + (255 - a) * o' = colour * a +
// old * (255 - a) - 32640, which lies in [-32640, 32385]; plus 32768 that is
// the sum plus 128, whose high half times 257 is Div255 of the sum.
LUMO_AVX2_SPAN LUMO_PIXEL __m256i OverWeighted256(__m256i colour, __m256i old, __m256i wLow, __m256i wHigh) {
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i c = _mm256_xor_si256(colour, flip), o = _mm256_xor_si256(old, flip);
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000)), scale = _mm256_set1_epi16(257);
  const __m256i low =
      _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(wLow, _mm256_unpacklo_epi8(c, o)), bias), scale);
  const __m256i high =
      _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(wHigh, _mm256_unpackhi_epi8(c, o)), bias), scale);
  return _mm256_or_si256(_mm256_packus_epi16(low, high), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// The weights of each pixel's alpha (the top byte of its 32 bits) for the
// low (kHigh false) or the high unpacked half of OverWeighted256.
template <bool kHigh>
LUMO_AVX2_SPAN LUMO_PIXEL __m256i AlphaWeights256(__m256i pixels) {
  const __m256i order = kHigh ? _mm256_setr_epi8(11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15,
                                                 11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15)
                              : _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7,
                                                 3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7);
  return _mm256_xor_si256(_mm256_shuffle_epi8(pixels, order), _mm256_set1_epi16(static_cast<short>(0xFF00)));
}

// Eight texels blended over `old` with their own alpha, or (kFade) with
// texel.a (*) da, `fade` holding da in every 16-bit lane. A texel of alpha 0
// gives back its pixel: round(old * 255 / 255) on each channel, the target's
// alpha being 0xFF.
template <bool kFade>
LUMO_AVX2_SPAN LUMO_PIXEL __m256i OverTexels256(__m256i texels, __m256i old, __m256i fade) {
  __m256i alphas = texels;
  if constexpr (kFade) {
    // texel.a * da in the low half of each 32-bit lane, the high half 0.
    alphas = _mm256_slli_epi32(Div255x16(_mm256_mullo_epi16(_mm256_srli_epi32(texels, 24), fade)), 24);
  }
  return OverWeighted256(texels, old, AlphaWeights256<false>(alphas), AlphaWeights256<true>(alphas));
}

// The first n (<= 8) of eight 32-bit lanes, for masked loads and stores.
LUMO_AVX2_SPAN LUMO_PIXEL __m256i FirstLanes8(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// BlitRun blending over under a white diffuse colour, or (kFade) under one
// of white with the alpha 0 < da < 255 whose blend alpha is texel.a (*) da:
// sixteen texels (a cache line) per step, skipped when all transparent,
// copied (or blended with da alone) when all opaque, otherwise blended eight
// at a time; then eight at a time under a mask for the pixels left.
template <bool kFade>
LUMO_AVX2_SPAN LUMO_PIXEL void OverRow256(u32* dst, const u32* src, int n, u32 da, std::uintptr_t ahead) {
  const __m256i fade = _mm256_set1_epi16(static_cast<short>(da)), weights = _mm256_set1_epi16(Weights(da));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    Prefetch(src + k, ahead);
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k + 8));
    if (_mm256_testz_si256(_mm256_or_si256(t0, t1), alpha)) continue;
    const __m256i both = _mm256_and_si256(_mm256_and_si256(t0, t1), alpha);
    const bool opaque = _mm256_movemask_epi8(_mm256_cmpeq_epi32(both, alpha)) == -1;
    __m256i* p = reinterpret_cast<__m256i*>(dst + k);
    if (opaque && !kFade) {
      _mm256_storeu_si256(p, t0);
      _mm256_storeu_si256(p + 1, t1);
    } else if (opaque) {
      _mm256_storeu_si256(p, OverWeighted256(t0, _mm256_loadu_si256(p), weights, weights));
      _mm256_storeu_si256(p + 1, OverWeighted256(t1, _mm256_loadu_si256(p + 1), weights, weights));
    } else {
      _mm256_storeu_si256(p, OverTexels256<kFade>(t0, _mm256_loadu_si256(p), fade));
      _mm256_storeu_si256(p + 1, OverTexels256<kFade>(t1, _mm256_loadu_si256(p + 1), fade));
    }
  }
  for (; k < n; k += 8) {
    const __m256i lanes = FirstLanes8(n - k);
    const __m256i t = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + k), lanes);
    if (_mm256_testz_si256(t, alpha)) continue;
    const __m256i old = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + k), lanes);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + k), lanes, OverTexels256<kFade>(t, old, fade));
  }
}

template <bool kFade>
LUMO_AVX2_SPAN void OverRunAvx2(u32* dst, const u32* src, int n, u32 da, std::uintptr_t ahead) {
  OverRow256<kFade>(dst, src, n, da, ahead);
}

// OverRowsAvx512 with AVX2.
template <bool kFade>
LUMO_AVX2_SPAN void OverRowsAvx2(u32* dst, int n, int rows, const Texture& texture, i64 i, i64 t, i64 dt, u32 da) {
  const Texture tex = texture;
  const std::uintptr_t ahead = 4 * static_cast<std::uintptr_t>(tex.width);
  for (int k = 0; k < rows; ++k, t += dt, dst += kTargetWidth) {
    OverRow256<kFade>(dst, tex.texels + tex.WrapV(t >> 16) * tex.width + i, n, da, ahead);
  }
}

// ShadeFill's blend over the pixels [x, end) with the alpha 0 < a < 255,
// eight per step; returns where it stopped (fewer than eight left).
LUMO_AVX2_SPAN int FillOverAvx2(u32* row, int x, int end, u32 colour, u32 a) {
  const __m256i source = _mm256_set1_epi32(static_cast<int>(colour));
  const __m256i weights = _mm256_set1_epi16(Weights(a));
  for (; x + 8 <= end; x += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(row + x);
    _mm256_storeu_si256(p, OverWeighted256(source, _mm256_loadu_si256(p), weights, weights));
  }
  return x;
}
// Texels of one texture row, point sampled with u stepping by 0 <= ds <= one
// texel from s >= 0, written (Write) or blended over with their own alpha
// (Over) by a white diffuse colour: eight pixels per step from eight
// neighbouring texels, permuted, while those lie inside the row. Advances x
// and s past the pixels done.
template <BlendMode B>
LUMO_AVX2_SPAN void PointRunAvx2(u32* row, int& x, int end, const u32* r, int width, i64& s, i64 ds) {
  const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                           _mm256_set1_epi32(static_cast<int>(ds)));
  const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (; x + 8 <= end; x += 8, s += 8 * ds) {
    const i64 base = s >> 16;
    if (base + 8 > width) break;
    const __m256i offsets =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s - base * kUnit)), steps), 16);
    const __m256i texels =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + base)), offsets);
    __m256i* p = reinterpret_cast<__m256i*>(row + x);
    if constexpr (B == BlendMode::Write) {
      _mm256_storeu_si256(p, _mm256_or_si256(texels, alphaByte));
    } else {
      if (_mm256_testz_si256(texels, alphaByte)) continue;
      _mm256_storeu_si256(p, OverTexels256<false>(texels, _mm256_loadu_si256(p), _mm256_setzero_si256()));
    }
  }
}

// --- sixteen pixels per step with AVX-512 ---
// The same channel arithmetic in the 16-bit lanes of 512-bit registers: the
// pixels of each 128-bit lane split as in the AVX2 spans. The last step of a
// row loads and stores only the pixels left, under a mask. (The masked forms
// of some intrinsics, all lanes on, spare GCC's warnings about the undefined
// lanes of the plain ones.)
constexpr __mmask16 kAll = 0xFFFF;

LUMO_AVX512_SPAN LUMO_PIXEL __m512i Broadcast512(__m128i x) { return _mm512_maskz_broadcast_i32x4(kAll, x); }

LUMO_AVX512_SPAN LUMO_PIXEL __m512i Div255x32(__m512i x) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

// The first n (<= 16) of sixteen lanes.
LUMO_PIXEL __mmask16 FirstLanes(int n) { return n >= 16 ? kAll : static_cast<__mmask16>((1u << n) - 1); }

// OverWeighted256 sixteen pixels wide.
LUMO_AVX512_SPAN LUMO_PIXEL __m512i OverWeighted512(__m512i colour, __m512i old, __m512i wLow, __m512i wHigh) {
  const __m512i flip = _mm512_set1_epi8(static_cast<char>(0x80));
  const __m512i c = _mm512_xor_si512(colour, flip), o = _mm512_xor_si512(old, flip);
  const __m512i bias = _mm512_set1_epi16(static_cast<short>(0x8000)), scale = _mm512_set1_epi16(257);
  const __m512i low =
      _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_maddubs_epi16(wLow, _mm512_unpacklo_epi8(c, o)), bias), scale);
  const __m512i high =
      _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_maddubs_epi16(wHigh, _mm512_unpackhi_epi8(c, o)), bias), scale);
  return _mm512_or_si512(_mm512_packus_epi16(low, high), _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
}

template <bool kHigh>
LUMO_AVX512_SPAN LUMO_PIXEL __m512i AlphaWeights512(__m512i pixels) {
  const __m128i order = kHigh ? _mm_setr_epi8(11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15)
                              : _mm_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7);
  return _mm512_xor_si512(_mm512_shuffle_epi8(pixels, Broadcast512(order)),
                          _mm512_set1_epi16(static_cast<short>(0xFF00)));
}

// OverTexels256 sixteen pixels wide.
template <bool kFade>
LUMO_AVX512_SPAN LUMO_PIXEL __m512i OverTexels512(__m512i texels, __m512i old, __m512i fade) {
  __m512i alphas = texels;
  if constexpr (kFade) {
    alphas = _mm512_maskz_slli_epi32(
        kAll, Div255x32(_mm512_mullo_epi16(_mm512_maskz_srli_epi32(kAll, texels, 24), fade)), 24);
  }
  return OverWeighted512(texels, old, AlphaWeights512<false>(alphas), AlphaWeights512<true>(alphas));
}

// BlitRun blending over under a white diffuse colour, or (kFade) under one
// of white with the alpha 0 < da < 255 whose blend alpha is texel.a (*) da,
// sixteen pixels per step: sixteen transparent texels are skipped, sixteen
// opaque ones copied (or blended with da alone), any others blended; the
// last step takes the pixels left under a mask.
// One step of OverRow512: sixteen pixels, or (kPart) the lanes of them.
template <bool kFade, bool kPart>
LUMO_AVX512_SPAN LUMO_PIXEL void OverStep512(u32* dst, const u32* src, __mmask16 lanes, __m512i fade,
                                             __m512i weights) {
  const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i texels = kPart ? _mm512_maskz_loadu_epi32(lanes, src) : _mm512_loadu_si512(src);
  if (_mm512_test_epi32_mask(texels, alphaByte) == 0) return;
  const bool opaque = _mm512_mask_cmpge_epu32_mask(lanes, texels, alphaByte) == lanes;
  if (!kFade && opaque) {
    if (kPart) {
      _mm512_mask_storeu_epi32(dst, lanes, texels);
    } else {
      _mm512_storeu_si512(dst, texels);
    }
    return;
  }
  const __m512i old = kPart ? _mm512_maskz_loadu_epi32(lanes, dst) : _mm512_loadu_si512(dst);
  const __m512i out =
      kFade && opaque ? OverWeighted512(texels, old, weights, weights) : OverTexels512<kFade>(texels, old, fade);
  if (kPart) {
    _mm512_mask_storeu_epi32(dst, lanes, out);
  } else {
    _mm512_storeu_si512(dst, out);
  }
}

template <bool kFade>
LUMO_AVX512_SPAN LUMO_PIXEL void OverRow512(u32* dst, const u32* src, int n, u32 da, std::uintptr_t ahead) {
  const __m512i fade = _mm512_set1_epi16(static_cast<short>(da)), weights = _mm512_set1_epi16(Weights(da));
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    Prefetch(src + k, ahead);
    OverStep512<kFade, false>(dst + k, src + k, kAll, fade, weights);
  }
  if (k < n) {
    Prefetch(src + k, ahead);
    OverStep512<kFade, true>(dst + k, src + k, FirstLanes(n - k), fade, weights);
  }
}

template <bool kFade>
LUMO_AVX512_SPAN void OverRunAvx512(u32* dst, const u32* src, int n, u32 da, std::uintptr_t ahead) {
  OverRow512<kFade>(dst, src, n, da, ahead);
}

// OverRunAvx512 on the rows of a rectangle, one run of texels a row: the
// row `dst` + k * kTargetWidth reads texels [i, i + n) of the texture row
// of t + k * dt.
template <bool kFade>
LUMO_AVX512_SPAN void OverRowsAvx512(u32* dst, int n, int rows, const Texture& texture, i64 i, i64 t, i64 dt,
                                     u32 da) {
  const Texture tex = texture;  // kept in registers, not read again after each store
  const std::uintptr_t ahead = 4 * static_cast<std::uintptr_t>(tex.width);
  for (int k = 0; k < rows; ++k, t += dt, dst += kTargetWidth) {
    OverRow512<kFade>(dst, tex.texels + tex.WrapV(t >> 16) * tex.width + i, n, da, ahead);
  }
}

// ShadeFill's blend over the pixels [x, end) with the alpha 0 < a < 255,
// sixteen per step.
LUMO_AVX512_SPAN void FillOverAvx512(u32* row, int x, int end, u32 colour, u32 a) {
  const __m512i source = _mm512_set1_epi32(static_cast<int>(colour));
  const __m512i weights = _mm512_set1_epi16(Weights(a));
  for (; x < end; x += 16) {
    const __mmask16 lanes = FirstLanes(end - x);
    const __m512i old = _mm512_maskz_loadu_epi32(lanes, row + x);
    _mm512_mask_storeu_epi32(row + x, lanes, OverWeighted512(source, old, weights, weights));
  }
}

// PointRunAvx2 sixteen pixels per step from sixteen neighbouring texels.
template <BlendMode B>
LUMO_AVX512_SPAN void PointRunAvx512(u32* row, int& x, int end, const u32* r, int width, i64& s, i64 ds) {
  const __m512i steps = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                           _mm512_set1_epi32(static_cast<int>(ds)));
  const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i none = _mm512_setzero_si512();
  for (; x + 16 <= end; x += 16, s += 16 * ds) {
    const i64 base = s >> 16;
    if (base + 16 > width) break;
    const __m512i offsets = _mm512_maskz_srli_epi32(
        kAll, _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s - base * kUnit)), steps), 16);
    const __m512i texels = _mm512_maskz_permutexvar_epi32(kAll, offsets, _mm512_loadu_si512(r + base));
    if constexpr (B == BlendMode::Write) {
      _mm512_storeu_si512(row + x, _mm512_or_si512(texels, alphaByte));
    } else {
      if (_mm512_test_epi32_mask(texels, alphaByte) == 0) continue;
      _mm512_storeu_si512(row + x, OverTexels512<false>(texels, _mm512_loadu_si512(row + x), none));
    }
  }
}

// The pixels [0, n) set to c, sixteen per step.
LUMO_AVX512_SPAN void FillAvx512(u32* row, int n, u32 c) {
  const __m512i v = _mm512_set1_epi32(static_cast<int>(c));
  for (int x = 0; x < n; x += 16) _mm512_mask_storeu_epi32(row + x, FirstLanes(n - x), v);
}

// The same eight per step.
LUMO_AVX2_SPAN void FillAvx2(u32* row, int n, u32 c) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(c));
  int x = 0;
  for (; x + 8 <= n; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), v);
  if (x < n) _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x), FirstLanes8(n - x), v);
}
#endif

// The pixels [0, n) set to c with the widest vectors at hand.
void Fill(u32* row, int n, u32 c) {
#if defined(LUMO_AVX2)
  if (HasAvx512()) {
    FillAvx512(row, n, c);
    return;
  }
  if (HasAvx2()) {
    FillAvx2(row, n, c);
    return;
  }
#endif
  std::fill(row, row + n, c);
}

// Texels copied one to one from a row of the texture, no wrapping inside;
// `ahead` is the texture's row size in bytes: the next row of pixels reads
// the texels below.
template <BlendMode B, Tint T>
void BlitRun(u32* dst, const u32* src, int n, u32 d, bool alphaSelect, std::uintptr_t ahead) {
#if defined(LUMO_AVX2)
  if constexpr (B == BlendMode::Over && T != Tint::Full) {
    // The blend alpha is texel.a, or texel.a (*) da; with da = 0 nothing
    // changes.
    const u32 da = T == Tint::White || alphaSelect ? 255 : d >> 24;
    if (HasAvx512()) {
      if (da == 255) {
        OverRunAvx512<false>(dst, src, n, 255, ahead);
      } else if (da != 0) {
        OverRunAvx512<true>(dst, src, n, da, ahead);
      }
      return;
    }
    if (HasAvx2()) {
      if (da == 255) {
        OverRunAvx2<false>(dst, src, n, 255, ahead);
      } else if (da != 0) {
        OverRunAvx2<true>(dst, src, n, da, ahead);
      }
      return;
    }
  }
#endif
  int k = 0;
#if defined(__SSE2__)
  // Pictures are mostly fully transparent or fully opaque: a cache line of
  // sixteen such texels is skipped (blend alpha 0 throughout) or, white and
  // opaque over, copied whole; the rest blends four pixels per step.
  const TintFactors tint = TintLanes(d, alphaSelect);
  constexpr bool kSkips = B != BlendMode::Write;
  constexpr bool kCopies = B == BlendMode::Over && T == Tint::White;
  // A fading picture: its opaque texels all blend with the quad's alpha.
  constexpr bool kFades = B == BlendMode::Over && T == Tint::AlphaOnly;
  const bool fades = kFades && !alphaSelect && (d >> 24) != 0;
  const __m128i fade = _mm_set1_epi16(static_cast<short>(d >> 24));
  for (; k + 16 <= n; k += 16) {
    Prefetch(src + k, ahead);
    const __m128i t0 = LoadFour(src + k), t1 = LoadFour(src + k + 4);
    const __m128i t2 = LoadFour(src + k + 8), t3 = LoadFour(src + k + 12);
    if constexpr (kSkips) {
      if (ClearMask(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(t2, t3))) == 0xFFFF) continue;
    }
    if constexpr (kCopies || kFades) {
      if ((kCopies || fades) &&
          OpaqueMask(_mm_and_si128(_mm_and_si128(t0, t1), _mm_and_si128(t2, t3))) == 0xFFFF) {
        if constexpr (kCopies) {
          std::memcpy(dst + k, src + k, 64);
        } else {
          for (int q = 0; q < 16; q += 4) {
            const __m128i t = LoadFour(src + k + q);
            const __m128i old = LoadFour(dst + k + q);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + q),
                             OverFour(LowChannels(t), HighChannels(t), fade, old));
          }
        }
        continue;
      }
    }
    const __m128i t[4] = {t0, t1, t2, t3};
    for (int q = 0; q < 4; ++q) {
      if constexpr (kSkips) {
        if (ClearMask(t[q]) == 0xFFFF) continue;
      }
      if constexpr (kCopies) {
        if (OpaqueMask(t[q]) == 0xFFFF) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + 4 * q), t[q]);
          continue;
        }
      }
      FourTinted<B, T>(dst + k + 4 * q, t[q], tint);
    }
  }
  for (; k + 4 <= n; k += 4) FourTinted<B, T>(dst + k, LoadFour(src + k), tint);
#else
  if constexpr (B == BlendMode::Over && T == Tint::White) {
    // Pictures are mostly fully transparent or fully opaque: groups of four
    // such texels are skipped or copied whole.
    for (; k + 4 <= n; k += 4) {
      Prefetch(src + k, ahead);
      const u32 t0 = src[k], t1 = src[k + 1], t2 = src[k + 2], t3 = src[k + 3];
      if (((t0 | t1 | t2 | t3) >> 24) == 0) continue;
      if ((t0 & t1 & t2 & t3) >= 0xFF000000u) {
        std::memcpy(dst + k, src + k, 16);
        continue;
      }
      StoreTinted<B, T>(dst[k], t0, d, alphaSelect);
      StoreTinted<B, T>(dst[k + 1], t1, d, alphaSelect);
      StoreTinted<B, T>(dst[k + 2], t2, d, alphaSelect);
      StoreTinted<B, T>(dst[k + 3], t3, d, alphaSelect);
    }
  }
  if constexpr (B == BlendMode::Over && T == Tint::AlphaOnly) {
    // A fading picture: opaque texels all blend with the quad's alpha, two
    // pixels per step in the lanes of one word (as in ShadeFill).
    const u32 a = d >> 24, ia = 255 - a;
    if (!alphaSelect && a != 0) {
      for (; k + 2 <= n; k += 2) {
        Prefetch(src + k, ahead);
        u64 s2, d2;
        std::memcpy(&s2, src + k, 8);
        if ((s2 & 0xFF000000FF000000ull) != 0xFF000000FF000000ull) {
          StoreTinted<B, T>(dst[k], src[k], d, alphaSelect);
          StoreTinted<B, T>(dst[k + 1], src[k + 1], d, alphaSelect);
          continue;
        }
        std::memcpy(&d2, dst + k, 8);
        const u64 rb = Div255Lanes64((s2 & kLanes) * a + (d2 & kLanes) * ia);
        const u64 g = Div255Lanes64(((s2 >> 8) & 0x000000FF000000FFull) * a + ((d2 >> 8) & 0x000000FF000000FFull) * ia);
        d2 = 0xFF000000FF000000ull | rb | (g << 8);
        std::memcpy(dst + k, &d2, 8);
      }
    }
  }
#endif
  for (; k < n; ++k) StoreTinted<B, T>(dst[k], src[k], d, alphaSelect);
}

enum class AddressU { WrapPower, Clamp, WrapAny };

template <AddressU A>
LUMO_PIXEL int WrapUAs(const Texture& tex, i64 i) {
  if constexpr (A == AddressU::Clamp) {
    return static_cast<int>(std::clamp<i64>(i, 0, tex.width - 1));
  } else if constexpr (A == AddressU::WrapPower) {
    return static_cast<int>(i & (tex.width - 1));
  } else {
    const i64 m = i % tex.width;
    return static_cast<int>(m < 0 ? m + tex.width : m);
  }
}

#if defined(__SSE2__)
// Lerp weights for a fraction f: 256 - f in the low four lanes, f in the
// high four, so that one product weighs a column (low half) and its right
// neighbour (high half) at once.
struct LerpWeights {
  alignas(16) std::uint16_t lanes[256][8];
  constexpr LerpWeights() : lanes() {
    for (int f = 0; f < 256; ++f) {
      for (int k = 0; k < 4; ++k) {
        lanes[f][k] = static_cast<std::uint16_t>(256 - f);
        lanes[f][k + 4] = static_cast<std::uint16_t>(f);
      }
    }
  }
};
constexpr LerpWeights kLerpWeights;

// The 16-bit lanes of two column pairs, each c0 (low half) and c1 (high
// half), lerped along u with their fractions: the lanes of the first pair's
// result in the low half, the second's in the high half.
LUMO_PIXEL __m128i LerpPairs(__m128i pair0, u32 f0, __m128i pair1, u32 f1) {
  const auto weights = [](u32 f) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kLerpWeights.lanes[f])); };
  const __m128i p0 = _mm_mullo_epi16(pair0, weights(f0)), p1 = _mm_mullo_epi16(pair1, weights(f1));
  const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// The LINEAR span of RowRun over the texel columns lo .. lo + count. Column
// k first holds the B, G, R, A lanes of column lo + k blended along v; every
// pixel then lerps two neighbouring columns along u. Each product is at most
// 255 * 256 and each weighted sum at most 255 * 256 + 128, so the 16-bit lanes
// give exactly the results of Lerp.
template <BlendMode B, Tint T, AddressU A>
void ColumnRun(const Texture& tex, const u32* r0, const u32* r1, u32 fy, i64 lo, int count, u32* dst, u32* end, i64 s,
               i64 ds, u32 d, bool alphaSelect) {
  thread_local u64 columns[kTargetWidth + 4];
  const __m128i zero = _mm_setzero_si128();
  int k = 0;
  if (lo >= 0 && lo + count < tex.width) {
    // No addressing inside the texture: two columns per step.
    const u32* p0 = r0 + lo;
    const u32* p1 = r1 + lo;
    const __m128i g = _mm_set1_epi16(static_cast<short>(256 - fy)), f = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i half = _mm_set1_epi16(128);
    const auto blend = [&](__m128i c0, __m128i c1) {
      c0 = _mm_unpacklo_epi8(c0, zero);
      c1 = _mm_unpacklo_epi8(c1, zero);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c0, g), _mm_mullo_epi16(c1, f)), half), 8);
    };
    // The next row of pixels mostly reads the texture row below r1.
    const std::uintptr_t below = 4 * static_cast<std::uintptr_t>(tex.width);
    for (; k + 2 <= count + 1; k += 2) {
      if ((k & 15) == 0) Prefetch(p1 + k, below);
      const __m128i c = blend(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + k)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + k)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + k), c);
    }
    for (; k <= count; ++k) {
      const __m128i c = blend(_mm_cvtsi32_si128(static_cast<int>(p0[k])), _mm_cvtsi32_si128(static_cast<int>(p1[k])));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(columns + k), c);
    }
  } else {
    for (; k <= count; ++k) {
      const int c = WrapUAs<A>(tex, lo + k);
      const __m128i v = _mm_cvtsi32_si128(static_cast<int>(Lerp(r0[c], r1[c], fy)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(columns + k), _mm_unpacklo_epi8(v, zero));
    }
  }
  // From here on s counts from column lo.
  s -= lo * kUnit;
  const auto pair = [&](i64 at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + (at >> 16))); };
  const auto fraction = [](i64 at) { return static_cast<u32>(at >> 8) & 0xFFu; };
  const auto two = [&](i64 at0, i64 at1) { return LerpPairs(pair(at0), fraction(at0), pair(at1), fraction(at1)); };
  const TintFactors tint = TintLanes(d, alphaSelect);
  for (; end - dst >= 4; dst += 4, s += 4 * ds) {
    FourTinted<B, T>(dst, _mm_packus_epi16(two(s, s + ds), two(s + 2 * ds, s + 3 * ds)), tint);
  }
  for (; dst != end; ++dst, s += ds) {
    const __m128i c = two(s, s);
    StoreTinted<B, T>(*dst, static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(c, c))), d, alphaSelect);
  }
}
#endif

#if defined(LUMO_AVX2)

// lerp(c0, c1, f) on the 8-bit channels of the low (kHigh false) or high
// halves of each 128-bit lane of c0 and c1, into 16-bit lanes; f7 holds each
// lane's fraction times 128. With d = c1 - c0 (|d| <= 255, so d * f7 fits 32
// bits), mulhrs gives ((d * f7 >> 14) + 1) >> 1 = (d * f + 128) >> 8 rounded
// down, and c0 plus that is (c0 * (256 - f) + c1 * f + 128) >> 8 exactly.
template <bool kHigh>
LUMO_AVX2_SPAN LUMO_PIXEL __m256i LerpHalf(__m256i c0, __m256i c1, __m256i f7) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a = kHigh ? _mm256_unpackhi_epi8(c0, zero) : _mm256_unpacklo_epi8(c0, zero);
  const __m256i b = kHigh ? _mm256_unpackhi_epi8(c1, zero) : _mm256_unpacklo_epi8(c1, zero);
  return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), f7));
}

// colour (*) alpha in the B, G, R lanes of each pixel of `texel` (16-bit
// lanes, two pixels per 128-bit lane), the blend alpha in its alpha lane:
// texel.a, or texel.a (*) da when `scaled`.
LUMO_AVX2_SPAN LUMO_PIXEL __m256i Added(__m256i texel, bool scaled, __m256i da) {
  const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  __m256i a = _mm256_shuffle_epi8(texel, alphas);
  if (scaled) a = Div255x16(_mm256_mullo_epi16(a, da));
  // With 255 in the alpha lane its product is the blend alpha itself.
  return Div255x16(_mm256_mullo_epi16(_mm256_or_si256(texel, _mm256_set1_epi64x(0x00FF000000000000ll)), a));
}

// The additive LINEAR span of RowRun for 0 <= ds <= one texel and a white
// diffuse colour (with any alpha), eight pixels per step. Column k holds
// column lo + k blended along v, as a texel; eight pixels read at most nine
// neighbouring columns from the first one's, so each step gathers its left
// and right columns with two permutes of eight columns. Every lerp, product
// and sum is the channel arithmetic of Lerp, Div255 and BlendAdd.
template <Tint T, AddressU A>
LUMO_AVX2_SPAN void AddColumnRunAvx2(const Texture& tex, const u32* r0, const u32* r1, u32 fy, i64 lo, int count,
                                     u32* dst, u32* end, i64 s, i64 ds, u32 d, bool alphaSelect) {
  thread_local u32 columns[kTargetWidth + 16];
  int k = 0;
  if (lo >= 0 && lo + count < tex.width) {
    const u32* p0 = r0 + lo;
    const u32* p1 = r1 + lo;
    const __m256i f = _mm256_set1_epi16(static_cast<short>(fy << 7));
    const std::uintptr_t below = 4 * static_cast<std::uintptr_t>(tex.width);
    for (; k + 8 <= count + 1; k += 8) {
      if ((k & 15) == 0) Prefetch(p1 + k, below);
      const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0 + k));
      const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + k));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + k),
                          _mm256_packus_epi16(LerpHalf<false>(c0, c1, f), LerpHalf<true>(c0, c1, f)));
    }
    for (; k <= count; ++k) columns[k] = Lerp(p0[k], p1[k], fy);
  } else {
    for (; k <= count; ++k) {
      const int c = WrapUAs<A>(tex, lo + k);
      columns[k] = Lerp(r0[c], r1[c], fy);
    }
  }
  // The blend alpha: texel.a itself, or texel.a (*) diffuse.a.
  const bool scaled = T == Tint::AlphaOnly && !alphaSelect;
  const __m256i da = _mm256_set1_epi16(static_cast<short>(d >> 24));
  // From here on s counts from column lo, and at holds each pixel's s less
  // its step's first column.
  s -= lo * kUnit;
  const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                           _mm256_set1_epi32(static_cast<int>(ds)));
  // Per 128-bit lane: the fraction times 128 of its first two pixels, resp.
  // last two, copied into the 16-bit lanes of their channels.
  const __m256i firstFractions = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                                  0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m256i lastFractions = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                                                 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  const __m256i fractionBits = _mm256_set1_epi32(0xFF00);
  const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i zero = _mm256_setzero_si256();
  for (; end - dst >= 8; dst += 8, s += 8 * ds) {
    const i64 base = s >> 16;
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s - base * kUnit)), steps);
    const __m256i offsets = _mm256_srli_epi32(at, 16);
    const __m256i left = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + base)), offsets);
    const __m256i right = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + base + 1)), offsets);
    const __m256i f7 = _mm256_srli_epi32(_mm256_and_si256(at, fractionBits), 1);
    const __m256i first = Added(LerpHalf<false>(left, right, _mm256_shuffle_epi8(f7, firstFractions)), scaled, da);
    const __m256i last = Added(LerpHalf<true>(left, right, _mm256_shuffle_epi8(f7, lastFractions)), scaled, da);
    __m256i sum = _mm256_packus_epi16(first, last);
    // The alpha byte: 0xFF where the blend alpha is not 0; 0 leaves the pixel.
    sum = _mm256_or_si256(sum, _mm256_andnot_si256(_mm256_cmpeq_epi8(sum, zero), alphaByte));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_adds_epu8(old, sum));
  }
  for (; dst != end; ++dst, s += ds) {
    const u32 fx = static_cast<u32>(s >> 8) & 0xFFu;
    const u32* c = columns + (s >> 16);
    StoreTinted<BlendMode::Add, T>(*dst, Lerp(c[0], c[1], fx), d, alphaSelect);
  }
}
// AddColumnRunAvx2 sixteen pixels per step, with the same lane layout in
// each 128-bit lane; the last step stores only the pixels left.
template <bool kHigh>
LUMO_AVX512_SPAN LUMO_PIXEL __m512i LerpHalf512(__m512i c0, __m512i c1, __m512i f7) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i a = kHigh ? _mm512_unpackhi_epi8(c0, zero) : _mm512_unpacklo_epi8(c0, zero);
  const __m512i b = kHigh ? _mm512_unpackhi_epi8(c1, zero) : _mm512_unpacklo_epi8(c1, zero);
  return _mm512_add_epi16(a, _mm512_mulhrs_epi16(_mm512_sub_epi16(b, a), f7));
}

LUMO_AVX512_SPAN LUMO_PIXEL __m512i Added512(__m512i texel, bool scaled, __m512i da) {
  const __m512i alphas = Broadcast512(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
  __m512i a = _mm512_shuffle_epi8(texel, alphas);
  if (scaled) a = Div255x32(_mm512_mullo_epi16(a, da));
  return Div255x32(_mm512_mullo_epi16(_mm512_or_si512(texel, _mm512_set1_epi64(0x00FF000000000000ll)), a));
}

template <Tint T, AddressU A>
LUMO_AVX512_SPAN void AddColumnRunAvx512(const Texture& tex, const u32* r0, const u32* r1, u32 fy, i64 lo, int count,
                                         u32* dst, u32* end, i64 s, i64 ds, u32 d, bool alphaSelect) {
  thread_local u32 columns[kTargetWidth + 32];
  int k = 0;
  if (lo >= 0 && lo + count < tex.width) {
    const u32* p0 = r0 + lo;
    const u32* p1 = r1 + lo;
    const __m512i f = _mm512_set1_epi16(static_cast<short>(fy << 7));
    const std::uintptr_t below = 4 * static_cast<std::uintptr_t>(tex.width);
    for (; k + 16 <= count + 1; k += 16) {
      Prefetch(p1 + k, below);
      const __m512i c0 = _mm512_loadu_si512(p0 + k);
      const __m512i c1 = _mm512_loadu_si512(p1 + k);
      _mm512_storeu_si512(columns + k, _mm512_packus_epi16(LerpHalf512<false>(c0, c1, f), LerpHalf512<true>(c0, c1, f)));
    }
    for (; k <= count; ++k) columns[k] = Lerp(p0[k], p1[k], fy);
  } else {
    for (; k <= count; ++k) {
      const int c = WrapUAs<A>(tex, lo + k);
      columns[k] = Lerp(r0[c], r1[c], fy);
    }
  }
  const bool scaled = T == Tint::AlphaOnly && !alphaSelect;
  const __m512i da = _mm512_set1_epi16(static_cast<short>(d >> 24));
  s -= lo * kUnit;
  const __m512i steps = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                           _mm512_set1_epi32(static_cast<int>(ds)));
  const __m512i firstFractions = Broadcast512(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
  const __m512i lastFractions =
      Broadcast512(_mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
  const __m512i fractionBits = _mm512_set1_epi32(0xFF00);
  const __m512i alphaByte = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  for (; dst < end; dst += 16, s += 16 * ds) {
    const i64 base = s >> 16;
    const __m512i at = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s - base * kUnit)), steps);
    const __m512i offsets = _mm512_maskz_srli_epi32(kAll, at, 16);
    const __m512i left = _mm512_maskz_permutexvar_epi32(kAll, offsets, _mm512_loadu_si512(columns + base));
    const __m512i right = _mm512_maskz_permutexvar_epi32(kAll, offsets, _mm512_loadu_si512(columns + base + 1));
    const __m512i f7 = _mm512_maskz_srli_epi32(kAll, _mm512_and_si512(at, fractionBits), 1);
    const __m512i first = Added512(LerpHalf512<false>(left, right, _mm512_shuffle_epi8(f7, firstFractions)), scaled, da);
    const __m512i last = Added512(LerpHalf512<true>(left, right, _mm512_shuffle_epi8(f7, lastFractions)), scaled, da);
    __m512i sum = _mm512_packus_epi16(first, last);
    sum = _mm512_mask_or_epi32(sum, _mm512_test_epi32_mask(sum, alphaByte), sum, alphaByte);
    if (end - dst >= 16) {
      _mm512_storeu_si512(dst, _mm512_adds_epu8(_mm512_loadu_si512(dst), sum));
    } else {
      const __mmask16 keep = FirstLanes(static_cast<int>(end - dst));
      _mm512_mask_storeu_epi32(dst, keep, _mm512_adds_epu8(_mm512_maskz_loadu_epi32(keep, dst), sum));
    }
  }
}
#endif

// Texels along the row with t constant: u stepped per pixel. With LINEAR the
// columns the span reads are blended along v once, into a row of their own,
// when there are not many more of them than pixels.
template <BlendMode B, bool Linear, Tint T, AddressU A>
void RowRun(const Context& cx, u32* row, int xa, int xb, i64 s, i64 ds, i64 t, u32 d) {
  const Texture& tex = *cx.texture;
  if constexpr (Linear) {
    const i64 tt = t - kHalf;
    const u32 fy = static_cast<u32>(tt >> 8) & 0xFFu;
    const u32* r0 = tex.texels + tex.WrapV(tt >> 16) * tex.width;
    const u32* r1 = tex.texels + tex.WrapV((tt >> 16) + 1) * tex.width;
    s -= kHalf;
    const int n = xb - xa + 1;
    const i64 first = s >> 16, last = (s + ds * (n - 1)) >> 16;
    const i64 lo = std::min(first, last), hi = std::max(first, last) + 1;
    if (hi - lo + 1 <= n + 2) {
#if defined(LUMO_AVX2)
      if constexpr (B == BlendMode::Add && T != Tint::Full) {
        if (ds >= 0 && ds <= kUnit && HasAvx512()) {
          AddColumnRunAvx512<T, A>(tex, r0, r1, fy, lo, static_cast<int>(hi - lo), row + xa, row + xb + 1, s, ds, d,
                                   cx.alphaSelect);
          return;
        }
        if (ds >= 0 && ds <= kUnit && HasAvx2()) {
          AddColumnRunAvx2<T, A>(tex, r0, r1, fy, lo, static_cast<int>(hi - lo), row + xa, row + xb + 1, s, ds, d,
                                 cx.alphaSelect);
          return;
        }
      }
#endif
#if defined(__SSE2__)
      ColumnRun<B, T, A>(tex, r0, r1, fy, lo, static_cast<int>(hi - lo), row + xa, row + xb + 1, s, ds, d,
                         cx.alphaSelect);
      return;
#else
      // Column i - lo holds the v-blended texel of column i in the form
      // lerp(c_i, c_i+1, f) = (base + diff * f) >> 8: base = c_i * 256 + 128
      // and diff = c_i+1 - c_i per lane. A lane of diff may be negative, but
      // every lane of the sum lies in 0..65535, so the 64-bit arithmetic
      // modulo 2^64 yields exactly the lanes of LerpLanes.
      thread_local ColumnPair columns[kTargetWidth + 2];
      const auto pair = [](u64 c0, u64 c1) { return ColumnPair{(c0 << 8) + 0x0080008000800080ull, c1 - c0}; };
      const int count = static_cast<int>(hi - lo);
      if (lo >= 0 && hi < tex.width) {
        // No addressing inside the texture.
        const u32* p0 = r0 + lo;
        const u32* p1 = r1 + lo;
        u64 previous = LerpLanes(Spread(p0[0]), Spread(p1[0]), fy);
        // The next row of pixels mostly reads the texture row below r1.
        const std::uintptr_t below = 4 * static_cast<std::uintptr_t>(tex.width);
        for (int k = 0; k < count; ++k) {
          if ((k & 15) == 0) Prefetch(p1 + k, below);
          const u64 next = LerpLanes(Spread(p0[k + 1]), Spread(p1[k + 1]), fy);
          columns[k] = pair(previous, next);
          previous = next;
        }
      } else {
        const auto blended = [&](i64 i) {
          const int c = WrapUAs<A>(tex, i);
          return LerpLanes(Spread(r0[c]), Spread(r1[c]), fy);
        };
        u64 previous = blended(lo);
        for (int k = 0; k < count; ++k) {
          const u64 next = blended(lo + k + 1);
          columns[k] = pair(previous, next);
          previous = next;
        }
      }
      const ColumnPair* base = columns - lo;
      const AlphaScale<B, T> scale(d, cx.alphaSelect);
      u32* dst = row + xa;
      u32* const end = row + xb + 1;
      const auto sample = [&](i64 at) {
        const ColumnPair& c = base[at >> 16];
        return ((c.base + c.diff * ((static_cast<u32>(at) >> 8) & 0xFFu)) >> 8) & kLanes;
      };
      if constexpr (AlphaScale<B, T>::kAdditive) {
        // Two pixels per step: their additions, packed, saturate together.
        for (; end - dst >= 2; dst += 2, s += 2 * ds) {
          const u64 q = Pack(AddedLanes(sample(s), scale)) |
                        (static_cast<u64>(Pack(AddedLanes(sample(s + ds), scale))) << 32);
          u64 p;
          std::memcpy(&p, dst, 8);
          p = AddSaturated(p, q);
          std::memcpy(dst, &p, 8);
        }
      }
      for (; dst != end; ++dst, s += ds) StoreSpread<B, T>(*dst, sample(s), d, cx.alphaSelect, scale);
      return;
#endif
    }
    for (int x = xa; x <= xb; ++x, s += ds) {
      const u32 fx = static_cast<u32>(s >> 8) & 0xFFu;
      const int x0 = WrapUAs<A>(tex, s >> 16);
      const int x1 = WrapUAs<A>(tex, (s >> 16) + 1);
      StoreTinted<B, T>(row[x], Lerp(Lerp(r0[x0], r1[x0], fy), Lerp(r0[x1], r1[x1], fy), fx), d, cx.alphaSelect);
    }
  } else {
    const u32* r = tex.texels + tex.WrapV(t >> 16) * tex.width;
    int x = xa;
#if defined(LUMO_AVX2)
    if constexpr (T == Tint::White && B != BlendMode::Add) {
      if (ds >= 0 && ds <= kUnit && s >= 0 && HasAvx512()) PointRunAvx512<B>(row, x, xb + 1, r, tex.width, s, ds);
      if (ds >= 0 && ds <= kUnit && s >= 0 && HasAvx2()) PointRunAvx2<B>(row, x, xb + 1, r, tex.width, s, ds);
    }
#endif
#if defined(__SSE2__)
    const TintFactors tint = TintLanes(d, cx.alphaSelect);
    for (; x + 4 <= xb + 1; x += 4, s += 4 * ds) {
      const u32 t0 = r[WrapUAs<A>(tex, s >> 16)], t1 = r[WrapUAs<A>(tex, (s + ds) >> 16)];
      const u32 t2 = r[WrapUAs<A>(tex, (s + 2 * ds) >> 16)], t3 = r[WrapUAs<A>(tex, (s + 3 * ds) >> 16)];
      const __m128i texels = _mm_setr_epi32(static_cast<int>(t0), static_cast<int>(t1), static_cast<int>(t2),
                                            static_cast<int>(t3));
      if constexpr (B != BlendMode::Write) {
        if (ClearMask(texels) == 0xFFFF) continue;
      }
      FourTinted<B, T>(row + x, texels, tint);
    }
#endif
    for (; x <= xb; ++x, s += ds) StoreTinted<B, T>(row[x], r[WrapUAs<A>(tex, s >> 16)], d, cx.alphaSelect);
  }
}

template <BlendMode B, bool Linear, Tint T>
void RowRunFor(const Context& cx, u32* row, int xa, int xb, i64 s, i64 ds, i64 t, u32 d) {
  const Texture& tex = *cx.texture;
  if (tex.clampU) {
    RowRun<B, Linear, T, AddressU::Clamp>(cx, row, xa, xb, s, ds, t, d);
  } else if (tex.powerU) {
    RowRun<B, Linear, T, AddressU::WrapPower>(cx, row, xa, xb, s, ds, t, d);
  } else {
    RowRun<B, Linear, T, AddressU::WrapAny>(cx, row, xa, xb, s, ds, t, d);
  }
}

template <BlendMode B, bool Linear>
void ShadeRow(const Context& cx, const Setup& st, int py, int xa, int xb) {
  u32* row = cx.target + py * kTargetWidth;
  const i64 s = st.s.At(xa, py), t = st.t.At(xa, py);
  const u32 d = DiffuseAt(st, xa, py);
  switch (TintOf(d)) {
    case Tint::White: RowRunFor<B, Linear, Tint::White>(cx, row, xa, xb, s, st.s.bx, t, d); break;
    case Tint::AlphaOnly: RowRunFor<B, Linear, Tint::AlphaOnly>(cx, row, xa, xb, s, st.s.bx, t, d); break;
    case Tint::Full: RowRunFor<B, Linear, Tint::Full>(cx, row, xa, xb, s, st.s.bx, t, d); break;
  }
}

// One texel per pixel (u steps by exactly one texel, v constant) under the
// diffuse colour d of tint T. With LINEAR the sample must sit on texel
// centres so that the weights vanish.
template <BlendMode B, bool Linear, Tint T>
LUMO_PIXEL void OneToOneRow(const Context& cx, const Setup& st, int py, int xa, int xb, u32 d) {
  const Texture& tex = *cx.texture;
  const i64 s = st.s.At(xa, py), t = st.t.At(xa, py);
  if (Linear && (((s - kHalf) & 0xFF00) != 0 || ((t - kHalf) & 0xFF00) != 0)) {
    RowRunFor<B, Linear, T>(cx, cx.target + py * kTargetWidth, xa, xb, s, st.s.bx, t, d);
    return;
  }
  i64 i = s >> 16;
  int n = xb - xa + 1;
  if (tex.clampU && (i < 0 || i + n > tex.width)) {
    RowRunFor<B, Linear, T>(cx, cx.target + py * kTargetWidth, xa, xb, s, st.s.bx, t, d);
    return;
  }
  const u32* src = tex.texels + tex.WrapV(t >> 16) * tex.width;
  u32* dst = cx.target + py * kTargetWidth + xa;
  while (n > 0) {
    const int start = tex.WrapU(i);
    const int run = std::min(n, tex.width - start);
    BlitRun<B, T>(dst, src + start, run, d, cx.alphaSelect, 4 * static_cast<std::uintptr_t>(tex.width));
    dst += run;
    i += run;
    n -= run;
  }
}

template <BlendMode B, bool Linear>
void ShadeOneToOne(const Context& cx, const Setup& st, int py, int xa, int xb) {
  const u32 d = DiffuseAt(st, xa, py);
  switch (TintOf(d)) {
    case Tint::White: OneToOneRow<B, Linear, Tint::White>(cx, st, py, xa, xb, d); break;
    case Tint::AlphaOnly: OneToOneRow<B, Linear, Tint::AlphaOnly>(cx, st, py, xa, xb, d); break;
    case Tint::Full: OneToOneRow<B, Linear, Tint::Full>(cx, st, py, xa, xb, d); break;
  }
}

// ShadeOneToOne over the rows [ya, yb] of a rectangle. A diffuse colour
// constant down the rows too is evaluated, and its tint chosen, once; where u
// is the same on every row, inside the texture, each row is one run of
// texels, found once.
template <BlendMode B, bool Linear, Tint T>
void OneToOneRowsOf(const Context& cx, const Setup& st, int ya, int yb, int xa, int xb, u32 d) {
  const Texture& tex = *cx.texture;
  const i64 s = st.s.At(xa, ya), i = s >> 16;
  const int n = xb - xa + 1;
  if (st.s.by != 0 || i < 0 || i + n > tex.width || (Linear && ((s - kHalf) & 0xFF00) != 0)) {
    for (int py = ya; py <= yb; ++py) OneToOneRow<B, Linear, T>(cx, st, py, xa, xb, d);
    return;
  }
  i64 t = st.t.At(xa, ya);
  u32* row = cx.target + ya * kTargetWidth;
#if defined(LUMO_AVX2)
  // Blending over with the texel's alpha or a fade of it, every row on texel
  // centres: the whole rectangle in one loop of vectors.
  if constexpr (B == BlendMode::Over && T != Tint::Full) {
    if (!Linear || (((t - kHalf) & 0xFF00) == 0 && (st.t.by & 0xFFFF) == 0)) {
      const u32 da = T == Tint::White || cx.alphaSelect ? 255 : d >> 24;
      const int rows = yb - ya + 1;
      if (da != 0 && HasAvx512()) {
        if (da == 255) {
          OverRowsAvx512<false>(row + xa, n, rows, tex, i, t, st.t.by, 255);
        } else {
          OverRowsAvx512<true>(row + xa, n, rows, tex, i, t, st.t.by, da);
        }
        return;
      }
      if (da != 0 && HasAvx2()) {
        if (da == 255) {
          OverRowsAvx2<false>(row + xa, n, rows, tex, i, t, st.t.by, 255);
        } else {
          OverRowsAvx2<true>(row + xa, n, rows, tex, i, t, st.t.by, da);
        }
        return;
      }
      if (da == 0) return;
    }
  }
#endif
  const std::uintptr_t ahead = 4 * static_cast<std::uintptr_t>(tex.width);
  for (int py = ya; py <= yb; ++py, t += st.t.by, row += kTargetWidth) {
    if (Linear && ((t - kHalf) & 0xFF00) != 0) {
      RowRunFor<B, Linear, T>(cx, row, xa, xb, s, st.s.bx, t, d);
      continue;
    }
    BlitRun<B, T>(row + xa, tex.texels + tex.WrapV(t >> 16) * tex.width + i, n, d, cx.alphaSelect, ahead);
  }
}

template <BlendMode B, bool Linear>
void OneToOneRows(const Context& cx, const Setup& st, int ya, int yb, int xa, int xb) {
  bool flat = true;
  for (const Plane& c : st.colour) flat = flat && c.by == 0;
  if (!flat) {
    for (int py = ya; py <= yb; ++py) ShadeOneToOne<B, Linear>(cx, st, py, xa, xb);
    return;
  }
  const u32 d = DiffuseAt(st, xa, ya);
  switch (TintOf(d)) {
    case Tint::White: OneToOneRowsOf<B, Linear, Tint::White>(cx, st, ya, yb, xa, xb, d); break;
    case Tint::AlphaOnly: OneToOneRowsOf<B, Linear, Tint::AlphaOnly>(cx, st, ya, yb, xa, xb, d); break;
    case Tint::Full: OneToOneRowsOf<B, Linear, Tint::Full>(cx, st, ya, yb, xa, xb, d); break;
  }
}

// Colour constant along the row, the texture stepped in both u and v (rotated
// and sheared quads). The diffuse is evaluated once per span. A sample whose
// footprint lies inside the texture reads its texels directly, which is what
// wrapping or clamping would give there; the others go through the
// addressing. Blending over or adding, a LINEAR sample whose four texels are
// all transparent has alpha 0 and leaves the pixel as it is, so it is skipped.
template <BlendMode B, bool Linear, Tint T>
void StepRun(const Context& cx, u32* row, int xa, int xb, i64 s, i64 ds, i64 t, i64 dt, u32 d) {
  const Texture& tex = *cx.texture;
  const i64 w = tex.width;
  const u32* const texels = tex.texels;
  if constexpr (Linear) {
    // Inside: the columns floor(s) and floor(s) + 1, and the rows likewise,
    // of the sample point (s, t) - 1/2 all lie in the texture.
    const u64 limitS = static_cast<u64>(tex.width - 1) << 16, limitT = static_cast<u64>(tex.height - 1) << 16;
    s -= kHalf;
    t -= kHalf;
    for (int x = xa; x <= xb; ++x, s += ds, t += dt) {
      u32 texel;
      if (static_cast<u64>(s) < limitS && static_cast<u64>(t) < limitT) {
        const u32* p0 = texels + (t >> 16) * w + (s >> 16);
        const u32* p1 = p0 + w;
        const u32 c00 = p0[0], c01 = p0[1], c10 = p1[0], c11 = p1[1];
        if constexpr (B != BlendMode::Write) {
          if (((c00 | c01 | c10 | c11) >> 24) == 0) continue;
        }
        const u32 fx = static_cast<u32>(s >> 8) & 0xFFu;
        const u32 fy = static_cast<u32>(t >> 8) & 0xFFu;
        texel = Lerp(Lerp(c00, c10, fy), Lerp(c01, c11, fy), fx);
      } else {
        texel = tex.Linear(s + kHalf, t + kHalf);
      }
      StoreTinted<B, T>(row[x], texel, d, cx.alphaSelect);
    }
  } else {
    const u64 limitS = static_cast<u64>(tex.width) << 16, limitT = static_cast<u64>(tex.height) << 16;
    for (int x = xa; x <= xb; ++x, s += ds, t += dt) {
      const u32 texel = static_cast<u64>(s) < limitS && static_cast<u64>(t) < limitT
                            ? texels[(t >> 16) * w + (s >> 16)]
                            : tex.Point(s, t);
      StoreTinted<B, T>(row[x], texel, d, cx.alphaSelect);
    }
  }
}

template <BlendMode B, bool Linear>
void ShadeStep(const Context& cx, const Setup& st, int py, int xa, int xb) {
  u32* row = cx.target + py * kTargetWidth;
  const i64 s = st.s.At(xa, py), t = st.t.At(xa, py);
  const u32 d = DiffuseAt(st, xa, py);
  switch (TintOf(d)) {
    case Tint::White: StepRun<B, Linear, Tint::White>(cx, row, xa, xb, s, st.s.bx, t, st.t.bx, d); break;
    case Tint::AlphaOnly: StepRun<B, Linear, Tint::AlphaOnly>(cx, row, xa, xb, s, st.s.bx, t, st.t.bx, d); break;
    case Tint::Full: StepRun<B, Linear, Tint::Full>(cx, row, xa, xb, s, st.s.bx, t, st.t.bx, d); break;
  }
}

// No texture: one colour along the row.
template <BlendMode B>
void ShadeFill(const Context& cx, const Setup& st, int py, int xa, int xb) {
  u32* row = cx.target + py * kTargetWidth;
  const u32 d = DiffuseAt(st, xa, py);
  const u32 a = cx.alphaSelect ? 255 : d >> 24;
  const u32 colour = d & 0x00FFFFFFu;
  if (B == BlendMode::Write || (B == BlendMode::Over && a == 255)) {
    Fill(row + xa, xb + 1 - xa, 0xFF000000u | colour);
    return;
  }
  if (a == 0) return;
  if constexpr (B == BlendMode::Over) {
    // The source terms of the blend are the same for every pixel.
    const u32 ia = 255 - a;
    const u32 srb = (colour & 0x00FF00FFu) * a;
    const u32 sg = ((colour >> 8) & 0xFFu) * a;
    // Two pixels per step: their blue/red and green/alpha channels fill the
    // four lanes of one word each.
    const u64 srb2 = (static_cast<u64>(srb) << 32) | srb;
    const u64 sg2 = (static_cast<u64>(sg) << 32) | sg;
    int x = xa;
#if defined(LUMO_AVX2)
    if (HasAvx512()) {
      FillOverAvx512(row, x, xb + 1, colour, a);
      return;
    }
    if (HasAvx2()) x = FillOverAvx2(row, x, xb + 1, colour, a);
#endif
#if defined(__SSE2__)
    // Four pixels per step.
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i term = _mm_mullo_epi16(source, _mm_set1_epi16(static_cast<short>(a)));
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(ia));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= xb + 1; x += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      const __m128i lo = Div255x8(_mm_add_epi16(term, _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), inverse)));
      const __m128i hi = Div255x8(_mm_add_epi16(term, _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), inverse)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; x + 1 <= xb; x += 2) {
      u64 p;
      std::memcpy(&p, row + x, 8);
      const u64 rb = Div255Lanes64(srb2 + (p & kLanes) * ia);
      const u64 g = Div255Lanes64(sg2 + ((p >> 8) & 0x000000FF000000FFull) * ia);
      p = 0xFF000000FF000000ull | rb | (g << 8);
      std::memcpy(row + x, &p, 8);
    }
    for (; x <= xb; ++x) {
      const u32 p = row[x];
      const u32 rb = Div255Lanes(srb + (p & 0x00FF00FFu) * ia);
      const u32 g = Div255(sg + ((p >> 8) & 0xFFu) * ia);
      row[x] = 0xFF000000u | rb | (g << 8);
    }
  } else {
    int x = xa;
#if defined(__SSE2__)
    // The same saturated addition for every pixel, four per step.
    const __m128i added = _mm_set1_epi32(static_cast<int>(Div255Lanes((colour & 0x00FF00FFu) * a) |
                                                          (Mul255((colour >> 8) & 0xFFu, a) << 8)));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= xb + 1; x += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(_mm_adds_epu8(p, added), opaque));
    }
#endif
    for (; x <= xb; ++x) row[x] = BlendAdd(colour, row[x], a);
  }
}

bool IsOneToOne(const Context& cx, const Setup& st) {
  return fastPaths && st.colourFlatX && cx.texture != nullptr && st.t.bx == 0 && st.s.bx == kUnit;
}

template <BlendMode B>
SpanFn ChooseFor(const Context& cx, const Setup& st, bool linear) {
  if (!fastPaths || !st.colourFlatX) return linear ? &ShadeGeneral<B, true> : &ShadeGeneral<B, false>;
  if (cx.texture == nullptr) return &ShadeFill<B>;
  if (IsOneToOne(cx, st)) return linear ? &ShadeOneToOne<B, true> : &ShadeOneToOne<B, false>;
  if (st.t.bx == 0) return linear ? &ShadeRow<B, true> : &ShadeRow<B, false>;
  return linear ? &ShadeStep<B, true> : &ShadeStep<B, false>;
}

SpanFn Choose(const Context& cx, const Setup& st, const Pipeline& p) {
  switch (p.blend) {
    case BlendMode::Write: return ChooseFor<BlendMode::Write>(cx, st, p.linear);
    case BlendMode::Over: return ChooseFor<BlendMode::Over>(cx, st, p.linear);
    case BlendMode::Add: return ChooseFor<BlendMode::Add>(cx, st, p.linear);
  }
  return nullptr;
}

Vertex ReadVertex(const unsigned char* base, int index, int stride) {
  const unsigned char* p = base + static_cast<std::ptrdiff_t>(index) * stride;
  Vertex v;
  std::memcpy(&v.x, p + 0, 4);
  std::memcpy(&v.y, p + 4, 4);
  std::memcpy(&v.diffuse, p + 16, 4);
  std::memcpy(&v.u, p + 20, 4);
  std::memcpy(&v.v, p + 24, 4);
  return v;
}

void DrawTriangle(const Context& cx, const Pipeline& p, const Vertex* v[3], const Clip& clip) {
  i64 X[3], Y[3];
  for (int k = 0; k < 3; ++k) {
    if (!Snap(v[k]->x, &X[k]) || !Snap(v[k]->y, &Y[k])) return;
  }
  Setup st;
  if (!SetUp(v, X, Y, cx.texture, clip, &st)) return;
  const SpanFn fn = Choose(cx, st, p);
  for (int py = st.y0; py <= st.y1; ++py) {
    int xa, xb;
    if (RowSpan(st, py, &xa, &xb)) fn(cx, st, py, xa, xb);
  }
}

// A strip TL, TR, BL, BR forming an axis-aligned rectangle whose two
// triangles carry identical attribute planes: the two triangles together cover
// exactly the pixels with centres in [left, right) x [top, bottom), each once,
// with the same attributes, so the rectangle is drawn row by row. False when
// the quad does not qualify; the caller then draws the triangles.
bool DrawRectangle(const Context& cx, const Pipeline& p, const Vertex q[4], const Clip& clip) {
  i64 X[4], Y[4];
  for (int k = 0; k < 4; ++k) {
    if (!Snap(q[k].x, &X[k]) || !Snap(q[k].y, &Y[k])) return false;
  }
  if (X[0] != X[2] || X[1] != X[3] || Y[0] != Y[1] || Y[2] != Y[3] || X[1] <= X[0] || Y[2] <= Y[0]) return false;
  // Only the planes of the two triangles, TL TR BL and BL TR BR: the rows
  // and spans follow from the rectangle. Both have a positive area.
  const i64 X0[3] = {X[0], X[1], X[2]}, Y0[3] = {Y[0], Y[1], Y[2]};
  const i64 X1[3] = {X[2], X[1], X[3]}, Y1[3] = {Y[2], Y[1], Y[3]};
  Shape shape0, shape1;
  if (!ShapeOf(X0, Y0, &shape0) || !ShapeOf(X1, Y1, &shape1)) return false;
  // One colour: each channel's plane in both triangles is its level, as
  // Through makes it of equal values.
  const bool oneColour = q[0].diffuse == q[1].diffuse && q[0].diffuse == q[2].diffuse && q[0].diffuse == q[3].diffuse;
  double values[4][kAttributes];
  for (int k = 0; k < 4; ++k) AttributesOf(q[k], cx.texture, values[k], oneColour ? 2 : kAttributes);
  Setup a;
  for (int k = 0; k < kAttributes; ++k) {
    if (k >= 2 && oneColour) {
      PlaneOf(a, k) = Plane{static_cast<i64>((q[0].diffuse >> (8 * (k - 2))) & 0xFFu) * kUnit, 0, 0};
      continue;
    }
    const double tl = values[0][k], tr = values[1][k], bl = values[2][k], br = values[3][k];
    double gx, gy;
    Plane& first = PlaneOf(a, k);
    first = Through(shape0, tl, tr, bl, &gx, &gy);
    // The second triangle's plane, as Through would make it. Values equal
    // down the columns (TL = BL, TR = BR) give it the first's gradients to
    // the last bit (one operand of each product being the same difference,
    // the other zero), and its offset from BL equals the first's from TL.
    // Values equal along the rows (TL = TR, BL = BR) give it the first's
    // gradients as well, its offset taken from BL. Otherwise it is worked
    // out whole.
    Plane second;
    if (tl == bl && tr == br) {
      second = first;
    } else if (tl == tr && bl == br) {
      second = Plane{RoundCoefficient(bl - gx * shape1.x0 - gy * shape1.y0), first.bx, first.by};
    } else {
      double gx1, gy1;
      second = Through(shape1, bl, tr, br, &gx1, &gy1);
    }
    if (!(first == second)) return false;
  }
  SetColourFlat(&a);
  const int xa = static_cast<int>(std::max<i64>(clip.left, CeilDiv(X[0], kSub)));
  const int xb = static_cast<int>(std::min<i64>(clip.right - 1, CeilDiv(X[1], kSub) - 1));
  const int ya = static_cast<int>(std::max<i64>(clip.top, CeilDiv(Y[0], kSub)));
  const int yb = static_cast<int>(std::min<i64>(clip.bottom - 1, CeilDiv(Y[2], kSub) - 1));
  if (xa > xb || ya > yb) return true;
  if (IsOneToOne(cx, a)) {
    using RowsFn = void (*)(const Context&, const Setup&, int, int, int, int);
    static constexpr RowsFn kRows[3][2] = {
        {&OneToOneRows<BlendMode::Write, false>, &OneToOneRows<BlendMode::Write, true>},
        {&OneToOneRows<BlendMode::Over, false>, &OneToOneRows<BlendMode::Over, true>},
        {&OneToOneRows<BlendMode::Add, false>, &OneToOneRows<BlendMode::Add, true>}};
    kRows[static_cast<int>(p.blend)][p.linear ? 1 : 0](cx, a, ya, yb, xa, xb);
    return true;
  }
  const SpanFn fn = Choose(cx, a, p);
  for (int py = ya; py <= yb; ++py) fn(cx, a, py, xa, xb);
  return true;
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

void DrawStrip(std::uint32_t* target, const Pipeline& pipeline, const void* vertices, int triangles, int stride,
               const Clip& clip) {
  if (triangles <= 0 || vertices == nullptr) return;
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  Texture texture;
  const bool textured = pipeline.texels != nullptr && pipeline.width > 0 && pipeline.height > 0;
  if (textured) {
    texture.texels = pipeline.texels;
    texture.width = pipeline.width;
    texture.height = pipeline.height;
    texture.clampU = pipeline.clampU;
    texture.powerU = IsPowerOfTwo(pipeline.width);
    texture.powerV = IsPowerOfTwo(pipeline.height);
  }
  const Context cx{target, textured ? &texture : nullptr, pipeline.alphaSelect};
  const auto* base = static_cast<const unsigned char*>(vertices);

  if (fastPaths && triangles == 2) {
    const Vertex q[4] = {ReadVertex(base, 0, stride), ReadVertex(base, 1, stride), ReadVertex(base, 2, stride),
                         ReadVertex(base, 3, stride)};
    if (DrawRectangle(cx, pipeline, q, clip)) return;
  }
  for (int i = 0; i < triangles; ++i) {
    Vertex a = ReadVertex(base, i, stride), b = ReadVertex(base, i + 1, stride);
    const Vertex c = ReadVertex(base, i + 2, stride);
    if ((i & 1) != 0) std::swap(a, b);
    const Vertex* tri[3] = {&a, &b, &c};
    DrawTriangle(cx, pipeline, tri, clip);
  }
}

void ClearTarget(std::uint32_t* target, std::uint32_t color, const Clip& clip) {
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  if (clip.left == 0 && clip.right == kTargetWidth) {
    // Whole rows lie end to end: one fill.
    Fill(target + clip.top * kTargetWidth, (clip.bottom - clip.top) * kTargetWidth, 0xFF000000u | color);
    return;
  }
  for (int y = clip.top; y < clip.bottom; ++y) {
    Fill(target + y * kTargetWidth + clip.left, clip.right - clip.left, 0xFF000000u | color);
  }
}

void SetFastPathsEnabled(bool enabled) { fastPaths = enabled; }
bool FastPathsEnabled() { return fastPaths; }

void LimitVectors(Vectors widest) { vectorLimit = widest; }

Vectors WidestVectors() {
#if defined(LUMO_AVX2)
  return Widest();
#else
  return Vectors::Baseline;
#endif
}

}  // namespace raster
