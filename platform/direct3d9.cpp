// The device facade: sticky fixed-function state with Direct3D 9's defaults,
// validated against the configurations the rasteriser supports, and the
// texture, surface and Direct3D objects.
#include "platform/direct3d9.h"

#include <algorithm>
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

// One operand is widened before multiplying, so the product is computed as size_t: 800 * 600 =
// 480000 pixels, 4 bytes each.
constexpr std::size_t kPixels = static_cast<std::size_t>(IDirect3DDevice9::kWidth) * IDirect3DDevice9::kHeight;

}  // namespace

// --- textures and surfaces ---------------------------------------------------

IDirect3DTexture9::IDirect3DTexture9(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), texels_(static_cast<std::size_t>(width) * height, 0u) {}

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

// Hands out a pointer straight into the stored texels, with no copy and no record of the lock. The
// pointer is valid only while the texture lives, and the flags are ignored.
HRESULT IDirect3DTexture9::LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t) {
  if (level != 0 || locked == nullptr) return E_INVALIDARG;
  std::size_t offset = 0;
  if (rect != nullptr) {
    // Right and bottom are exclusive, and empty rectangles are refused. Left and top are checked
    // for negatives first and must lie below right and bottom, so the casts to unsigned further on
    // only see positive values.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<std::uint32_t>(rect->right) > width_ || static_cast<std::uint32_t>(rect->bottom) > height_) {
      return E_INVALIDARG;
    }
    // Counted in texels, not bytes: in a texture 256 wide, a rectangle starting at left 10, top 2
    // gives 2 * 256 + 10 = 522.
    offset = static_cast<std::size_t>(rect->top) * width_ + static_cast<std::size_t>(rect->left);
  }
  // The pitch is that of the full texture row even when a rectangle is locked, so callers must
  // step by it and not by the rectangle's width. A width of 256 gives 1024 bytes.
  locked->pitch = static_cast<std::int32_t>(width_ * 4);
  locked->bits = texels_.data() + offset;
  return S_OK;
}

// Nothing needs copying back, because writes through the locked pointer already went into the
// texels.
HRESULT IDirect3DTexture9::UnlockRect(std::uint32_t level) { return level == 0 ? S_OK : E_INVALIDARG; }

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

// --- the device ----------------------------------------------------------------

struct IDirect3DDevice9::Impl {
  // Kept for Parameters() only. The back buffer stays kWidth by kHeight whatever size is asked for
  // here.
  PresentParameters parameters;
  std::vector<Color> backBuffer = std::vector<Color>(kPixels, 0xFF000000u);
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
}

IDirect3DDevice9::~IDirect3DDevice9() {
  // Impl holds a raw pointer and has no destructor of its own, so the texture's reference must be
  // dropped here before Impl is deleted.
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

// Works whether or not the device is lost. Afterwards no texture is bound and the vertex format is
// 0, so callers must call SetFVF and set their states again before drawing. A null argument
// changes nothing.
HRESULT IDirect3DDevice9::Reset(PresentParameters* parameters) {
  if (parameters == nullptr) return E_INVALIDARG;
  impl_->parameters = *parameters;
  impl_->SetDefaults();
  impl_->lost = false;
  impl_->inScene = false;
  raster::ClearTarget(impl_->backBuffer.data(), 0);
  ++impl_->resetCount;
  return S_OK;
}

HRESULT IDirect3DDevice9::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, Color color, float,
                                std::uint32_t) {
  if (count != 0 || rects != nullptr) return Refuse("Clear with rectangles");
  if (flags != kClearTarget) return Refuse("Clear of anything but the render target");
  raster::ClearTarget(impl_->backBuffer.data(), color);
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
  // Returns before the backend is reached, so a frame dropped while lost is not counted in
  // PresentCount.
  if (impl_->lost) return D3DERR_DEVICELOST;
  GetBackend().Present(impl_->backBuffer.data(), kWidth, kHeight, kWidth);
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

// Turns the sticky state into a raster::Pipeline and draws into the back buffer. Combinations that
// the setters could not judge are refused here, before any pixel is touched.
HRESULT IDirect3DDevice9::DrawPrimitiveUP(PrimitiveType type, std::uint32_t count, const void* vertices,
                                          std::uint32_t stride) {
  if (type != PrimitiveType::TriangleStrip) return Refuse("primitive type");
  // SetFVF accepts a single format, so this catches a draw made before the first SetFVF or after a
  // Reset.
  if (impl_->fvf != kFvfQuadVertex) return Refuse("draw without the XYZRHW | DIFFUSE | TEX1 vertex format");
  // Four floats of position, a 32-bit colour and two floats of texture coordinates: 16 + 4 + 8 =
  // 28 bytes.
  if (stride != 28) return Refuse("vertex stride other than 28");
  // A strip of n triangles takes n + 2 vertices, so the caller's buffer must hold (count + 2) * 28
  // bytes; a quad has count 2 and needs 112. The length cannot be checked here.
  if (vertices == nullptr || count == 0 || count > 0x10000) return E_INVALIDARG;

  raster::Pipeline pipeline;
  // One and Zero replace the target just as disabled blending does, so both take the Write path.
  // While blending is disabled the stored factors are not examined, and even an unsupported pair
  // is harmless.
  if (!impl_->blendEnable || (impl_->srcBlend == Blend::One && impl_->destBlend == Blend::Zero)) {
    pipeline.blend = raster::BlendMode::Write;
  } else if (impl_->srcBlend == Blend::SrcAlpha && impl_->destBlend == Blend::InvSrcAlpha) {
    pipeline.blend = raster::BlendMode::Over;
  } else if (impl_->srcBlend == Blend::SrcAlpha && impl_->destBlend == Blend::One) {
    pipeline.blend = raster::BlendMode::Add;
  } else {
    return Refuse("blend factor pair");
  }
  // There is one filter flag for both directions, so callers must change the two filters together
  // before drawing.
  if (impl_->magFilter != impl_->minFilter) return Refuse("MAGFILTER different from MINFILTER");
  pipeline.linear = impl_->magFilter == TextureFilter::Linear;
  pipeline.clampU = impl_->addressU == TextureAddress::Clamp;
  pipeline.alphaSelect = impl_->alphaOp == TextureOp::SelectArg1;
  // With no texture bound the pipeline keeps its own initial texel fields.
  if (const IDirect3DTexture9* texture = impl_->texture) {
    pipeline.texels = texture->Texels();
    pipeline.width = static_cast<int>(texture->Width());
    pipeline.height = static_cast<int>(texture->Height());
  }
  raster::DrawStrip(impl_->backBuffer.data(), pipeline, vertices, static_cast<int>(count), static_cast<int>(stride));
  return S_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, BackBufferType,
                                        IDirect3DSurface9** surface) {
  if (swapChain != 0 || index != 0 || surface == nullptr) return E_INVALIDARG;
  // With 2 set, the first call lowers it to 1 and succeeds, the second reaches 0 and fails, and
  // later calls skip the test. Calls with bad arguments have returned already and do not count. On
  // failure *surface is left untouched.
  if (impl_->grabsUntilFailure != 0 && --impl_->grabsUntilFailure == 0) return E_FAIL;
  std::vector<Color> pixels(impl_->backBuffer);
  // Blending may leave any alpha in the back buffer, so the copy is made opaque: 0x00123456
  // becomes 0xFF123456. The back buffer itself is not changed.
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

const Color* IDirect3DDevice9::BackBuffer() const { return impl_->backBuffer.data(); }
void IDirect3DDevice9::SimulateLost() { impl_->lost = true; }
void IDirect3DDevice9::FailBackBufferGrab(std::uint32_t nth) { impl_->grabsUntilFailure = nth; }
const PresentParameters& IDirect3DDevice9::Parameters() const { return impl_->parameters; }
std::uint32_t IDirect3DDevice9::PresentCount() const { return impl_->presentCount; }
std::uint32_t IDirect3DDevice9::ResetCount() const { return impl_->resetCount; }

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
