/*
 * Checks what the script compiler says about bad sources and what it leaves behind. A table of
 * small faulty scripts must each fail with an empty image and a first error at the right line and
 * column, while a script with only warnings must still compile. The last test runs the real
 * command-line tool on files in a temporary directory and checks its exit status, its error text
 * and which output files exist afterwards.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "script_fixture.h"

namespace {

using script_fixture::Compile;
using script_fixture::Describe;

// Builds inputs that sit just past a limit, such as 37 letters where 36 fit. The count is in
// copies of the text, not bytes; zero or less gives an empty string.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Bad sources: the first error names its file, line and column.
TEST(SccErrors, BadSourceIsReportedAtItsPosition) {
  struct Case {
    // Compiled as test.scn, with lines and columns counted from 1. Columns count characters, not
    // bytes: after "text ＡＢ" the escape is at column 8, though each wide letter takes three bytes
    // in UTF-8. A missing operand is reported just past the text, so a bare bg gives column 3.
    std::string source;
    std::string error;  // the start of the first diagnostic
  };
  const Case cases[] = {
      {".chapter 1\nfrob 1\nret", "test.scn:2:1: unknown command frob"},
      {".chapter 1\nwait 70000\nret", "test.scn:2:6: frames 70000 is outside 0..65535 or fade=65535"},
      {".chapter 1\nfade purple cover 3\nret", "test.scn:2:6: colour takes 0..1 or black=1 white=0, not purple"},
      {".chapter 1\nchrotate 44 0 90 30\nret", "test.scn:2:10: id 44 is outside 1..43"},
      {".chapter 1\nse 70000\nret", "test.scn:2:4: entry 70000 is outside 0..65535"},
      {".chapter 1\nmsgsize 2\nret", "test.scn:2:9: lines 2 is outside 3..17"},
      {".chapter 1\nbg\nret", "test.scn:2:3: bg needs entry"},
      {".chapter 1\nbg 1 zoom=5 zoom=6\nret", "test.scn:2:13: zoom is given twice"},
      {".chapter 1\nbg 1 foo=3\nret", "test.scn:2:6: bg has no operand foo"},
      {".chapter 1\nnop 1\nret", "test.scn:2:5: too many operands for nop"},
      {".chapter 1\nnop op=13\nret", "test.scn:2:8: op= names another opcode of nop"},
      {".chapter 1\nchclear slots=7\nret", "test.scn:2:15: slots are 1..6, not 7"},
      {".chapter 1\nop 256\nret", "test.scn:2:4: op takes bytes 0..255, not 256"},
      {".chapter 1\njump nowhere\nret", "test.scn:2:6: no label nowhere in chapter 1"},
      {".chapter 1\nback:\nnop\njump back\nret", "test.scn:4:6: jump to back goes back: jumps go forward only"},
      {".chapter 1\nlet x = 3\nret", "test.scn:2:5: unknown variable x"},
      {".chapter 1\nlet ints[200] = 1\nret", "test.scn:2:10: ints index 200 outside 0..127"},
      {".chapter 1\nlet local[34] = 1\nret", "test.scn:2:11: local takes a number 0..33"},
      {".chapter 1\nlet result = 1 +\nret", "test.scn:2:17: an expression is missing"},
      {".chapter 1\nlet result = (1\nret", "test.scn:2:16: expected ')' at the end"},
      {".chapter 1\ntext ①\nret", "test.scn:2:6: '①' (U+2460) has no glyph in the font sets"},
      {".chapter 1\ntext ＡＢ{q}\nret", "test.scn:2:8: unknown escape {q}"},
      {".chapter 1\ntext あ{w1000}\nret", "test.scn:2:7: a wait is {wNNN} or {cNNN}, NNN 0..999"},
      {".chapter 1\ntext {n}あ\nret", "test.scn:2:6: a message cannot start with a line end"},
      {".chapter 1\ntext\n | あ{n}\n | {n}い\nret", "test.scn:4:4: a line end cannot follow a line end"},
      {".chapter 1\ntext " + Repeat("あ", 37) + "\nret", "test.scn:2:6: a line of 37 letters: at most 36 fit a line"},
      {".chapter 1\ntext\n" + Repeat(" | あ\n", 76) + "ret", "test.scn:3:4: a message of 76 lines: at most 75"},
      {".chapter 1\ntext [あいうえおかきくけこ|あ]\nret", "test.scn:2:6: a ruby base of 1..9 letters"},
      {".chapter 1\ntext [字|字]\nret", "test.scn:2:9: '字' (U+5B57) is not on the ruby sheet"},
      {".chapter 1\ntext {talk 1 L 30 0}\nret", "test.scn:2:6: a talk cue is {talk T S LLL F}"},
      {".chapter 1\ntext }\nret", "test.scn:2:6: '}' belongs to an escape or a ruby group"},
      {".chapter 1\n| あ\nret", "test.scn:2:1: a '|' line outside a text block"},
      {".chapter 8\nret", "test.scn:1:1: .chapter takes a chapter number 1..7"},
      {".chapter 1\nnop", "test.scn:2:1: chapter 1 must end with end or ret"},
      {".chapter 1\n\n.preview\nret", "test.scn:1:1: chapter 1 has no commands"},
      {"nop", "test.scn:1:1: a command outside a chapter"},
      {".chapter 1\nret\nlater:", "test.scn:3:1: label later marks no command"},
      {".chapter 1\nret\n.chapter 1\nret", "test.scn:3:1: chapter 1 is already written in test.scn:1"},
      {".strings\ngallery 52 = あ", "test.scn:2:1: unknown string role"},
      {".strings\nslot = あ{n}い", "test.scn:2:9: a caption has one line: no {n}"},
      {".strings\noption 3.2 = あ", "test.scn:2:1: unknown string role"},
      {".strings\nslot = あ\nslot = い", "test.scn:3:1: slot is already written at test.scn:2"},
      {".kanji foo", "test.scn:1:1: .kanji is dense or sjis"},
      {".kanji sjis\n.kanji dense", "test.scn:2:1: .kanji differs from an earlier .kanji"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const lumo::scc::CompileResult result = Compile(c.source);
    EXPECT_FALSE(result.ok);
    // A failed compile must hand back no partial image that a caller could write out by mistake.
    EXPECT_TRUE(result.image.empty());
    ASSERT_FALSE(result.diagnostics.empty());
    std::string first;
    for (const lumo::scc::Diagnostic& d : result.diagnostics) {
      // Warnings may stand before the first error, so they are passed over. If there were no error
      // at all, the text would stay empty and the comparison below would fail.
      if (!d.warning) {
        first = d.Format();
        break;
      }
    }
    // Only the start is compared, so the tail of a message may change freely. A message shorter
    // than expected is simply unequal, as substr from 0 does not throw.
    EXPECT_EQ(first.substr(0, c.error.size()), c.error) << Describe(result);
  }
}

// Warnings do not stop the image.
TEST(SccErrors, WarningsLeaveTheImage) {
  const lumo::scc::CompileResult result = Compile(
      ".chapter 1\nchtalk 0 2 30 0\ntext ああ{talk 0 L 30 1}\nret\n.strings\ntrack 0 = " + Repeat("あ", 13) + "\n");
  ASSERT_TRUE(result.ok) << Describe(result);
  // The whole report is compared, so an extra warning, a missing one or a different order fails.
  // The title starts at column 11 because "track 0 = " fills ten.
  EXPECT_EQ(Describe(result),
            "test.scn:2:1: warning: chtalk on slot 2, where no character stands\n"
            "test.scn:3:8: warning: a talk cue on a line that does not end with a cue wait is never published\n"
            "test.scn:6:11: warning: a track title of 13 letters leaves the music room's hit rectangle (12 fit)\n");
}

std::filesystem::path TempDir() {
  // Works only inside a running test, since gtest has no current test info elsewhere.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and test name keep tests that run at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lumo-scc-" + std::to_string(getpid()) + "-" + std::string(test->name()));
  // Process ids are reused, so a directory left by an earlier run may hold old files that would
  // upset the existence checks.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement, before
// the tool is started. Existing content is replaced.
void WriteText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadText(const std::filesystem::path& path) {
  std::stringstream text;
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(SccErrors, TheToolPrintsFileLineColumnAndLeavesNoOutput) {
  const std::filesystem::path dir = TempDir();
  WriteText(dir / "bad.scn", ".chapter 1\nfrob\nret\n");
  // Old outputs are planted first, so the checks below prove that a failed run removes them and
  // not merely that it writes nothing.
  WriteText(dir / "out.bin", "stale");
  WriteText(dir / "out.map", "stale");
  // Standard error goes to a file so that the exact message can be compared.
  const std::string command = std::string(LUMO_SCC) + " -o " + (dir / "out.bin").string() + " --map " +
                              (dir / "out.map").string() + " " + (dir / "bad.scn").string() + " 2> " +
                              (dir / "err.txt").string();
  const int status = std::system(command.c_str());
  // The value from system is a wait status, not an exit code; the exit code is meaningful only if
  // the process ended normally.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  // The tool names the file by the path it was given, and this one line must be all it prints
  // there.
  EXPECT_EQ(ReadText(dir / "err.txt"), (dir / "bad.scn").string() + ":2:1: unknown command frob\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.map"));

  WriteText(dir / "good.scn", ".chapter 1\nend\n");
  const std::string good =
      std::string(LUMO_SCC) + " -o " + (dir / "out.bin").string() + " " + (dir / "good.scn").string();
  EXPECT_EQ(std::system(good.c_str()), 0);
  // This shows a fresh write only because the failed run above has already removed the file.
  EXPECT_TRUE(std::filesystem::exists(dir / "out.bin"));
  EXPECT_EQ(std::system((std::string(LUMO_SCC) + " --help > /dev/null").c_str()), 0);
}

}  // namespace
