// Short Ogg Vorbis streams of tones or noise for the tests and benchmarks,
// encoded by the content tools' encoder, and their decoded samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OggSpec {
  int rate = 48000;
  int channels = 2;
  long frames = 24000;
  float amplitude = 0.5f;
  bool noise = false;    // white noise instead of two tones: large packets
  float quality = 0.4f;  // the encoder's VBR quality, -0.1..1
  std::vector<std::string> comments;  // "KEY=value" strings
};

std::vector<std::uint8_t> MakeOgg(const OggSpec& spec);
// A stereo 48 kHz stream of frames frames.
std::vector<std::uint8_t> MakeOgg(long frames, float amplitude = 0.5f, std::vector<std::string> comments = {});

// The same stream with every audio page cut into pages of one lacing segment
// each and a page missing before each of them: the decoder reports a gap at
// every page and loses every packet longer than one segment.
std::vector<std::uint8_t> WithGapsEverywhere(const std::vector<std::uint8_t>& ogg);

// Interleaved 16-bit samples of the stream from sample fromFrame to its end,
// decoded as the driver decodes (after a seek when fromFrame > 0).
std::vector<std::int16_t> DecodeOgg(const std::vector<std::uint8_t>& ogg, long fromFrame = 0);
