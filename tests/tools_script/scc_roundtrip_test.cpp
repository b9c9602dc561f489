/*
 * Checks that compiling and disassembling are inverse to each other, and that the map ties source
 * lines to bytes. A fixture mixing readable commands, raw bytes and string entries is compiled,
 * disassembled and compiled again, and its map is queried, written and read back. The last test
 * puts the scenario files from the content directory through the same round trip and also demands
 * no diagnostics and no lint issues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disassembler.h"
#include "map_file.h"
#include "script_fixture.h"
#include "script_lint.h"

namespace {

using script_fixture::Compile;
using script_fixture::Describe;

const char kFixture[] = R"(.kanji dense
.chapter 1
fade black clear 60
wait fade
bg 3 zoom=120
chshow 1 2 0 0 0 0 cross=1 speed=2
msgwin 1
text こんにちは、[世界|せかい]。{w030}
text
  | 一行目の[文字|もじ]です。{talk 0 L 30 1}{c045}
  | {h:アイウ}と{z:あ}と{f1}漢字{f0}。
  | 最後の行！{w010}
let ints[3] = ints[3] + rand(10) - 7 % 3
let flag[12] = !(ints[3] == 2) | flag[1] & 1
let local[5] = -ints[0] / 2
jump later
text ここは飛ばされます。
later:
se 12
chtalk 0 1 30 2
bgm 2 vol=60 mode=cross
nop op=22
yield op=16
chzoom 100 30 scale op=52
eyecatch right ids=1,2 bg=4
chapend roll
text
  | 終わり
  | おわり
end

.chapter 3
text {x:15}あ
op 5
ret

.chapter 7
text 最終章
op 99 1 2 3

.preview
text 見本の文章です。
end

.strings
  gallery 0 = 丘の上の夕焼け
  gallery 5 = {x:29 FE}
  track 24 = 終わりのない夢
  option 3.1 = クリックで読み進めます。
  slot = データ破損
)";

// Compiling the disassembler's output gives the image again, also where raw
// bytes had to stand in for commands; a second pass changes nothing.
TEST(SccRoundTrip, DisassembledSourceCompilesToTheSameImage) {
  const lumo::scc::CompileResult first = Compile(kFixture);
  ASSERT_TRUE(first.ok) << Describe(first);
  const lumo::scc::DisassembleResult source = lumo::scc::Disassemble(first.image, &first.map);
  ASSERT_TRUE(source.ok) << source.error;
  const lumo::scc::CompileResult second = Compile(source.source);
  ASSERT_TRUE(second.ok) << Describe(second) << source.source;
  EXPECT_EQ(second.image, first.image) << source.source;
  // The first disassembly may differ from the handwritten source, but a second one must repeat it
  // exactly.
  const lumo::scc::DisassembleResult again = lumo::scc::Disassemble(second.image, &second.map);
  EXPECT_EQ(again.source, source.source);

  // Readable where it can be, raw where the bytes are no command.
  EXPECT_NE(source.source.find("text こんにちは、[世界|せかい]。{w030}\n"), std::string::npos) << source.source;
  // Grouping comes back as explicit brackets, though the source had none.
  EXPECT_NE(source.source.find("let ints[3] = (ints[3] + rand(10)) - (7 % 3)\n"), std::string::npos);
  EXPECT_NE(source.source.find("jump at_"), std::string::npos);
  // This one raw line takes up the rest of chapter 3: 0x15 from the escape, 0x29 0x00 for あ, 0x05
  // from op 5 and 0x00 from ret.
  EXPECT_NE(source.source.find("op 6 0x15 0x29 0x00 0x05 0x00\n"), std::string::npos) << source.source;
  EXPECT_NE(source.source.find("op 99 0x01 0x02 0x03\n"), std::string::npos);
  EXPECT_NE(source.source.find("gallery 5 = {x:29 FE}\n"), std::string::npos);
  EXPECT_EQ(source.notes.size(), 3u);
}

TEST(SccRoundTrip, TheMapNamesEveryCommandByLineAndReadsBack) {
  const lumo::scc::CompileResult result = Compile(kFixture);
  ASSERT_TRUE(result.ok) << Describe(result);
  std::uint32_t offset = 0;
  ASSERT_TRUE(result.map.CommandAt(1, 3, &offset));
  EXPECT_EQ(offset, script_fixture::kFirstChapterByte);
  ASSERT_TRUE(result.map.CommandAt(1, 9, &offset));  // the block text starts on its `text` line
  EXPECT_EQ(result.image[offset], 0x06);
  EXPECT_FALSE(result.map.CommandAt(1, 10, &offset));
  EXPECT_FALSE(result.map.CommandAt(2, 1, &offset));

  lumo::scc::ScriptMap read;
  std::string error;
  const std::string text = lumo::scc::WriteScriptMap(result.map);
  ASSERT_TRUE(lumo::scc::ReadScriptMap(text, &read, &error)) << error;
  // Comparing the two written forms covers everything the format stores, without a comparison of
  // the map types.
  EXPECT_EQ(lumo::scc::WriteScriptMap(read), text);
  const lumo::scc::MapScript* chapter = read.Script(1);
  ASSERT_NE(chapter, nullptr);
  ASSERT_EQ(chapter->labels.size(), 1u);
  EXPECT_EQ(chapter->labels[0].name, "later");
  // Entry 84 is the slot caption, the last line of the fixture.
  EXPECT_EQ(read.strings[84].line, 50);
  EXPECT_FALSE(lumo::scc::ReadScriptMap("image 12\nfrob 1\n", &read, &error));
}

std::vector<lumo::scc::SourceFile> ContentSources() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(LUMO_SCENARIO_DIR)) {
    if (entry.path().extension() == ".scn") paths.push_back(entry.path());
  }
  // Directory order is unspecified; without the sort, the order of the sources could differ
  // between machines.
  std::sort(paths.begin(), paths.end());
  std::vector<lumo::scc::SourceFile> sources;
  for (const auto& path : paths) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // Only the file name is kept, so diagnostics do not depend on where the directory lies.
    sources.push_back({path.filename().string(), text.str()});
  }
  return sources;
}

// The demo's placeholder scenario: no diagnostics, the same bytes on every
// build, a clean lint, and a round trip through the disassembler.
TEST(SccContent, ThePlaceholderScenarioBuildsTheSameCleanImageEveryTime) {
  const std::vector<lumo::scc::SourceFile> sources = ContentSources();
  lumo::scc::CompileOptions options;
  options.fonts = lumo::scc::DefaultFonts();
  const lumo::scc::CompileResult first = lumo::scc::CompileScenario(sources, options);
  ASSERT_TRUE(first.ok) << Describe(first);
  // Stricter than ok, which still holds when there are warnings.
  EXPECT_TRUE(first.diagnostics.empty()) << Describe(first);
  const lumo::scc::CompileResult second = lumo::scc::CompileScenario(sources, options);
  EXPECT_EQ(second.image, first.image);

  for (int entry = 1; entry <= 8; ++entry) {
    const lumo::scc::MapScript* script = first.map.Script(entry);
    // Must stop the test here, as the pointer is used on the next line.
    ASSERT_NE(script, nullptr) << entry;
    // The compiler would also accept ret as the last command; here only end, 0x04, passes.
    EXPECT_EQ(first.image[script->commands.back().offset], 0x04) << "each script ends with end";
  }
  // Source lines count from 1, so 0 cannot point to a line that wrote the string.
  for (const lumo::scc::MapString& string : first.map.strings) EXPECT_NE(string.line, 0) << string.index;

  std::string issues;
  // All messages are joined, so a failure shows every issue at once.
  for (const ScriptIssue& issue : LintScript(first.image, nullptr)) issues += issue.message + "\n";
  EXPECT_EQ(issues, "");

  const lumo::scc::DisassembleResult source = lumo::scc::Disassemble(first.image, &first.map);
  ASSERT_TRUE(source.ok) << source.error;
  // A note here would fail the test, while the fixture above is expected to produce three.
  EXPECT_TRUE(source.notes.empty());
  const lumo::scc::SourceFile file{"disassembled.scn", source.source};
  const lumo::scc::CompileResult again =
      lumo::scc::CompileScenario(std::span<const lumo::scc::SourceFile>(&file, 1), options);
  ASSERT_TRUE(again.ok) << Describe(again);
  EXPECT_EQ(again.image, first.image);
}

}  // namespace
