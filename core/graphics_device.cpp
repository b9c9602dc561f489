/*
 * Owns the Direct3D 9 device and keeps the main window in step with the display mode. Create,
 * SetFullScreen and Reset share a pattern: read the desktop's display mode, rebuild
 * presentParameters, hand them to Direct3D and place the window. Create places it before making
 * the device, the other two after a successful reset. The stored displayMode links them: Create
 * and Reset work from it, and SetFullScreen changes it. SetTextureBlend goes through
 * renderStateDevice, so that pointer must be set before it is called.
 */
#include "core/graphics_device.h"

IDirect3DDevice9* renderStateDevice = nullptr;
IDirect3DDevice9* glyphDevice = nullptr;
IDirect3DDevice9* thumbnailDevice = nullptr;

namespace {

constexpr std::uint32_t kSdkVersion = 32;
constexpr std::uint32_t kStyleWindowedVisible = kStyleVisible | kStyleWindowed;  // 0x10CA0000
constexpr std::uint32_t kStyleFullScreen = kStylePopup | kStyleVisible;          // 0x90000000

void CentreWindow(HWND window) {
  Rect outer{0, 0, 800, 600};
  // AdjustWindowRect grows the client rectangle outward, so left and top can turn negative and the
  // outer size has to be a difference. An outer size of 806x629 on a 1920x1080 desktop lands at
  // (557, 226).
  AdjustWindowRect(&outer, kStyleWindowed);
  const std::int32_t outerWidth = outer.right - outer.left;
  const std::int32_t outerHeight = outer.bottom - outer.top;
  const Rect desktop = GetDesktopRect();
  SetWindowPosition(window, desktop.right / 2 - outerWidth / 2, desktop.bottom / 2 - outerHeight / 2, outerWidth,
                    outerHeight);
}

}  // namespace

GraphicsDevice& GetGraphicsDevice() {
  static GraphicsDevice graphicsDevice;
  return graphicsDevice;
}

void ResetGraphicsDevice() {
  GetGraphicsDevice() = GraphicsDevice{};
  renderStateDevice = nullptr;
  glyphDevice = nullptr;
  thumbnailDevice = nullptr;
}

void PlaceWindowForMode(HWND window, std::int32_t mode, bool styleFirst) {
  if (mode == 1) {
    if (styleFirst) SetWindowStyle(window, kStyleFullScreen);
    SetWindowPosition(window, 0, 0, 800, 600);
    if (!styleFirst) SetWindowStyle(window, kStyleFullScreen);
  } else {
    if (styleFirst) SetWindowStyle(window, kStyleWindowedVisible);
    CentreWindow(window);
    if (!styleFirst) SetWindowStyle(window, kStyleWindowedVisible);
  }
}

void GraphicsDevice::BuildPresentParameters(const DisplayMode& desktop, std::int32_t mode) {
  presentParameters = PresentParameters{};
  presentParameters.backBufferWidth = static_cast<std::uint32_t>(backBufferWidth_);
  presentParameters.backBufferHeight = static_cast<std::uint32_t>(backBufferHeight_);
  presentParameters.backBufferFormat = desktop.format;
  presentParameters.backBufferCount = 1;
  presentParameters.multiSampleType = 0;
  presentParameters.multiSampleQuality = 0;
  presentParameters.swapEffect = SwapEffect::Flip;
  // With no window named here, Direct3D presents to the focus window passed to CreateDevice.
  presentParameters.deviceWindow = nullptr;
  presentParameters.windowed = mode == 0;
  presentParameters.enableAutoDepthStencil = false;
  presentParameters.flags = 0;
  presentParameters.fullScreenRefreshRate = 0;
  // Default waits for the vertical retrace, while Immediate presents without waiting for it.
  presentParameters.presentationInterval = mode == 0 ? PresentInterval::Default : PresentInterval::Immediate;
}

HRESULT GraphicsDevice::Create(HWND mainWindow, std::int32_t width, std::int32_t height) {
  backBufferWidth_ = width;
  backBufferHeight_ = height;
  direct3D = Direct3DCreate9(kSdkVersion);
  if (direct3D == nullptr) return E_FAIL;
  DisplayMode desktop;
  if (Failed(direct3D->GetAdapterDisplayMode(0, &desktop))) return E_FAIL;
  BuildPresentParameters(desktop, displayMode);
  PlaceWindowForMode(mainWindow, displayMode, true);

  struct Attempt {
    DeviceType type;
    std::uint32_t behaviour;
  };
  // The load queue's worker creates textures off the main thread, which a Direct3D 9 device
  // supports only with the multithreaded flag, so each fall-back keeps it.
  constexpr Attempt attempts[] = {
      {DeviceType::Hal, kCreateHardwareVertexProcessing | kCreateMultithreaded},
      {DeviceType::Hal, kCreateSoftwareVertexProcessing | kCreateMultithreaded},
      {DeviceType::Ref, kCreateSoftwareVertexProcessing | kCreateMultithreaded},
  };
  for (const Attempt& attempt : attempts) {
    IDirect3DDevice9* created = nullptr;
    if (Succeeded(direct3D->CreateDevice(0, attempt.type, mainWindow, attempt.behaviour, &presentParameters, &created)) &&
        created != nullptr) {
      device = created;
      window = mainWindow;
      return S_OK;
    }
  }
  MessageBoxA(nullptr, "デバイスの初期化に失敗しました", "ERROR");
  return E_FAIL;
}

HRESULT GraphicsDevice::SetFullScreen(HWND window, std::int32_t mode) {
  DisplayMode desktop;
  if (direct3D == nullptr || Failed(direct3D->GetAdapterDisplayMode(0, &desktop))) return E_FAIL;
  BuildPresentParameters(desktop, mode);
  if (mode == displayMode) return S_OK;
  // Direct3D 9 refuses a reset while default-pool resources are still held, so they must be
  // released before this call.
  if (device == nullptr || Failed(device->Reset(&presentParameters))) return E_FAIL;
  // Full screen: position, then style; windowed: style, then position.
  PlaceWindowForMode(window, mode, mode != 1);
  // Reset rebuilds its parameters from this field, so it changes only once the device has accepted
  // the new mode.
  displayMode = mode;
  return S_OK;
}

HRESULT GraphicsDevice::Reset() {
  // The new object is made before the old one is released, so a failure here leaves direct3D
  // usable. The device holds its own reference to the object that created it and survives the
  // exchange.
  IDirect3D9* replacement = Direct3DCreate9(kSdkVersion);
  if (replacement == nullptr) return E_FAIL;
  if (direct3D != nullptr) direct3D->Release();
  direct3D = replacement;
  DisplayMode desktop;
  if (Failed(direct3D->GetAdapterDisplayMode(0, &desktop))) return E_FAIL;
  BuildPresentParameters(desktop, displayMode);
  if (Failed(device->Reset(&presentParameters))) return E_FAIL;
  PlaceWindowForMode(window, displayMode, displayMode != 1);
  return S_OK;
}

// The device's own reference keeps the Direct3D object alive until the device goes, so this order
// works. The null tests make a second call harmless.
void GraphicsDevice::Release() {
  if (direct3D != nullptr) {
    direct3D->Release();
    direct3D = nullptr;
  }
  if (device != nullptr) {
    device->Release();
    device = nullptr;
  }
  window = nullptr;
  renderStateDevice = nullptr;
  glyphDevice = nullptr;
  thumbnailDevice = nullptr;
}

void SetTextureBlend(std::int32_t mode) {
  IDirect3DDevice9* states = renderStateDevice;
  if (mode == 1) {
    states->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    states->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    states->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    states->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    states->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    states->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    states->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    states->SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
  } else if (mode == 0) {
    // The arguments are left as they were. After mode 1, alpha comes from the texture alone:
    // texture 128 with diffuse 128 gives 128 here, but about 64 under Modulate.
    states->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    states->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  }
}
