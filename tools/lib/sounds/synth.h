// A small note synthesiser for the demo's music and effects: additive and FM
// voices with envelopes that reach silence at the end of each note, so a note
// never sounds past its length.
#pragma once

#include <cstdint>
#include <vector>

#include "pcm.h"

namespace lumo::sounds {

enum class Instrument { Piano, Pad, Bass, Bell, Pluck, Strings, Flute, Kick, Snare, Hat };

struct Note {
  std::int64_t start = 0;   // frame
  std::int64_t length = 0;  // frames
  float midi = 60;          // pitch, MIDI note number (fractions allowed)
  float velocity = 1;       // 0..1
  Instrument instrument = Instrument::Piano;
  float pan = 0;            // -1 left .. 1 right
};

float MidiToHz(float midi);
float FastSin(double phase);  // phase in turns

// Adds the notes into a stereo buffer. With wrap, frame positions are taken
// modulo the buffer's length: a loop body whose tails run on into its start.
// Without it, parts outside the buffer are dropped.
void RenderNotes(const std::vector<Note>& notes, Pcm& stereo, bool wrap);

// Adds a small room reverb (Schroeder: four damped combs and two all-passes
// per channel) to a stereo buffer, wet at the given level. With circular, the
// buffer is a loop body: it is run through twice and the second pass kept, so
// the tail of its end sounds over its start and the loop stays seamless.
void ApplyReverb(Pcm& stereo, float wet, bool circular);

// Biquad helpers for noise shaping.
class Biquad {
 public:
  static Biquad BandPass(float hz, float q);
  static Biquad LowPass(float hz, float q);
  float Process(float x);

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Deterministic white noise -1..1.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed | 1u) {}
  float Next();

 private:
  std::uint32_t state_;
};

}  // namespace lumo::sounds
