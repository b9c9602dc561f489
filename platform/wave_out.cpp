#include "platform/wave_out.h"

#include <SDL_audio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

// One opened device. Every field is guarded by the mixer's mutex.
struct WaveOutVoice {
  WaveFormat format;
  WaveOutProc callback = nullptr;
  std::uintptr_t instance = 0;
  std::deque<WaveHeader*> queue;
  std::uint32_t frontOffset = 0;  // bytes of queue.front() already pulled
  bool paused = false;
  std::uint64_t position = 0;  // bytes pulled since the open or the last reset

  // Rate conversion by linear interpolation between the source frame in
  // play (current) and the one after it (next). step and phase are source
  // frames in 32.32 fixed point: step per mix frame, phase past current.
  std::uint64_t step = 0;
  std::uint64_t phase = 0;
  bool haveCurrent = false;
  bool haveNext = false;
  std::int32_t current[2] = {0, 0};
  std::int32_t next[2] = {0, 0};

  // More than two channels: left and right as weighted sums of the source
  // channels (16.16 fixed point, in the source's channel order).
  std::int32_t mixDown[2][8] = {};
};

namespace {

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
constexpr std::uint32_t kDefaultRate = 48000;
constexpr std::uint32_t kMaxRate = 384000;
constexpr std::uint16_t kMaxChannels = 8;

struct Mixer {
  std::mutex mutex;
  WaveOutSink* sink = nullptr;
  std::uint32_t rate = kDefaultRate;
  std::vector<WaveOutVoice*> voices;
  std::vector<std::int32_t> accumulator;
};

// Never destroyed: a sink thread may still mix while the process exits.
Mixer& GetMixer() {
  static Mixer* mixer = new Mixer;
  return *mixer;
}

// Where each channel of a stream in the Vorbis order goes in SDL's channel
// order, for SDL's layout of `sdlChannels`. SDL's three- and five-channel
// layouts have no centre (2.1 is FL FR LFE, 4.1 is FL FR LFE BL BR), so those
// streams are placed in its 5.1 layout with the missing channels silent.
//   Vorbis                         SDL
//   3: L C R                       6: FL FR FC LFE SL SR
//   4: FL FR RL RR                 4: FL FR BL BR
//   5: FL C FR RL RR               6
//   6: FL C FR RL RR LFE           6
//   7: FL C FR SL SR RC LFE        7: FL FR FC LFE BC SL SR
//   8: FL C FR SL SR RL RR LFE     8: FL FR FC LFE BL BR SL SR
struct ChannelPlacement {
  int sdlChannels;
  int slot[8];
};
constexpr ChannelPlacement kPlacements[] = {
    {6, {0, 2, 1}},
    {4, {0, 1, 2, 3}},
    {6, {0, 2, 1, 4, 5}},
    {6, {0, 2, 1, 4, 5, 3}},
    {7, {0, 2, 1, 5, 6, 4, 3}},
    {8, {0, 2, 1, 6, 7, 4, 5, 3}},
};

// The weights of a stream of 3 to 8 channels, taken from SDL's own
// conversion to stereo: each channel alone at full scale, put in SDL's
// order, gives its column. SDL scales each output so that its weights sum to
// 1 (full scale on every channel never clips); the silent slots of the 3-
// and 5-channel placements are left out of that sum by the same rule.
bool BuildMixDown(std::uint16_t channels, std::int32_t (&mixDown)[2][8]) {
  if (channels < 3 || channels > 8) return false;
  const ChannelPlacement& placement = kPlacements[channels - 3];
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, static_cast<Uint8>(placement.sdlChannels), 48000, AUDIO_F32SYS, 2,
                        48000) < 0) {
    return false;
  }
  const int frameFloats = placement.sdlChannels;
  std::vector<float> buffer(static_cast<std::size_t>(channels * frameFloats * std::max(cvt.len_mult, 1)), 0.0f);
  for (int c = 0; c < channels; ++c) buffer[static_cast<std::size_t>(c * frameFloats + placement.slot[c])] = 1.0f;
  if (cvt.needed != 0) {
    cvt.buf = reinterpret_cast<Uint8*>(buffer.data());
    cvt.len = static_cast<int>(channels * frameFloats * sizeof(float));
    if (SDL_ConvertAudio(&cvt) < 0 || cvt.len_cvt != static_cast<int>(channels * 2 * sizeof(float))) return false;
  }
  for (int side = 0; side < 2; ++side) {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c) sum += buffer[static_cast<std::size_t>(2 * c + side)];
    if (!(sum > 0.0)) return false;
    for (int c = 0; c < channels; ++c) {
      mixDown[side][c] = static_cast<std::int32_t>(std::lround(buffer[static_cast<std::size_t>(2 * c + side)] / sum * 65536.0));
    }
  }
  return true;
}

bool IsOpen(const Mixer& mixer, HWAVEOUT device) {
  return device != nullptr && std::find(mixer.voices.begin(), mixer.voices.end(), device) != mixer.voices.end();
}

void Notify(WaveOutVoice& voice, std::uint32_t message, std::uintptr_t param1) {
  if (voice.callback != nullptr) voice.callback(&voice, message, voice.instance, param1, 0);
}

void ReturnDone(WaveOutVoice& voice, WaveHeader* header) {
  header->flags = (header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
  Notify(voice, WOM_DONE, reinterpret_cast<std::uintptr_t>(header));
}

void ClearConversion(WaveOutVoice& voice) {
  voice.phase = 0;
  voice.haveCurrent = false;
  voice.haveNext = false;
}

// Takes the next source frame as a stereo pair. A header is returned done as
// soon as its last whole frame has been taken (a trailing partial frame is
// never played).
bool PullFrame(WaveOutVoice& voice, std::int32_t frame[2]) {
  const std::uint32_t frameBytes = voice.format.blockAlign;
  while (!voice.queue.empty()) {
    WaveHeader* header = voice.queue.front();
    if (header->bufferLength - voice.frontOffset < frameBytes) {
      voice.queue.pop_front();
      voice.frontOffset = 0;
      ReturnDone(voice, header);
      continue;
    }
    const char* bytes = header->data + voice.frontOffset;
    const std::uint16_t channels = voice.format.channels;
    if (channels <= 2) {
      std::int16_t left;
      std::int16_t right;
      std::memcpy(&left, bytes, 2);
      if (channels == 2) {
        std::memcpy(&right, bytes + 2, 2);
      } else {
        right = left;
      }
      frame[0] = left;
      frame[1] = right;
    } else {
      std::int64_t left = 0;
      std::int64_t right = 0;
      for (std::uint16_t c = 0; c < channels; ++c) {
        std::int16_t sample;
        std::memcpy(&sample, bytes + 2 * c, 2);
        left += std::int64_t{voice.mixDown[0][c]} * sample;
        right += std::int64_t{voice.mixDown[1][c]} * sample;
      }
      frame[0] = static_cast<std::int32_t>((left + 32768) >> 16);
      frame[1] = static_cast<std::int32_t>((right + 32768) >> 16);
    }
    voice.frontOffset += frameBytes;
    voice.position += frameBytes;
    if (header->bufferLength - voice.frontOffset < frameBytes) {
      voice.queue.pop_front();
      voice.frontOffset = 0;
      ReturnDone(voice, header);
    }
    return true;
  }
  return false;
}

void MixVoice(WaveOutVoice& voice, std::int32_t* accumulator, std::size_t frames) {
  // Nothing queued and nothing in play (a held or finished sound): every
  // frame would find nothing to pull and add silence.
  if (voice.queue.empty() && !voice.haveCurrent && !voice.haveNext) {
    if (frames > 0) voice.phase = 0;
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    while (voice.phase >= kOne) {
      voice.phase -= kOne;
      if (voice.haveNext) {
        voice.current[0] = voice.next[0];
        voice.current[1] = voice.next[1];
        voice.haveNext = false;
        voice.haveCurrent = true;
      } else if (voice.haveCurrent) {
        voice.haveCurrent = false;
      } else {
        std::int32_t skipped[2];
        if (!PullFrame(voice, skipped)) {
          voice.phase = 0;
          break;
        }
      }
    }
    if (!voice.haveCurrent) {
      if (!PullFrame(voice, voice.current)) {
        voice.phase = 0;  // nothing queued: silence, and the voice waits
        continue;
      }
      voice.haveCurrent = true;
    }
    std::int32_t left = voice.current[0];
    std::int32_t right = voice.current[1];
    if (voice.phase != 0) {
      if (!voice.haveNext) voice.haveNext = PullFrame(voice, voice.next);
      if (voice.haveNext) {
        const std::int64_t fraction = static_cast<std::int64_t>(voice.phase >> 16);  // 0..65535
        left += static_cast<std::int32_t>(((voice.next[0] - voice.current[0]) * fraction) >> 16);
        right += static_cast<std::int32_t>(((voice.next[1] - voice.current[1]) * fraction) >> 16);
      }
    }
    accumulator[2 * i] += left;
    accumulator[2 * i + 1] += right;
    voice.phase += voice.step;
  }
}

std::size_t QueuedSourceFrames(const WaveOutVoice& voice) {
  std::uint64_t bytes = 0;
  for (const WaveHeader* header : voice.queue) bytes += header->bufferLength;
  bytes -= voice.frontOffset;
  return static_cast<std::size_t>(bytes / voice.format.blockAlign);
}

bool ValidHeader(const WaveHeader* header, std::uint32_t headerSize) {
  return header != nullptr && headerSize == sizeof(WaveHeader) && header->data != nullptr;
}

// The sink is asked whether it can play outside the mixer's lock: the first
// question may open the output, whose thread mixes under that lock.
WaveOutSink* CurrentSink() {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  return mixer.sink;
}

}  // namespace

std::uint32_t waveOutGetNumDevs() {
  WaveOutSink* sink = CurrentSink();
  return sink != nullptr && sink->Available() ? 1 : 0;
}

MMRESULT waveOutOpen(HWAVEOUT* device, std::uint32_t deviceId, const WaveFormat* format, WaveOutProc callback,
                     std::uintptr_t instance, std::uint32_t flags) {
  if (device == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  *device = nullptr;
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (callback != nullptr && (flags & CALLBACK_FUNCTION) == 0) return MMSYSERR_INVALPARAM;
  if (format->formatTag != WAVE_FORMAT_PCM || format->bitsPerSample != 16 || format->channels == 0 ||
      format->channels > kMaxChannels || format->samplesPerSec == 0 || format->samplesPerSec > kMaxRate ||
      format->blockAlign != format->channels * 2) {
    return WAVERR_BADFORMAT;
  }
  WaveOutSink* sink = CurrentSink();
  if (sink == nullptr || !sink->Available()) return MMSYSERR_NODRIVER;
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (mixer.sink != sink) return MMSYSERR_NODRIVER;
  std::int32_t mixDown[2][8] = {};
  if (format->channels > 2 && !BuildMixDown(format->channels, mixDown)) return WAVERR_BADFORMAT;
  auto* voice = new WaveOutVoice;
  std::memcpy(voice->mixDown, mixDown, sizeof mixDown);
  voice->format = *format;
  voice->callback = callback;
  voice->instance = instance;
  voice->step = (std::uint64_t{format->samplesPerSec} << 32) / mixer.rate;
  mixer.voices.push_back(voice);
  *device = voice;
  Notify(*voice, WOM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  if (!device->queue.empty()) return WAVERR_STILLPLAYING;
  Notify(*device, WOM_CLOSE, 0);
  mixer.voices.erase(std::find(mixer.voices.begin(), mixer.voices.end(), device));
  delete device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WaveHeader* header, std::uint32_t headerSize) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  header->flags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WaveHeader* header, std::uint32_t headerSize) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize != sizeof(WaveHeader)) return MMSYSERR_INVALPARAM;
  if ((header->flags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->flags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WaveHeader* header, std::uint32_t headerSize) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  if ((header->flags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if ((header->flags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
  device->queue.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  device->paused = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  device->paused = false;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  while (!device->queue.empty()) {
    WaveHeader* header = device->queue.front();
    device->queue.pop_front();
    ReturnDone(*device, header);
  }
  device->frontOffset = 0;
  device->position = 0;
  ClearConversion(*device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, WaveTime* time, std::uint32_t timeSize) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  if (!IsOpen(mixer, device)) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || timeSize != sizeof(WaveTime)) return MMSYSERR_INVALPARAM;
  time->type = TIME_BYTES;
  time->bytes = static_cast<std::uint32_t>(device->position);
  return MMSYSERR_NOERROR;
}

void SetWaveOutSink(WaveOutSink* sink) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  mixer.sink = sink;
  mixer.rate = sink != nullptr && sink->SampleRate() != 0 ? sink->SampleRate() : kDefaultRate;
}

void MixWaveOut(std::int16_t* out, std::size_t frames) {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  mixer.accumulator.assign(frames * 2, 0);
  for (WaveOutVoice* voice : mixer.voices) {
    if (!voice->paused) MixVoice(*voice, mixer.accumulator.data(), frames);
  }
  for (std::size_t i = 0; i < frames * 2; ++i) {
    const std::int32_t sum = mixer.accumulator[i];
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                                                std::numeric_limits<std::int16_t>::max()));
  }
}

std::size_t WaveOutFramesReady() {
  Mixer& mixer = GetMixer();
  std::lock_guard lock(mixer.mutex);
  std::size_t ready = std::numeric_limits<std::size_t>::max();
  bool any = false;
  for (const WaveOutVoice* voice : mixer.voices) {
    if (voice->paused) continue;
    any = true;
    const std::uint64_t source = QueuedSourceFrames(*voice);
    std::uint64_t frames = (source << 32) / voice->step;
    if (voice->step != kOne && frames > 0) --frames;  // the interpolation looks one frame ahead
    ready = std::min<std::size_t>(ready, static_cast<std::size_t>(frames));
  }
  return any ? ready : 0;
}
