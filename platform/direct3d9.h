// A Direct3D-9-shaped graphics device of our own. It renders in software into
// an 800x600 back buffer with Direct3D 9's rasterisation rules and supports
// exactly the fixed-function states this engine uses:
//
//   - pre-transformed triangle strips (XYZRHW | DIFFUSE | TEX1, stride 28);
//   - pixel centres at integer coordinates, the top-left fill rule,
//     counter-clockwise triangles culled, clipping to the back buffer;
//   - texel centres at (i + 0.5) / size; point or bilinear sampling of level 0,
//     U addressing wrap or clamp, V wrap; no texture bound reads as white;
//   - stage 0 colour MODULATE (texture x diffuse), alpha MODULATE or
//     SELECTARG1; stage 1 disabled;
//   - blending off, SRCALPHA/INVSRCALPHA, or SRCALPHA/ONE (saturated).
//
// States are sticky until changed; Reset() returns all of them to their
// defaults. Any other state or value is refused loudly in debug builds.
//
// Textures are reference counted (Release), A8R8G8B8, one level, and may be
// created and filled on any thread while the main thread draws.
//
// Drawing is deferred: between one Clear and the next Present the device
// keeps the frame's calls (each draw's vertices, states, texture and the
// texture's version) and draws them at the Present, or earlier when the
// back buffer is read (BackBuffer, GetBackBuffer) or a texture that a kept
// draw reads is locked. At a Present a frame equal to the one the back
// buffer holds is neither drawn nor shown again; a frame that differs only
// in some draws is drawn again inside the rectangle those draws cover in
// either frame and shown as that rectangle (Backend::PresentRect). Either
// way the back buffer ends as a full draw of the frame leaves it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/platform_types.h"

class IDirect3DDevice9;

// Colours are 0xAARRGGBB throughout, as in the vertex diffuse and texels.
using Color = std::uint32_t;

inline constexpr std::uint32_t kFvfQuadVertex = 0x144;  // XYZRHW | DIFFUSE | TEX1

enum class PrimitiveType : std::uint32_t { TriangleStrip = 5 };

enum class RenderState : std::uint32_t { AlphaBlendEnable, SrcBlend, DestBlend };
enum class Blend : std::uint32_t { Zero, One, SrcAlpha, InvSrcAlpha };

enum class SamplerState : std::uint32_t { MagFilter, MinFilter, MipFilter, AddressU, AddressV };
enum class TextureFilter : std::uint32_t { None, Point, Linear };
enum class TextureAddress : std::uint32_t { Wrap, Clamp };

enum class TextureStageState : std::uint32_t { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2 };
enum class TextureOp : std::uint32_t { Disable, SelectArg1, Modulate };
enum class TextureArg : std::uint32_t { Diffuse, Current, Texture };

enum class Format : std::uint32_t { Unknown, A8R8G8B8, X8R8G8B8 };
enum class Pool : std::uint32_t { Default, Managed };

inline constexpr std::uint32_t kClearTarget = 1;

enum class DeviceType : std::uint32_t { Hal, Ref };
inline constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;
inline constexpr std::uint32_t kCreateSoftwareVertexProcessing = 0x20;
inline constexpr std::uint32_t kCreateMultithreaded = 0x4;

enum class SwapEffect : std::uint32_t { Discard, Flip, Copy };
enum class PresentInterval : std::uint32_t { Default, Immediate };

struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshRate = 0;
  Format format = Format::Unknown;
};

struct PresentParameters {
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;
  Format backBufferFormat = Format::Unknown;
  std::uint32_t backBufferCount = 0;
  std::uint32_t multiSampleType = 0;
  std::uint32_t multiSampleQuality = 0;
  SwapEffect swapEffect = SwapEffect::Discard;
  void* deviceWindow = nullptr;
  bool windowed = true;
  bool enableAutoDepthStencil = false;
  std::uint32_t flags = 0;
  std::uint32_t fullScreenRefreshRate = 0;
  PresentInterval presentationInterval = PresentInterval::Default;
};

struct LockedRect {
  std::int32_t pitch = 0;  // bytes per row
  void* bits = nullptr;    // A8R8G8B8 texels, row 0 first
};

struct TextureUse;

// A texture: one level of A8R8G8B8 texels. Created through the device or the
// D3DX stand-ins with a reference count of 1.
class IDirect3DTexture9 {
 public:
  IDirect3DTexture9(std::uint32_t width, std::uint32_t height);

  std::uint32_t AddRef();
  // Drops one reference; the texture is deleted when none is left.
  std::uint32_t Release();

  // Level 0 only; rect null locks the whole surface. Texels written between
  // LockRect and UnlockRect are seen by the next draw; draws made before the
  // lock show the texels as they were.
  HRESULT LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t flags);
  HRESULT UnlockRect(std::uint32_t level);

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  const Color* Texels() const { return texels_.data(); }
  // Writable texels, as a lock of the whole texture that is never unlocked:
  // writes must come before the next draw with it.
  Color* MutableTexels();
  // Renewed at creation, LockRect, UnlockRect and MutableTexels with a
  // number that no texture had before: equal versions mean the same texture
  // with the same texels.
  std::uint64_t Version() const { return version_.load(std::memory_order_acquire); }

 private:
  friend struct TextureUse;
  ~IDirect3DTexture9() = default;
  // Draws the kept draws that read this texture, then renews the version.
  void WillChange();

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<Color> texels_;
  std::atomic<std::uint32_t> refs_{1};
  std::atomic<std::uint64_t> version_;
  std::atomic<std::uint32_t> kept_{0};  // draws kept by devices that read it
  // The box of the texels whose alpha is not 0, 16 bits a side (left, top,
  // right, bottom from the lowest up): found at each UnlockRect, the whole
  // texture from LockRect or MutableTexels on.
  std::atomic<std::uint64_t> visible_{0};
};

// How a device's Presents went: frames drawn and shown whole, frames drawn
// and shown in part, frames equal to the one before (nothing drawn or shown).
struct PresentedFrames {
  std::uint32_t whole = 0;
  std::uint32_t part = 0;
  std::uint32_t unchanged = 0;
};

// A surface: a reference to the back buffer, or a stand-alone picture.
class IDirect3DSurface9 {
 public:
  IDirect3DSurface9(std::uint32_t width, std::uint32_t height, std::vector<Color> pixels);

  std::uint32_t AddRef();
  std::uint32_t Release();

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  // 0xAARRGGBB pixels, row 0 first, Width() per row. The alpha of a back
  // buffer copy is always 0xFF.
  const Color* Pixels() const { return pixels_.data(); }

 private:
  ~IDirect3DSurface9() = default;

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<Color> pixels_;
  std::atomic<std::uint32_t> refs_{1};
};

enum class BackBufferType : std::uint32_t { Mono };

// The device. All drawing calls come from the main thread; CreateTexture may
// be called from any thread.
class IDirect3DDevice9 {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  explicit IDirect3DDevice9(const PresentParameters& parameters);

  std::uint32_t AddRef();
  std::uint32_t Release();

  // S_OK, or D3DERR_DEVICELOST / D3DERR_DEVICENOTRESET after the backend
  // reported the device lost (see SimulateLost).
  HRESULT TestCooperativeLevel();
  // Returns every state to its default and clears the lost flag; textures
  // survive (they all live in the managed pool).
  HRESULT Reset(PresentParameters* parameters);

  // Only count 0, flags kClearTarget are used: fills the back buffer with
  // colour (alpha ignored).
  HRESULT Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, Color color, float z,
                std::uint32_t stencil);
  HRESULT BeginScene();
  HRESULT EndScene();
  // Hands the back buffer to the backend's presenter (window or headless).
  HRESULT Present(const Rect* source, const Rect* dest, void* window, const void* dirtyRegion);

  HRESULT SetRenderState(RenderState state, std::uint32_t value);
  HRESULT SetRenderState(RenderState state, Blend value) {
    return SetRenderState(state, static_cast<std::uint32_t>(value));
  }
  HRESULT SetSamplerState(std::uint32_t sampler, SamplerState state, TextureFilter value);
  HRESULT SetSamplerState(std::uint32_t sampler, SamplerState state, TextureAddress value);
  HRESULT SetTextureStageState(std::uint32_t stage, TextureStageState state, TextureOp value);
  HRESULT SetTextureStageState(std::uint32_t stage, TextureStageState state, TextureArg value);
  HRESULT SetTexture(std::uint32_t stage, IDirect3DTexture9* texture);
  HRESULT SetFVF(std::uint32_t fvf);
  // Triangle strips of `count` triangles from vertices laid out as
  // {float x, y, z, rhw; uint32 diffuse; float u, v} with the given stride (28).
  HRESULT DrawPrimitiveUP(PrimitiveType type, std::uint32_t count, const void* vertices, std::uint32_t stride);

  // A copy of the back buffer as it is now; the caller releases it.
  HRESULT GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, BackBufferType type,
                        IDirect3DSurface9** surface);
  // The device cursor has no image here: showing it draws nothing, and the
  // system cursor is left as it is (hidden over the client area).
  HRESULT ShowCursor(bool show);

  // Usage 0, format A8R8G8B8, managed pool; texels start as 0 (transparent).
  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, IDirect3DTexture9** texture);

  // --- read-back and test hooks ---------------------------------------------
  // The back buffer, 800x600 0xFFRRGGBB pixels, row 0 first.
  const Color* BackBuffer() const;
  // Marks the device lost; TestCooperativeLevel then answers
  // D3DERR_DEVICENOTRESET until Reset.
  void SimulateLost();
  // The `nth` GetBackBuffer call from now on (1: the next) fails with
  // E_FAIL, as a copy of the back buffer may; 0 fails none.
  void FailBackBufferGrab(std::uint32_t nth);
  const PresentParameters& Parameters() const;
  std::uint32_t PresentCount() const;
  std::uint32_t ResetCount() const;
  PresentedFrames Presented() const;
  // false: every Clear and draw goes to the back buffer at once and every
  // Present shows the whole frame, as a device without the record. On by
  // default; switching drops nothing (the kept calls are drawn first).
  void SetRecording(bool recording);
  // The height of the bands of rows a kept frame is drawn in, one band
  // after the other (each pixel sees the same draws in the same order); 0,
  // the default, draws the whole area at once.
  void SetBandRows(int rows);

 private:
  ~IDirect3DDevice9();
  struct Impl;
  Impl* impl_;
};

// The object devices come from.
class IDirect3D9 {
 public:
  std::uint32_t AddRef();
  std::uint32_t Release();
  // The desktop's mode; adapter 0 only.
  HRESULT GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode* mode);
  // Fails (D3DERR_NOTAVAILABLE) when the window has no renderer.
  HRESULT CreateDevice(std::uint32_t adapter, DeviceType type, void* focusWindow, std::uint32_t behaviour,
                       PresentParameters* parameters, IDirect3DDevice9** device);

 private:
  friend IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion);
  IDirect3D9() = default;
  ~IDirect3D9() = default;
  std::atomic<std::uint32_t> refs_{1};
};

// Null when there is no video system at all (no display).
IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion);
// How many times Direct3DCreate9 was called in this process (successful or not).
std::uint32_t Direct3DCreateCount();
