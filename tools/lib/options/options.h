// The content tools' command lines: one table of options per tool, from which
// both the parsing and the --help text come.
//
//   std::string out;
//   bool quiet = false;
//   int jobs = 1;
//   lumo::options::Parser parser("mytool", "usage: mytool --out FILE [--quiet]\n\nWrites FILE.\n",
//       {{"--out", "FILE", "the file to write", lumo::options::Store(&out)},
//        {"--jobs", "N", "worker threads\n(default 1)", lumo::options::StoreInt(&jobs, 1, 64)},
//        {"--quiet", "", "print nothing", lumo::options::Set(&quiet)}});
//   if (auto status = parser.Parse(argc, argv)) return *status;
//   if (out.empty()) return parser.Fail("--out is required");
//
// An option's `values` names its values, one word each ("FILE", "N FILE", ""
// for a flag); the parser hands exactly that many following words to the
// handler, whatever they look like (so "--level -3" works). The handler
// returns "" or a problem, reported as "tool: --name: problem". --help and -h
// print Help() to stdout (status 0); an unknown option, a missing value or a
// handler's problem print the problem and the help to stderr (status 2).
// Words that are not options ("-" alone, or anything after "--") are
// positional: Positionals() collects them into a vector, and without it they
// are errors. An option with an empty name is a line of help text only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumo::options {

// Takes the values of one occurrence; returns "" or what is wrong with them.
using Handler = std::function<std::string(const std::vector<std::string>& values)>;

struct Option {
  std::string name;    // "--out"; empty: a line of help text
  std::string values;  // value names separated by spaces; empty for a flag
  std::string help;    // lines after the first are indented under it
  Handler handle;
};

// Handlers for the common cases. StoreInt accepts a whole number in `base`
// (0: decimal, 0x hex or 0 octal, as strtoll) within [low, high].
Handler Store(std::string* target);
Handler Set(bool* target, bool value = true);
Handler StoreInt(int* target, long long low, long long high, int base = 10);
Handler StoreInt(long long* target, long long low, long long high, int base = 10);

// Parses a whole number; false when the text is not one or is out of range.
bool ParseInteger(const std::string& text, int base, long long low, long long high, long long* value);

class Parser {
 public:
  // `synopsis` opens the help (usage lines and a description); `epilogue`
  // closes it.
  Parser(std::string tool, std::string synopsis, std::vector<Option> options, std::string epilogue = "");

  // Positional words go into `words` in order (the synopsis names them).
  Parser& Positionals(std::vector<std::string>* words);
  // Replaces the generated help, for a tool whose help joins several tables
  // (see OptionRows).
  Parser& SetHelp(std::string help);

  // Runs the handlers in command-line order. Empty: go on; else the exit
  // status (0 after --help, 2 after an error, reported already).
  std::optional<int> Parse(int argc, char** argv);
  std::optional<int> Parse(const std::vector<std::string>& args);

  // Prints "tool: problem", a blank line and the help to stderr; returns 2.
  int Fail(const std::string& problem) const;

  std::string Help() const;
  // The table's rows alone, aligned, --help last.
  std::string OptionRows(bool withHelpRow = true) const;

 private:
  const Option* Find(const std::string& name) const;

  std::string tool_;
  std::string synopsis_;
  std::vector<Option> options_;
  std::string epilogue_;
  std::vector<std::string>* positionals_ = nullptr;
  std::optional<std::string> help_;
};

}  // namespace lumo::options
