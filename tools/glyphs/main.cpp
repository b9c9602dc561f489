// glyphs: writes the three font glyph sets and the ruby sheet of the demo.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "font_face.h"
#include "glyph_set.h"
#include "image_file.h"

namespace {

const char kUsage[] =
    "usage: glyphs [options] --all DIR\n"
    "       glyphs [options] --font-set N FILE\n"
    "       glyphs [options] --ruby-sheet FILE\n"
    "\n"
    "Rasterises the glyph sets of the text renderer with FreeType.\n"
    "  --all DIR          writes DIR/font0.bin, font1.bin, font2.bin (81,360 bytes each)\n"
    "                     and DIR/ruby.png (256x256 RGBA, white glyphs in alpha)\n"
    "  --font-set N FILE  writes the font set of font N (0 sans, 1 serif, 2 bold)\n"
    "  --ruby-sheet FILE  writes the ruby sheet (drawn with font 0)\n"
    "  --sans PATH, --serif PATH, --bold PATH\n"
    "                     font files of fonts 0, 1, 2 (face 0 of a collection);\n"
    "                     default: $LUMO_FONT_SANS/SERIF/BOLD or Debian's fonts-noto-cjk\n"
    "  --help             this text\n";

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumo;
  std::string fonts[3] = {draw::DefaultFontPath(draw::FontStyle::Sans), draw::DefaultFontPath(draw::FontStyle::Serif),
                          draw::DefaultFontPath(draw::FontStyle::Bold)};
  std::string allDir, fontSetFile, rubyFile;
  int fontSet = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "glyphs: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--all") {
      allDir = next();
    } else if (a == "--font-set") {
      fontSet = std::atoi(next().c_str());
      fontSetFile = next();
    } else if (a == "--ruby-sheet") {
      rubyFile = next();
    } else if (a == "--sans") {
      fonts[0] = next();
    } else if (a == "--serif") {
      fonts[1] = next();
    } else if (a == "--bold") {
      fonts[2] = next();
    } else {
      std::fprintf(stderr, "glyphs: unknown argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (allDir.empty() && fontSetFile.empty() && rubyFile.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!fontSetFile.empty() && (fontSet < 0 || fontSet > 2)) {
    std::fprintf(stderr, "glyphs: the font number must be 0, 1 or 2\n");
    return 2;
  }
  try {
    if (!allDir.empty()) {
      for (int f = 0; f < 3; ++f)
        WriteFile(allDir + "/font" + std::to_string(f) + ".bin", glyphs::BuildFontSet(glyphs::GlyphRasteriser(fonts[f])));
      draw::WritePng(allDir + "/ruby.png", glyphs::BuildRubySheet(fonts[0]));
    }
    if (!fontSetFile.empty()) WriteFile(fontSetFile, glyphs::BuildFontSet(glyphs::GlyphRasteriser(fonts[fontSet])));
    if (!rubyFile.empty()) draw::WritePng(rubyFile, glyphs::BuildRubySheet(fonts[0]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glyphs: %s\n", e.what());
    return 1;
  }
  return 0;
}
