// The talk cue: how a line of a message tells the scenario scene whose mouth
// should move and for how long. A line carries its cue as the 7 bytes after a
// 0x1A control; the text page publishes it when the line's cue wait starts,
// and the scenario scene takes it from talkCue. Main thread only.
#pragma once

#include <cstdint>

struct TalkCue {
  std::int32_t talkType = 0;    // mouth cycle type of Character::StartTalk
  std::int32_t slot = 0;        // stage slot of the talking character (1 L, 2 S, 3 R)
  std::int32_t length = 0;      // frames
  std::int32_t finalFrame = 0;  // mouth frame shown when the talk ends
  std::int32_t valid = 0;       // 0 none, 1 parsed on a line, 2 published
};

// The published cue, and 1 while the scenario scene has not yet taken it.
extern TalkCue talkCue;
extern std::int32_t talkCuePending;

// Copies the published cue, valid or not (test talkCuePending first).
TalkCue ReadTalkCue();
// Clears the published cue and talkCuePending.
void ClearTalkCue();

// Reads the 7 bytes of a cue (t s1 s2 l l l f) into `cue` and marks it parsed
// (valid 1): t the talk type digit; s1 s2 the slot, " L", " S" or " R" for 1,
// 2, 3 (a blank s1 before another byte leaves the slot as it was), or a
// non-blank s1 and a digit s2 for that slot (0 when s2 is not a digit); lll
// the length, a decimal number with leading blanks and a sign allowed (0 when
// there is none); f the final mouth frame digit. t and f are taken without a
// check.
void ParseTalkCueBytes(const std::uint8_t* bytes, TalkCue* cue);
