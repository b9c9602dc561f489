/*
 * Synthesises mono clips from an entry number: babbled voices, three effects and four menu sounds.
 * Each renderer rejects a number outside its range, sizes a buffer, fills it, then calls FadeEdges
 * and Normalise in that order, so the peak is measured on the faded signal. Voices are built
 * sample by sample from harmonics and filtered noise, while the chime and menu sounds go through
 * RenderNotes in stereo and are folded to mono. Random choices are seeded from the entry alone.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "sound_bank.h"
#include "synth.h"

namespace lumo::sounds {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

struct Formants {
  float f1, f2, f3;
};
// Japanese vowels a, i, u, e, o: first three formants in Hz.
constexpr Formants kVowels[5] = {
    {800, 1200, 2500}, {300, 2300, 3000}, {350, 1300, 2400}, {500, 1900, 2600}, {500, 850, 2500}};

enum class Consonant { None, K, S, T, N, H, M, R };

// Peaks at 1 on the centre and drops to one half a bandwidth away: with centre 800 and bandwidth
// 90, 890 Hz gives 1 / (1 + 1) = 0.5.
float Resonance(float hz, float centre, float bandwidth) {
  float d = (hz - centre) / bandwidth;
  return 1.0f / (1.0f + d * d);
}

// Indexes samples by frame, so it expects mono. The first and last samples become exactly 0; in a
// clip shorter than twice `frames` the two ramps overlap and both gains apply.
void FadeEdges(Pcm& pcm, std::size_t frames) {
  std::size_t n = pcm.Frames();
  for (std::size_t i = 0; i < std::min(frames, n); ++i) {
    float g = static_cast<float>(i) / frames;
    pcm.samples[i] *= g;
    pcm.samples[n - 1 - i] *= g;
  }
}

void Normalise(Pcm& pcm, float peak) {
  float max = 0.0f;
  for (float s : pcm.samples) max = std::max(max, std::fabs(s));
  if (max > 0.0f)
    for (float& s : pcm.samples) s *= peak / max;
}

}  // namespace

Pcm RenderVoice(int entry) {
  if (entry < 1 || entry > 99) throw std::out_of_range("voice entry outside 1..99");
  // The odd multiplier keeps the state nonzero for entries 1..99; the xorshift steps below could
  // not leave a zero state.
  std::uint32_t h = static_cast<std::uint32_t>(entry) * 2654435761u;
  auto next = [&h]() {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return h;
  };
  // Four speakers by entry: two higher, two lower voices.
  static const float kPitch[4] = {230.0f, 185.0f, 140.0f, 260.0f};
  static const float kFormantScale[4] = {1.12f, 1.05f, 0.92f, 1.16f};
  const float basePitch = kPitch[entry % 4];
  const float scale = kFormantScale[entry % 4];
  const int syllables = 2 + static_cast<int>(next() % 6);  // 2..7
  const bool question = next() % 4 == 0;

  struct Syllable {
    Consonant consonant;
    int vowel;
    float length;  // seconds
  };
  std::vector<Syllable> plan;
  float total = 0.05f;
  for (int i = 0; i < syllables; ++i) {
    // Braces evaluate left to right, so the three draws happen in a fixed order. Lengths run from
    // 0.11 to 0.169 s, and the final syllable is drawn out by 0.08 s more.
    Syllable s{static_cast<Consonant>(next() % 8), static_cast<int>(next() % 5), 0.11f + (next() % 60) / 1000.0f};
    if (i == syllables - 1) s.length += 0.08f;
    plan.push_back(s);
    total += s.length;
  }
  // Seven syllables of 0.169 s with the lead-in, the longer ending and this tail make about 1.39
  // s, within the 1.5 s cap.
  total = std::min(total + 0.08f, 1.5f);
  Pcm pcm{1, std::vector<float>(static_cast<std::size_t>(total * kSampleRate), 0.0f)};
  Noise noise(static_cast<std::uint32_t>(entry) * 977u);
  Biquad hiss = Biquad::BandPass(5200.0f, 1.2f);
  Biquad burst = Biquad::BandPass(2200.0f, 0.9f);

  double phase = 0.0;
  std::size_t at = static_cast<std::size_t>(0.05f * kSampleRate);
  Formants previous = kVowels[plan.front().vowel];
  for (std::size_t si = 0; si < plan.size() && at < pcm.Frames(); ++si) {
    const Syllable& s = plan[si];
    const Formants target = kVowels[s.vowel];
    const std::size_t len = static_cast<std::size_t>(s.length * kSampleRate);
    const std::size_t consonantLen =
        s.consonant == Consonant::None ? 0
        : (s.consonant == Consonant::S || s.consonant == Consonant::H) ? len / 3
                                                                        : len / 6;
    for (std::size_t i = 0; i < len && at + i < pcm.Frames(); ++i) {
      float t = static_cast<float>(i) / len;
      float global = static_cast<float>(at + i) / pcm.Frames();
      // Intonation: a gentle fall over the phrase, a rise at the end of a question.
      float pitch = basePitch * (1.08f - 0.16f * global) * (question && global > 0.75f ? 1.0f + (global - 0.75f) : 1.0f);
      pitch *= 1.0f + 0.012f * FastSin(static_cast<double>(at + i) / kSampleRate * 5.5);
      float v = 0.0f;
      if (i >= consonantLen || s.consonant == Consonant::N || s.consonant == Consonant::M ||
          s.consonant == Consonant::R) {
        float glide = std::min(1.0f, t * 4.0f);
        Formants f{previous.f1 + (target.f1 - previous.f1) * glide, previous.f2 + (target.f2 - previous.f2) * glide,
                   previous.f3 + (target.f3 - previous.f3) * glide};
        if (i < consonantLen) f.f1 = 280.0f;  // nasals and the flap: a closed, low first formant
        // Counts cycles of the fundamental. Adding up small steps keeps the wave continuous while
        // the pitch moves, and multiplying by k below gives the k-th harmonic.
        phase += pitch / kSampleRate;
        // Harmonics stop below 4500 Hz: a 230 Hz pitch gets 19 of them, the last at 4370 Hz.
        for (int k = 1; k * pitch < 4500.0f; ++k) {
          float hz = k * pitch;
          float a = Resonance(hz, f.f1 * scale, 90.0f) + 0.6f * Resonance(hz, f.f2 * scale, 120.0f) +
                    0.3f * Resonance(hz, f.f3 * scale, 170.0f);
          v += a / std::sqrt(static_cast<float>(k)) * FastSin(phase * k);
        }
        float vowelT = consonantLen < len ? static_cast<float>(i - std::min(i, consonantLen)) / (len - consonantLen) : t;
        // The vowel swells over its first twelfth and fades over roughly its last seventh, towards
        // 0.15 of full level and not to silence.
        float env = std::min(1.0f, vowelT * 12.0f) * std::min(1.0f, (1.0f - vowelT) * 6.0f + 0.15f);
        v *= env * 0.25f;
      }
      if (i < consonantLen) {
        float n = noise.Next();
        float ct = static_cast<float>(i) / consonantLen;
        switch (s.consonant) {
          case Consonant::S: v += hiss.Process(n) * 0.9f * std::sin(ct * 3.14159f); break;
          case Consonant::H: v += burst.Process(n) * 0.35f * std::sin(ct * 3.14159f); break;
          // Silence for the first 60% of the consonant stands for the closure; the burst then
          // enters at about 1.2 * 0.4 * 2.5 = 1.2 and falls to 0.
          case Consonant::K:
          case Consonant::T: v += burst.Process(n) * (ct > 0.6f ? 1.2f * (1.0f - ct) * 2.5f : 0.0f); break;
          default: break;
        }
      }
      pcm.samples[at + i] += v;
    }
    at += len;
    previous = target;
  }
  FadeEdges(pcm, 200);
  Normalise(pcm, 0.6f);
  return pcm;
}

Pcm RenderEffect(int entry) {
  if (entry < 100 || entry > 102) throw std::out_of_range("effect entry outside 100..102");
  Pcm stereo{2, {}};
  if (entry == 100) {
    // A chime: three bell notes.
    stereo.samples.assign(static_cast<std::size_t>(1.6 * kSampleRate) * 2, 0.0f);
    std::vector<Note> notes = {{0, 60000, 84, 0.8f, Instrument::Bell, -0.2f},
                               {6000, 60000, 88, 0.7f, Instrument::Bell, 0.0f},
                               {12000, 58000, 91, 0.7f, Instrument::Bell, 0.2f}};
    RenderNotes(notes, stereo, false);
  } else {
    stereo.samples.assign(static_cast<std::size_t>((entry == 101 ? 0.9 : 0.7) * kSampleRate) * 2, 0.0f);
  }
  Pcm pcm{1, std::vector<float>(stereo.Frames(), 0.0f)};
  // The channels are summed, not averaged, as Normalise sets the final level anyway.
  for (std::size_t i = 0; i < pcm.Frames(); ++i) pcm.samples[i] = stereo.samples[i * 2] + stereo.samples[i * 2 + 1];
  Noise noise(static_cast<std::uint32_t>(entry));
  const std::size_t n = pcm.Frames();
  if (entry == 101) {
    // A whoosh: noise through a state-variable band-pass whose centre sweeps
    // up and back down.
    float low = 0.0f, band = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / n;
      float centre = 400.0f + 2600.0f * std::sin(t * 3.14159f);
      // Tuning coefficient 2 sin(pi * centre / rate), recomputed for each sample as the centre
      // goes from 400 Hz to 3000 Hz midway and back.
      float f = 2.0f * std::sin(static_cast<float>(kTwoPi * centre / kSampleRate) * 0.5f);
      float high = noise.Next() - low - 0.5f * band;
      band += f * high;
      low += f * band;
      pcm.samples[i] = band * std::sin(t * 3.14159f);
    }
  } else if (entry == 102) {
    // An impact: a falling low tone and a burst of noise.
    double phase = 0.0;
    Biquad lowPass = Biquad::LowPass(900.0f, 0.7f);
    for (std::size_t i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / kSampleRate;
      // The tone starts at 165 Hz and sinks towards 55 Hz; after 0.1 s it is near 73 Hz. Phase is
      // accumulated in cycles, as in RenderVoice.
      phase += (55.0 + 110.0 * std::exp(-18.0 * t)) / kSampleRate;
      pcm.samples[i] = FastSin(phase) * std::exp(-6.0f * t) + lowPass.Process(noise.Next()) * std::exp(-14.0f * t) * 0.8f;
    }
  }
  FadeEdges(pcm, 100);
  Normalise(pcm, 0.7f);
  return pcm;
}

Pcm RenderMenuSound(int n) {
  if (n < 0 || n > 3) throw std::out_of_range("menu sound outside 0..3");
  struct Spec {
    float seconds;
    std::vector<Note> notes;
  };
  const std::int64_t ms = kSampleRate / 1000;
  // Note times are in frames. Each `seconds` matches the end of its last note, such as 60 + 160 =
  // 220 ms for the first sound, and it alone sizes the buffer, so the two must change together.
  const Spec specs[4] = {
      {0.22f, {{0, 90 * ms, 88, 0.8f, Instrument::Bell, 0}, {60 * ms, 160 * ms, 93, 0.8f, Instrument::Bell, 0}}},
      {0.48f,
       {{0, 200 * ms, 79, 0.7f, Instrument::Bell, 0},
        {70 * ms, 200 * ms, 83, 0.7f, Instrument::Bell, 0},
        {140 * ms, 200 * ms, 86, 0.7f, Instrument::Bell, 0},
        {210 * ms, 270 * ms, 91, 0.8f, Instrument::Bell, 0}}},
      {0.06f, {{0, 60 * ms, 96, 0.5f, Instrument::Pluck, 0}}},
      {0.26f, {{0, 110 * ms, 72, 0.8f, Instrument::Pluck, 0}, {90 * ms, 170 * ms, 65, 0.8f, Instrument::Pluck, 0}}},
  };
  const Spec& spec = specs[n];
  Pcm stereo{2, std::vector<float>(static_cast<std::size_t>(spec.seconds * kSampleRate) * 2, 0.0f)};
  RenderNotes(spec.notes, stereo, false);
  Pcm pcm{1, std::vector<float>(stereo.Frames(), 0.0f)};
  for (std::size_t i = 0; i < pcm.Frames(); ++i) pcm.samples[i] = stereo.samples[i * 2] + stereo.samples[i * 2 + 1];
  FadeEdges(pcm, 64);
  Normalise(pcm, 0.6f);
  return pcm;
}

}  // namespace lumo::sounds
