// Short Ogg Vorbis streams made in the test, and their decoded samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OggSpec {
  int rate = 48000;
  int channels = 2;
  long frames = 24000;
  float amplitude = 0.5f;
  std::vector<std::string> comments;  // "KEY=value" strings
};

std::vector<std::uint8_t> MakeOgg(const OggSpec& spec);
// A stereo 48 kHz stream of frames frames.
std::vector<std::uint8_t> MakeOgg(long frames, float amplitude = 0.5f, std::vector<std::string> comments = {});

// Interleaved 16-bit samples of the stream from sample fromFrame to its end,
// decoded as the driver decodes (after a seek when fromFrame > 0).
std::vector<std::int16_t> DecodeOgg(const std::vector<std::uint8_t>& ogg, long fromFrame = 0);
