#include "platform/wave_out.h"

#include <algorithm>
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
    std::int16_t left;
    std::int16_t right;
    std::memcpy(&left, bytes, 2);
    if (voice.format.channels >= 2) {
      std::memcpy(&right, bytes + 2, 2);
    } else {
      right = left;
    }
    frame[0] = left;
    frame[1] = right;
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

// The sink in force when it can play, else null. Asked outside the mixer's
// lock: a sink's first use may open its device and start the device's audio
// thread, whose callback takes the mixer's lock while the device holds its
// own lock, so taking the device's lock under the mixer's could deadlock.
WaveOutSink* AvailableSink(Mixer& mixer) {
  WaveOutSink* sink = nullptr;
  {
    std::lock_guard lock(mixer.mutex);
    sink = mixer.sink;
  }
  return sink != nullptr && sink->Available() ? sink : nullptr;
}

}  // namespace

std::uint32_t waveOutGetNumDevs() { return AvailableSink(GetMixer()) != nullptr ? 1 : 0; }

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
  Mixer& mixer = GetMixer();
  WaveOutSink* sink = AvailableSink(mixer);
  std::lock_guard lock(mixer.mutex);
  if (sink == nullptr || mixer.sink != sink) return MMSYSERR_NODRIVER;
  auto* voice = new WaveOutVoice;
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
