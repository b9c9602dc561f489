/*
 * Lays out short byte strings as a caption and checks the resulting letters, ruby and vertex
 * colours. Each layout starts from nothing, so one caption can be used for several texts. Colours
 * and fades set on the caption reach the vertices at its next update, which is why the colour
 * tests update before they read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "text/text_caption.h"
#include "text_test_support.h"

namespace {

using text_test::Bytes;

class TextCaptionTest : public text_test::TextTest {
 protected:
  // Passes the text as a begin and an end pointer, so the caption sees no more than the vector's
  // bytes.
  void LayOut(const std::vector<std::uint8_t>& text, int x = 16, int y = 15) {
    caption_.LayOutText(text.data(), text.data() + text.size(), x, y);
  }
  TextCaption caption_;
};

TEST_F(TextCaptionTest, LaysOutOneLineUpToItsEnd) {
  // Four full-width characters, a talk cue skipped, then a line end with a
  // wait that is not read.
  LayOut(Bytes({0x82, 0xA0, 0x1A, '0', ' ', 'L', '0', '3', '0', '1', 0x82, 0xA2, 0x29, 0xB1, 0x11, 0x18, '0', '0',
                '0', 0x29}));
  ASSERT_EQ(caption_.letterCount, 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(caption_.letters[i].position[0], 16.0f + 20.0f * i);
    EXPECT_EQ(caption_.letters[i].position[1], 15.0f);
  }
  LayOut(Bytes({0x29, 0x00}));
  // One letter and not five: a new layout replaces the previous one.
  EXPECT_EQ(caption_.letterCount, 1u);
}

TEST_F(TextCaptionTest, ReadingStopsAtTheEndOfTheBuffer) {
  // A lead byte without its trail byte, on the heap so that nothing follows.
  std::unique_ptr<std::uint8_t[]> text(new std::uint8_t[2]{0x29, 0x88});
  caption_.LayOutText(text.get(), text.get() + 2, 0, 0);
  EXPECT_EQ(caption_.letterCount, 1u);
}

TEST_F(TextCaptionTest, LayoutStopsAtItsCapacities) {
  // 40 letters, then a group of 30 ruby characters, are more than the caption holds of either. The
  // closing 0x0F must still be read after the ruby is full, or the group would stay open.
  std::vector<std::uint8_t> text(40, 0x29);
  text.push_back(0x0F);
  text.push_back('1');
  text.insert(text.end(), 30, 0x2B);
  text.push_back(0x0F);
  text.push_back(0x00);
  LayOut(text);
  EXPECT_EQ(caption_.letterCount, TextCaption::kMaxLetters);
  EXPECT_EQ(caption_.rubyCount, TextCaption::kMaxRuby);
  EXPECT_EQ(caption_.inRuby, 0);
}

TEST_F(TextCaptionTest, ColourSetsTheAlphaToo) {
  LayOut(Bytes({0x29, 0x00}));
  const float half[4] = {1.0f, 1.0f, 1.0f, 0.5f};
  caption_.SetColour(half);
  caption_.Update();
  // An alpha of 0.5 is 127.5 of 255 and rounds up to 0x80.
  EXPECT_EQ(caption_.letters[0].vertices[0].diffuse, 0x80FFFFFFu);
}

TEST_F(TextCaptionTest, FadeKeepsTheColourAndRubyBottomEdges) {
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  LayOut(Bytes({0x29, 0x0F, '1', 0x2B, 0x0F, 0x00}));
  caption_.SetColour(red);
  caption_.StartFade(10, 0.0f, 1.0f);
  // Eleven updates complete the fade of length 10.
  for (int i = 0; i < 11; ++i) caption_.Update();
  EXPECT_EQ(caption_.letters[0].vertices[0].diffuse, 0xFFFF0000u);
  EXPECT_EQ(caption_.rubyLetters[0].vertices[0].diffuse, 0xFFFF0000u);
  // The lower vertices of a ruby letter stay white, while the upper ones take the caption's
  // colour.
  EXPECT_EQ(caption_.rubyLetters[0].vertices[2].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(caption_.rubyLetters[0].bottomAlpha, 1.0f);
}

}  // namespace
