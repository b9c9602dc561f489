// Ogg Vorbis encoding with libvorbisenc: one logical stream, VBR, the stream's
// length exactly the frames given (the last granule position), so loop points
// counted in samples stay where they were rendered.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pcm.h"

namespace lumo::sounds {

// quality: libvorbis VBR quality -0.1..1. Comments are written as KEY=value.
std::vector<std::uint8_t> EncodeOggVorbis(const Pcm& pcm, float quality,
                                          const std::vector<std::pair<std::string, std::string>>& comments = {});
// Throws std::runtime_error when the file cannot be written.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace lumo::sounds
