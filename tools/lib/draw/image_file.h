// Writing canvases as PNG (libpng, 8-bit RGBA or RGB, not interlaced) and
// baseline JPEG (libjpeg, 8-bit YCbCr). Both throw std::runtime_error when the
// file cannot be written.
#pragma once

#include <string>

#include "canvas.h"

namespace lumo::draw {

enum class PngKind { Rgba, Rgb };

// compression: zlib level 0..9; the demo uses a fast level, the files being rebuilt often.
void WritePng(const std::string& path, const Canvas& canvas, PngKind kind = PngKind::Rgba, int compression = 3);
// Alpha is flattened over black.
void WriteJpeg(const std::string& path, const Canvas& canvas, int quality = 85);

}  // namespace lumo::draw
