// Ogg Vorbis encoding with libvorbisenc, for the content tools, the tests and
// the benchmarks: one logical stream, VBR, the stream's length exactly the
// frames given (the last granule position), so loop points counted in samples
// stay where they were rendered.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pcm.h"

namespace lumo::sounds {

struct OggSettings {
  float quality = 0.2f;               // libvorbis VBR quality, -0.1..1
  std::vector<std::string> comments;  // written as they stand: "KEY=value", or a bare word
};

// Throws std::runtime_error when libvorbisenc refuses the channels, rate or
// quality. The serial number is fixed, so the same samples give the same bytes.
std::vector<std::uint8_t> EncodeOggVorbis(const Pcm& pcm, const OggSettings& settings);
// The same with comments written as KEY=value.
std::vector<std::uint8_t> EncodeOggVorbis(const Pcm& pcm, float quality,
                                          const std::vector<std::pair<std::string, std::string>>& comments = {});
// Throws std::runtime_error when the file cannot be written.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace lumo::sounds
