// The wave-out sink of the program: one SDL audio device, stereo signed
// 16-bit, whose callback pulls the mix.
#pragma once

#include <cstdint>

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

  bool Available() const override { return device_ != 0; }
  std::uint32_t SampleRate() const override { return sampleRate_; }

 private:
  std::uint32_t device_ = 0;
  std::uint32_t sampleRate_ = 48000;
};

// Opens the program's sink and installs it for wave-out; without an audio
// device nothing is installed and the device count stays 0. The device is
// closed at exit.
bool InstallSdlWaveOutSink();
