/*
 * Text passes through here in two stages that share per-line arrays. LayOutLine appends letters
 * and ruby letters at running counts and records for each line its letter count, wait and talk
 * cue. Reveal later walks the same arrays one line at a time and moves revealEnd forward, and
 * Update, Draw and Roll touch only letters below that mark. Laying out may therefore run ahead of
 * what is on screen. Clear returns both stages to the first line, and the letter arrays are reused
 * from page to page.
 */
#include "text/text_page.h"

#include <cmath>

#include "core/graphics_device.h"
#include "core/save_data.h"
#include "platform/direct3d9.h"
#include "text/font_table.h"
#include "text/text_reader.h"


TextPage::TextPage()
    : letterCount(0),
      lineCount(0),
      column(0),
      originX(0),
      originY(0),
      rollStepX(0),
      rollStepY(0),
      letters(nullptr),
      rubyLetters(nullptr),
      textEnded(0),
      inRuby(0),
      rubyCount(0),
      waitState(0),
      waitLength(0),
      waitCounter(0),
      waitLine(0),
      lettersSinceWait(0),
      rollTimer(0),
      revealedLetters(0),
      revealedRuby(0),
      lineCues{},
      cueWaitCounter(0),
      waitLetters{},
      lineLetters{},
      waitValue{},
      waitType{},
      revealEnd(0),
      revealLine(0),
      pageDone(0),
      rubyGroupStart(0),
      rubyGroupBase(0) {
  // Both arrays must exist before Clear runs, because it walks them to their full capacity, not
  // just to the current counts.
  letters = new Letter[kMaxLetters];
  rubyLetters = new RubyLetter[kMaxRuby];
  Clear();
}

TextPage::~TextPage() {
  delete[] letters;
  delete[] rubyLetters;
}

void TextPage::LayOutLine(const std::uint8_t* text, const std::uint8_t* end) {
  if (lineCount >= kMaxLines) return;
  const std::uint32_t line = lineCount;
  const float y = originY + static_cast<float>(static_cast<std::uint32_t>(kLineHeight) * lineCount);
  TextReader reader(text, end, TextGrammar{}, inRuby != 0);

  for (TextItem item = reader.Next(); item.kind != TextItemKind::End; item = reader.Next()) {
    if (item.kind == TextItemKind::LineEnd) {
      // The wait is stored with the line it follows, and Reveal looks at it before showing the
      // next line. lettersSinceWait runs on across lines without a wait, so a timed wait covers
      // the letters of all lines since the last one.
      if (item.wait != TextWait::None) {
        waitValue[line] = item.waitValue;
        if (item.wait == TextWait::Timed) {
          waitType[line] = kTimedWait;
          waitLetters[line] = lettersSinceWait;
        } else {
          waitType[line] = kCueWait;
        }
        lettersSinceWait = 0;
      }
      break;
    }
    switch (item.kind) {
      case TextItemKind::RubyOpen:
        inRuby = 1;
        // The group is known only by its first index and, at the close, by rubyCount, so ruby
        // letters must stay contiguous in the array.
        rubyGroupStart = rubyCount;
        rubyGroupBase = item.rubyBase;
        break;
      case TextItemKind::RubyClose: {
        inRuby = 0;
        const std::uint32_t m = rubyCount - rubyGroupStart;
        // The group annotates at most the characters laid out on this line.
        std::int32_t n = rubyGroupBase;
        if (n < 0) n = 0;
        if (static_cast<std::uint32_t>(n) > column) n = static_cast<std::int32_t>(column);
        // column counts only this line's letters and the subtraction is unsigned: without the
        // clamp above, a larger n would wrap to a huge x.
        const float baseX = static_cast<float>((column - static_cast<std::uint32_t>(n)) * kColumnWidth);
        // Centres m ruby letters of 10 pixels over n characters of 20. With n = 3 and m = 4 this
        // is (60 - 40) / 2 = 10, leaving 10 pixels free on either side; a ruby text wider than its
        // base gives a negative value and overhangs evenly.
        const float centre = static_cast<float>(20 * n - 10 * static_cast<std::int32_t>(m)) * 0.5f;
        for (std::uint32_t j = 0; j < m; ++j) {
          RubyLetter& ruby = rubyLetters[rubyGroupStart + j];
          ruby.position[0] = originX + baseX + centre + static_cast<float>(10 * j);
          ruby.position[1] = y - 10.0f;
          ruby.position[2] = 0.0f;
          ruby.Update();
        }
        break;
      }
      case TextItemKind::Font:
        // A control that names no font leaves the font as it is.
        if (item.font >= 0) SelectFont(static_cast<std::uint8_t>(item.font));
        break;
      case TextItemKind::TalkCue:
        ParseTalkCue(item.cue);
        break;
      case TextItemKind::Character: {
        const TextChar& c = item.character;
        if (item.ruby) {
          if (rubyCount < kMaxRuby) {
            RubyLetter& ruby = rubyLetters[rubyCount];
            // This x is provisional, as the width of the group is unknown until it closes;
            // RubyClose then moves the letters over their base.
            ruby.SetGlyph(c.code, originX + static_cast<float>(10 * rubyCount), y - 8.0f);
            // Ruby follows its base characters, so the anchor is the count of letters up to and
            // including them. Ruby over letters 0 to 2 has anchor 3 and shows once revealEnd
            // reaches 3.
            ruby.anchor = letterCount;
            ++rubyCount;
          }
        } else if (letterCount < kMaxLetters) {
          const float x = originX + static_cast<float>(static_cast<std::uint32_t>(kColumnWidth) * column);
          if (c.code >= kFirstKanjiCode) {
            letters[letterCount].SetGlyph(x, y, GetKanjiGlyphIndex(c.code), 1);
          } else {
            letters[letterCount].SetGlyph(x, y, GetGlyphIndex(c.code), 0);
          }
          ++letterCount;
          ++column;
          ++lettersSinceWait;
        }
        break;
      }
      case TextItemKind::LineEnd:
      case TextItemKind::End:
        break;
    }
  }
  // After a line end the reader already stands behind it and its wait, so an end byte there marks
  // the text as ended in the same call. Clear does not reset this flag.
  if (reader.AtEnd()) textEnded = 1;

  lineLetters[line] = column;
  ++lineCount;
  column = 0;
}

// lineCount goes up only when a line is finished, so during layout it is the index of the line
// being read. The bound keeps a direct call on a full page from writing past lineCues.
void TextPage::ParseTalkCue(const std::uint8_t* b) {
  if (lineCount >= kMaxLines) return;
  ParseTalkCueBytes(b, &lineCues[lineCount]);
}

// Each call does one step: it reveals a line, starts a wait or counts one. The wait checked is
// that of the line before revealLine, so the first line never waits. Reveal does not end a cue
// wait itself; until ClearCueWaits or Clear does, it returns 0 and shows nothing new.
std::int32_t TextPage::Reveal() {
  if (waitState == kNoWait) {
    const std::uint32_t k = revealLine;
    const std::int32_t t = k == 0 ? kNoWait : waitType[k - 1];
    if (t == kNoWait) {
      if (k >= lineCount) {
        // Reached only after the last line's own wait is over; an empty page never counts as done.
        if (lineCount > 0) pageDone = 1;
        return 0;
      }
      revealEnd += lineLetters[k];
      revealLine = k + 1;
      // In other flows the line counts as revealed but no fade starts here; in flow 2, Roll starts
      // it at y 550. revealedRuby stays behind in that case, unlike revealedLetters.
      if (ChapterFlow() == 0 || ChapterFlow() == 5) {
        for (std::uint32_t i = revealedLetters; i < revealEnd; ++i) {
          letters[i].StartAlphaFade(10, 0.0f, 1.0f);
          letters[i].StartBottomFade(60, 0.0f, 1.0f);
        }
        // Stopping at the first later anchor is enough, since ruby letters are appended while
        // letterCount only grows.
        while (static_cast<std::uint32_t>(revealedRuby) < rubyCount &&
               rubyLetters[revealedRuby].anchor <= revealEnd) {
          rubyLetters[revealedRuby].StartAlphaFade(2, 0.0f, 1.0f);
          rubyLetters[revealedRuby].StartBottomFade(25, 0.0f, 1.0f);
          ++revealedRuby;
        }
      }
      revealedLetters = revealEnd;
      return 0;
    }
    if (t == kTimedWait) {
      // The wait grows with the reading matter: a value of 50, textWaitLevel 1 and 12 letters give
      // 50 + 100 + 60 = 210. Unchecked digits can make the value negative, hence the floor of 0.
      const std::int32_t length = waitValue[k - 1] + 100 * textWaitLevel + 5 * static_cast<std::int32_t>(waitLetters[k - 1]);
      waitLength = length > 0 ? length : 0;
      waitState = kTimedWait;
      waitLine = k;
    } else {
      cueWaitCounter = 0;
      waitLength = waitValue[k - 1];
      waitState = kCueWait;
      waitLine = k;
      // A talk started by a script command leaves its length in talkCue.
      if (talkCue.length != 0) {
        // Must come before the line's own cue is copied into talkCue below, which would overwrite
        // this length.
        waitLength += talkCue.length;
        talkCue = TalkCue{};
      }
      TalkCue& cue = lineCues[k - 1];
      if (cue.valid == 1) {
        // The 2 marks the cue as handed over, so the test for 1 cannot publish it again.
        cue.valid = 2;
        talkCue = cue;
        waitLength += cue.length;
        talkCuePending = 1;
      }
      return 0;
    }
  }
  // A new timed wait falls through to here in the call that set it. With waitLength 210 the
  // counter runs from 0 to 210, giving 211 calls of E_FAIL; the next call ends the wait and the
  // one after it reveals the line.
  if (waitState == kTimedWait) {
    if (waitCounter <= waitLength) {
      ++waitCounter;
      return E_FAIL;
    }
    waitCounter = 0;
    waitState = kNoWait;
    // revealLine has not moved, so a wait left in place would start over on the next call.
    waitType[waitLine - 1] = kNoWait;
  }
  return 0;
}

std::int32_t TextPage::Roll() {
  if (ChapterFlow() != 2) return E_FAIL;
  if (rollTimer < 5) {
    ++rollTimer;
    return E_FAIL;
  }
  rollTimer = 0;
  // Whole pixels are needed because the fades below start on an exact match of y. The fraction is
  // dropped: -1.5 moves by 1 pixel and -0.5 by none.
  const float stepY = std::trunc(rollStepY);
  for (std::uint32_t i = 0; i < revealEnd; ++i) {
    Letter& letter = letters[i];
    letter.position[0] = std::trunc(letter.position[0]);
    letter.position[1] = std::trunc(letter.position[1]) + stepY;
    letter.position[2] = 0.0f;
    const float y = std::trunc(letter.position[1]);
    if (y == 80.0f) {
      letter.StartAlphaFade(30, 1.0f, 0.0f);
      letter.StartBottomFade(30, 1.0f, 0.0f);
    } else if (y == 550.0f) {
      letter.StartAlphaFade(30, 0.0f, 1.0f);
      letter.StartBottomFade(30, 0.0f, 1.0f);
    }
  }
  for (std::uint32_t i = 0; i < rubyCount; ++i) {
    RubyLetter& ruby = rubyLetters[i];
    if (ruby.anchor > revealEnd) continue;
    ruby.position[0] = std::trunc(ruby.position[0] + rollStepX);
    ruby.position[1] = std::trunc(ruby.position[1]) + stepY;
    ruby.position[2] = 0.0f;
    const float y = std::trunc(ruby.position[1]);
    // Both limits lie 10 above those of the letters, the distance at which RubyClose places ruby,
    // so ruby and base start to fade in the same shift.
    if (y == 70.0f) {
      ruby.StartAlphaFade(30, 1.0f, 0.0f);
      ruby.StartBottomFade(30, 1.0f, 0.0f);
    } else if (y == 540.0f) {
      ruby.StartAlphaFade(30, 0.0f, 1.0f);
      ruby.StartBottomFade(30, 0.0f, 1.0f);
    }
  }
  // Tests the last letter laid out, which moves only once it is revealed, so the roll cannot end
  // before the whole page has been shown. chapterFlow is not null here, since a null one reads as
  // 0 and returned at the top.
  if (revealEnd > 0 && letterCount > 0 && std::trunc(letters[letterCount - 1].position[1]) <= 70.0f) {
    *chapterFlow = 3;
    rollStepX = 0.0f;
    rollStepY = 0.0f;
    rollTimer = 0;
  }
  return 0;
}

// Letters past revealEnd are not advanced, so the fade Reveal gives a line starts from its first
// frame.
std::int32_t TextPage::Update() {
  for (std::uint32_t i = 0; i < revealEnd; ++i) letters[i].Update();
  for (std::uint32_t i = 0; i < rubyCount; ++i) {
    if (rubyLetters[i].anchor <= revealEnd) rubyLetters[i].Update();
  }
  return 0;
}

std::int32_t TextPage::Draw() {
  IDirect3DDevice9* device = renderStateDevice;
  if (device == nullptr) return 0;
  // Device state is set once around both loops, so this call and EndLetterDraw must stay paired on
  // every path.
  BeginLetterDraw(*device);
  for (std::uint32_t i = 0; i < revealEnd; ++i) {
    if (letters[i].colour[3] > 0.0f) letters[i].Draw();
  }
  for (std::uint32_t i = 0; i < rubyCount; ++i) {
    if (rubyLetters[i].colour[3] > 0.0f && rubyLetters[i].anchor <= revealEnd) rubyLetters[i].Draw();
  }
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  EndLetterDraw(*device);
  return 0;
}

// Leaves the origin, roll steps, rollTimer, textEnded and chapterFlow as they are.
std::int32_t TextPage::Clear() {
  ClearTalkCue();
  letterCount = 0;
  lineCount = 0;
  column = 0;
  rubyCount = 0;
  // inRuby survives the clear; a group still open then spans the ruby letters
  // laid out after it.
  rubyGroupStart = 0;
  waitState = kNoWait;
  waitCounter = 0;
  revealLine = 0;
  waitLine = 0;
  revealEnd = 0;
  revealedLetters = 0;
  revealedRuby = 0;
  cueWaitCounter = 0;
  lettersSinceWait = 0;
  pageDone = 0;
  for (std::uint32_t i = 0; i < kMaxLetters; ++i) {
    Letter& letter = letters[i];
    letter.colour[0] = letter.colour[1] = letter.colour[2] = letter.colour[3] = 1.0f;
    letter.StartAlphaFade(1, 1.0f, 0.0f);
    letter.StartBottomFade(1, 1.0f, 0.0f);
  }
  for (std::uint32_t i = 0; i < kMaxRuby; ++i) {
    RubyLetter& ruby = rubyLetters[i];
    ruby.colour[0] = ruby.colour[1] = ruby.colour[2] = ruby.colour[3] = 1.0f;
    ruby.StartAlphaFade(1, 1.0f, 0.0f);
    ruby.StartBottomFade(1, 1.0f, 0.0f);
    ruby.anchor = 0;
  }
  for (std::uint32_t k = 0; k < kMaxLines; ++k) {
    lineCues[k] = TalkCue{};
    waitLetters[k] = 0;
    lineLetters[k] = 0;
    waitValue[k] = 0;
    waitType[k] = kNoWait;
  }
  return 0;
}

// Drops the cue waits of lines still to come as well as the current one, while timed waits stay.
// Resetting waitState lets Reveal go on.
std::int32_t TextPage::ClearCueWaits() {
  for (std::int32_t& type : waitType) {
    if (type == kCueWait) type = kNoWait;
  }
  if (waitState == kCueWait) {
    waitState = kNoWait;
    cueWaitCounter = 0;
  }
  return 0;
}

// A wait already being counted runs on, because Reveal has copied its length to waitLength.
void TextPage::DropLastWait() {
  for (std::uint32_t k = kMaxLines; k-- > 0;) {
    if (waitType[k] == kTimedWait) {
      waitType[k] = kNoWait;
      waitValue[k] = 0;
      return;
    }
  }
}
