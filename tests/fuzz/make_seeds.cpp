// Writes the seed corpora of the fuzz targets, assembled with the tests'
// script builder, and steered copies of images that scc compiled:
// make_seeds <image seed dir> <expression seed dir> [compiled image ...].
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scenario/opcode_table.h"
#include "script_builder.h"

namespace {

using script_test::Bytes;
using script_test::Int;
using script_test::Lit;
using script_test::Op;
using script_test::ScriptBuilder;

// Header bytes 8 (chapter) and 12..15 (restore offset) steer the image
// fuzzer's run.
Bytes Steered(Bytes image, int chapter, std::uint32_t restoreAt) {
  image[8] = static_cast<std::uint8_t>(chapter - 1);
  for (int i = 0; i < 4; ++i) image[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(restoreAt >> (8 * i));
  return image;
}

// Every command the compiler writes, once, with zero operands (a short
// message for `text`, a literal for `let`, lead 0xFF for `maskfade`).
Bytes EveryCommand() {
  ScriptBuilder b;
  b.Begin(1);
  std::uint32_t middle = 0;
  for (int op = 1; op < opcodes::kOpcodeCount; ++op) {
    const opcodes::Opcode& code = opcodes::kOpcodes[static_cast<std::size_t>(op)];
    if (code.continuation || op == 4 || op == 9) continue;
    if (op == 50) middle = b.Here();
    if (op == 6) {
      b.Text({0x30, 0x31, 0x11, 0x18, '0', '0', '5', 0x32});
    } else if (op == 8) {
      b.Let(Op(10, Lit(2), Int(Lit(3))), Int(Lit(4)));
    } else if (op == 15) {
      b.Cmd(15, {Bytes{0xFF, 0, 0, 0, 0, 0, 0, 0, 255, 2}});
    } else {
      b.Cmd(static_cast<std::uint8_t>(op), {Bytes(static_cast<std::size_t>(opcodes::FixedOperandBytes(code)), 0)});
    }
  }
  b.Jump(b.Here() + 5).End();
  return Steered(b.Build(), 1, middle);
}

std::vector<Bytes> Images() {
  std::vector<Bytes> images;
  {
    ScriptBuilder b;
    b.Begin(1).Nop().Yield().Wait(3).Wait(0).Wait(0xFFFF).Ret();
    images.push_back(Steered(b.Build(), 1, 0));
  }
  {
    ScriptBuilder b;
    b.Begin(2).Text({0x30, 0x31, 0x32});
    b.Text({0x82, 0xA0, 0x11, 0x19, '0', '3', '0', 0x1A, '0', ' ', 'L', '0', '3', '0', '1'});
    const std::uint32_t at = b.Here();
    b.Let(Op(11, Op(18, Lit(7)), Lit(9)), Int(Lit(1))).Cmd(56, {Bytes{2}}).End();
    images.push_back(Steered(b.Build(), 2, at));
  }
  {
    ScriptBuilder b;
    b.String(0, {0x88, 0x40, 0x30}).Kanji(Bytes(240 * 4, 0x5A));
    b.Begin(3);
    const std::uint32_t jump = b.Here();
    b.Jump(jump + 5 + 2).Raw({0xFF, 0xFF}).Wait(1).Jump(jump);
    images.push_back(Steered(b.Build(), 3, jump + 9));
  }
  images.push_back(EveryCommand());
  return images;
}

std::vector<Bytes> Expressions() {
  return {
      Op(11, Lit(3), Lit(10)),
      Op(13, Lit(2), Lit(7)),
      Op(14, Lit(3), Lit(-7)),
      Op(9, Op(0, Int(Lit(5)), script_test::Flag(Lit(4096)))),
      Op(18, Op(12, Lit(6), script_test::Local(2))),
      Op(10, Bytes{17}, Bytes{21, 1, 0, 0, 0}),
      {16, 1, 0, 0, 0, 51, 16, 3, 0, 0, 0},
      {19, 16, 0, 0, 0, 0, 52, 16, 0, 16, 0, 0},
      {22, 3, 54, 33},
  };
}

std::uint32_t U32At(const Bytes& image, std::size_t at) {
  if (image.size() < at + 4) return 0;
  return std::uint32_t{image[at]} | std::uint32_t{image[at + 1]} << 8 | std::uint32_t{image[at + 2]} << 16 |
         std::uint32_t{image[at + 3]} << 24;
}

// A compiled image once per chapter with a script of its own, each steered
// to that chapter and to a restore half-way through it (the offset may fall
// inside a command).
std::vector<Bytes> SteeredChapters(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<Bytes> seeds;
  const std::uint32_t table = U32At(image, 0);
  const std::uint32_t stub = U32At(image, table);
  auto entry = [&](int k) { return U32At(image, table + 4 * static_cast<std::size_t>(k)); };
  // The scripts run in entry order and the strings follow the last.
  const std::uint32_t codeEnd = U32At(image, U32At(image, 4));
  for (int chapter = 1; chapter <= 7; ++chapter) {
    const std::uint32_t start = entry(chapter);
    std::uint32_t next = codeEnd;
    for (int k = 1; k <= 8; ++k) {
      if (entry(k) > start && entry(k) < next) next = entry(k);
    }
    if (start == stub || start == 0 || next <= start) continue;
    seeds.push_back(Steered(image, chapter, start + (next - start) / 2));
  }
  return seeds;
}

bool WriteAll(const std::string& dir, const char* prefix, const std::vector<Bytes>& seeds) {
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = dir + "/" + prefix + std::to_string(i);
    if (!script_test::WriteFile(path, seeds[i])) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_seeds <image seed dir> <expression seed dir> [compiled image ...]\n");
    return 2;
  }
  std::vector<Bytes> images = Images();
  for (int i = 3; i < argc; ++i) {
    const std::vector<Bytes> chapters = SteeredChapters(argv[i]);
    if (chapters.empty()) {
      std::fprintf(stderr, "make_seeds: no chapter in %s\n", argv[i]);
      return 1;
    }
    images.insert(images.end(), chapters.begin(), chapters.end());
  }
  return WriteAll(argv[1], "image", images) && WriteAll(argv[2], "expression", Expressions()) ? 0 : 1;
}
