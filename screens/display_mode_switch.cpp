#include "screens/display_mode_switch.h"

#include "core/graphics_device.h"
#include "platform/direct3d9.h"

namespace {
constexpr std::uint32_t kDirect3DSdkVersion = 32;
}  // namespace

HRESULT SwitchDisplayMode(std::int32_t mode) {
  GraphicsDevice& graphics = GetGraphicsDevice();
  IDirect3D9* replacement = Direct3DCreate9(kDirect3DSdkVersion);
  // Keeping the old object when there is no new one leaves the device
  // usable for a later reset.
  if (replacement == nullptr) return E_FAIL;
  if (graphics.direct3D != nullptr) graphics.direct3D->Release();
  graphics.direct3D = replacement;
  if (graphics.window == nullptr) return E_FAIL;
  return graphics.SetFullScreen(graphics.window, mode);
}
