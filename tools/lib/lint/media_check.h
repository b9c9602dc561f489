// Decoding checks of the media inside archive entries: pictures (PNG, JPEG)
// and Ogg Vorbis streams, from memory.
#pragma once

#include <cstdint>
#include <string>

struct PictureInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Decodes the whole picture; false with a reason when it is not a PNG or JPEG
// or does not decode.
bool DecodePicture(const std::uint8_t* data, std::size_t size, PictureInfo* info, std::string* error);

struct OggInfo {
  int channels = 0;
  long rate = 0;
  std::int64_t samples = 0;  // PCM sample frames
  int streams = 0;           // logical bitstreams
};

// Decodes the whole stream; false with a reason when it does not.
bool DecodeOgg(const std::uint8_t* data, std::size_t size, OggInfo* info, std::string* error);
