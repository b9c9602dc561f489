// Decoding and mixing: CPU time (every thread of the process) per second of
// mixed audio, with two looping music streams and four effects, all at
// 44.1 kHz stereo converted into a 48 kHz mix. The decoding threads run as
// in the program; the mix is pulled by the benchmark instead of a device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ogg_maker.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/wave_out_pumped.h"
#include "sound/vorbis_driver.h"
#include "sound/sound_sets.h"

namespace {

constexpr std::size_t kMixRate = 48000;

std::vector<std::uint8_t> Stream(long frames, float amplitude) {
  OggSpec spec;
  spec.rate = 44100;
  spec.channels = 2;
  spec.frames = frames;
  spec.amplitude = amplitude;
  return MakeOgg(spec);
}

void PumpOneSecond(PumpedWaveOutSink& sink) {
  std::size_t mixed = 0;
  while (mixed < kMixRate) {
    const std::size_t n = sink.PumpReady(std::min<std::size_t>(4096, kMixRate - mixed));
    if (n == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    mixed += n;
    sink.ClearMixed();
  }
}

void BM_DecodeAndMix(benchmark::State& state) {
  HeadlessBackend backend;
  PumpedWaveOutSink sink(kMixRate);
  SetWaveOutSink(&sink);
  const auto music = Stream(44100 * 8, 0.4f);
  const auto effect = Stream(44100 * 2, 0.2f);
  auto drivers = std::make_unique<VorbisDriver[]>(6);
  for (int i = 0; i < 6; ++i) {
    const auto& ogg = i < 2 ? music : effect;
    VorbisDriver& driver = drivers[i];
    driver.OpenMemory(ogg.data(), 0, static_cast<std::uint32_t>(ogg.size()));
    driver.Play();
    driver.SetLoopMode(1);  // effects loop too, so all six stay busy
    driver.SetLoopStart(i < 2 ? 44100 : 0);
    driver.Fade(0.0f, 0.8f, 2000);
  }
  PumpOneSecond(sink);  // past the start-up of the threads
  for (auto _ : state) PumpOneSecond(sink);
  state.SetLabel("per second of audio");
  for (int i = 0; i < 6; ++i) RequestStopAndJoin(drivers[i]);
  SetWaveOutSink(nullptr);
}
BENCHMARK(BM_DecodeAndMix)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The mixer alone: six voices of PCM at 44.1 kHz, one second of 48 kHz mix.
void BM_MixOnly(benchmark::State& state) {
  PumpedWaveOutSink sink(kMixRate);
  SetWaveOutSink(&sink);
  WaveFormat format;
  format.formatTag = WAVE_FORMAT_PCM;
  format.channels = 2;
  format.samplesPerSec = 44100;
  format.bitsPerSample = 16;
  format.blockAlign = 4;
  format.avgBytesPerSec = 4 * 44100;
  std::vector<std::int16_t> pcm(2 * 44100 + 4000);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  HWAVEOUT voices[6];
  WaveHeader headers[6];
  for (int v = 0; v < 6; ++v) {
    waveOutOpen(&voices[v], WAVE_MAPPER, &format, nullptr, 0, CALLBACK_FUNCTION);
  }
  std::vector<std::int16_t> out(2 * kMixRate);
  for (auto _ : state) {
    for (int v = 0; v < 6; ++v) {
      waveOutReset(voices[v]);
      headers[v] = WaveHeader{};
      headers[v].data = reinterpret_cast<char*>(pcm.data());
      headers[v].bufferLength = static_cast<std::uint32_t>(pcm.size() * 2);
      waveOutPrepareHeader(voices[v], &headers[v], sizeof headers[v]);
      waveOutWrite(voices[v], &headers[v], sizeof headers[v]);
    }
    MixWaveOut(out.data(), kMixRate);
    benchmark::DoNotOptimize(out.data());
  }
  for (int v = 0; v < 6; ++v) {
    waveOutReset(voices[v]);
    waveOutUnprepareHeader(voices[v], &headers[v], sizeof headers[v]);
    waveOutClose(voices[v]);
  }
  SetWaveOutSink(nullptr);
}
BENCHMARK(BM_MixOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
