// Small Ogg Vorbis streams for fixtures: a quiet mono tone of a given length,
// encoded by the content tools' encoder.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "ogg_writer.h"

inline std::vector<std::uint8_t> EncodeTone(long samples, long rate = 44100) {
  lumo::sounds::Pcm pcm;
  pcm.rate = static_cast<int>(rate);
  for (long i = 0; i < samples; ++i) pcm.samples.push_back(0.1f * std::sin(static_cast<float>(i) * 0.05f));
  return lumo::sounds::EncodeOggVorbis(pcm, 0.1f);
}
