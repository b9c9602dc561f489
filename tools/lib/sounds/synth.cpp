/*
 * Turns lists of notes into stereo samples and adds room reverb to the result. RenderNotes makes
 * one voice per note and adds its samples into the buffer, so overlapping notes sum, and nothing
 * here limits that sum. ApplyReverb reads the mixed buffer and replaces its samples, so it has to
 * run after the notes it is meant to colour. The oscillators share one sine table through FastSin,
 * while noise, filters and delay lines carry state from sample to sample and so depend on being
 * called in time order.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumo::sounds {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTableSize = 4096;

// The table has one entry more than a full turn needs, so that interpolating from index 4095 can
// read entry 4096. It is built on the first call and kept.
const std::array<float, kTableSize + 1>& SineTable() {
  static const std::array<float, kTableSize + 1> table = [] {
    std::array<float, kTableSize + 1> t{};
    for (int i = 0; i <= kTableSize; ++i) t[i] = static_cast<float>(std::sin(2.0 * kPi * i / kTableSize));
    return t;
  }();
  return table;
}

// Envelope value at time t (seconds) of a note lasting len seconds: attack,
// the instrument's decay, and a release that ends exactly at len.
float ReleaseGate(float t, float len, float release) {
  // The release takes at most half the note: a 0.1 s note asking for 0.45 s fades over its last
  // 0.05 s. With len 1 and release 0.25, t = 0.9 gives 0.1 / 0.25 = 0.4.
  float r = std::min(release, len * 0.5f);
  if (t >= len) return 0.0f;
  if (t > len - r) return (len - t) / r;
  return 1.0f;
}

float Attack(float t, float a) { return t < a ? t / a : 1.0f; }

}  // namespace

// Note 69 is 440 Hz and 12 semitones double it, so 81 gives 880 Hz.
float MidiToHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

float FastSin(double phase) {
  // Subtracting the floor also wraps negative phases: -0.25 becomes 0.75, which lands on index
  // 3072, where the sine is -1.
  double f = phase - std::floor(phase);
  double x = f * kTableSize;
  int i = static_cast<int>(x);
  float frac = static_cast<float>(x - i);
  const auto& t = SineTable();
  return t[i] + (t[i + 1] - t[i]) * frac;
}

float Noise::Next() {
  // A linear congruential step, wrapping modulo 2^32. The lowest bits of such a generator repeat
  // quickly, so bits 8 to 23 are used; 0 maps to -1 and 65535 to just under 1.
  state_ = state_ * 1664525u + 1013904223u;
  return static_cast<float>((state_ >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

// The gain is 1 at hz and falls off on both sides. Dividing by a0 here saves Process the division;
// q must not be 0, and the coefficients hold for kSampleRate only.
Biquad Biquad::BandPass(float hz, float q) {
  Biquad b;
  float w = static_cast<float>(2.0 * kPi * hz / kSampleRate);
  float alpha = std::sin(w) / (2.0f * q);
  float a0 = 1.0f + alpha;
  b.b0_ = alpha / a0;
  b.b1_ = 0.0f;
  b.b2_ = -alpha / a0;
  b.a1_ = -2.0f * std::cos(w) / a0;
  b.a2_ = (1.0f - alpha) / a0;
  return b;
}

// The coefficients give a gain of 1 at 0 Hz, so slow signals keep their level.
Biquad Biquad::LowPass(float hz, float q) {
  Biquad b;
  float w = static_cast<float>(2.0 * kPi * hz / kSampleRate);
  float alpha = std::sin(w) / (2.0f * q);
  float c = std::cos(w);
  float a0 = 1.0f + alpha;
  b.b0_ = (1.0f - c) * 0.5f / a0;
  b.b1_ = (1.0f - c) / a0;
  b.b2_ = b.b0_;
  b.a1_ = -2.0f * c / a0;
  b.a2_ = (1.0f - alpha) / a0;
  return b;
}

float Biquad::Process(float x) {
  float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older value has to move before the newer one overwrites it.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

namespace {

// One sample of a note at time t (seconds) into it.
struct Voice {
  Instrument instrument;
  float hz;
  float len;
  Noise noise;
  // The previous noise value, which the hat subtracts from the current one.
  float lastNoise = 0;

  float Sample(float t) {
    // The phase in turns comes straight from t instead of being accumulated, so the purely tonal
    // voices keep no state between samples.
    const double ft = static_cast<double>(hz) * t;
    switch (instrument) {
      case Instrument::Piano: {
        float v = 0;
        for (int k = 1; k <= 6; ++k) {
          float a = 1.0f / std::pow(static_cast<float>(k), 1.4f);
          float d = 1.2f + 1.1f * k;
          // Higher partials die away faster and are slightly sharp, as on a stiff string: the
          // sixth sounds at 6 * 1.0144 = 6.0864 times the pitch.
          v += a * std::exp(-d * t) * FastSin(ft * k * (1.0 + 0.0004 * k * k));
        }
        return v * Attack(t, 0.004f) * ReleaseGate(t, len, 0.08f) * 0.55f;
      }
      case Instrument::Pad: {
        float v = 0;
        // Three copies 0.35 % apart beat slowly against one another, by about 1.5 Hz at a pitch of
        // 440 Hz.
        static const float detune[3] = {-0.0035f, 0.0f, 0.0035f};
        for (float dt : detune)
          for (int k = 1; k <= 5; ++k) v += FastSin(ft * k * (1.0 + dt)) / (k * 1.3f);
        float swell = 0.85f + 0.15f * FastSin(t * 0.25);
        return v * swell * Attack(t, std::min(0.5f, len * 0.3f)) * ReleaseGate(t, len, 0.45f) * 0.09f;
      }
      case Instrument::Strings: {
        float vib = 1.0f + 0.003f * FastSin(t * 5.2) * std::min(1.0f, t * 2.0f);
        float v = 0;
        for (int k = 1; k <= 7; ++k) v += FastSin(ft * k * vib) / k;
        return v * Attack(t, 0.18f) * ReleaseGate(t, len, 0.25f) * 0.12f;
      }
      case Instrument::Bass: {
        float v = FastSin(ft) + 0.35f * FastSin(ft * 2) + 0.1f * FastSin(ft * 3);
        float env = 0.55f + 0.45f * std::exp(-4.0f * t);
        return v * env * Attack(t, 0.006f) * ReleaseGate(t, len, 0.05f) * 0.45f;
      }
      case Instrument::Bell: {
        // Frequency modulation whose depth fades, so the tone starts bright and ends near a plain
        // sine. The index is in radians; dividing by 2 pi turns it into the turns FastSin takes.
        float index = 2.2f * std::exp(-3.5f * t);
        float v = FastSin(ft + index * FastSin(ft * 3.5) / (2.0 * kPi));
        return v * std::exp(-2.2f * t) * Attack(t, 0.002f) * ReleaseGate(t, len, 0.06f) * 0.35f;
      }
      case Instrument::Pluck: {
        float v = 0;
        for (int k = 1; k <= 8; ++k) v += std::exp(-(2.5f + 1.8f * k) * t) * FastSin(ft * k) / k;
        return v * Attack(t, 0.002f) * ReleaseGate(t, len, 0.05f) * 0.5f;
      }
      case Instrument::Flute: {
        float vib = 1.0f + 0.004f * FastSin(t * 4.8) * std::min(1.0f, t * 1.5f);
        float v = FastSin(ft * vib) + 0.22f * FastSin(ft * 2 * vib) + 0.05f * FastSin(ft * 3 * vib);
        v += 0.04f * noise.Next();
        return v * Attack(t, 0.06f) * ReleaseGate(t, len, 0.08f) * 0.3f;
      }
      case Instrument::Kick: {
        // A pitch sweep 125 -> 45 Hz: the phase is the integral of 45 + 80 e^(-30 t).
        double phase = 45.0 * t + 80.0 / 30.0 * (1.0 - std::exp(-30.0 * t));
        return FastSin(phase) * std::exp(-9.0f * t) * ReleaseGate(t, len, 0.03f) * 0.8f;
      }
      case Instrument::Snare: {
        float n = noise.Next();
        float v = n * std::exp(-18.0f * t) * 0.5f + FastSin(190.0 * t) * std::exp(-25.0f * t) * 0.35f;
        return v * ReleaseGate(t, len, 0.02f) * 0.6f;
      }
      case Instrument::Hat: {
        float n = noise.Next();
        // The difference of successive noise values suppresses the low frequencies and leaves the
        // hiss.
        float hp = n - lastNoise;
        lastNoise = n;
        return hp * std::exp(-55.0f * t) * ReleaseGate(t, len, 0.01f) * 0.18f;
      }
    }
    return 0.0f;
  }
};

}  // namespace

void RenderNotes(const std::vector<Note>& notes, Pcm& stereo, bool wrap) {
  const std::int64_t frames = static_cast<std::int64_t>(stereo.Frames());
  if (frames == 0) return;
  for (const Note& note : notes) {
    // The noise seed comes from the note's start and pitch, so rendering the same note again gives
    // the same noise.
    Voice voice{note.instrument, MidiToHz(note.midi), static_cast<float>(note.length) / kSampleRate,
                Noise(static_cast<std::uint32_t>(note.start * 31 + static_cast<int>(note.midi * 7)))};
    // Equal-power panning: -1 gives angle 0 and the left side alone, while 0 gives pi/4 and about
    // 0.707 on both sides.
    float theta = static_cast<float>((std::clamp(note.pan, -1.0f, 1.0f) + 1.0f) * kPi / 4.0);
    float gl = std::cos(theta) * note.velocity, gr = std::sin(theta) * note.velocity;
    for (std::int64_t i = 0; i < note.length; ++i) {
      std::int64_t pos = note.start + i;
      if (wrap) {
        pos %= frames;
        // The remainder keeps the sign of a negative position: in a buffer of 100 frames, -10
        // stays -10 and becomes 90 here.
        if (pos < 0) pos += frames;
      } else if (pos < 0 || pos >= frames) {
        // Positions only grow, so nothing after the end can come back into the buffer. Before the
        // start the sample is still computed and dropped, which advances the noise as if the note
        // had sounded from its beginning.
        if (pos >= frames) break;
        voice.Sample(static_cast<float>(i) / kSampleRate);
        continue;
      }
      float v = voice.Sample(static_cast<float>(i) / kSampleRate);
      stereo.samples[pos * 2] += v * gl;
      stereo.samples[pos * 2 + 1] += v * gr;
    }
  }
}

namespace {

class Reverb {
 public:
  explicit Reverb(float spread) {
    static const float kCombMs[4] = {29.7f, 37.1f, 41.1f, 43.7f};
    static const float kAllPassMs[2] = {5.0f, 1.7f};
    // The delays are cut to whole samples: 29.7 ms gives 1309, and 1367 with the right channel's
    // spread of 1.3 ms.
    for (int i = 0; i < 4; ++i) combs_[i].resize(static_cast<std::size_t>((kCombMs[i] + spread) * kSampleRate / 1000));
    for (int i = 0; i < 2; ++i) allPasses_[i].resize(static_cast<std::size_t>((kAllPassMs[i] + spread * 0.1f) * kSampleRate / 1000));
  }

  float Process(float x) {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
      std::vector<float>& line = combs_[i];
      std::size_t& at = combAt_[i];
      float y = line[at];
      // A one-pole low-pass in the feedback path, so high frequencies fade sooner. Its gain never
      // exceeds 1, and the factor 0.8 below then makes the echoes die out.
      damp_[i] = y * 0.7f + damp_[i] * 0.3f;
      line[at] = x + damp_[i] * 0.8f;
      at = (at + 1) % line.size();
      sum += y;
    }
    float y = sum * 0.25f;
    for (int i = 0; i < 2; ++i) {
      std::vector<float>& line = allPasses_[i];
      std::size_t& at = allPassAt_[i];
      float delayed = line[at];
      // The output goes back into the line with the opposite sign to the direct path. That pairing
      // of +0.7 and -0.7 keeps the gain equal at all frequencies, so the stage only smears echoes
      // in time.
      float out = -0.7f * y + delayed;
      line[at] = y + 0.7f * out;
      at = (at + 1) % line.size();
      y = out;
    }
    return y;
  }

 private:
  std::vector<float> combs_[4];
  std::size_t combAt_[4] = {};
  float damp_[4] = {};
  std::vector<float> allPasses_[2];
  std::size_t allPassAt_[2] = {};
};

}  // namespace

void ApplyReverb(Pcm& stereo, float wet, bool circular) {
  const std::size_t frames = stereo.Frames();
  if (frames == 0) return;
  Reverb left(0.0f), right(1.3f);
  std::vector<float> out(stereo.samples.size());
  // Pass 0 only fills the delay lines and writes no output. A buffer that is not circular starts
  // at pass 1 with silent lines.
  for (int pass = circular ? 0 : 1; pass < 2; ++pass)
    for (std::size_t i = 0; i < frames; ++i) {
      float mono = (stereo.samples[i * 2] + stereo.samples[i * 2 + 1]) * 0.5f;
      float l = left.Process(mono), r = right.Process(mono);
      if (pass == 1) {
        out[i * 2] = stereo.samples[i * 2] + wet * l;
        out[i * 2 + 1] = stereo.samples[i * 2 + 1] + wet * r;
      }
    }
  // The length stays the same, so a tail reaching past the last frame is cut off.
  stereo.samples.swap(out);
}

}  // namespace lumo::sounds
