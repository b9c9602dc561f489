/*
 * Examines encoded text in two independent ways. ScanMessage finds how many bytes a message
 * occupies, which the decoder needs to reach the next command. CheckText runs a TextChecker, which
 * splits the text into lines, counts letters and ruby letters, and gathers issues with their byte
 * positions. Its Run loop picks a handler by the current byte, and each handler returns the
 * position to continue from. Errors do not stop the check, so handlers step over malformed
 * sequences by their usual length.
 */
#include "text_scan.h"

#include <algorithm>
#include <cstdio>

#include "text/text_encoding.h"

namespace lumo::script {

namespace {

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

// Good for one Run, which moves the report out at the end.
class TextChecker {
 public:
  TextChecker(const std::uint8_t* text, const std::uint8_t* end, TextKind kind)
      : text_(text), size_(text < end ? static_cast<std::uint32_t>(end - text) : 0), kind_(kind) {}

  TextReport Run() {
    std::uint32_t pos = 0;
    while (true) {
      // A handler may step beyond the end when a sequence is cut off, so the test is not for
      // equality and the length is taken from size_.
      if (pos >= size_) {
        Error(pos, "the text has no terminator before the image end");
        report_.length = size_;
        EndLine();
        break;
      }
      const std::uint8_t b = text_[pos];
      if (b == text_bytes::kEnd) {
        if (inRuby_) Error(pos, "a ruby group is not closed");
        report_.terminated = true;
        report_.length = pos + 1;
        // The last line has no line end of its own, so it is closed here; a text of just the
        // terminator thus reports one empty line.
        EndLine();
        break;
      }
      if (b == text_bytes::kLineEnd) {
        pos = LineEnd(pos);
      } else if (b == text_bytes::kRuby) {
        pos = Ruby(pos);
      } else if (b == text_bytes::kTalkCue) {
        pos = TalkCue(pos);
      } else if (b == text_bytes::kFont) {
        pos = Font(pos);
      } else {
        pos = Character(pos);
      }
    }
    CheckTotals();
    return std::move(report_);
  }

 private:
  // Reads as the terminator beyond the end, so handlers can look ahead freely and a cut-off
  // sequence fails its digit tests.
  std::uint8_t At(std::uint32_t pos) const { return pos < size_ ? text_[pos] : text_bytes::kEnd; }
  void Error(std::uint32_t at, std::string message) { report_.issues.push_back({at, false, std::move(message)}); }
  void Warn(std::uint32_t at, std::string message) { report_.issues.push_back({at, true, std::move(message)}); }

  // Closes the current line (a piece) and checks its limits.
  void EndLine() {
    // Limits are reported at the start of the line, not at the letter that exceeds them.
    const std::uint32_t at = lineStart_;
    if (line_.letters > kMaxLineLetters) {
      Error(at, "a line of " + std::to_string(line_.letters) + " letters: at most " + std::to_string(kMaxLineLetters) +
                    " fit a line");
    } else if (kind_ == TextKind::Message && line_.letters > kWindowLineLetters) {
      Warn(at, "a line of " + std::to_string(line_.letters) + " letters runs under the window's side buttons (" +
                   std::to_string(kWindowLineLetters) + " fit)");
    }
    if (line_.rubyLetters > kMaxLineRuby) {
      Error(at, "a line with " + std::to_string(line_.rubyLetters) + " ruby letters: at most " +
                    std::to_string(kMaxLineRuby));
    }
    // cueWait is set by LineEnd just before the line is closed, so a line closed by the terminator
    // or a plain line end draws this warning if it holds a cue.
    if (line_.cue && !line_.cueWait)
      Warn(cueAt_, "a talk cue on a line that does not end with a cue wait is never published");
    report_.lines.push_back(line_);
    line_ = TextLine{};
  }

  std::uint32_t LineEnd(std::uint32_t pos) {
    if (kind_ == TextKind::Caption) Error(pos, "a caption has one line: no line end");
    // The piece scan takes a line end at a piece's first byte for a letter:
    // the line after it would never show.
    if (pos == lineStart_ && kind_ == TextKind::Message) {
      Error(pos, pos == 0 ? "a message cannot start with a line end" : "a line end cannot follow a line end");
    }
    if (inRuby_) {
      Error(pos, "a ruby group is not closed at the line end");
      // Dropped so that the next line's letters are not counted as ruby.
      inRuby_ = false;
    }
    const std::uint8_t kind = At(pos + 1);
    std::uint32_t next = pos + 1;
    if (kind == text_bytes::kTimedWait || kind == text_bytes::kCueWait) {
      if (!IsDigit(At(pos + 2)) || !IsDigit(At(pos + 3)) || !IsDigit(At(pos + 4))) {
        Error(pos, "a wait needs three digits");
      }
      line_.cueWait = kind == text_bytes::kCueWait;
      // The line end, the wait kind and three digits. Bad digits are skipped too, which matches
      // the five bytes ScanMessage steps over.
      next = pos + 5;
    }
    EndLine();
    lineStart_ = next;
    return next;
  }

  // The same byte opens and closes a group, so inRuby_ decides which it is. Opening takes two
  // bytes, the mark and its count digit; closing takes one.
  std::uint32_t Ruby(std::uint32_t pos) {
    if (inRuby_) {
      if (rubyLetters_ == 0) Error(pos, "an empty ruby group");
      inRuby_ = false;
      return pos + 1;
    }
    const std::uint8_t d = At(pos + 1);
    if (d < '1' || d > '9') {
      Error(pos, "a ruby group needs a count digit 1..9");
    } else if (d - '0' > line_.letters) {
      Error(pos, "a ruby group over " + std::to_string(d - '0') + " letters, but the line has only " +
                     std::to_string(line_.letters) + " before it");
    }
    inRuby_ = true;
    rubyLetters_ = 0;
    return pos + 2;
  }

  // Eight bytes in all: the cue, a type, two for the slot, three for the length and the mouth
  // digit. After the cue byte, "2 L0151" passes, with slot " L", length "015" and mouth 1.
  std::uint32_t TalkCue(std::uint32_t pos) {
    const std::uint8_t t = At(pos + 1), s1 = At(pos + 2), s2 = At(pos + 3), f = At(pos + 7);
    bool ok = t == '0' || t == '2' || t == '3';
    ok = ok && ((s1 == ' ' && (s2 == 'L' || s2 == 'S' || s2 == 'R')) || (IsDigit(s1) && s2 >= '1' && s2 <= '6'));
    for (std::uint32_t i = 4; i < 7; ++i) {
      const std::uint8_t l = At(pos + i);
      ok = ok && (IsDigit(l) || l == ' ' || l == '-' || l == '+');
    }
    ok = ok && f >= '0' && f <= '2';
    if (!ok)
      Error(pos,
            "a talk cue is 1A, a type digit 0/2/3, a slot (' ' L/S/R or a digit 1..6), 3 length digits, a mouth digit "
            "0..2");
    if (kind_ == TextKind::Message) {
      line_.cue = true;
      cueAt_ = pos;
    }
    return pos + 8;
  }

  std::uint32_t Font(std::uint32_t pos) {
    const std::uint8_t d1 = At(pos + 1), d2 = At(pos + 2);
    // The digit tests come first, so the arithmetic sees digits only: "02" gives 2 and passes,
    // "03" fails.
    if (!IsDigit(d1) || !IsDigit(d2) || (d1 - '0') * 10 + (d2 - '0') > 2) {
      Error(pos, "a font selection is 1B and two digits 00, 01 or 02");
    }
    return pos + 3;
  }

  std::uint32_t Character(std::uint32_t pos) {
    const std::uint8_t b = text_[pos];
    if (b >= 0xFD) {
      Error(pos, "byte " + Hex(b, 2) + " ends the message scan but not its layout");
      // Still takes up a letter. Code 0 is not on the ruby sheet, so inside a group this adds a
      // second error.
      Count(pos, 0);
      return pos + 1;
    }
    if (b == 0x15) {
      // ScanMessage gives a piece holding this byte result 1, and then goes on behind the
      // terminator.
      Error(pos, "byte 0x15 carries the message past its terminator");
      Count(pos, 0);
      return pos + 1;
    }
    const TextChar c = ReadTextChar(text_ + pos, text_ + size_);
    if (c.length == 0) {
      Error(pos, "a two-byte character is cut off by the image end");
      // Going to the end makes Run report the missing terminator next.
      return size_;
    }
    if (c.length == 2) {
      const std::uint8_t lead = b, trail = text_[pos + 1];
      if (trail < 0x40 || trail == 0x7F || trail > 0xFC) {
        Error(pos, "character " + Hex(c.code, 4) + " has no valid trail byte");
      } else if (c.code >= kFirstKanjiCode) {
        // Repeated characters are kept, and those inside ruby groups are collected too.
        report_.kanji.push_back(c.code);
      } else if (lead >= 0x84) {
        Error(pos, "character " + Hex(c.code, 4) + " has no glyph (lead bytes 0x84..0x87)");
      } else if (GetGlyphIndex(c.code) == 0 && c.code != 0x8140) {
        Error(pos, "character " + Hex(c.code, 4) + " is in no range of the font sets");
      }
    } else if (c.result == 0) {
      Warn(pos, "byte " + Hex(b, 2) + " shows as a blank");
    }
    Count(pos, c.code);
    return pos + c.length;
  }

  // Ruby letters are counted apart, so they use up none of the line's or the message's letter
  // limit.
  void Count(std::uint32_t pos, std::uint16_t code) {
    if (!inRuby_) {
      ++line_.letters;
      ++report_.letters;
      return;
    }
    if (!IsRubyCode(code)) Error(pos, "character " + Hex(code, 4) + " is not on the ruby sheet");
    ++rubyLetters_;
    ++line_.rubyLetters;
    ++report_.rubyLetters;
  }

  void CheckTotals() {
    if (kind_ == TextKind::Message) {
      if (report_.lines.size() > static_cast<std::size_t>(kMaxPieces)) {
        Error(0,
              "a message of " + std::to_string(report_.lines.size()) + " lines: at most " + std::to_string(kMaxPieces));
      }
      if (report_.letters > kMaxMessageLetters) {
        Error(0, "a message of " + std::to_string(report_.letters) + " letters: at most " +
                     std::to_string(kMaxMessageLetters));
      }
      if (report_.rubyLetters > kMaxMessageRuby) {
        Error(0, "a message with " + std::to_string(report_.rubyLetters) + " ruby letters: at most " +
                     std::to_string(kMaxMessageRuby));
      }
    }
  }

  const std::uint8_t* text_;
  std::uint32_t size_;
  TextKind kind_;
  TextReport report_;
  TextLine line_;
  std::uint32_t lineStart_ = 0;
  std::uint32_t cueAt_ = 0;
  bool inRuby_ = false;
  int rubyLetters_ = 0;
};

}  // namespace

bool TextReport::HasErrors() const {
  return std::any_of(issues.begin(), issues.end(), [](const TextIssue& issue) { return !issue.warning; });
}

TextReport CheckText(const std::uint8_t* text, const std::uint8_t* end, TextKind kind) {
  return TextChecker(text, end, kind).Run();
}

// Reads piece by piece and returns the bytes passed over, terminator included. A piece yields -1
// when the buffer ends, 0 when the message is finished, 1 when a terminator does not finish it, 2
// at a plain line end and 3 at a wait. *complete becomes true on 0 alone, within kMaxPieces
// pieces.
std::uint32_t ScanMessage(const std::uint8_t* text, const std::uint8_t* end, bool* complete) {
  TextCursor p(text, end);
  auto scanPiece = [&p]() {
    int result = 0;
    while (p.Byte() != text_bytes::kEnd) {
      const std::uint8_t c = p.Byte();
      // Ends the piece like a terminator, so the message is complete here unless 0x15 came earlier
      // in the piece.
      if (c >= 0xFD) {
        p.Advance(1);
        return result;
      }
      if (c == 0x15) result = 1;
      // Steps over both bytes of a two-byte character, so its trail byte is not tested as a
      // control byte.
      if (IsLeadByte(c)) p.Advance(1);
      p.Advance(1);
      // Tested after a character has been consumed, so a line end on the first byte of a piece
      // passes as a letter.
      if (p.Byte() == text_bytes::kLineEnd) {
        const std::uint8_t kind = p.Byte(1);
        if (kind == text_bytes::kTimedWait || kind == text_bytes::kCueWait) {
          p.Advance(1);
          return 3;
        }
        return 2;
      }
    }
    // The terminator, unless the buffer ended first.
    if (p.Available() == 0) return -1;
    p.Advance(1);
    return result;
  };
  *complete = false;
  for (int scans = 0; scans < kMaxPieces; ++scans) {
    const int r = scanPiece();
    if (r == -1) break;
    if (r == 0) {
      *complete = true;
      break;
    }
    // Result 2 stops on the line end itself. Result 3 stops on the wait kind, so that byte and
    // three digits are skipped.
    if (r == 2) p.Advance(1);
    if (r == 3) p.Advance(4);
  }
  return static_cast<std::uint32_t>(p.Position() - text);
}

bool IsRubyCode(std::uint16_t code) {
  const int lead = code >> 8;
  if (lead == 0x81) return GetGlyphIndex(code) != 0 || code == 0x8140;
  if (code >= 0x829F && code <= 0x82F1) return true;
  // 0x837F falls inside the range but is no character, as 0x7F is not a valid trail byte.
  return code >= 0x8340 && code <= 0x8396 && code != 0x837F;
}

}  // namespace lumo::script
