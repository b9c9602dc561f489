#include "platform/sdl/wave_out_sdl.h"

#include <SDL.h>

#include <cstdlib>

namespace {

// 43 ms at 48 kHz: a sound starts at most that much after it is asked for
// (a held menu sound at the next callback). Each callback is a wake-up of
// the audio thread, which costs more than mixing its frames: half as many
// as with 1024 frames.
constexpr int kFramesPerCallback = 2048;

void MixCallback(void* /*userdata*/, Uint8* stream, int length) {
  MixWaveOut(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 4);
}

SdlWaveOutSink* programSink = nullptr;

void CloseProgramSink() {
  if (programSink == nullptr) return;
  SetWaveOutSink(nullptr);
  programSink->Close();
}

}  // namespace

SdlWaveOutSink::~SdlWaveOutSink() { Close(); }

bool SdlWaveOutSink::Available() const {
  // A second copy of the program only shows its message and ends: it must
  // not have an audio thread running while the message box forks its
  // helper process, so the device waits for its first user.
  std::call_once(firstUse_, [this] {
    if (device_ == 0) const_cast<SdlWaveOutSink*>(this)->Open();
  });
  return device_ != 0;
}

bool SdlWaveOutSink::Open() {
  if (device_ != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(sampleRate_);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kFramesPerCallback;
  wanted.callback = MixCallback;
  SDL_AudioSpec obtained{};
  // No allowed changes: SDL converts to whatever the hardware takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = device;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SdlWaveOutSink::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void InstallSdlWaveOutSink() {
  if (programSink != nullptr) return;
  programSink = new SdlWaveOutSink;  // lives until exit; closed by CloseProgramSink
  SetWaveOutSink(programSink);
  std::atexit(CloseProgramSink);
}
