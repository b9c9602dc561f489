#include "text/talk_cue.h"

TalkCue talkCue;
std::int32_t talkCuePending = 0;

TalkCue ReadTalkCue() { return talkCue; }

void ClearTalkCue() {
  talkCue = TalkCue{};
  talkCuePending = 0;
}

namespace {

std::int32_t Digit(std::uint8_t b) { return static_cast<std::int32_t>(b) - 0x30; }

// The decimal number at the start of n characters: leading blanks and a sign
// allowed, stopping at the first non-digit; 0 when there is none.
std::int32_t LeadingNumber(const std::uint8_t* s, int n) {
  int i = 0;
  while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int32_t value = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
  return negative ? -value : value;
}

}  // namespace

void ParseTalkCueBytes(const std::uint8_t* b, TalkCue* cue) {
  cue->talkType = Digit(b[0]);
  if (b[1] == ' ') {
    if (b[2] == 'L') cue->slot = 1;
    if (b[2] == 'S') cue->slot = 2;
    if (b[2] == 'R') cue->slot = 3;
  } else {
    cue->slot = (b[2] >= '0' && b[2] <= '9') ? b[2] - '0' : 0;
  }
  cue->length = LeadingNumber(b + 3, 3);
  cue->finalFrame = Digit(b[6]);
  cue->valid = 1;
}
