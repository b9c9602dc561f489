// The device facade: sticky fixed-function state with Direct3D 9's defaults,
// validated against the configurations the rasteriser supports, and the
// texture, surface and Direct3D objects.
#include "platform/direct3d9.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/rasteriser.h"

namespace {

// Shared by the whole process and updated with relaxed atomics, because it is only a tally and
// orders no other memory.
std::atomic<std::uint32_t> direct3DCreateCalls{0};

// A state or value outside what the engine uses: stops a debug build with a
// message, and is ignored with E_INVALIDARG otherwise.
HRESULT Refuse(const char* what) {
#ifndef NDEBUG
  std::fprintf(stderr, "lumo: graphics device: unsupported %s\n", what);
  // Ends the process on the spot, so in a debug build a refused call never returns to its caller.
  std::abort();
#else
  (void)what;
  // Callers return this result before storing anything, so a refused setter leaves the previous
  // state in force.
  return E_INVALIDARG;
#endif
}

constexpr std::size_t kPixels = static_cast<std::size_t>(IDirect3DDevice9::kWidth) * IDirect3DDevice9::kHeight;
constexpr std::size_t kVertexBytes = 28;
// Drawing a frame in bands of rows that stay in the cache measured no faster
// than drawing it whole on the machines at hand (the back buffer stays in
// the last-level cache either way), so frames are drawn whole by default.
constexpr int kDefaultBandRows = 0;
constexpr std::size_t kMaxHeldDraws = 16384;

// A box of texels packed as a texture keeps it.
std::uint64_t PackBox(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom) {
  return left | (static_cast<std::uint64_t>(top) << 16) | (static_cast<std::uint64_t>(right) << 32) |
         (static_cast<std::uint64_t>(bottom) << 48);
}

// The box of the texels whose alpha is not 0 (empty when there are none).
std::uint64_t VisibleBox(const Color* texels, std::uint32_t width, std::uint32_t height) {
  std::uint32_t left = width, top = height, right = 0, bottom = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const Color* row = texels + static_cast<std::size_t>(y) * width;
    std::uint32_t x0 = 0;
    while (x0 < width && (row[x0] >> 24) == 0) ++x0;
    if (x0 == width) continue;
    std::uint32_t x1 = width;
    while ((row[x1 - 1] >> 24) == 0) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  return right > left ? PackBox(left, top, right, bottom) : PackBox(0, 0, 0, 0);
}

// Texture versions: never repeated, so a texture made where a released one
// lived still differs from it.
std::atomic<std::uint64_t> nextVersion{1};
std::uint64_t NewVersion() { return nextVersion.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// --- textures and surfaces ---------------------------------------------------

IDirect3DTexture9::IDirect3DTexture9(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), texels_(static_cast<std::size_t>(width) * height, 0u), version_(NewVersion()) {}

// Relaxed order is enough to add a reference, since the caller must already hold one that keeps
// the texture alive.
std::uint32_t IDirect3DTexture9::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t IDirect3DTexture9::Release() {
  // fetch_sub returns the count before the subtraction, so 1 is taken off to get what remains. The
  // acquire-release order makes writes by other threads that dropped their references visible
  // before the thread that reaches 0 deletes the object.
  const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT IDirect3DTexture9::LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t) {
  if (level != 0 || locked == nullptr) return E_INVALIDARG;
  std::size_t offset = 0;
  if (rect != nullptr) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<std::uint32_t>(rect->right) > width_ || static_cast<std::uint32_t>(rect->bottom) > height_) {
      return E_INVALIDARG;
    }
    offset = static_cast<std::size_t>(rect->top) * width_ + static_cast<std::size_t>(rect->left);
  }
  WillChange();
  visible_.store(PackBox(0, 0, width_, height_), std::memory_order_relaxed);
  locked->pitch = static_cast<std::int32_t>(width_ * 4);
  locked->bits = texels_.data() + offset;
  return S_OK;
}

HRESULT IDirect3DTexture9::UnlockRect(std::uint32_t level) {
  if (level != 0) return E_INVALIDARG;
  visible_.store(VisibleBox(texels_.data(), width_, height_), std::memory_order_relaxed);
  version_.store(NewVersion(), std::memory_order_release);
  return S_OK;
}

Color* IDirect3DTexture9::MutableTexels() {
  WillChange();
  visible_.store(PackBox(0, 0, width_, height_), std::memory_order_relaxed);
  return texels_.data();
}

IDirect3DSurface9::IDirect3DSurface9(std::uint32_t width, std::uint32_t height, std::vector<Color> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
  // Forces the buffer to exactly width * height: a shorter vector is padded with 0 and a longer
  // one is cut, so readers of Pixels() can rely on the size.
  pixels_.resize(static_cast<std::size_t>(width) * height, 0u);
}

std::uint32_t IDirect3DSurface9::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t IDirect3DSurface9::Release() {
  const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// --- the frame record ------------------------------------------------------------

namespace {

using Box = raster::Clip;

constexpr Box kScreen{};
constexpr Box kNothing{0, 0, 0, 0};

bool IsEmpty(const Box& b) { return b.left >= b.right || b.top >= b.bottom; }
bool IsScreen(const Box& b) {
  return b.left <= 0 && b.top <= 0 && b.right >= raster::kTargetWidth && b.bottom >= raster::kTargetHeight;
}
Box Union(const Box& a, const Box& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
             std::max(a.bottom, b.bottom)};
}
Box Intersection(const Box& a, const Box& b) {
  return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
}

// The pixels a strip can touch: its vertices' box rounded outward, a pixel
// more on every side, within the screen. A vertex the rasteriser would not
// draw makes it the whole screen.
Box StripBounds(const unsigned char* vertices, std::size_t count) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (std::size_t k = 0; k < count; ++k) {
    float x, y;
    std::memcpy(&x, vertices + k * kVertexBytes, 4);
    std::memcpy(&y, vertices + k * kVertexBytes + 4, 4);
    if (!(std::fabs(x) <= 2097152.0f && std::fabs(y) <= 2097152.0f)) return kScreen;
    if (k == 0) {
      x0 = x1 = x;
      y0 = y1 = y;
    } else {
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  const Box box{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                static_cast<int>(std::ceil(x1)) + 2, static_cast<int>(std::ceil(y1)) + 2};
  const Box clipped = Intersection(box, kScreen);
  return IsEmpty(clipped) ? kNothing : clipped;
}

struct KeptDraw {
  raster::Pipeline pipeline;
  // Pending, the draw holds a reference to it; once drawn, only its
  // identity is compared.
  IDirect3DTexture9* texture = nullptr;
  std::uint64_t version = 0;
  std::uint32_t triangles = 0;
  std::size_t offset = 0;  // into the record's vertex bytes
  Box bounds;
};

// A frame's calls: an optional clear, then draws in order.
struct Record {
  bool cleared = false;
  Color clearColour = 0;
  std::vector<KeptDraw> draws;
  std::vector<unsigned char> vertices;

  bool Empty() const { return !cleared && draws.empty(); }
  void Drop() {
    cleared = false;
    draws.clear();
    vertices.clear();
  }
  const unsigned char* VerticesOf(const KeptDraw& d) const { return vertices.data() + d.offset; }
  std::size_t BytesOf(const KeptDraw& d) const { return (d.triangles + 2) * kVertexBytes; }
  void Append(const Record& other) {
    for (const KeptDraw& d : other.draws) {
      KeptDraw copy = d;
      copy.offset = vertices.size();
      vertices.insert(vertices.end(), other.VerticesOf(d), other.VerticesOf(d) + other.BytesOf(d));
      draws.push_back(copy);
    }
  }
};

bool SameDraw(const Record& ra, const KeptDraw& a, const Record& rb, const KeptDraw& b) {
  return a.texture == b.texture && a.version == b.version && a.triangles == b.triangles &&
         a.pipeline.blend == b.pipeline.blend && a.pipeline.linear == b.pipeline.linear &&
         a.pipeline.clampU == b.pipeline.clampU && a.pipeline.alphaSelect == b.pipeline.alphaSelect &&
         std::memcmp(ra.VerticesOf(a), rb.VerticesOf(b), ra.BytesOf(a)) == 0;
}

// Where the back buffer drawn from `now` differs from the one drawn from
// `before` (both cleared): nowhere when the frames are equal. Draws equal
// in both and at the same place in the order touch every pixel outside the
// draws that differ in the same way, so only the boxes of those draws, in
// either frame, need drawing again. With the same number of draws they are
// compared one by one; otherwise the draws between the longest equal
// beginning and end differ.
Box ChangedArea(const Record& now, const Record& before) {
  if (now.clearColour != before.clearColour) return kScreen;
  const std::size_t n = now.draws.size(), m = before.draws.size();
  Box area = kNothing;
  if (n == m) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!SameDraw(now, now.draws[i], before, before.draws[i])) {
        area = Union(area, Union(now.draws[i].bounds, before.draws[i].bounds));
      }
    }
    return area;
  }
  const std::size_t shorter = std::min(n, m);
  std::size_t head = 0;
  while (head < shorter && SameDraw(now, now.draws[head], before, before.draws[head])) ++head;
  std::size_t tail = 0;
  while (tail < shorter - head &&
         SameDraw(now, now.draws[n - 1 - tail], before, before.draws[m - 1 - tail])) {
    ++tail;
  }
  for (std::size_t i = head; i < n - tail; ++i) area = Union(area, now.draws[i].bounds);
  for (std::size_t i = head; i < m - tail; ++i) area = Union(area, before.draws[i].bounds);
  return area;
}

}  // namespace

// Kept draws and the textures they read: a texture counts the draws that
// devices keep of it, so that changing it first draws them.
struct TextureUse {
  static void Keep(IDirect3DTexture9* t) {
    t->AddRef();
    t->kept_.fetch_add(1, std::memory_order_acq_rel);
  }
  static void Drop(IDirect3DTexture9* t) {
    t->kept_.fetch_sub(1, std::memory_order_acq_rel);
    t->Release();
  }
  static bool Kept(const IDirect3DTexture9* t) { return t->kept_.load(std::memory_order_acquire) != 0; }
  static raster::TexelBox Visible(const IDirect3DTexture9* t) {
    const std::uint64_t box = t->visible_.load(std::memory_order_relaxed);
    const auto side = [box](int k) { return static_cast<int>((box >> (16 * k)) & 0xFFFFu); };
    return raster::TexelBox{side(0), side(1), side(2), side(3)};
  }
};

namespace {

// One device's record and back buffer. Every member is guarded by `mutex`:
// the main thread draws while a texture may be changed on another thread.
class FrameRecorder {
 public:
  std::mutex mutex;
  std::vector<Color> backBuffer = std::vector<Color>(kPixels, 0xFF000000u);
  bool recording = true;
  int bandRows = kDefaultBandRows;
  PresentedFrames presented;

  void Clear(Color colour) {
    DropPending();
    colour |= 0xFF000000u;
    if (!recording) {
      raster::ClearTarget(backBuffer.data(), colour);
      heldValid_ = false;
      dirty_ = kScreen;
      return;
    }
    pending_.cleared = true;
    pending_.clearColour = colour;
  }

  void Draw(const raster::Pipeline& pipeline, IDirect3DTexture9* texture, const void* vertices,
            std::uint32_t triangles) {
    const auto* bytes = static_cast<const unsigned char*>(vertices);
    const Box bounds = StripBounds(bytes, triangles + 2);
    if (!recording) {
      raster::DrawStrip(backBuffer.data(), pipeline, vertices, static_cast<int>(triangles),
                        static_cast<int>(kVertexBytes));
      heldValid_ = false;
      dirty_ = Union(dirty_, bounds);
      return;
    }
    KeptDraw d;
    d.pipeline = pipeline;
    d.texture = texture;
    d.version = texture != nullptr ? texture->Version() : 0;
    d.triangles = triangles;
    d.offset = pending_.vertices.size();
    d.bounds = bounds;
    pending_.vertices.insert(pending_.vertices.end(), bytes, bytes + (triangles + 2) * kVertexBytes);
    pending_.draws.push_back(d);
    if (texture != nullptr) TextureUse::Keep(texture);
  }

  bool Reads(const IDirect3DTexture9* texture) const {
    return std::any_of(pending_.draws.begin(), pending_.draws.end(),
                       [texture](const KeptDraw& d) { return d.texture == texture; });
  }

  // Draws the kept calls into the back buffer. With `compare`, a cleared
  // frame is drawn only where it differs from the frame the back buffer
  // holds; without, it is drawn whole.
  void Resolve(bool compare) {
    if (pending_.Empty()) return;
    Box area = kNothing;
    if (pending_.cleared) {
      area = compare && heldValid_ ? ChangedArea(pending_, held_) : kScreen;
    } else {
      for (const KeptDraw& d : pending_.draws) area = Union(area, d.bounds);
    }
    if (!IsEmpty(area)) Replay(pending_, area);
    dirty_ = Union(dirty_, area);
    // Drawn: the textures may go; the record keeps them as identities only.
    ReleaseTextures();
    if (pending_.cleared) {
      std::swap(held_, pending_);
      heldValid_ = true;
    } else if (heldValid_ && held_.draws.size() + pending_.draws.size() <= kMaxHeldDraws) {
      // Frames drawn one over the other without a clear are compared no
      // further once they grow long.
      held_.Append(pending_);
    } else {
      heldValid_ = false;
      held_.Drop();
    }
    pending_.Drop();
  }

  // The part of the back buffer to show at this Present: nothing, a
  // rectangle or (kScreen) all of it. All of it as well when the backend
  // last showed another device's frame, or this one's on another backend.
  Box TakeDirty(const Backend* backend) {
    static std::atomic<const FrameRecorder*> lastShown{nullptr};
    const bool shownLast = lastShown.exchange(this) == this;
    if (backend != shownOn_ || !shownLast) dirty_ = kScreen;
    shownOn_ = backend;
    const Box shown = dirty_;
    dirty_ = kNothing;
    return shown;
  }

  void Reset() {
    DropPending();
    raster::ClearTarget(backBuffer.data(), 0);
    heldValid_ = false;
    dirty_ = kScreen;
  }

  void DropPending() {
    ReleaseTextures();
    pending_.Drop();
  }

 private:
  // The record's draws over the area, band by band of rows, each band
  // cleared first when the record is.
  void Replay(const Record& record, const Box& area) {
    const int rows = bandRows > 0 ? bandRows : raster::kTargetHeight;
    for (int top = area.top; top < area.bottom; top += rows) {
      const Box band{area.left, top, area.right, std::min(area.bottom, top + rows)};
      if (record.cleared) raster::ClearTarget(backBuffer.data(), record.clearColour, band);
      for (const KeptDraw& d : record.draws) {
        const Box clip = Intersection(band, d.bounds);
        if (IsEmpty(clip)) continue;
        raster::DrawStrip(backBuffer.data(), d.pipeline, record.VerticesOf(d), static_cast<int>(d.triangles),
                          static_cast<int>(kVertexBytes), clip);
      }
    }
  }

  // The references the pending draws hold.
  void ReleaseTextures() {
    for (const KeptDraw& d : pending_.draws) {
      if (d.texture != nullptr) TextureUse::Drop(d.texture);
    }
  }

  Record pending_;
  Record held_;             // what the back buffer holds, when heldValid_
  bool heldValid_ = false;  // the back buffer is held_ drawn from its clear
  Box dirty_ = kScreen;     // where the back buffer differs from what was shown
  const Backend* shownOn_ = nullptr;  // the backend this device showed its last frame on
};

// Every device's recorder, for the textures that change.
std::mutex recordersMutex;
std::vector<FrameRecorder*> recorders;

}  // namespace

void IDirect3DTexture9::WillChange() {
  if (TextureUse::Kept(this)) {
    std::lock_guard registry(recordersMutex);
    for (FrameRecorder* r : recorders) {
      std::lock_guard lock(r->mutex);
      if (r->Reads(this)) r->Resolve(true);
    }
  }
  version_.store(NewVersion(), std::memory_order_release);
}

// --- the device ----------------------------------------------------------------

struct IDirect3DDevice9::Impl {
  PresentParameters parameters;
  FrameRecorder recorder;
  std::atomic<std::uint32_t> refs{1};

  // Sticky state (Direct3D 9 defaults in SetDefaults).
  bool blendEnable = false;
  // These initial values are what a new device starts with, as the constructor does not call
  // SetDefaults. A changed default has to be changed in both places.
  Blend srcBlend = Blend::One;
  Blend destBlend = Blend::Zero;
  TextureFilter magFilter = TextureFilter::Point;
  TextureFilter minFilter = TextureFilter::Point;
  TextureAddress addressU = TextureAddress::Wrap;
  TextureOp alphaOp = TextureOp::SelectArg1;
  IDirect3DTexture9* texture = nullptr;  // holds a reference
  std::uint32_t fvf = 0;

  // Set by SimulateLost and cleared by Reset. It stops Present but not drawing, clearing or state
  // changes.
  bool lost = false;
  bool inScene = false;
  // Counts down in GetBackBuffer.
  std::uint32_t grabsUntilFailure = 0;  // 0: none fails
  std::uint32_t presentCount = 0;
  std::uint32_t resetCount = 0;

  // Goes through BindTexture instead of just nulling the pointer, so the reference held on the
  // bound texture is given back.
  void SetDefaults() {
    blendEnable = false;
    srcBlend = Blend::One;
    destBlend = Blend::Zero;
    magFilter = TextureFilter::Point;
    minFilter = TextureFilter::Point;
    addressU = TextureAddress::Wrap;
    alphaOp = TextureOp::SelectArg1;
    BindTexture(nullptr);
    fvf = 0;
  }

  // Takes the new reference before dropping the old one. Rebinding the bound texture when the
  // device holds its last reference then goes 1, 2, 1; the other order would reach 0 and delete
  // the texture about to be stored.
  void BindTexture(IDirect3DTexture9* next) {
    if (next != nullptr) next->AddRef();
    if (texture != nullptr) texture->Release();
    texture = next;
  }
};

IDirect3DDevice9::IDirect3DDevice9(const PresentParameters& parameters) : impl_(new Impl) {
  impl_->parameters = parameters;
  std::lock_guard registry(recordersMutex);
  recorders.push_back(&impl_->recorder);
}

IDirect3DDevice9::~IDirect3DDevice9() {
  {
    std::lock_guard registry(recordersMutex);
    recorders.erase(std::remove(recorders.begin(), recorders.end(), &impl_->recorder), recorders.end());
  }
  impl_->recorder.DropPending();
  impl_->BindTexture(nullptr);
  delete impl_;
}

std::uint32_t IDirect3DDevice9::AddRef() { return impl_->refs.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t IDirect3DDevice9::Release() {
  const std::uint32_t left = impl_->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// A lost device reports at once that it is ready for Reset; there is no earlier phase in which the
// caller has to wait.
HRESULT IDirect3DDevice9::TestCooperativeLevel() { return impl_->lost ? D3DERR_DEVICENOTRESET : S_OK; }

HRESULT IDirect3DDevice9::Reset(PresentParameters* parameters) {
  if (parameters == nullptr) return E_INVALIDARG;
  impl_->parameters = *parameters;
  impl_->SetDefaults();
  impl_->lost = false;
  impl_->inScene = false;
  {
    std::lock_guard lock(impl_->recorder.mutex);
    impl_->recorder.Reset();
  }
  ++impl_->resetCount;
  return S_OK;
}

HRESULT IDirect3DDevice9::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, Color color, float,
                                std::uint32_t) {
  if (count != 0 || rects != nullptr) return Refuse("Clear with rectangles");
  if (flags != kClearTarget) return Refuse("Clear of anything but the render target");
  std::lock_guard lock(impl_->recorder.mutex);
  impl_->recorder.Clear(color);
  return S_OK;
}

HRESULT IDirect3DDevice9::BeginScene() {
  impl_->inScene = true;
  return S_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
  impl_->inScene = false;
  return S_OK;
}

HRESULT IDirect3DDevice9::Present(const Rect*, const Rect*, void*, const void*) {
  if (impl_->lost) return D3DERR_DEVICELOST;
  FrameRecorder& r = impl_->recorder;
  Backend& backend = GetBackend();
  Box shown;
  {
    std::lock_guard lock(r.mutex);
    r.Resolve(r.recording);
    shown = r.TakeDirty(&backend);
    if (!r.recording) shown = kScreen;
    if (IsEmpty(shown)) {
      ++r.presented.unchanged;
    } else if (IsScreen(shown)) {
      ++r.presented.whole;
    } else {
      ++r.presented.part;
    }
  }
  // Only the main thread draws, and nothing is kept now: the back buffer
  // stays as it is while the backend reads it.
  const Color* pixels = r.backBuffer.data();
  if (IsScreen(shown)) {
    backend.Present(pixels, kWidth, kHeight, kWidth);
  } else {
    backend.PresentRect(pixels, kWidth, kHeight, kWidth,
                        IsEmpty(shown) ? Rect{} : Rect{shown.left, shown.top, shown.right, shown.bottom});
  }
  ++impl_->presentCount;
  return S_OK;
}

// Checks each value alone and not in combination, because the two blend factors arrive in separate
// calls and may pass through an unsupported pair. DrawPrimitiveUP judges the pair.
HRESULT IDirect3DDevice9::SetRenderState(RenderState state, std::uint32_t value) {
  switch (state) {
    case RenderState::AlphaBlendEnable:
      if (value > 1) return Refuse("ALPHABLENDENABLE value");
      impl_->blendEnable = value != 0;
      return S_OK;
    case RenderState::SrcBlend:
      if (value != static_cast<std::uint32_t>(Blend::One) && value != static_cast<std::uint32_t>(Blend::SrcAlpha)) {
        return Refuse("SRCBLEND value");
      }
      impl_->srcBlend = static_cast<Blend>(value);
      return S_OK;
    case RenderState::DestBlend:
      if (value != static_cast<std::uint32_t>(Blend::Zero) && value != static_cast<std::uint32_t>(Blend::One) &&
          value != static_cast<std::uint32_t>(Blend::InvSrcAlpha)) {
        return Refuse("DESTBLEND value");
      }
      impl_->destBlend = static_cast<Blend>(value);
      return S_OK;
  }
  return Refuse("render state");
}

// The type of the value selects this overload or the addressing one, so a state of the other kind
// can still arrive here and is refused by the default case.
HRESULT IDirect3DDevice9::SetSamplerState(std::uint32_t sampler, SamplerState state, TextureFilter value) {
  if (sampler != 0) return Refuse("sampler other than 0");
  const bool filter = value == TextureFilter::Point || value == TextureFilter::Linear;
  switch (state) {
    case SamplerState::MagFilter:
      if (!filter) return Refuse("MAGFILTER value");
      impl_->magFilter = value;
      return S_OK;
    case SamplerState::MinFilter:
      if (!filter) return Refuse("MINFILTER value");
      impl_->minFilter = value;
      return S_OK;
    case SamplerState::MipFilter:
      // Checked but not stored, since there are no smaller levels to choose between.
      if (value != TextureFilter::None) return Refuse("MIPFILTER value (only level 0 is stored)");
      return S_OK;
    default:
      return Refuse("filter value for an addressing state");
  }
}

HRESULT IDirect3DDevice9::SetSamplerState(std::uint32_t sampler, SamplerState state, TextureAddress value) {
  if (sampler != 0) return Refuse("sampler other than 0");
  if (state == SamplerState::AddressU) {
    impl_->addressU = value;
    return S_OK;
  }
  if (state == SamplerState::AddressV) {
    // V addressing is fixed to wrap, so there is nothing to remember; only U is kept for the draw.
    if (value != TextureAddress::Wrap) return Refuse("ADDRESSV other than WRAP");
    return S_OK;
  }
  return Refuse("addressing value for a filter state");
}

HRESULT IDirect3DDevice9::SetTextureStageState(std::uint32_t stage, TextureStageState state, TextureOp value) {
  // Stage 1 may only be switched off, which is how it already behaves, so the call succeeds
  // without storing anything.
  if (stage == 1) {
    if ((state == TextureStageState::ColorOp || state == TextureStageState::AlphaOp) && value == TextureOp::Disable) {
      return S_OK;
    }
    return Refuse("stage 1 state other than DISABLE");
  }
  if (stage != 0) return Refuse("texture stage above 1");
  if (state == TextureStageState::ColorOp) {
    // Colour is multiplied in every draw, so the value is only verified. The alpha operation below
    // is the one stage setting that a draw reads.
    if (value != TextureOp::Modulate) return Refuse("COLOROP other than MODULATE");
    return S_OK;
  }
  if (state == TextureStageState::AlphaOp) {
    if (value != TextureOp::Modulate && value != TextureOp::SelectArg1) {
      return Refuse("ALPHAOP other than MODULATE or SELECTARG1");
    }
    impl_->alphaOp = value;
    return S_OK;
  }
  return Refuse("operation value for an argument state");
}

// The argument wiring is fixed, texture first and diffuse second, so this overload only confirms
// that the caller expects the same and stores nothing.
HRESULT IDirect3DDevice9::SetTextureStageState(std::uint32_t stage, TextureStageState state, TextureArg value) {
  if (stage != 0) return Refuse("texture argument on a stage other than 0");
  switch (state) {
    case TextureStageState::ColorArg1:
    case TextureStageState::AlphaArg1:
      if (value != TextureArg::Texture) return Refuse("ARG1 other than TEXTURE");
      return S_OK;
    case TextureStageState::ColorArg2:
    case TextureStageState::AlphaArg2:
      // CURRENT is the diffuse colour on stage 0.
      if (value != TextureArg::Diffuse && value != TextureArg::Current) return Refuse("ARG2 other than DIFFUSE");
      return S_OK;
    default:
      return Refuse("argument value for an operation state");
  }
}

HRESULT IDirect3DDevice9::SetTexture(std::uint32_t stage, IDirect3DTexture9* texture) {
  if (stage != 0) return Refuse("texture on a stage other than 0");
  // The device holds its own reference, so the caller may release the texture while it is bound.
  // Null unbinds.
  impl_->BindTexture(texture);
  return S_OK;
}

HRESULT IDirect3DDevice9::SetFVF(std::uint32_t fvf) {
  if (fvf != kFvfQuadVertex) return Refuse("vertex format other than XYZRHW | DIFFUSE | TEX1");
  impl_->fvf = fvf;
  return S_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(PrimitiveType type, std::uint32_t count, const void* vertices,
                                          std::uint32_t stride) {
  if (type != PrimitiveType::TriangleStrip) return Refuse("primitive type");
  if (impl_->fvf != kFvfQuadVertex) return Refuse("draw without the XYZRHW | DIFFUSE | TEX1 vertex format");
  if (stride != 28) return Refuse("vertex stride other than 28");
  if (vertices == nullptr || count == 0 || count > 0x10000) return E_INVALIDARG;

  raster::Pipeline pipeline;
  if (!impl_->blendEnable || (impl_->srcBlend == Blend::One && impl_->destBlend == Blend::Zero)) {
    pipeline.blend = raster::BlendMode::Write;
  } else if (impl_->srcBlend == Blend::SrcAlpha && impl_->destBlend == Blend::InvSrcAlpha) {
    pipeline.blend = raster::BlendMode::Over;
  } else if (impl_->srcBlend == Blend::SrcAlpha && impl_->destBlend == Blend::One) {
    pipeline.blend = raster::BlendMode::Add;
  } else {
    return Refuse("blend factor pair");
  }
  if (impl_->magFilter != impl_->minFilter) return Refuse("MAGFILTER different from MINFILTER");
  pipeline.linear = impl_->magFilter == TextureFilter::Linear;
  pipeline.clampU = impl_->addressU == TextureAddress::Clamp;
  pipeline.alphaSelect = impl_->alphaOp == TextureOp::SelectArg1;
  if (const IDirect3DTexture9* texture = impl_->texture) {
    pipeline.texels = texture->Texels();
    pipeline.width = static_cast<int>(texture->Width());
    pipeline.height = static_cast<int>(texture->Height());
    pipeline.visible = TextureUse::Visible(texture);
  }
  std::lock_guard lock(impl_->recorder.mutex);
  impl_->recorder.Draw(pipeline, impl_->texture, vertices, count);
  return S_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, BackBufferType,
                                        IDirect3DSurface9** surface) {
  if (swapChain != 0 || index != 0 || surface == nullptr) return E_INVALIDARG;
  if (impl_->grabsUntilFailure != 0 && --impl_->grabsUntilFailure == 0) return E_FAIL;
  std::vector<Color> pixels;
  {
    std::lock_guard lock(impl_->recorder.mutex);
    impl_->recorder.Resolve(false);
    pixels = impl_->recorder.backBuffer;
  }
  for (Color& p : pixels) p |= 0xFF000000u;
  *surface = new IDirect3DSurface9(kWidth, kHeight, std::move(pixels));
  return S_OK;
}

HRESULT IDirect3DDevice9::ShowCursor(bool /*show*/) { return S_OK; }

HRESULT IDirect3DDevice9::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                        std::uint32_t usage, Format format, Pool pool, IDirect3DTexture9** texture) {
  // Any level count is accepted; only level 0 is stored, since nothing ever
  // samples below it.
  (void)levels;
  // The limit of 8192 per side also keeps the byte pitch, at most 32768, well inside the signed
  // 32-bit field of LockedRect.
  if (texture == nullptr || width == 0 || height == 0 || width > 8192 || height > 8192) return E_INVALIDARG;
  // Returns the error directly instead of through Refuse, so an unsupported request fails without
  // aborting in debug builds too. *texture is written only on success.
  if (usage != 0 || format != Format::A8R8G8B8 || pool != Pool::Managed) return E_INVALIDARG;
  *texture = new IDirect3DTexture9(width, height);
  return S_OK;
}

const Color* IDirect3DDevice9::BackBuffer() const {
  std::lock_guard lock(impl_->recorder.mutex);
  impl_->recorder.Resolve(false);
  return impl_->recorder.backBuffer.data();
}
void IDirect3DDevice9::SimulateLost() { impl_->lost = true; }
void IDirect3DDevice9::FailBackBufferGrab(std::uint32_t nth) { impl_->grabsUntilFailure = nth; }
const PresentParameters& IDirect3DDevice9::Parameters() const { return impl_->parameters; }
std::uint32_t IDirect3DDevice9::PresentCount() const { return impl_->presentCount; }
std::uint32_t IDirect3DDevice9::ResetCount() const { return impl_->resetCount; }

PresentedFrames IDirect3DDevice9::Presented() const {
  std::lock_guard lock(impl_->recorder.mutex);
  return impl_->recorder.presented;
}

void IDirect3DDevice9::SetRecording(bool recording) {
  std::lock_guard lock(impl_->recorder.mutex);
  impl_->recorder.Resolve(false);
  impl_->recorder.recording = recording;
}

void IDirect3DDevice9::SetBandRows(int rows) {
  std::lock_guard lock(impl_->recorder.mutex);
  impl_->recorder.bandRows = std::max(rows, 0);
}

// --- the Direct3D object ---------------------------------------------------------

std::uint32_t IDirect3D9::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t IDirect3D9::Release() {
  const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode* mode) {
  if (adapter != 0 || mode == nullptr) return E_INVALIDARG;
  const DesktopRect desktop = GetBackend().Desktop();
  // Clamped before the cast, because a negative size would turn into a huge unsigned one: -1 would
  // become 4294967295.
  mode->width = static_cast<std::uint32_t>(std::max(desktop.width, 0));
  mode->height = static_cast<std::uint32_t>(std::max(desktop.height, 0));
  mode->refreshRate = 0;
  mode->format = Format::X8R8G8B8;
  return S_OK;
}

HRESULT IDirect3D9::CreateDevice(std::uint32_t adapter, DeviceType, void*, std::uint32_t, PresentParameters* parameters,
                                 IDirect3DDevice9** device) {
  if (adapter != 0 || parameters == nullptr || device == nullptr) return E_INVALIDARG;
  *device = nullptr;
  // Checked after *device is nulled, so a caller that gets D3DERR_NOTAVAILABLE also holds a null
  // pointer. The argument check above leaves *device alone.
  if (!GetBackend().GraphicsAvailable()) return D3DERR_NOTAVAILABLE;
  *device = new IDirect3DDevice9(*parameters);
  return S_OK;
}

IDirect3D9* Direct3DCreate9(std::uint32_t) {
  // Counted before the video check, so that failed attempts are included.
  direct3DCreateCalls.fetch_add(1, std::memory_order_relaxed);
  if (!GetBackend().VideoAvailable()) return nullptr;
  return new IDirect3D9();
}

std::uint32_t Direct3DCreateCount() { return direct3DCreateCalls.load(std::memory_order_relaxed); }
