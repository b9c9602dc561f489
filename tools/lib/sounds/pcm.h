// Rendered sound: interleaved float samples -1..1, at 44,100 Hz unless said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::sounds {

inline constexpr int kSampleRate = 44100;

struct Pcm {
  int channels = 1;
  std::vector<float> samples;  // frames * channels, interleaved
  int rate = kSampleRate;

  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

}  // namespace lumo::sounds
