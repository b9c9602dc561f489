#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/save_data.h"
#include "text/message_text.h"
#include "text/text_caption.h"
#include "text/text_page.h"
#include "text_test_support.h"

namespace {

using text_test::Bytes;

// Bytes of a line: hiragana あ い う え お are the one-byte forms 0x29 0x2B
// 0x2D 0x2F 0x31.
constexpr int kA = 0x29;
constexpr int kI = 0x2B;
constexpr int kU = 0x2D;

class TextPageTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    ResetSettings();
    message_ = std::make_unique<MessageText>();
  }
  void TearDown() override {
    message_.reset();
    ResetSettings();
    TextTest::TearDown();
  }

  // Adds each text as a piece of the message (the texts must outlive it).
  void AddPieces(const std::vector<const std::vector<std::uint8_t>*>& texts) {
    for (const auto* t : texts) message_->AddPiece(t->data(), t->data() + t->size());
  }
  TextPage& Page() { return *message_->page; }

  // Updates the message until line `line` is revealed; returns the updates.
  int UpdatesUntilRevealed(std::uint32_t line, int limit = 2000) {
    for (int n = 1; n <= limit; ++n) {
      message_->Update();
      if (Page().revealLine > line) return n;
    }
    return -1;
  }

  std::unique_ptr<MessageText> message_;
};

struct TimedWaitCase {
  std::int32_t waitLevel;
  std::int32_t length;
};

class TimedWaitTest : public TextPageTest, public testing::WithParamInterface<TimedWaitCase> {};

TEST_P(TimedWaitTest, HoldsTheNextLineForValueSpeedAndLetters) {
  textWaitLevel = GetParam().waitLevel;
  const auto line0 = Bytes({kA, kI, 0x11, 0x18, '0', '5', '0'});
  const auto line1 = Bytes({kU, 0x00});
  AddPieces({&line0, &line1});

  EXPECT_EQ(UpdatesUntilRevealed(0), 1);
  EXPECT_EQ(Page().waitValue[0], 50);
  EXPECT_EQ(Page().waitLetters[0], 2u);
  const int later = UpdatesUntilRevealed(1);
  EXPECT_EQ(Page().waitLength, GetParam().length);
  EXPECT_EQ(later, GetParam().length + 3);
  EXPECT_EQ(Page().waitType[0], TextPage::kNoWait);

  message_->Update();
  EXPECT_EQ(Page().pageDone, 1);
  EXPECT_EQ(Page().textEnded, 1);
}

// 50 + 100 x level + 5 x 2 letters, never below 0.
INSTANTIATE_TEST_SUITE_P(Levels, TimedWaitTest, testing::Values(TimedWaitCase{0, 60}, TimedWaitCase{-3, 0}));

TEST_F(TextPageTest, ATimedWaitCountsTheLettersSinceThePreviousWait) {
  // Two letters held by a wait, one line without a wait, then two more
  // letters held by a wait: the second wait counts three letters.
  const auto waiting = Bytes({kA, kI, 0x11, 0x18, '0', '1', '0'});
  const auto plain = Bytes({kU, 0x11, 0x30});
  const auto last = Bytes({kA, 0x00});
  textOptionA = 1;
  AddPieces({&waiting, &plain, &waiting, &last});
  message_->Update();
  EXPECT_EQ(Page().waitLetters[0], 2u);
  EXPECT_EQ(Page().waitLetters[2], 3u);
  // 10 + 5 x 3: line 3 follows line 2 by 25 + 3 updates.
  UpdatesUntilRevealed(2);
  EXPECT_EQ(UpdatesUntilRevealed(3), 28);
}

TEST_F(TextPageTest, TheWaitThatEndsTheLastLineRunsBeforeThePageIsDone) {
  textOptionA = 1;
  const auto line = Bytes({kA, 0x11, 0x18, '0', '2', '0'});
  AddPieces({&line});
  // A wait of 20 + 5 x 1 frames: done 25 + 3 updates after the reveal.
  for (int i = 0; i < 28; ++i) {
    message_->Update();
    ASSERT_EQ(Page().pageDone, 0) << i;
  }
  message_->Update();
  EXPECT_EQ(Page().pageDone, 1);
}

TEST_F(TextPageTest, WithoutAutoAdvanceOnlyTheLastTimedWaitIsDropped) {
  const auto waiting = Bytes({kA, 0x11, 0x18, '0', '1', '0'});
  const auto plain = Bytes({kI, 0x11, 0x30});
  for (std::int32_t option : {0, 1}) {
    textOptionA = option;
    message_->Clear();
    AddPieces({&waiting, &plain, &waiting, &plain});
    message_->Update();
    EXPECT_EQ(Page().waitType[0], TextPage::kTimedWait) << option;
    EXPECT_EQ(Page().waitType[2], option == 0 ? TextPage::kNoWait : TextPage::kTimedWait) << option;
  }
}

TEST_F(TextPageTest, ACueWaitPublishesItsCueAndReleasesOnIt) {
  // Talk type 0, slot L, 30 frames, final mouth frame 1; a cue wait of 5.
  const auto line0 = Bytes({0x1A, '0', ' ', 'L', '0', '3', '0', '1', kA, 0x11, 0x19, '0', '0', '5'});
  const auto line1 = Bytes({kI, 0x00});
  AddPieces({&line0, &line1});

  EXPECT_EQ(UpdatesUntilRevealed(0), 1);
  message_->Update();
  EXPECT_EQ(Page().waitState, TextPage::kCueWait);
  EXPECT_EQ(Page().waitLength, 35);
  EXPECT_EQ(talkCuePending, 1);
  const TalkCue cue = ReadTalkCue();
  EXPECT_EQ(cue.talkType, 0);
  EXPECT_EQ(cue.slot, 1);
  EXPECT_EQ(cue.length, 30);
  EXPECT_EQ(cue.finalFrame, 1);
  EXPECT_EQ(cue.valid, 2);

  // The update that started the wait counts as its first frame; the next line
  // follows one update after the 35th.
  EXPECT_EQ(UpdatesUntilRevealed(1), 35);
  ClearTalkCue();
  EXPECT_EQ(ReadTalkCue().valid, 0);
  EXPECT_EQ(talkCuePending, 0);
}

TEST_F(TextPageTest, ATalkLengthLeftByTheTalkCommandLengthensOneCueWait) {
  // Two lines without cues, each ending with a cue wait of 5.
  const auto line = Bytes({kA, 0x11, 0x19, '0', '0', '5'});
  const auto last = Bytes({kI, 0x00});
  AddPieces({&line, &line, &last});
  talkCue.length = 20;
  message_->Update();
  message_->Update();
  EXPECT_EQ(Page().waitLength, 25);
  EXPECT_EQ(talkCue.length, 0);
  EXPECT_EQ(talkCuePending, 0);
  UpdatesUntilRevealed(1);
  message_->Update();
  EXPECT_EQ(Page().waitState, TextPage::kCueWait);
  EXPECT_EQ(Page().waitLength, 5);
}

TEST(TalkCueTest, ReadsTheSlotInItsLetterAndDigitForms) {
  const struct {
    const char* bytes;  // the 7 bytes after 0x1A
    std::int32_t slot, length;
  } cases[] = {
      {"0 L0301", 1, 30}, {"0 S0301", 2, 30}, {"0 R0301", 3, 30},
      {"0 X0301", 7, 30},  // another letter keeps the slot
      {"0050201", 5, 20}, {"00x  91", 0, 9}, {"0 L-121", 1, -12},
  };
  for (const auto& c : cases) {
    TalkCue cue;
    cue.slot = 7;
    ParseTalkCueBytes(reinterpret_cast<const std::uint8_t*>(c.bytes), &cue);
    EXPECT_EQ(cue.slot, c.slot) << c.bytes;
    EXPECT_EQ(cue.length, c.length) << c.bytes;
    EXPECT_EQ(cue.valid, 1);
  }
}

TEST_F(TextPageTest, AClickEndsTheRunningCueWaitAndDropsTheOthers) {
  const auto line = Bytes({kA, 0x11, 0x19, '0', '5', '0'});
  const auto last = Bytes({kI, 0x00});
  AddPieces({&line, &line, &last});
  message_->Update();
  message_->Update();
  ASSERT_EQ(Page().waitState, TextPage::kCueWait);
  Page().ClearCueWaits();
  EXPECT_EQ(Page().waitState, TextPage::kNoWait);
  EXPECT_EQ(Page().waitType[1], TextPage::kNoWait);
  message_->Update();
  message_->Update();
  EXPECT_EQ(Page().revealLine, 3u);
}

TEST_F(TextPageTest, AClickDuringTheRevealEndsTheRunningTimedWaitAndDropsTheOthers) {
  textOptionA = 1;
  const auto line = Bytes({kA, 0x11, 0x18, '0', '5', '0'});
  const auto last = Bytes({kI, 0x00});
  AddPieces({&line, &line, &last});
  message_->Update();
  message_->Update();
  ASSERT_EQ(Page().waitState, TextPage::kTimedWait);
  message_->ClearTimedWaits();
  EXPECT_EQ(Page().waitType[1], TextPage::kNoWait);
  // The rest of the page follows within a few frames.
  const int updates = UpdatesUntilRevealed(2, 10);
  EXPECT_GT(updates, 0);
  EXPECT_LE(updates, 4);
}

TEST_F(TextPageTest, RubyStandsCentredAboveItsCharacters) {
  // Six letters, the last two annotated by three ruby characters.
  const auto line = Bytes({kA, kA, kA, kA, kI, kI, 0x0F, '2', kA, kI, kU, 0x0F, 0x00});
  Page().originX = 100.0f;
  Page().originY = 200.0f;
  Page().LayOutLine(line.data(), line.data() + line.size());
  EXPECT_EQ(Page().letterCount, 6u);
  ASSERT_EQ(Page().rubyCount, 3u);
  const float xs[3] = {185.0f, 195.0f, 205.0f};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(Page().rubyLetters[j].position[0], xs[j]);
    EXPECT_EQ(Page().rubyLetters[j].position[1], 190.0f);
    EXPECT_EQ(Page().rubyLetters[j].anchor, 6u);
  }
  EXPECT_EQ(Page().inRuby, 0);
  EXPECT_EQ(Page().letters[5].position[0], 200.0f);
}

TEST_F(TextPageTest, ARubyGroupLeftOpenOverAClearSpansOnlyTheNewRuby) {
  // A closed group, then a second one opened at ruby letter 1 and left open.
  const auto open = Bytes({kA, 0x0F, '1', kI, 0x0F, kA, 0x0F, '1', kI, 0x00});
  Page().LayOutLine(open.data(), open.data() + open.size());
  ASSERT_EQ(Page().inRuby, 1);
  Page().Clear();
  Page().originX = 100.0f;
  // Two ruby kana, then the closing 0x0F, with no letter before them.
  const auto close = Bytes({kI, kU, 0x0F, kA, 0x00});
  Page().LayOutLine(close.data(), close.data() + close.size());
  EXPECT_EQ(Page().inRuby, 0);
  ASSERT_EQ(Page().rubyCount, 2u);
  EXPECT_EQ(Page().letterCount, 1u);
  EXPECT_EQ(Page().rubyLetters[0].position[0], 90.0f);
  EXPECT_EQ(Page().rubyLetters[1].position[0], 100.0f);
}

TEST_F(TextPageTest, LinesWithoutWaitsAreRevealedOnePerUpdate) {
  const auto plain = Bytes({kA, kI, 0x11, 0x30});
  const auto empty = Bytes({0x00});
  AddPieces({&plain, &plain, &empty});
  for (std::uint32_t line = 0; line < 3; ++line) {
    message_->Update();
    EXPECT_EQ(Page().revealLine, line + 1);
  }
  // A text of only 0x00 adds one empty line and ends the text.
  EXPECT_EQ(Page().lineCount, 3u);
  EXPECT_EQ(Page().lineLetters[2], 0u);
  EXPECT_EQ(Page().textEnded, 1);
  EXPECT_EQ(Page().revealEnd, 4u);
  EXPECT_EQ(Page().pageDone, 0);
  message_->Update();
  EXPECT_EQ(Page().pageDone, 1);

  // An empty line that the text goes on after does not end it.
  Page().textEnded = 0;
  const auto blank = Bytes({0x11, 0x30});
  Page().LayOutLine(blank.data(), blank.data() + blank.size());
  EXPECT_EQ(Page().textEnded, 0);
}

TEST_F(TextPageTest, TheRollEndsWhenTheLastLetterReachesTheTop) {
  // あ with one ruby kana, then い.
  const auto line = Bytes({kA, 0x0F, '1', kU, 0x0F, kI, 0x00});
  AddPieces({&line});
  Page().originY = 580.0f;
  Page().rollStepY = -1.0f;
  std::int32_t chapterFlow = 2;
  Page().chapterFlow = &chapterFlow;
  for (int i = 0; i < 6; ++i) message_->Update();
  EXPECT_EQ(Page().letters[0].position[1], 579.0f);
  EXPECT_EQ(Page().rubyLetters[0].position[1], 569.0f);

  // After 30 shifts the line enters: the letter at 550, its ruby at 540,
  // both fading in over 30 frames.
  for (int i = 6; i < 180; ++i) message_->Update();
  EXPECT_EQ(Page().letters[0].position[1], 550.0f);
  EXPECT_EQ(Page().rubyLetters[0].position[1], 540.0f);
  for (const Square2D* quad : {static_cast<const Square2D*>(&Page().letters[0]),
                               static_cast<const Square2D*>(&Page().rubyLetters[0])}) {
    EXPECT_EQ(quad->fadeLength, 30u);
    EXPECT_EQ(quad->fadeTo[3], 1.0f);
  }

  int updates = 180;
  while (chapterFlow == 2 && updates < 10000) {
    message_->Update();
    ++updates;
  }
  EXPECT_EQ(chapterFlow, 3);
  // 510 shifts, one every sixth update.
  EXPECT_EQ(updates, 510 * 6);
  EXPECT_EQ(Page().letters[1].position[1], 70.0f);
  EXPECT_EQ(Page().rollStepY, 0.0f);
}

TEST_F(TextPageTest, LayoutStopsAtItsCapacities) {
  // 76 lines of 40 letters, each letter with... only the first 64 ruby.
  std::vector<std::uint8_t> line(40, kA);
  line.push_back(0x11);
  line.push_back(0x30);
  for (int i = 0; i < 76; ++i) Page().LayOutLine(line.data(), line.data() + line.size());
  EXPECT_EQ(Page().lineCount, TextPage::kMaxLines);
  EXPECT_EQ(Page().letterCount, TextPage::kMaxLetters);
  // Line 62 holds letters 2480..2499 and then no more.
  EXPECT_EQ(Page().lineLetters[62], 20u);
  EXPECT_EQ(Page().lineLetters[63], 0u);

  Page().Clear();
  std::vector<std::uint8_t> ruby = {kA, 0x0F, '1'};
  ruby.insert(ruby.end(), 70, kI);
  ruby.push_back(0x0F);
  ruby.push_back(kU);
  ruby.push_back(0x00);
  Page().LayOutLine(ruby.data(), ruby.data() + ruby.size());
  EXPECT_EQ(Page().rubyCount, TextPage::kMaxRuby);
  EXPECT_EQ(Page().letterCount, 2u);
  EXPECT_EQ(Page().inRuby, 0);

  MessageText full;
  for (int i = 0; i < 76; ++i) full.AddPiece(line.data(), line.data() + line.size());
  EXPECT_EQ(full.count, MessageText::kMaxPieces);
}

struct FontControlCase {
  int d1, d2;
  int font;  // the font in use after the control; 1 when it is ignored
};

class FontControlTest : public TextPageTest, public testing::WithParamInterface<FontControlCase> {};

TEST_P(FontControlTest, SelectsFontsZeroToTwoAndIgnoresTheRest) {
  const FontControlCase& c = GetParam();
  // From font 1: the control, a kanji, then あ.
  const auto line = Bytes({0x1B, c.d1, c.d2, 0x88, 0x9F, kA, 0x00});
  SelectFont(1);
  Page().LayOutLine(line.data(), line.data() + line.size());
  EXPECT_EQ(fontTable.currentIndex, c.font);
  EXPECT_EQ(fontTable.current, fontTable.glyphSets[c.font]);
  // The read position moves past the control either way.
  ASSERT_EQ(Page().letterCount, 2u);
  EXPECT_EQ(text_test::TexelAlpha(Page().letters[0].holder->texture, 0, 0),
            15u * (text_test::GlyphByte(c.font + 3, 159) & 0x0F));
  EXPECT_EQ(text_test::TexelAlpha(Page().letters[1].holder->texture, 0, 0),
            15u * (text_test::GlyphByte(c.font, 171) & 0x0F));

  SelectFont(1);
  TextCaption caption;
  caption.LayOutText(line.data(), line.data() + line.size(), 0, 0);
  EXPECT_EQ(fontTable.currentIndex, c.font);
  EXPECT_EQ(caption.letterCount, 2u);
}

INSTANTIATE_TEST_SUITE_P(Controls, FontControlTest,
                         testing::Values(FontControlCase{'0', '2', 2}, FontControlCase{'0', '0', 0},
                                         FontControlCase{'0', '3', 1},    // fonts 3..5 are the kanji sets
                                         FontControlCase{'0', '7', 1},    // no font 7
                                         FontControlCase{'1', '0', 1},    // no font 10
                                         FontControlCase{'/', ':', 1}));  // not digits (-10 + 10)

TEST_F(TextPageTest, ReadingStopsAtTheEndOfTheBuffer) {
  // Each text is cut inside a character or control and has no 0x00.
  const std::vector<std::vector<std::uint8_t>> texts = {
      Bytes({kA, 0x82}),                     // a lead byte without its trail byte
      Bytes({kA, 0x1A, '0', ' ', 'L'}),      // a talk cue
      Bytes({kA, 0x1B, '0'}),                // a font control
      Bytes({kA, 0x0F}),                     // a ruby group's count
      Bytes({kA, 0x11, 0x18, '0', '5'}),     // a wait
      Bytes({kA}),                           // nothing after the letter
  };
  for (const auto& t : texts) {
    Page().Clear();
    Page().textEnded = 0;
    // Copies on the heap end exactly at their last byte.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[t.size()]);
    std::copy(t.begin(), t.end(), copy.get());
    Page().LayOutLine(copy.get(), copy.get() + t.size());
    EXPECT_EQ(Page().letterCount, 1u);
    EXPECT_EQ(Page().lineCount, 1u);
    EXPECT_EQ(Page().textEnded, 1);
    EXPECT_EQ(Page().waitType[0], TextPage::kNoWait);
    Page().inRuby = 0;
  }
}

}  // namespace
