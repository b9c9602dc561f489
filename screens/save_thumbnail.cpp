#include "screens/save_thumbnail.h"

#include <cstdio>
#include <vector>

#include "core/graphics_device.h"
#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/d3dx9.h"
#include "platform/system.h"
#include "platform/win32_window.h"

namespace {

constexpr char kReadBackFailed[] = "TEMP.DATの取得に失敗しました";
constexpr float kThumbnailWidth = 160.0f;
constexpr float kThumbnailHeight = 120.0f;
constexpr std::int32_t kPictureSide = 256;
constexpr Color kOpaqueBlack = 0xFF000000u;

// The whole file, or false when it cannot be read to its end.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return false;
  bool read = std::fseek(file, 0, SEEK_END) == 0;
  const long size = read ? std::ftell(file) : -1;
  read = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (read) {
    bytes->resize(static_cast<std::size_t>(size));
    read = bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  return read;
}

// Grabs the back buffer into the slot and saves it (or its rectangle) as a
// JPEG at `path`; the surface is released and the slot cleared either way.
HRESULT SaveBackBuffer(IDirect3DDevice9* device, IDirect3DSurface9*& surfaceSlot, const std::string& path,
                       const Rect* rect) {
  if (Failed(device->GetBackBuffer(0, 0, BackBufferType::Mono, &surfaceSlot)) || surfaceSlot == nullptr) {
    surfaceSlot = nullptr;
    return E_FAIL;
  }
  const HRESULT saved = D3DXSaveSurfaceToFileA(path.c_str(), ImageFileFormat::Jpeg, surfaceSlot, nullptr, rect);
  ReleaseThumbnailSurface(surfaceSlot);
  return saved;
}

void ClearToBlack(IDirect3DDevice9* device) { device->Clear(0, nullptr, kClearTarget, kOpaqueBlack, 1.0f, 0); }

}  // namespace

IDirect3DSurface9*& GetThumbnailSurface() {
  static IDirect3DSurface9* thumbnailSurface = nullptr;
  return thumbnailSurface;
}

void ReleaseThumbnailSurface(IDirect3DSurface9*& surfaceSlot) {
  if (surfaceSlot == nullptr) return;
  surfaceSlot->Release();
  surfaceSlot = nullptr;
}

HRESULT CaptureThumbnail(IDirect3DSurface9*& surfaceSlot, const std::string& programDirectory) {
  IDirect3DDevice9* device = thumbnailDevice;
  if (device == nullptr || renderStateDevice == nullptr) return E_FAIL;
  const std::string path = programDirectory + kScreenshotPath;

  // A failed capture leaves no screenshot (nor one of an earlier visit), so
  // that the saves fall back on the default thumbnail.
  if (Failed(SaveBackBuffer(device, surfaceSlot, path, nullptr))) {
    DeleteFile(path);
    return E_FAIL;
  }
  std::vector<std::uint8_t> screen;
  if (!ReadFileBytes(path, &screen)) {
    MessageBoxA(nullptr, kReadBackFailed, "ERROR");
    DeleteFile(path);
    return E_FAIL;
  }

  // The 800x600 picture fills a 1024x1024 texture; a quad of 160x120 with
  // texture coordinates 0..1 shows the whole screen scaled down.
  TextureHolder picture;
  D3DXCreateTextureFromFileInMemory(device, screen.data(), static_cast<std::uint32_t>(screen.size()),
                                    &picture.texture);
  screen.clear();
  Square2D quad;
  quad.SetRect(0.0f, 0.0f, kThumbnailWidth, kThumbnailHeight);
  quad.SetTexU(0.0f, 1.0f);
  quad.SetTexV(0.0f, 1.0f);
  quad.Update();

  ClearToBlack(device);
  // A picture that did not decode would draw as a white box: the
  // thumbnail stays black instead.
  if (picture.texture != nullptr) {
    renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 0u);
    SetTextureBlend(1);
    renderStateDevice->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
    renderStateDevice->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
    quad.DrawQuad(picture);
  }
  const Rect thumbnailRect{0, 0, kPictureSide, kPictureSide};
  const HRESULT saved = SaveBackBuffer(device, surfaceSlot, path, &thumbnailRect);
  ClearToBlack(device);
  picture.Release();
  if (Failed(saved)) {
    DeleteFile(path);
    return E_FAIL;
  }
  return S_OK;
}
