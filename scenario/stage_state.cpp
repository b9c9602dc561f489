/*
 * Turns the live stage state or a checkpoint into snapshot bytes and back. One template walks the
 * offsets for both structs and both directions, so writing and reading share a single layout; the
 * callers differ only in the member they pass for offset 40. Put and Get take the width from the
 * member's type, so changing that type also changes the bytes.
 */
#include "scenario/stage_state.h"

#include <cstring>
#include <type_traits>

namespace {

// Calls field(offset, value) for every snapshot field in order; `cover` is
// the word at offset 40 (screenFade or valid).
template <typename State, typename Cover, typename Field>
void VisitSnapshot(State& s, Cover& cover, Field&& field) {
  field(0, s.scriptOffset);
  for (int slot = 0; slot < 7; ++slot) field(4 + 4 * slot, s.slotCharacter[slot]);
  field(32, s.background);
  field(36, s.layoutPattern);
  field(40, cover);
  field(44, s.windowLines);
  field(48, s.windowMode);
  field(52, s.backgroundEffect);
  field(56, s.music);
  field(60, s.musicVolume);
  field(64, s.picture);
  field(68, s.pictureX);
  field(72, s.pictureY);
  field(76, s.backgroundZoom);
  field(80, s.backgroundX);
  field(84, s.backgroundY);
  // A single byte, then two-byte fields from 90 on; the last one ends at 94 + 2 = 96.
  field(88, s.actProgress);
  field(90, s.tint);
  field(92, s.letterboxTop);
  field(94, s.letterboxBottom);
}

template <typename T>
void Put(std::uint8_t* out, std::size_t offset, T value) {
  using U = std::make_unsigned_t<T>;
  // Shifting unsigned bits keeps negative values intact: letterboxTop -512 is 0xFE00 and is
  // written as 00 FE.
  const auto bits = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <typename T>
void Get(const std::uint8_t* in, std::size_t offset, T& value) {
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    // The shift promotes narrow types to int, so the result is cast back to U.
    bits = static_cast<U>(bits | static_cast<U>(U{in[offset + i]} << (8 * i)));
  }
  value = static_cast<T>(bits);
}

template <typename State, typename Cover>
void Write(const State& state, const Cover& cover, std::uint8_t* out) {
  // No field covers byte 89, so only this clearing gives it a value.
  std::memset(out, 0, kStageSnapshotSize);
  VisitSnapshot(state, cover, [out](std::size_t offset, auto value) { Put(out, offset, value); });
}

template <typename State, typename Cover>
void Read(const std::uint8_t* in, State& state, Cover& cover) {
  VisitSnapshot(state, cover, [in](std::size_t offset, auto& value) { Get(in, offset, value); });
}

}  // namespace

void WriteStageSnapshot(const StageState& state, std::uint8_t out[kStageSnapshotSize]) {
  Write(state, state.screenFade, out);
}
void WriteStageSnapshot(const Checkpoint& state, std::uint8_t out[kStageSnapshotSize]) {
  Write(state, state.valid, out);
}
void ReadStageSnapshot(const std::uint8_t in[kStageSnapshotSize], StageState& state) {
  Read(in, state, state.screenFade);
}
void ReadStageSnapshot(const std::uint8_t in[kStageSnapshotSize], Checkpoint& state) {
  Read(in, state, state.valid);
}
