/*
 * Appends newly mixed stereo frames to one growing sample buffer, two samples per frame, leaving
 * the earlier ones in place.
 */
#include "platform/headless/wave_out_pumped.h"

#include <algorithm>

void PumpedWaveOutSink::Pump(std::size_t frames) {
  const std::size_t start = mixed_.size();
  mixed_.resize(start + frames * 2);
  MixWaveOut(mixed_.data() + start, frames);
}

std::size_t PumpedWaveOutSink::PumpReady(std::size_t maxFrames) {
  const std::size_t frames = std::min(maxFrames, WaveOutFramesReady());
  if (frames > 0) Pump(frames);
  return frames;
}
