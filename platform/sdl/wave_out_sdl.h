// The wave-out sink of the program: one SDL audio device, stereo signed
// 16-bit, whose callback pulls the mix.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/wave_out.h"

class SdlWaveOutSink : public WaveOutSink {
 public:
  SdlWaveOutSink() = default;
  ~SdlWaveOutSink() override;
  SdlWaveOutSink(const SdlWaveOutSink&) = delete;
  SdlWaveOutSink& operator=(const SdlWaveOutSink&) = delete;

  // Opens the default output at 48 kHz stereo; false (and no output) when
  // no audio device can be opened.
  bool Open();
  // Stops the callback and closes the device.
  void Close();

  // The first call opens the device when it is not open yet (only once: a
  // failed open is not tried again), so that a program that never plays a
  // sound opens no device and starts no audio thread.
  bool Available() const override;
  std::uint32_t SampleRate() const override { return sampleRate_; }

 private:
  std::uint32_t device_ = 0;
  std::uint32_t sampleRate_ = 48000;
  mutable std::once_flag firstUse_;
};

// Installs the program's sink for wave-out; its device opens when the first
// sound asks for it. Without an audio device the device count is 0. The
// device is closed at exit.
void InstallSdlWaveOutSink();
