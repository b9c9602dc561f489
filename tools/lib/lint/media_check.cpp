/*
 * Proves that pictures and sounds in memory decode, by decoding them to the end and keeping only
 * their measurements. DecodePicture chooses libpng or libjpeg by the leading bytes, and DecodeOgg
 * feeds vorbisfile through callbacks over a MemoryStream. Each path returns false with a text in
 * error on failure and releases its decoder before leaving. The caller's buffer is only read and
 * must stay valid during the call.
 */
#include "media_check.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

namespace {

// Pictures past this size are refused before decoding.
constexpr std::uint32_t kMaxSide = 8192;

bool DecodePng(const std::uint8_t* data, std::size_t size, PictureInfo* info, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data, size) == 0) {
    *error = std::string("PNG does not decode: ") + image.message;
    return false;
  }
  // Only the header has been read so far, so an oversized picture is refused before its pixels are
  // allocated. At 8192x8192 they take 256 MiB.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    *error = "PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " is out of bounds";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, which must therefore be set first. RGBA takes 4 bytes a
  // pixel.
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    *error = std::string("PNG does not decode: ") + image.message;
    png_image_free(&image);
    return false;
  }
  info->width = image.width;
  info->height = image.height;
  return true;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, which OnJpegError
// casts to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// An error_exit handler must not return to libjpeg, and the default one ends the process. This one
// saves the message and jumps back into DecodeJpeg.
void OnJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, PictureInfo* info, std::string* error) {
  jpeg_decompress_struct decoder;
  JpegError failure;
  decoder.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnJpegError;
  failure.manager.emit_message = OnJpegMessage;
  std::vector<std::uint8_t> row;
  // Gives 0 when first passed; an error in a libjpeg call below comes back here with 1.
  if (setjmp(failure.jump) != 0) {
    *error = std::string("JPEG does not decode: ") + failure.message;
    jpeg_destroy_decompress(&decoder);
    return false;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
  jpeg_read_header(&decoder, TRUE);
  if (decoder.image_width > kMaxSide || decoder.image_height > kMaxSide) {
    *error = "JPEG is out of bounds";
    jpeg_destroy_decompress(&decoder);
    return false;
  }
  jpeg_start_decompress(&decoder);
  row.resize(static_cast<std::size_t>(decoder.output_width) * decoder.output_components);
  // Every line overwrites the same row, since only the decoding matters. jpeg_read_scanlines
  // advances output_scanline, which ends the loop.
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&decoder, rows, 1);
  }
  info->width = decoder.output_width;
  info->height = decoder.output_height;
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return true;
}

// A read position in a borrowed buffer. `at` never exceeds `size`, so the subtraction in
// ReadStream cannot wrap.
struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

// Follows fread: copies what is left at most and returns whole items, 0 at the end.
std::size_t ReadStream(void* buffer, std::size_t size, std::size_t count, void* source) {
  auto* s = static_cast<MemoryStream*>(source);
  const std::size_t n = std::min(size * count, s->size - s->at);
  std::memcpy(buffer, s->data + s->at, n);
  s->at += n;
  return size == 0 ? 0 : n / size;
}

int SeekStream(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<MemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at)
                                                                  : static_cast<ogg_int64_t>(s->size);
  const ogg_int64_t target = base + offset;
  // A target equal to the size is allowed, because vorbisfile seeks to the end to find the length.
  // A refused seek leaves the position as it was.
  if (target < 0 || target > static_cast<ogg_int64_t>(s->size)) return -1;
  s->at = static_cast<std::size_t>(target);
  return 0;
}

long TellStream(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->at); }

}  // namespace

bool DecodePicture(const std::uint8_t* data, std::size_t size, PictureInfo* info, std::string* error) {
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  static const std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  if (size >= 8 && std::memcmp(data, kPng, 4) == 0) return DecodePng(data, size, info, error);
  if (size >= 3 && std::memcmp(data, kJpeg, 3) == 0) return DecodeJpeg(data, size, info, error);
  *error = "neither PNG nor JPEG";
  return false;
}

bool DecodeOgg(const std::uint8_t* data, std::size_t size, OggInfo* info, std::string* error) {
  MemoryStream stream{data, size, 0};
  // The null entry is the close callback: ov_clear then leaves the buffer to its owner.
  const ov_callbacks callbacks = {ReadStream, SeekStream, nullptr, TellStream};
  OggVorbis_File file;
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) {
    *error = "not an Ogg Vorbis stream";
    return false;
  }
  info->streams = static_cast<int>(ov_streams(&file));
  const vorbis_info* vi = ov_info(&file, -1);
  info->channels = vi != nullptr ? vi->channels : 0;
  info->rate = vi != nullptr ? vi->rate : 0;
  info->samples = ov_pcm_total(&file, -1);
  char buffer[8192];
  int section = 0;
  std::int64_t decoded = 0;
  // Reads through the whole stream, so damage after a good header is found too. ov_read gives a
  // byte count, 0 at the end or a negative error.
  for (;;) {
    const long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      *error = "the stream does not decode (error " + std::to_string(n) + ")";
      ov_clear(&file);
      return false;
    }
    // Output is 16-bit, so 4096 bytes of stereo are 4096 / (2 * 2) = 1024 samples per channel.
    decoded += n / (2 * (info->channels > 0 ? info->channels : 1));
  }
  ov_clear(&file);
  if (info->samples <= 0 || decoded == 0) {
    *error = "the stream holds no samples";
    return false;
  }
  return true;
}
