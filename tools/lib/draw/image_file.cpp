/*
 * Encodes a canvas as PNG or JPEG straight into a newly created or truncated file. Each writer
 * opens the file, converts the canvas to bytes, runs the library and finally closes the file with
 * a check for write errors. Both libraries report errors by longjmp, which the writers catch with
 * setjmp, free the encoder and rethrow as an exception.
 */
#include "image_file.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace lumo::draw {

namespace {

// The destructor closes the file when an exception leaves a writer; a successful path ends with
// Close.
struct File {
  explicit File(const std::string& path) : f(std::fopen(path.c_str(), "wb")) {
    if (!f) throw std::runtime_error("cannot write " + path);
  }
  ~File() {
    if (f) std::fclose(f);
  }
  void Close(const std::string& path) {
    // Read before fclose, after which the stream can't be used. Closing flushes buffered data, so
    // its result counts too.
    bool bad = std::ferror(f) != 0;
    bad = std::fclose(f) != 0 || bad;
    // Keeps the destructor from closing the stream again.
    f = nullptr;
    if (bad) throw std::runtime_error("error writing " + path);
  }
  std::FILE* f;
};

}  // namespace

void WritePng(const std::string& path, const Canvas& canvas, PngKind kind, int compression) {
  File file(path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // If png is null then info is too, so one test covers both failures.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng could not start");
  }
  int channels = kind == PngKind::Rgba ? 4 : 3;
  // The buffers are built before setjmp so that a longjmp doesn't skip their destructors. The row
  // pointers point into bytes, which must stay unchanged until the image is written.
  std::vector<std::uint8_t> bytes = kind == PngKind::Rgba ? canvas.ToRgba8() : canvas.ToRgb8();
  std::vector<png_bytep> rows(canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y)
    rows[y] = bytes.data() + static_cast<std::size_t>(y) * canvas.Width() * channels;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed on " + path);
  }
  png_init_io(png, file.f);
  png_set_compression_level(png, compression);
  png_set_IHDR(png, info, canvas.Width(), canvas.Height(), 8,
               kind == PngKind::Rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  file.Close(path);
}

namespace {

// The manager must stay the first member: OnJpegError casts its address back to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which exits the process; an error_exit handler must not
// return.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

}  // namespace

void WriteJpeg(const std::string& path, const Canvas& canvas, int quality) {
  File file(path);
  std::vector<std::uint8_t> bytes = canvas.ToRgb8();
  jpeg_compress_struct info{};
  JpegError error{};
  // Installed before jpeg_create_compress, which can itself report an error.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    throw std::runtime_error("libjpeg failed on " + path);
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file.f);
  info.image_width = static_cast<JDIMENSION>(canvas.Width());
  info.image_height = static_cast<JDIMENSION>(canvas.Height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs the input colour space set first, and resets the quality tables, so jpeg_set_quality
  // follows.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // The library advances next_scanline as it accepts rows, which ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = bytes.data() + static_cast<std::size_t>(info.next_scanline) * canvas.Width() * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  file.Close(path);
}

}  // namespace lumo::draw
