// Stand-ins for the three utility functions the engine uses of D3DX: picture
// decoding into a texture, an empty glyph texture, and saving a surface as
// JPEG. Decoding uses libpng and libjpeg with error handlers that fail
// instead of ending the process.
#pragma once

#include <cstdint>

#include "platform/direct3d9.h"

enum class ImageFileFormat : std::uint32_t { Jpeg };

// Decodes a PNG or JPEG picture (recognised from its first bytes) into a new
// managed texture whose sides are the picture's raised to the next power of
// two, the picture stretched to fill it (bilinear), so that texture
// coordinates 0..1 span the whole picture. On failure (not a picture, a
// damaged one, absurd dimensions) returns E_FAIL and leaves *texture as it
// was. Safe to call from any thread.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                          IDirect3DTexture9** texture);

// An A8R8G8B8 texture of the given size, texels transparent (0).
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                          IDirect3DTexture9** texture);

// Writes the surface, or the given rectangle of it (null: all of it), to a
// JPEG file. Returns S_OK only when the whole file was written and closed.
HRESULT D3DXSaveSurfaceToFileA(const char* path, ImageFileFormat format, IDirect3DSurface9* surface,
                               const void* palette, const Rect* rect);
