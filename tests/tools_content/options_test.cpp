/*
 * Runs a small command-line parser over short argument lists and compares what each run leaves in
 * an Outcome. The helper binds four options and the positionals to fields of that record, so one
 * call shows status and values together. The help test builds its own parser and only prints it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace {

using lumo::options::Parser;

// What one run of a small tool's parser leaves behind.
struct Outcome {
  std::optional<int> status;
  std::string out;
  int level = 0;
  bool quiet = false;
  std::string pair;
  std::vector<std::string> files;
};

Outcome Parse(const std::vector<std::string>& args) {
  // The option handlers keep pointers into this record, so it is declared before the parser and
  // outlives it.
  Outcome run;
  Parser parser("tool", "usage: tool\n",
                {{"--out", "FILE", "the file", lumo::options::Store(&run.out)},
                 {"--level", "N", "a level\n-3..6", lumo::options::StoreInt(&run.level, -3, 6)},
                 {"--quiet", "", "say nothing", lumo::options::Set(&run.quiet)},
                 {"--pair", "A B", "two words", [&run](const std::vector<std::string>& v) {
                    run.pair = v[0] + "+" + v[1];
                    return std::string();
                  }}});
  parser.Positionals(&run.files);
  run.status = parser.Parse(args);
  return run;
}

TEST(Options, ValuesFlagsAndPositionalsAreTakenInOrder) {
  // A value may start with a dash, as "-o.bin" and "-3" do. "--pair" takes the next two words
  // whatever they are, so the first "--quiet" becomes its second word and only the second one sets
  // the flag. After "--", "--b" is a positional.
  const Outcome run = Parse({"a", "--out", "-o.bin", "--level", "-3", "--pair", "x", "--quiet", "--quiet", "--", "--b"});
  EXPECT_FALSE(run.status.has_value());
  EXPECT_EQ(run.out, "-o.bin");
  EXPECT_EQ(run.level, -3);
  EXPECT_EQ(run.pair, "x+--quiet");
  EXPECT_TRUE(run.quiet);
  EXPECT_EQ(run.files, (std::vector<std::string>{"a", "--b"}));
}

TEST(Options, HelpStopsWithZeroAndMistakesWithTwo) {
  // An empty status means the parse went through. "--help" wins over the bad option after it, and
  // 7 lies just past the range -3..6.
  const struct {
    std::vector<std::string> args;
    std::optional<int> status;
  } cases[] = {
      {{"--help", "--bogus"}, 0}, {{"-h"}, 0},          {{"--bogus"}, 2},           {{"-x"}, 2},
      {{"--out"}, 2},             {{"--pair", "x"}, 2}, {{"--level", "7"}, 2},      {{"--level", "1x"}, 2},
      {{"--level", ""}, 2},       {{"-"}, std::nullopt}, {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.args).status, c.status) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  Parser noPositionals("tool", "", {});
  EXPECT_EQ(noPositionals.Parse(std::vector<std::string>{"file"}), 2);
}

TEST(Options, HelpListsEveryRowAlignedWithContinuationLines) {
  Parser parser("tool", "usage: tool\n",
                {{"--out", "FILE", "the file", nullptr},
                 {"", "", "Other:", nullptr},
                 {"--level", "N", "a level\n-3..6", nullptr}},
                "end\n");
  // The longest left part, "--out FILE", has 10 characters; with 2 spaces on either side the texts
  // start at column 14, and so does the continuation line. The row without a name becomes a
  // heading.
  EXPECT_EQ(parser.Help(),
            "usage: tool\n"
            "  --out FILE  the file\n"
            "Other:\n"
            "  --level N   a level\n"
            "              -3..6\n"
            "  --help      show this text\n"
            "end\n");
}

}  // namespace
