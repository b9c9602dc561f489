// The screenshot a visit of the save screen from the game saves as its
// thumbnail: "data\TEMP.DAT" under the program directory, a 256x256 JPEG
// whose top-left 160x120 pixels hold the whole 800x600 screen scaled down,
// the rest black. Written by CaptureThumbnail in the frame of scene
// SceneCaptureThumbnail, read by every save of that visit, deleted when the
// save screen is left and at shut-down.
#pragma once

#include <string>

#include "platform/direct3d9.h"
#include "platform/platform_types.h"

// Relative to the program directory.
inline constexpr const char* kScreenshotPath = "data\\TEMP.DAT";

// The back buffer while a capture saves it, null otherwise; the application
// releases it at start-up and shut-down should it still be set.
IDirect3DSurface9*& GetThumbnailSurface();
// Releases the surface in the slot when there is one and clears the slot.
void ReleaseThumbnailSurface(IDirect3DSurface9*& surfaceSlot);

// Called between BeginScene and EndScene right after the stage was drawn:
// saves the back buffer as a JPEG at programDirectory + kScreenshotPath,
// reads it back into a texture, draws it scaled to 160x120 at the top-left of
// a black buffer and saves the 256x256 top-left of that over the first file;
// the back buffer is left black. A first file that cannot be read back shows
// "TEMP.DATの取得に失敗しました". S_OK when the thumbnail was written; after
// any failure E_FAIL, and no screenshot file is left, so the visit's saves
// carry the default thumbnail. Every surface and texture it takes is released
// on every path.
HRESULT CaptureThumbnail(IDirect3DSurface9*& surfaceSlot, const std::string& programDirectory);
