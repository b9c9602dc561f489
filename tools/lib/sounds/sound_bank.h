// The demo's sounds, rendered procedurally: music tracks (archive 5), the
// music room's songs, voice clips and effects (archive 6) and the four menu
// sounds (archive 1). Everything is 44,100 Hz; music and songs are stereo,
// clips and menu sounds mono. Rendering is deterministic.
#pragma once

#include <array>
#include <cstdint>

#include "pcm.h"

namespace lumo::sounds {

// The loop start of each music id 0..12, in sample frames: the engine seeks
// there when a looping track reaches its end. Ids above 12 play once.
inline constexpr std::array<std::uint32_t, 13> kBgmLoopStarts = {
    0, 397312, 251828, 321536, 416831, 0, 389550, 275370, 164352, 400896, 1269944, 336896, 0};
inline constexpr int kMusicTracks = 13;  // ids 1..13
inline constexpr int kSongs = 20;        // music-room songs, archive 6 entries 64..83

struct MusicTrack {
  Pcm pcm;
  std::uint32_t loopStart = 0;  // frames of intro before the loop body
  bool loops = false;
};

// Music id 1..13. A looping track is an intro of exactly loopStart frames and
// a loop body whose last frame runs on into the frame at loopStart.
MusicTrack RenderMusic(int id);
// Song 0..19 (archive 6 entry 64 + index): 10 to 20 s, played once.
Pcm RenderSong(int index);
// Archive 6 entry 1..99: a short voice-like clip (0.3 to 1.5 s).
Pcm RenderVoice(int entry);
// Archive 6 entry 100..102: chime, whoosh, impact.
Pcm RenderEffect(int entry);
// Menu sound 0..3 (archive 1 entries 18..21): decide, new game, hover, cancel.
Pcm RenderMenuSound(int n);

}  // namespace lumo::sounds
