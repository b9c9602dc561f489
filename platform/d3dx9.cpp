// PNG and JPEG decoding into power-of-two textures, and JPEG saving of a
// surface. libpng and libjpeg report errors by longjmp back into the function
// that started the decode; only plain data lives across those jumps (the
// decoder state sits behind a pointer fixed before setjmp), so nothing is
// leaked or left half-built, and a damaged picture simply fails.
#include "platform/d3dx9.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/system.h"

namespace {

// Pictures with a side above this are refused before any pixel is decoded.
constexpr std::uint32_t kMaxSide = 8192;

// Passes a decoded picture from either decoder to MakeTexture. Rows are packed with no padding, so
// texel (x, y) is at y * width + x. A decoder that returns false may leave it partly filled, and
// the caller then discards it.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row 0 first
};

// Both ends count as valid. The upper limit keeps an RGBA picture within 8192 * 8192 * 4 bytes
// (256 MiB), and because 8192 is itself a power of two, stretching does not take a side beyond it.
bool SideOk(std::uint32_t side) { return side >= 1 && side <= kMaxSide; }

// --- PNG ---------------------------------------------------------------------

struct PngSource {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

// Holds everything that owns memory during a PNG decode. An error jumps back into DecodePng, which
// then returns normally, so the unique_ptr there frees these buffers on either path.
struct PngJob {
  PngSource source;
  Picture picture;
  std::vector<unsigned char> rgba;
  std::vector<png_bytep> rows;
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // offset stays at or below size, so the subtraction cannot wrap, whereas offset + length could.
  // png_error does not return, so the copy below runs only when enough bytes are left.
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// libpng requires an error handler not to return, so this jumps to the setjmp in DecodePng. The
// message is dropped.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Decodes into the job's own buffers and fills *out only after libpng has read the whole file, so
// a failure leaves *out untouched.
bool DecodePng(const unsigned char* data, std::size_t size, Picture* out) {
  const auto job = std::make_unique<PngJob>();
  job->source = PngSource{data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngJob* const state = job.get();
  // Zero on the direct call, nonzero when an error jumps back. Every libpng failure below ends
  // here, including the png_error calls made in this function and in PngRead, so the decoder is
  // freed in one place.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &state->source, &PngRead);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!SideOk(width) || !SideOk(height)) png_error(png, "dimensions");

  // Palette, grey, 16-bit and transparency chunks all become 8-bit RGBA.
  png_set_expand(png);
  // Keeps the high byte of each 16-bit sample.
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte only where the picture has none; transparency already expanded into
  // alpha is kept.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The transformations take effect in png_read_update_info, so the row size is checked after it.
  // The buffer below allows exactly 4 bytes a texel (400 for a width of 100), and a longer row
  // would run into the next one.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "layout");

  state->rgba.resize(static_cast<std::size_t>(width) * height * 4);
  state->rows.resize(height);
  // The row pointers are taken after rgba has its final size, since a later resize could move the
  // buffer. Interlaced pictures need all rows at once because each pass revisits them.
  for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = state->rgba.data() + static_cast<std::size_t>(y) * width * 4;
  png_read_image(png, state->rows.data());
  // Reads the chunks after the pixels, so damage there that libpng treats as an error also fails
  // the picture.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<std::size_t>(width) * height);
  const unsigned char* p = state->rgba.data();
  for (std::uint32_t& texel : out->pixels) {
    // Reorders the bytes R, G, B, A into one ARGB value: 11 22 33 80 (hex) becomes 0x80112233.
    texel = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    p += 4;
  }
  return true;
}

// --- JPEG --------------------------------------------------------------------

struct JpegError {
  // Must stay the first member: JpegErrorExit gets a pointer to the manager and casts it to the
  // whole JpegError to reach jump.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegOutputMessage(j_common_ptr) {}

struct JpegJob {
  JpegError error;
  jpeg_decompress_struct decoder;
  std::vector<unsigned char> row;
};

// Unlike DecodePng, writes rows straight into *out, so after a false return *out may hold part of
// a picture.
bool DecodeJpeg(const unsigned char* data, std::size_t size, Picture* out) {
  const auto job = std::make_unique<JpegJob>();
  JpegJob* const state = job.get();
  // The error manager is in place before the decoder is created, because creation can itself
  // report an error. jpeg_std_error fills in every handler, so the two replacements have to come
  // after it.
  state->decoder.err = jpeg_std_error(&state->error.manager);
  state->error.manager.error_exit = &JpegErrorExit;
  state->error.manager.output_message = &JpegOutputMessage;
  if (setjmp(state->error.jump)) {
    jpeg_destroy_decompress(&state->decoder);
    return false;
  }
  jpeg_create_decompress(&state->decoder);
  jpeg_mem_src(&state->decoder, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&state->decoder, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&state->decoder);
    return false;
  }
  const std::uint32_t width = state->decoder.image_width;
  const std::uint32_t height = state->decoder.image_height;
  if (!SideOk(width) || !SideOk(height)) {
    jpeg_destroy_decompress(&state->decoder);
    return false;
  }
  // Has to be set between reading the header, which picks a default, and starting the decoder.
  // Grey pictures are converted to RGB; a colour space libjpeg cannot convert, such as CMYK, ends
  // in the error jump.
  state->decoder.out_color_space = JCS_RGB;
  jpeg_start_decompress(&state->decoder);
  if (state->decoder.output_components != 3 || state->decoder.output_width != width ||
      state->decoder.output_height != height) {
    jpeg_destroy_decompress(&state->decoder);
    return false;
  }
  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<std::size_t>(width) * height);
  state->row.resize(static_cast<std::size_t>(width) * 3);
  while (state->decoder.output_scanline < height) {
    // Read before the call below, which advances output_scanline past the row it delivers.
    const std::uint32_t y = state->decoder.output_scanline;
    JSAMPROW row = state->row.data();
    if (jpeg_read_scanlines(&state->decoder, &row, 1) != 1) break;
    std::uint32_t* texel = out->pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = state->row.data() + x * 3;
      // JPEG has no alpha, so each texel is made opaque.
      texel[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  // A truncated or corrupt stream makes libjpeg warn and fill in grey; such a
  // picture counts as damaged.
  const bool complete = state->decoder.output_scanline == height && state->error.manager.num_warnings == 0;
  // Finishing with rows still unread is an error in libjpeg, so it is done only for a complete
  // picture. It reads on to the end marker and may warn about what it finds, hence the second look
  // at the warnings.
  if (complete) jpeg_finish_decompress(&state->decoder);
  const bool clean = complete && state->error.manager.num_warnings == 0;
  jpeg_destroy_decompress(&state->decoder);
  return clean;
}

// --- power-of-two stretch ----------------------------------------------------

std::uint32_t NextPowerOfTwo(std::uint32_t n) {
  // Rounds up: 640 gives 1024, while 512 stays 512. n must not exceed 2^31, or p would overflow to
  // 0 and the loop would not end; SideOk keeps sides far below that.
  std::uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Blends two ARGB texels with weight f / 256 for c1, two channels per multiplication. Each channel
// has a 16-bit lane, and the largest sum, 255 * 256 + 128 = 65408, still fits, so nothing carries
// into its neighbour.
inline std::uint32_t Lerp(std::uint32_t c0, std::uint32_t c1, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  // The added 0x80 in each lane rounds to nearest: channels 10 and 20 with f = 64 give (1920 +
  // 1280 + 128) >> 8 = 13.
  const std::uint32_t rb = (((c0 & 0x00FF00FFu) * g + (c1 & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
  // Alpha and green are moved down to make room for the product. Their results already end in the
  // upper byte of each lane, where they belong, so no shift back is needed.
  const std::uint32_t ag = (((c0 >> 8) & 0x00FF00FFu) * g + ((c1 >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

// Source position (in 1/256 texel, edge-clamped) sampled by each destination
// texel centre, and the bilinear weight.
struct Tap {
  std::uint32_t i0, i1, f;
};

// Builds the samples for one axis; from and to must be at least 1. Stretching 3 texels to 4, i = 1
// gives pos = 288 - 128 = 160, a blend of texels 0 and 1 with f = 160. The last, i = 3, gives 544:
// i0 = 2, f = 32, and i1 is clamped to 2, so the edge texel blends with itself.
std::vector<Tap> Taps(std::uint32_t from, std::uint32_t to) {
  std::vector<Tap> taps(to);
  for (std::uint32_t i = 0; i < to; ++i) {
    // (i + 0.5) * from / to - 0.5, in 1/256 units.
    const std::int64_t pos = ((2 * static_cast<std::int64_t>(i) + 1) * from * 256) / (2 * static_cast<std::int64_t>(to)) - 128;
    // Centres that fall on or before the first source centre take texel 0 alone. This also keeps
    // negative positions out of the unsigned conversion below.
    if (pos <= 0) {
      taps[i] = Tap{0, 0, 0};
    } else {
      const std::uint32_t i0 = static_cast<std::uint32_t>(pos >> 8);
      const std::uint32_t i1 = std::min(i0 + 1, from - 1);
      taps[i] = Tap{std::min(i0, from - 1), i1, static_cast<std::uint32_t>(pos & 0xFF)};
    }
  }
  return taps;
}

// Creates a texture with power-of-two sides and hands it to the caller through *texture, which is
// set only after the texels are written and unlocked.
bool MakeTexture(const Picture& picture, IDirect3DTexture9** texture) {
  const std::uint32_t width = NextPowerOfTwo(picture.width);
  const std::uint32_t height = NextPowerOfTwo(picture.height);
  auto* result = new IDirect3DTexture9(width, height);
  // Written under a lock, so that the texture learns where its visible
  // texels lie when it is unlocked.
  LockedRect locked;
  result->LockRect(0, &locked, nullptr, 0);
  auto* out = static_cast<std::uint32_t*>(locked.bits);
  // With both sides already powers of two the texels are copied unchanged. If only one side is,
  // its taps come out as pos = i * 256 with f = 0, so that axis is still not blurred.
  if (width == picture.width && height == picture.height) {
    std::memcpy(out, picture.pixels.data(), picture.pixels.size() * 4);
  } else {
    const std::vector<Tap> tx = Taps(picture.width, width);
    const std::vector<Tap> ty = Taps(picture.height, height);
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint32_t* r0 = picture.pixels.data() + static_cast<std::size_t>(ty[y].i0) * picture.width;
      const std::uint32_t* r1 = picture.pixels.data() + static_cast<std::size_t>(ty[y].i1) * picture.width;
      std::uint32_t* row = out + static_cast<std::size_t>(y) * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        const Tap& t = tx[x];
        // Blends along x in both source rows, then between the two results along y.
        row[x] = Lerp(Lerp(r0[t.i0], r0[t.i1], t.f), Lerp(r1[t.i0], r1[t.i1], t.f), ty[y].f);
      }
    }
  }
  result->UnlockRect(0);
  *texture = result;
  return true;
}

// --- JPEG encoding -----------------------------------------------------------

struct JpegWriteJob {
  JpegError error;
  jpeg_compress_struct encoder;
  std::vector<unsigned char> row;
};

// stride counts pixels, not bytes, and may exceed width when only part of a surface is saved. The
// file stays open and belongs to the caller, on failure too.
bool EncodeJpeg(std::FILE* file, const Color* pixels, std::uint32_t stride, std::uint32_t width, std::uint32_t height) {
  const auto job = std::make_unique<JpegWriteJob>();
  JpegWriteJob* const state = job.get();
  state->encoder.err = jpeg_std_error(&state->error.manager);
  state->error.manager.error_exit = &JpegErrorExit;
  state->error.manager.output_message = &JpegOutputMessage;
  state->row.resize(static_cast<std::size_t>(width) * 3);
  if (setjmp(state->error.jump)) {
    jpeg_destroy_compress(&state->encoder);
    return false;
  }
  jpeg_create_compress(&state->encoder);
  jpeg_stdio_dest(&state->encoder, file);
  state->encoder.image_width = width;
  state->encoder.image_height = height;
  state->encoder.input_components = 3;
  state->encoder.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
  // that is set afterwards.
  jpeg_set_defaults(&state->encoder);
  jpeg_set_quality(&state->encoder, 90, TRUE);
  jpeg_start_compress(&state->encoder, TRUE);
  for (std::uint32_t y = 0; y < height; ++y) {
    const Color* src = pixels + static_cast<std::size_t>(y) * stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      // Takes red, green and blue out of the ARGB value and drops the alpha.
      state->row[x * 3 + 0] = static_cast<unsigned char>(src[x] >> 16);
      state->row[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
      state->row[x * 3 + 2] = static_cast<unsigned char>(src[x]);
    }
    JSAMPROW row = state->row.data();
    jpeg_write_scanlines(&state->encoder, &row, 1);
  }
  jpeg_finish_compress(&state->encoder);
  jpeg_destroy_compress(&state->encoder);
  return true;
}

}  // namespace

// Chooses the decoder from the leading bytes, not from a file name. The device is only checked for
// null; the texture is created without it.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                          IDirect3DTexture9** texture) {
  if (device == nullptr || data == nullptr || texture == nullptr) return E_INVALIDARG;
  const auto* bytes = static_cast<const unsigned char*>(data);
  static const unsigned char kPng[4] = {0x89, 0x50, 0x4E, 0x47};
  static const unsigned char kJpeg[3] = {0xFF, 0xD8, 0xFF};
  Picture picture;
  bool decoded = false;
  // Only half of the 8-byte PNG signature is compared here; libpng checks it in full when it reads
  // the header.
  if (size >= 8 && std::memcmp(bytes, kPng, 4) == 0) {
    decoded = DecodePng(bytes, size, &picture);
  } else if (size >= 3 && std::memcmp(bytes, kJpeg, 3) == 0) {
    decoded = DecodeJpeg(bytes, size, &picture);
  }
  if (!decoded) return E_FAIL;
  return MakeTexture(picture, texture) ? S_OK : E_FAIL;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, Format format, Pool pool, IDirect3DTexture9** texture) {
  if (device == nullptr) return E_INVALIDARG;
  return device->CreateTexture(width, height, levels, usage, format, pool, texture);
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, ImageFileFormat format, IDirect3DSurface9* surface, const void*,
                               const Rect* rect) {
  if (path == nullptr || surface == nullptr || format != ImageFileFormat::Jpeg) return E_INVALIDARG;
  Rect area{0, 0, static_cast<std::int32_t>(surface->Width()), static_cast<std::int32_t>(surface->Height())};
  if (rect != nullptr) {
    // right and bottom are exclusive, so they may equal the surface's size. Empty, reversed or
    // overhanging rectangles are refused before the file is opened, which leaves an existing file
    // as it was.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > area.right || rect->bottom > area.bottom) {
      return E_INVALIDARG;
    }
    area = *rect;
  }
  // Still needed without a rectangle, when the surface itself has a zero side.
  if (area.right <= area.left || area.bottom <= area.top) return E_INVALIDARG;

  // Paths may use the backslashes of the original file layout; only a
  // regular file (or a new one) is written.
  std::FILE* file = OpenFile(path, "wb");
  if (file == nullptr) return E_FAIL;
  // First pixel of the area: on a surface 800 wide, top 10 and left 20 give index 8020. The full
  // surface width is then passed as the stride.
  const Color* origin = surface->Pixels() + static_cast<std::size_t>(area.top) * surface->Width() + area.left;
  bool ok = EncodeJpeg(file, origin, surface->Width(), static_cast<std::uint32_t>(area.right - area.left),
                       static_cast<std::uint32_t>(area.bottom - area.top));
  // The call stands left of && ok so that it runs even after an earlier failure; the file is thus
  // closed on every path. Buffered data may reach the disk only now, so a full disk can first show
  // up in these steps.
  ok = std::fflush(file) == 0 && ok;
  ok = std::ferror(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok ? S_OK : E_FAIL;
}
