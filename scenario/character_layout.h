// Where the stage's characters stand: the size of each character's body
// picture (character id = DATA3 entry) and the home position of each stage
// slot under each layout pattern. Header-only constant tables, so that the
// content tools draw the pictures to the very sizes the stage places.
#pragma once

#include <cstdint>

// A character's body picture: the texture's sides and the figure at its
// top-left, in pixels.
struct CharacterMetricsRecord {
  float textureWidth;
  float textureHeight;
  float bodyWidth;
  float bodyHeight;
};

// Ids 0..43 (DATA3 entry 0 holds no character).
inline constexpr int kCharacterMetricsCount = 44;

inline constexpr CharacterMetricsRecord CharacterMetrics[kCharacterMetricsCount] = {
    {999, 999, 999, 999},  {512, 512, 512, 453},   {512, 512, 430, 461},   {512, 512, 460, 450},
    {1024, 1024, 800, 600}, {1024, 1024, 800, 600}, {512, 512, 430, 461},   {1024, 1024, 800, 600},
    {512, 512, 352, 450},  {1024, 1024, 800, 600}, {512, 1024, 418, 569},  {1024, 1024, 800, 542},
    {512, 512, 500, 412},  {512, 512, 400, 301},   {512, 512, 304, 420},   {512, 512, 498, 411},
    {512, 512, 400, 301},  {1024, 1024, 800, 559}, {512, 512, 320, 406},   {512, 512, 354, 445},
    {512, 512, 400, 301},  {512, 512, 299, 440},   {1024, 512, 528, 434},  {512, 512, 400, 301},
    {1024, 1024, 800, 592}, {512, 512, 398, 443},  {1024, 1024, 581, 545}, {512, 1024, 166, 562},
    {512, 512, 105, 326},  {512, 512, 178, 327},   {512, 512, 94, 325},    {512, 512, 68, 309},
    {512, 512, 106, 324},  {512, 512, 106, 325},   {512, 512, 95, 325},    {512, 512, 95, 325},
    {512, 512, 95, 326},   {512, 512, 114, 324},   {512, 512, 95, 324},    {512, 512, 82, 325},
    {512, 512, 119, 325},  {1024, 1024, 800, 600}, {512, 1024, 400, 600},  {512, 1024, 400, 600},
};

// A slot's home: x of its centre line and the height of its foot line above
// the bottom of the 600-pixel screen. (0, 0) in slots 1..6 is a slot the
// pattern does not use; slot 0 is never used.
struct SlotHome {
  float x;
  float y;
};

inline constexpr int kLayoutPatternCount = 8;
inline constexpr int kStageSlotCount = 7;

inline constexpr SlotHome SlotHomePositions[kLayoutPatternCount][kStageSlotCount] = {
    {{0, 0}, {200, 0}, {400, 0}, {600, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {200, 0}, {600, 300}, {600, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {200, 300}, {200, 0}, {600, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {400, 300}, {200, 0}, {600, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {200, 300}, {600, 300}, {400, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {200, 300}, {200, 0}, {600, 300}, {600, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {200, 300}, {200, 0}, {600, 300}, {600, 0}, {400, 147}, {0, 0}},
    {{0, 0}, {133, 300}, {400, 300}, {667, 300}, {133, 0}, {400, 0}, {667, 0}},
};

// The two ids that stand at fixed places whatever their slot.
inline constexpr std::int32_t kFixedPlaceIdLeft = 365;   // at (0, 0)
inline constexpr std::int32_t kFixedPlaceIdRight = 366;  // at (218, 0)

struct StagePoint {
  float x;
  float y;
};

// The top-left corner of character `id`'s body standing in `slot` under
// layout pattern `pattern`: the body centred on the slot's line, its feet on
// the slot's foot line. A pattern outside 0..7 places as pattern 0; a slot
// outside 0..6 is an unused slot; an id without a record has no size.
constexpr StagePoint CharacterHomePosition(std::int32_t id, std::int32_t slot, std::int32_t pattern) {
  if (id == kFixedPlaceIdLeft) return StagePoint{0.0f, 0.0f};
  if (id == kFixedPlaceIdRight) return StagePoint{218.0f, 0.0f};
  if (pattern < 0 || pattern >= kLayoutPatternCount) pattern = 0;
  const SlotHome home = slot >= 0 && slot < kStageSlotCount ? SlotHomePositions[pattern][slot] : SlotHome{0, 0};
  float w = 0.0f;
  float h = 0.0f;
  if (id >= 0 && id < kCharacterMetricsCount) {
    w = CharacterMetrics[id].bodyWidth;
    h = CharacterMetrics[id].bodyHeight;
  }
  // Half the width, truncated toward zero.
  const float half = static_cast<float>(static_cast<std::int32_t>(w * 0.5f));
  return StagePoint{home.x - half, 600.0f - home.y - h};
}
