// What is on stage and where the script stands, as a save file records it:
// the live stage state, written by the stage commands and recorded by the
// scenario scene's update, and the checkpoint, a second copy the script takes
// with `chkpt`. Both are plain globals; the save writer copies them into the
// 96-byte snapshot below, the restore rebuilds the stage from the live one.
//
// Header-defined (inline) globals, so that lower layers that only read a
// field (the sound sets read `music`) need no link dependency on the
// scenario library. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Fields in the order of the snapshot.
struct StageState {
  std::uint32_t scriptOffset = 0;       // offset from scriptBase of the next command to run
  std::int32_t slotCharacter[7] = {};   // character id per stage slot 0..6, 0 empty (slot 0 stays 0)
  std::int32_t background = 0;          // DATA2 entry, 0 none
  std::int32_t layoutPattern = 0;       // 0..7: slot home positions and division pattern
  std::int32_t screenFade = -1;         // colour cover left by `fade`: -1 none, 0 white, 1 black
  std::int32_t windowLines = 3;         // text lines of the message window
  std::int32_t windowMode = 0;          // 0 anchored at the default bottom edge, else the top y
  std::int32_t backgroundEffect = 0;    // DATA4 entry of the animation, 16 flames, 0 none
  std::int32_t music = 0;               // DATA5 entry of the music
  std::int32_t musicVolume = 80;        // 0..100, before the volume level
  std::int32_t picture = 0;             // DATA4 entry of the inset picture, 0 none
  std::int32_t pictureX = 0;
  std::int32_t pictureY = 0;
  // Percent: a plain scale about the quad's centre when `bg` or `bgscale`
  // set it last, a zoom by 1 + backgroundZoom / 100 about the point
  // (backgroundX, backgroundY) when `bgzoom` did. The snapshot does not say
  // which: a restore learns it from the replay. The stage swap of
  // `eyecatch` and `shock` sets 100 with the place of the background it
  // builds.
  std::int32_t backgroundZoom = 100;
  // The place given by `bg`, `bgmove` or a stage swap that builds a
  // background, or the zoom's point given by `bgzoom`.
  std::int32_t backgroundX = 0;
  std::int32_t backgroundY = 0;
  std::uint8_t actProgress = 0;         // shown in the act caption
  std::int16_t tint = 0;                // tint preset: 0 none, 1, 2
  std::int16_t letterboxTop = -512;     // where the top bar ends; -512 out of view
  std::int16_t letterboxBottom = 800;   // where the bottom bar starts; 800 out of view
};

// The same fields, with `valid` (1 once a checkpoint was taken) in the place
// of the screen cover, which a checkpoint does not keep.
struct Checkpoint {
  std::uint32_t scriptOffset = 0;
  std::int32_t slotCharacter[7] = {};
  std::int32_t background = 0;
  std::int32_t layoutPattern = 0;
  std::int32_t valid = 0;
  std::int32_t windowLines = 3;
  std::int32_t windowMode = 0;
  std::int32_t backgroundEffect = 0;
  std::int32_t music = 0;
  std::int32_t musicVolume = 80;
  std::int32_t picture = 0;
  std::int32_t pictureX = 0;
  std::int32_t pictureY = 0;
  std::int32_t backgroundZoom = 100;
  std::int32_t backgroundX = 0;
  std::int32_t backgroundY = 0;
  std::uint8_t actProgress = 0;
  std::int16_t tint = 0;
  std::int16_t letterboxTop = 0;
  std::int16_t letterboxBottom = 0;
};

inline StageState stageState;
inline Checkpoint checkpoint;
// Written with scriptOffset by the update; the settings screen copies it back
// into scriptOffset when it closes.
inline std::uint32_t scriptOffsetShadow = 0;

// The snapshot inside a save file: little-endian, the fields in order with
// one pad byte after actProgress (offset 89), which the writer sets to 0 and
// the reader ignores.
inline constexpr std::size_t kStageSnapshotSize = 96;

void WriteStageSnapshot(const StageState& state, std::uint8_t out[kStageSnapshotSize]);
void WriteStageSnapshot(const Checkpoint& state, std::uint8_t out[kStageSnapshotSize]);
void ReadStageSnapshot(const std::uint8_t in[kStageSnapshotSize], StageState& state);
void ReadStageSnapshot(const std::uint8_t in[kStageSnapshotSize], Checkpoint& state);
