/*
 * Composes stereo music from a table of styles. A Score turns a bar index into notes by harmony,
 * scale and hash; RenderNotes and ApplyReverb turn the notes into samples, and Normalise sets the
 * level last. RenderMusic joins an intro to a wrapped body for tracks that loop, while track 13
 * and the songs take the once-through path of RenderOnce. Bars before the main part have negative
 * indices, so their chords lead into bar 0.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "sound_bank.h"
#include "synth.h"

namespace lumo::sounds {

namespace {

enum class Drums { None, Soft, Full };

struct Style {
  float bpm;
  int root;  // MIDI note of the key's tonic (octave 4)
  bool minor;
  std::array<int, 4> progression;  // scale degrees 0..6
  int barsPerChord;
  Instrument lead;
  Instrument chords;
  bool arpeggio;
  bool bass;
  Drums drums;
  // The loop body of RenderMusic is extended to at least this length; RenderOnce takes its own
  // limits instead.
  float minBodySeconds;
};

// Music ids 1..13.
const Style kStyles[13] = {
    {100, 60, false, {0, 5, 3, 4}, 1, Instrument::Piano, Instrument::Pad, true, true, Drums::Soft, 8},
    {84, 65, false, {0, 3, 4, 0}, 1, Instrument::Bell, Instrument::Pad, true, false, Drums::None, 8},
    {124, 62, false, {0, 4, 5, 3}, 1, Instrument::Pluck, Instrument::Strings, false, true, Drums::Full, 8},
    {72, 57, true, {0, 5, 2, 6}, 1, Instrument::Piano, Instrument::Strings, true, true, Drums::None, 8},
    {96, 52, true, {0, 0, 5, 4}, 1, Instrument::Flute, Instrument::Pad, true, true, Drums::Soft, 8},
    {76, 63, false, {0, 2, 3, 4}, 1, Instrument::Piano, Instrument::Strings, true, true, Drums::None, 8},
    {136, 67, false, {0, 3, 4, 4}, 1, Instrument::Bell, Instrument::Pluck, false, true, Drums::Full, 8},
    {66, 54, true, {0, 3, 0, 4}, 1, Instrument::Bell, Instrument::Pad, true, false, Drums::None, 8},
    {116, 64, false, {0, 4, 5, 3}, 1, Instrument::Flute, Instrument::Pluck, true, true, Drums::Full, 8},
    {80, 62, false, {0, 4, 5, 3}, 1, Instrument::Piano, Instrument::Strings, true, true, Drums::Soft, 11},
    {60, 55, true, {0, 3, 5, 4}, 1, Instrument::Strings, Instrument::Pad, true, true, Drums::None, 8},
    {92, 50, true, {0, 1, 0, 6}, 1, Instrument::Bell, Instrument::Pad, true, true, Drums::Soft, 8},
    {70, 60, false, {3, 4, 0, 5}, 1, Instrument::Piano, Instrument::Strings, true, true, Drums::None, 8},
};

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Needed for negative bars and degrees, where % alone gives a negative result: -1 with n = 4
// becomes 3. n must be positive.
int FloorMod(int a, int n) { return ((a % n) + n) % n; }

// Keeps a reference, so the Style must outlive it. Both users create it with bar = 0 and set bar
// from the rounded beat before calling Bar.
struct Score {
  const Style& style;
  std::uint32_t seed;
  std::int64_t beat;  // frames per beat
  std::int64_t bar;   // frames per bar (four beats)

  // Degrees may leave 0..6 and carry into other octaves. With root 60 in major, degree 9 at octave
  // 4 gives d = 2, o = 1 and 60 + 12 + 4 = 76; degree -1 gives 60 - 12 + 11 = 59.
  int ScaleNote(int degree, int octave) const {
    const int* scale = style.minor ? kMinor : kMajor;
    int d = FloorMod(degree, 7);
    int o = (degree - d) / 7;
    return style.root + 12 * (octave - 4 + o) + scale[d];
  }

  // Rounds the division down for negative bars, where C++ rounds towards zero. With two bars per
  // chord, bar -1 gives 0 - 1 = -1, hence the last chord of the progression.
  int ChordDegree(int barIndex) const {
    return style.progression[FloorMod(barIndex / style.barsPerChord - (barIndex < 0 && barIndex % style.barsPerChord ? 1 : 0), 4)];
  }

  // Mixes seed and keys with wrapping unsigned arithmetic; equal inputs give equal values, which
  // is what makes phrases repeat.
  std::uint32_t Hash(int a, int b) const {
    std::uint32_t h = seed * 2654435761u ^ static_cast<std::uint32_t>(a) * 40503u ^ static_cast<std::uint32_t>(b) * 97u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
  }

  // The notes of one bar starting at frame `at`; layers: 1 chords, 2 + arpeggio
  // and bass, 3 + melody and drums. end: notes are cut to end at or before it.
  void Bar(std::vector<Note>& out, int barIndex, std::int64_t at, int layers, std::int64_t end) const {
    auto add = [&](std::int64_t start, std::int64_t length, float midi, float velocity, Instrument inst, float pan) {
      // Cuts at the end only: a start before frame 0 passes through, as happens with an intro's
      // partial first bar.
      if (start >= end) return;
      length = std::min(length, end - start);
      if (length > 0) out.push_back({start, length, midi, velocity, inst, pan});
    };
    int degree = ChordDegree(barIndex);
    int chord[3] = {ScaleNote(degree, 4), ScaleNote(degree + 2, 4), ScaleNote(degree + 4, 4)};
    bool pluckChords = style.chords == Instrument::Pluck;
    for (int i = 0; i < 3; ++i) {
      if (pluckChords) {
        for (int b = 0; b < 4; ++b) add(at + b * beat, beat, chord[i], 0.35f, style.chords, -0.3f + 0.3f * i);
      } else {
        add(at, bar, chord[i], 0.8f, style.chords, -0.4f + 0.4f * i);
      }
    }
    if (layers >= 2 && style.arpeggio) {
      static const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
      for (int s = 0; s < 8; ++s) {
        int n = chord[pattern[s]] + 12;
        // Notes start half a beat apart but last a whole beat, so neighbours overlap. Multiplying
        // before halving keeps an odd beat length from adding up rounding errors.
        add(at + s * beat / 2, beat, n, 0.28f, Instrument::Pluck, 0.35f);
      }
    }
    if (layers >= 2 && style.bass) {
      int root = ScaleNote(degree, 2);
      add(at, beat * 2, root, 0.9f, Instrument::Bass, 0.0f);
      add(at + beat * 2, beat, root, 0.7f, Instrument::Bass, 0.0f);
      add(at + beat * 3, beat, root + 7, 0.6f, Instrument::Bass, 0.0f);
    }
    if (layers >= 3) {
      // Phrases repeat every four bars; pitches follow the chord.
      static const int rhythms[4][8] = {
          {2, 1, 1, 2, 2, 0, 0, 0}, {1, 1, 1, 1, 2, 2, 0, 0}, {3, 1, 2, 2, 0, 0, 0, 0}, {1, 1, 2, 1, 1, 2, 0, 0}};
      std::uint32_t h = Hash(FloorMod(barIndex, 4), 1);
      // Lengths are in half beats, a zero ends the row, and each row sums to 8, one full bar.
      const int* rhythm = rhythms[h % 4];
      int pos = 0;
      // Shifts the melody by 0, 2 or 4 degrees, so its first note is a chord tone; later notes add
      // 0 to 4 degrees more.
      int step = static_cast<int>(h >> 8) % 3;
      for (int i = 0; i < 8 && rhythm[i] && pos < 8; ++i) {
        std::uint32_t hn = Hash(FloorMod(barIndex, 4), 10 + i);
        int deg = degree + (i == 0 ? 0 : static_cast<int>(hn % 5)) + step * 2;
        int midi = ScaleNote(deg, 5);
        std::int64_t len = rhythm[i] * beat / 2;
        add(at + pos * beat / 2, len, midi, 0.5f, style.lead, -0.15f);
        pos += rhythm[i];
      }
    }
    if (layers >= 3 && style.drums != Drums::None) {
      bool full = style.drums == Drums::Full;
      add(at, beat, 36, 0.9f, Instrument::Kick, 0.0f);
      if (full) add(at + beat * 2, beat, 36, 0.8f, Instrument::Kick, 0.0f);
      if (full) {
        add(at + beat, beat, 38, 0.6f, Instrument::Snare, 0.1f);
        add(at + beat * 3, beat, 38, 0.6f, Instrument::Snare, 0.1f);
      }
      for (int s = 0; s < (full ? 8 : 4); ++s)
        add(at + s * beat * (full ? 1 : 2) / 2, beat / 2, 80, full ? 0.5f : 0.35f, Instrument::Hat, 0.3f);
    }
  }
};

void Normalise(Pcm& pcm, float peak) {
  float max = 0.0f;
  for (float s : pcm.samples) max = std::max(max, std::fabs(s));
  if (max <= 0.0f) return;
  float gain = peak / max;
  for (float& s : pcm.samples) s *= gain;
}

// Returns the smallest multiple of `unit` bars that reaches minSeconds. At 136 bpm a bar lasts
// about 1.76 s, so with 8 s and unit 4, four bars (7.06 s) fall short and eight are used.
std::int64_t BodyBars(const Score& score, float minSeconds, std::int64_t unit) {
  std::int64_t bars = unit;
  while (bars * score.bar < static_cast<std::int64_t>(minSeconds * kSampleRate)) bars += unit;
  return bars;
}

// A once-through piece: a two-bar opening, `bars` full bars, a closing chord.
Pcm RenderOnce(const Style& style, std::uint32_t seed, float minSeconds, float maxSeconds) {
  Score score{style, seed, static_cast<std::int64_t>(std::lround(kSampleRate * 60.0 / style.bpm)), 0};
  score.bar = score.beat * 4;
  // The minimum sets the bar count, then the maximum trims it down to no fewer than one bar. Song
  // 7 at 66 bpm needs three bars for 9 s, but the total of 21.2 s exceeds 19.5 s, so two remain.
  std::int64_t bars = BodyBars(score, minSeconds, 1);
  std::int64_t ending = 3 * kSampleRate;
  while (bars > 1 && (bars + 2) * score.bar + ending > static_cast<std::int64_t>(maxSeconds * kSampleRate)) --bars;
  std::int64_t total = (bars + 2) * score.bar + ending;
  std::vector<Note> notes;
  for (int b = 0; b < 2; ++b) score.Bar(notes, b - 2, b * score.bar, 1 + b, total);
  for (int b = 0; b < bars; ++b) score.Bar(notes, b, (b + 2) * score.bar, 3, total);
  std::int64_t at = (bars + 2) * score.bar;
  for (int i = 0; i < 3; ++i)
    notes.push_back({at, ending, static_cast<float>(score.ScaleNote(i * 2, 4)), 0.7f, style.chords, -0.3f + 0.3f * i});
  notes.push_back({at, ending, static_cast<float>(score.ScaleNote(0, 2)), 0.8f, Instrument::Bass, 0.0f});
  notes.push_back({at, ending, static_cast<float>(score.ScaleNote(7, 4)), 0.5f, style.lead, -0.1f});
  Pcm pcm{2, std::vector<float>(static_cast<std::size_t>(total) * 2, 0.0f)};
  RenderNotes(notes, pcm, false);
  ApplyReverb(pcm, 0.35f, false);
  Normalise(pcm, 0.7f);
  return pcm;
}

}  // namespace

MusicTrack RenderMusic(int id) {
  if (id < 1 || id > kMusicTracks) throw std::out_of_range("music id outside 1..13");
  const Style& style = kStyles[id - 1];
  if (id == 13) return {RenderOnce(style, 13, 16.0f, 40.0f), 0, false};

  Score score{style, static_cast<std::uint32_t>(id), static_cast<std::int64_t>(std::lround(kSampleRate * 60.0 / style.bpm)), 0};
  score.bar = score.beat * 4;
  const std::int64_t loopStart = kBgmLoopStarts[id];
  // Whole progressions only, so the last bar leads back into the first chord at the seam.
  const std::int64_t bodyFrames = BodyBars(score, style.minBodySeconds, 4 * style.barsPerChord) * score.bar;

  // The body is rendered on its own, wrapped, so that its end runs on into its
  // start; the intro's bars are counted back from the loop start and its notes
  // end by it, so nothing of the intro sounds across the seam.
  Pcm body{2, std::vector<float>(static_cast<std::size_t>(bodyFrames) * 2, 0.0f)};
  {
    std::vector<Note> notes;
    // The end limit lies far beyond the body, so notes crossing its edge are wrapped by
    // RenderNotes instead of cut.
    for (std::int64_t b = 0; b * score.bar < bodyFrames; ++b)
      score.Bar(notes, static_cast<int>(b), b * score.bar, 3, bodyFrames * 4);
    RenderNotes(notes, body, true);
    ApplyReverb(body, 0.35f, true);
  }
  MusicTrack track;
  track.loopStart = static_cast<std::uint32_t>(loopStart);
  track.loops = true;
  track.pcm.channels = 2;
  track.pcm.samples.assign(static_cast<std::size_t>(loopStart + bodyFrames) * 2, 0.0f);
  if (loopStart > 0) {
    Pcm intro{2, std::vector<float>(static_cast<std::size_t>(loopStart) * 2, 0.0f)};
    std::vector<Note> notes;
    // Rounded up so that the bars reach back to the first frame even when the loop start is not a
    // whole number of bars.
    std::int64_t introBars = (loopStart + score.bar - 1) / score.bar;
    for (std::int64_t k = introBars; k >= 1; --k) {
      std::int64_t at = loopStart - k * score.bar;
      // The intro builds up: chords alone, then arpeggio and bass, the melody last.
      int layers = k > (introBars * 2) / 3 ? 1 : (k > 2 ? 2 : 3);
      // Six intro bars give layers 1, 1, 2, 2, 3, 3.
      score.Bar(notes, static_cast<int>(-k), at, layers, loopStart);
    }
    RenderNotes(notes, intro, false);
    // The intro's own reverb tail is faded out over its last 50 ms; from the
    // loop start on the body's reverb (wrapped from its end) takes over.
    {
      // Kept because the reverb overwrites intro in place: the fade blends back to this copy, so
      // the notes themselves stay at full level.
      Pcm dry = intro;
      ApplyReverb(intro, 0.35f, false);
      const std::size_t fadeOut = std::min<std::size_t>(kSampleRate / 20, intro.Frames());
      for (std::size_t i = intro.Frames() - fadeOut; i < intro.Frames(); ++i) {
        float g = static_cast<float>(intro.Frames() - i) / fadeOut;
        for (int c = 0; c < 2; ++c)
          intro.samples[i * 2 + c] = dry.samples[i * 2 + c] + (intro.samples[i * 2 + c] - dry.samples[i * 2 + c]) * g;
      }
    }
    // A short fade-in over the first half second hides a partial first bar.
    const std::size_t fade = kSampleRate / 2;
    for (std::size_t i = 0; i < std::min(fade, intro.Frames()); ++i) {
      float g = static_cast<float>(i) / fade;
      intro.samples[i * 2] *= g;
      intro.samples[i * 2 + 1] *= g;
    }
    std::copy(intro.samples.begin(), intro.samples.end(), track.pcm.samples.begin());
  }
  std::copy(body.samples.begin(), body.samples.end(), track.pcm.samples.begin() + loopStart * 2);
  // One gain for the joined track keeps the level even across the seam.
  Normalise(track.pcm, 0.7f);
  return track;
}

Pcm RenderSong(int index) {
  if (index < 0 || index >= kSongs) throw std::out_of_range("song index outside 0..19");
  // A copy, since root and tempo are changed. Songs use the first twelve styles; 0..11 go down a
  // semitone, 12..19 up one, and tempo moves by -5 to +5. Song 14 takes the third style at root 62
  // + 1 = 63 and 124 + 5 = 129 bpm.
  Style style = kStyles[index % 12];
  style.root += (index / 12) * 2 - 1;
  style.bpm += static_cast<float>((index * 7) % 11) - 5.0f;
  return RenderOnce(style, 100 + static_cast<std::uint32_t>(index), 7.0f + (index % 5), 19.5f);
}

}  // namespace lumo::sounds
