// Frames drawn through the software device, compared with the expected images
// in tests/data/text/ (binary PPM crops of the back buffer). To regenerate
// them after an intended change, run the test program with
// LUMO_UPDATE_GOLDEN=1 in the environment and review the new images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/graphics_device.h"
#include "platform/d3dx9.h"
#include "text/letter.h"
#include "text/message_window.h"
#include "text/text_caption.h"
#include "text/text_page.h"
#include "text_test_support.h"

namespace {

using text_test::Bytes;

// A rectangle of the back buffer in pixels. Nothing clips it, so it must lie inside the 800-pixel
// rows.
struct Crop {
  int x, y, w, h;
};

// Drops the alpha and keeps red, green and blue in the byte order of a PPM: the pixel 0xFF112233
// becomes 0x11, 0x22, 0x33.
std::vector<std::uint8_t> CropRgb(const Color* pixels, const Crop& c) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(c.w) * c.h * 3);
  for (int y = c.y; y < c.y + c.h; ++y) {
    for (int x = c.x; x < c.x + c.w; ++x) {
      const Color p = pixels[y * 800 + x];
      // The cast keeps the low byte only, so the shifts need no mask.
      rgb.push_back(static_cast<std::uint8_t>(p >> 16));
      rgb.push_back(static_cast<std::uint8_t>(p >> 8));
      rgb.push_back(static_cast<std::uint8_t>(p));
    }
  }
  return rgb;
}

// Binary mode matters on platforms that would otherwise rewrite each byte 0x0A among the pixels as
// a line end.
void WritePpm(const std::string& path, const Crop& c, const std::vector<std::uint8_t>& rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << c.w << " " << c.h << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

// Fails when the file is missing or short, or when its header differs from the crop. After a
// success, the image has exactly as many bytes as the crop.
bool ReadPpm(const std::string& path, const Crop& c, std::vector<std::uint8_t>* rgb) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || w != c.w || h != c.h || max != 255) return false;
  // Skips the single whitespace byte after the header. Left in, it would shift every colour by one
  // byte.
  in.get();
  rgb->resize(static_cast<std::size_t>(w) * h * 3);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(rgb->data()), static_cast<std::streamsize>(rgb->size())));
}

// Compares a crop with its stored image, or stores it as the new one.
void ExpectFrame(const Color* pixels, const Crop& crop, const std::string& name) {
  const std::vector<std::uint8_t> actual = CropRgb(pixels, crop);
  const std::string path = std::string(LUMO_TEST_DATA) + "/text/" + name + ".ppm";
  // Being set is enough, whatever the value. In this mode nothing is compared, so the test passes
  // with whatever was drawn.
  if (std::getenv("LUMO_UPDATE_GOLDEN") != nullptr) {
    WritePpm(path, crop, actual);
    return;
  }
  std::vector<std::uint8_t> expected;
  // A failure here leaves only this function, and the calling test goes on.
  ASSERT_TRUE(ReadPpm(path, crop, &expected)) << "cannot read " << path;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < actual.size(); i += 3) {
    // Counts pixels, not bytes: three wrong channels are one difference.
    if (actual[i] != expected[i] || actual[i + 1] != expected[i + 1] || actual[i + 2] != expected[i + 2]) ++differing;
  }
  // The name has no directory, so the image lands in the working directory and the expected one
  // stays untouched.
  if (differing != 0) WritePpm(name + ".actual.ppm", crop, actual);
  EXPECT_EQ(differing, 0u) << name << ": pixels differ; the frame drawn is in " << name << ".actual.ppm";
}

// A glyph set whose glyphs are diagonal stripes of every coverage level,
// shifted by the glyph number.
std::vector<std::uint8_t> StripeSet(std::uint32_t glyphs) {
  // A glyph is 20 rows of 12 bytes, and each byte holds two 4-bit coverages with the left pixel in
  // the low half. In glyph 0 the first byte has left 0 and right 1, giving 0x10, and the eighth
  // has 14 and 15, giving 0xFE.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(glyphs) * kGlyphBytes);
  for (std::uint32_t g = 0; g < glyphs; ++g) {
    for (std::uint32_t row = 0; row < 20; ++row) {
      for (std::uint32_t col = 0; col < 12; ++col) {
        const std::uint32_t left = (row + 2 * col + g) % 16;
        const std::uint32_t right = (row + 2 * col + 1 + g) % 16;
        bytes[g * kGlyphBytes + row * 12 + col] = static_cast<std::uint8_t>(left | right << 4);
      }
    }
  }
  return bytes;
}

// Opens a scene on a black back buffer with alpha blending on and keeps it open for the whole
// test, so the test bodies only lay out and draw.
class TextFrameTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    const std::vector<std::uint8_t> font = StripeSet(kFontSetGlyphs);
    fontTable.SetFontSet(0, font.data(), static_cast<std::uint32_t>(font.size()));
    stripeKanji_ = StripeSet(kKanjiGlyphs);
    fontTable.SetKanjiSet(0, stripeKanji_.data(), static_cast<std::uint32_t>(stripeKanji_.size()));
    SelectFont(0);

    // The ruby sheet: each cell a checkerboard whose phase follows the cell.
    ASSERT_EQ(D3DXCreateTexture(device_, 256, 256, 1, 0, Format::A8R8G8B8, Pool::Managed, &rubyTexture.texture), 0);
    Color* ruby = rubyTexture.texture->MutableTexels();
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        // A row has 25 whole cells of 10 texels. Mixing the cell number into the pattern makes
        // neighbouring cells differ, so drawing the wrong one changes the picture.
        const int cell = (y / 10) * 25 + x / 10;
        // The unlit texels are white with alpha 0, so only their alpha keeps them from showing.
        ruby[y * 256 + x] = ((x % 10 + y % 10 + cell) % 2 == 0) ? 0xFFFFFFFFu : 0x00FFFFFFu;
      }
    }
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    device_->BeginScene();
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    SetTextureBlend(1);
  }
  // Undoes SetUp in reverse: the scene and the ruby texture go before the base fixture is torn
  // down.
  void TearDown() override {
    device_->EndScene();
    ReleaseRubyTexture();
    TextTest::TearDown();
  }

  // A member and not a local of SetUp, so the kanji bytes stay alive while the tests lay out text.
  std::vector<std::uint8_t> stripeKanji_;
};

TEST_F(TextFrameTest, RevealedPageWithRubyInTheMessageWindow) {
  // The atlas: every texel a colour of its position, mostly opaque.
  IDirect3DTexture9* atlas = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 256, 256, 1, 0, Format::A8R8G8B8, Pool::Managed, &atlas), 0);
  Color* texels = atlas->MutableTexels();
  for (std::uint32_t y = 0; y < 256; ++y) {
    // Red holds the column and green the row, so a wrong texture coordinate shows as a wrong
    // colour: column 2, row 1 is 0xC0020160.
    for (std::uint32_t x = 0; x < 256; ++x) texels[y * 256 + x] = 0xC0000000u | x << 16 | y << 8 | 0x60u;
  }
  MessageWindow window;
  window.Init(atlas, 792, 116, 14.0f, 472.0f);
  // Type 2 fades in over a single frame, so the updates below leave the window well past its fade.
  window.SetRect(20.0f, 480.0f, 240, 100, 2);
  window.indicatorShown = 1;
  for (int i = 0; i < 40; ++i) window.Update();

  TextPage page;
  page.originX = 40.0f;
  page.originY = 500.0f;
  // あいう, a kanji annotated by two ruby kana, ア (half-width), then a
  // second line.
  const auto line0 = Bytes({0x29, 0x2B, 0x2D, 0x88, 0x9F, 0x0F, '1', 0x35, 0x3F, 0x0F, 0xB1, 0x11, 0x30});
  const auto line1 = Bytes({0x31, 0x33, 0x00});
  page.LayOutLine(line0.data(), line0.data() + line0.size());
  page.LayOutLine(line1.data(), line1.data() + line1.size());
  for (int i = 0; i < 70; ++i) {
    page.Reveal();
    page.Update();
  }
  // Stops here if 70 updates did not finish the page, as a half-revealed page would only give a
  // confusing image difference.
  ASSERT_EQ(page.pageDone, 1);

  // The window has to be drawn first, since the letters are blended over it.
  window.Draw();
  page.Draw();
  ExpectFrame(device_->BackBuffer(), Crop{20, 470, 240, 110}, "page_in_window");
}

TEST_F(TextFrameTest, RubyOverTheLastLetterOfThePageIsDrawn) {
  TextPage page;
  page.originX = 40.0f;
  page.originY = 500.0f;
  // あ under one ruby kana, ending the page: the ruby's anchor is the
  // page's last letter.
  const auto line = Bytes({0x29, 0x0F, '1', 0x2B, 0x0F, 0x00});
  // The letter covers x 40 to 59, so a ruby letter 10 wide centred on it starts at 45. It stands
  // 10 above the line at y 500.
  page.LayOutLine(line.data(), line.data() + line.size());
  for (int i = 0; i < 70; ++i) {
    page.Reveal();
    page.Update();
  }
  page.Draw();
  // The ruby letter's 10 x 10 cell at (45, 490).
  const Color* pixels = device_->BackBuffer();
  int lit = 0;
  for (int y = 490; y < 500; ++y) {
    // Masks out the alpha, which the clear set to 0xFF everywhere and which would make every pixel
    // count as lit.
    for (int x = 45; x < 55; ++x) lit += (pixels[y * 800 + x] & 0xFFFFFFu) != 0 ? 1 : 0;
  }
  // The checkerboard lights about half of the 100 pixels, and the lower bound leaves room for
  // blending.
  EXPECT_GT(lit, 20);
}

TEST_F(TextFrameTest, CaptionWithRuby) {
  TextCaption caption;
  const auto text = Bytes({0x88, 0x9F, 0x0F, '1', 0x29, 0x2B, 0x0F, 0xB1, 0xB2, 0x29, 0x11, 0x18, '0', '0', '0'});
  caption.LayOutText(text.data(), text.data() + text.size(), 16, 15);
  // The kanji, two half-width kana and one hiragana count as letters. The two characters inside
  // the 0x0F group are ruby and are counted apart.
  EXPECT_EQ(caption.letterCount, 4u);
  const float red[4] = {1.0f, 0.5f, 0.5f, 1.0f};
  caption.SetColour(red);
  // Carries the colour into the vertices. Without it the caption would be drawn in its old colour.
  caption.Update();
  caption.Draw();
  ExpectFrame(device_->BackBuffer(), Crop{0, 0, 120, 40}, "caption");
}

}  // namespace
