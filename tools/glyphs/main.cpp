// glyphs: writes the three font glyph sets and the ruby sheet of the demo.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "font_face.h"
#include "glyph_set.h"
#include "image_file.h"
#include "options.h"

namespace {

// Stream errors stick, so the one test after close covers a failed open, write or final flush.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumo;
  // The index is the font number used by --font-set and the file names. The defaults stand until
  // --sans, --serif or --bold overwrites its slot during parsing.
  std::string fonts[3] = {draw::DefaultFontPath(draw::FontStyle::Sans), draw::DefaultFontPath(draw::FontStyle::Serif),
                          draw::DefaultFontPath(draw::FontStyle::Bold)};
  std::string allDir, fontSetFile, rubyFile;
  int fontSet = -1;
  options::Parser parser(
      "glyphs",
      "usage: glyphs [options] --all DIR\n"
      "       glyphs [options] --font-set N FILE\n"
      "       glyphs [options] --ruby-sheet FILE\n"
      "\n"
      "Rasterises the glyph sets of the text renderer with FreeType.\n",
      {{"--all", "DIR",
        "writes DIR/font0.bin, font1.bin, font2.bin (81,360 bytes each)\n"
        "and DIR/ruby.png (256x256 RGBA, white glyphs in alpha)",
        options::Store(&allDir)},
       {"--font-set", "N FILE", "writes the font set of font N (0 sans, 1 serif, 2 bold)",
        [&](const std::vector<std::string>& values) {
          long long n = 0;
          // The range 0 to 2 is what keeps fonts[fontSet] below inside its array.
          if (!options::ParseInteger(values[0], 10, 0, 2, &n)) return std::string("the font number must be 0, 1 or 2");
          // Set together with the file name, so the -1 is not used as an index while fontSetFile
          // is empty.
          fontSet = static_cast<int>(n);
          fontSetFile = values[1];
          return std::string();
        }},
       {"--ruby-sheet", "FILE", "writes the ruby sheet (drawn with font 0)", options::Store(&rubyFile)},
       {"--sans", "PATH", "font file of font 0 (face 0 of a collection)", options::Store(&fonts[0])},
       {"--serif", "PATH", "font file of font 1", options::Store(&fonts[1])},
       {"--bold", "PATH",
        "font file of font 2;\n"
        "default: $LUMO_FONT_SANS/SERIF/BOLD or Debian's fonts-noto-cjk",
        options::Store(&fonts[2])}});
  // A status from the parser ends the program at once with that value.
  if (auto status = parser.Parse(argc, argv)) return *status;
  // Font paths alone request no output. The three output options do not exclude each other: all
  // those given are carried out, in the order below.
  if (allDir.empty() && fontSetFile.empty() && rubyFile.empty()) return parser.Fail("nothing to write");
  try {
    if (!allDir.empty()) {
      // By the sizes in the text encoding header, 339 glyphs of 240 bytes make up the 81,360 bytes
      // of each file.
      for (int f = 0; f < 3; ++f)
        WriteFile(allDir + "/font" + std::to_string(f) + ".bin", glyphs::BuildFontSet(glyphs::GlyphRasteriser(fonts[f])));
      draw::WritePng(allDir + "/ruby.png", glyphs::BuildRubySheet(fonts[0]));
    }
    if (!fontSetFile.empty()) WriteFile(fontSetFile, glyphs::BuildFontSet(glyphs::GlyphRasteriser(fonts[fontSet])));
    if (!rubyFile.empty()) draw::WritePng(rubyFile, glyphs::BuildRubySheet(fonts[0]));
  } catch (const std::exception& e) {
    // The first failure stops the run; files written before it stay on disk.
    std::fprintf(stderr, "glyphs: %s\n", e.what());
    return 1;
  }
  return 0;
}
