// A wave-out sink without real time: nothing plays until the test pumps it,
// and every mixed frame is kept for the test to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wave_out.h"

class PumpedWaveOutSink : public WaveOutSink {
 public:
  explicit PumpedWaveOutSink(std::uint32_t sampleRate = 48000) : sampleRate_(sampleRate) {}

  bool Available() const override { return available_; }
  std::uint32_t SampleRate() const override { return sampleRate_; }
  // A sink that reports no output: the device count becomes 0.
  void SetAvailable(bool available) { available_ = available; }

  // Mixes frames stereo frames on the calling thread and appends them to the
  // kept samples.
  void Pump(std::size_t frames);
  // Mixes only what every running voice has queued (at most maxFrames);
  // returns the frames mixed.
  std::size_t PumpReady(std::size_t maxFrames);

  // Interleaved left, right.
  const std::vector<std::int16_t>& Mixed() const { return mixed_; }
  std::size_t MixedFrames() const { return mixed_.size() / 2; }
  void ClearMixed() { mixed_.clear(); }

 private:
  std::uint32_t sampleRate_;
  bool available_ = true;
  std::vector<std::int16_t> mixed_;
};
