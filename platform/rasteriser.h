// The software rasteriser behind IDirect3DDevice9: pre-transformed triangle
// strips into the 800x600 back buffer with one fixed-function pipeline
// configuration per draw. See rasteriser.cpp for the coverage and rounding
// rules.
#pragma once

#include <cstdint>

namespace raster {

inline constexpr int kTargetWidth = 800;
inline constexpr int kTargetHeight = 600;

enum class BlendMode : std::uint8_t {
  Write,  // blending off: the colour replaces the pixel
  Over,   // SRCALPHA / INVSRCALPHA
  Add,    // SRCALPHA / ONE, saturated
};

// Everything a draw depends on besides its vertices.
struct Pipeline {
  BlendMode blend = BlendMode::Write;
  bool linear = false;       // bilinear filtering, else point sampling
  bool clampU = false;       // U addressing clamp, else wrap (V always wraps)
  bool alphaSelect = false;  // alpha = texel alpha (SELECTARG1), else texel x diffuse
  // Level 0 texels, 0xAARRGGBB, row 0 first, `width` per row; null reads as
  // opaque white.
  const std::uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
};

// Pixels [left, right) x [top, bottom) of the target.
struct Clip {
  int left = 0;
  int top = 0;
  int right = kTargetWidth;
  int bottom = kTargetHeight;
};

// Draws a triangle strip of `triangles` triangles from vertices laid out as
// {float x, y, z, rhw; uint32 diffuse; float u, v} at `stride` bytes apart.
// `target` is 800x600 0xFFRRGGBB pixels, row 0 first. Only pixels inside
// `clip` (itself inside the target) are touched, and each of them gets what
// the draw without a clip gives it.
void DrawStrip(std::uint32_t* target, const Pipeline& pipeline, const void* vertices, int triangles, int stride,
               const Clip& clip = Clip{});

// Fills the clip (the whole target by default) with the colour (alpha forced
// to 0xFF).
void ClearTarget(std::uint32_t* target, std::uint32_t color, const Clip& clip = Clip{});

// The axis-aligned and specialised span paths are on by default; turning them
// off leaves only the general per-triangle, per-pixel path, which defines the
// result. Tests compare both. Not thread-safe: set it before drawing.
void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();

// The widest vector instructions the span paths may use where the processor
// has them (by default all it has); every choice gives the same pixels.
// Tests try each. Not thread-safe: set it before drawing.
enum class Vectors : std::uint8_t { Baseline, Avx2, Avx512 };
void LimitVectors(Vectors widest);
// The widest the span paths use now: what the processor has, within the
// limit.
Vectors WidestVectors();

}  // namespace raster
