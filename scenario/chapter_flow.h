// The chapter flow: which chapter is played and where its end stands.
//
// scenarioState, stepped once per frame by ScenarioScene::StepChapterEnd:
//   0 running                  (construction, ResetGameState, leaving 6)
//   1 roll pending             (`chapend` 1: the next text rolls)
//   2 rolling                  (`text` in state 1; TextPage::Roll runs)
//   3 chapter end              (`chapend` 2, or the roll reaching the top)
//   4 fading out               (StepChapterEnd in 3)
//   5 message reset, script running again
//   6 next chapter requested   (`end` in the game)
//
// Header-defined (inline) globals: the text page reads and writes
// scenarioState from the layer below the scenario engine. Main thread only.
#pragma once

#include <cstdint>

// Chapters 1..kChapterCount are the game (the save screen's seven tabs);
// entry kPreviewEntry of the entry table is the settings preview script and
// entry 0 is never started.
inline constexpr std::int32_t kChapterCount = 7;
inline constexpr std::int32_t kPreviewEntry = 8;
inline constexpr std::int32_t kEntryCount = 9;

inline std::int32_t scenarioState = 0;
// The chapter being played, 1 for a new game; raised by the chapter end.
inline std::int32_t chapterIndex = 1;

// A new game: the chapter flow at chapter 1 and the stage state at its
// defaults (act progress, tint, letterbox and the checkpoint are kept).
void ResetGameState();
