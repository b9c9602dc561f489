/*
 * Turns one table of options into both a command-line parser and an aligned help text. Parse walks
 * the words from left to right, finds each option by its exact name and hands the words it needs
 * to its handler, which writes through a pointer bound when the table was built. Those targets
 * must stay alive while the parser is in use. The first problem ends the walk through Fail, and
 * targets written by earlier options keep their new values.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace lumo::options {

namespace {

// Rows whose name and values are wider than this put their help on the next line.
constexpr std::size_t kWidestLabel = 22;

// Splits at any run of blanks, so "N FILE" gives two words and "" gives none. Parse takes the
// number of values from this.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Label(const Option& option) {
  return option.values.empty() ? option.name : option.name + " " + option.values;
}

std::string RangeProblem(long long low, long long high) {
  return "takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

// On failure *value is left as it was.
bool ParseInteger(const std::string& text, int base, long long low, long long high, long long* value) {
  // strtoll would skip leading blanks; a value is the number alone.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so an old error would
  // reject a good number.
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, base);
  // "12x" stops at the x and "-" converts nothing, so in both cases end is not at the terminator.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

Handler Store(std::string* target) {
  // at(0) throws if this handler is put in a row that names no value.
  return [target](const std::vector<std::string>& values) {
    *target = values.at(0);
    return std::string();
  };
}

Handler Set(bool* target, bool value) {
  return [target, value](const std::vector<std::string>&) {
    *target = value;
    return std::string();
  };
}

Handler StoreInt(long long* target, long long low, long long high, int base) {
  return [=](const std::vector<std::string>& values) {
    return ParseInteger(values.at(0), base, low, high, target) ? std::string() : RangeProblem(low, high);
  };
}

Handler StoreInt(int* target, long long low, long long high, int base) {
  return [=](const std::vector<std::string>& values) {
    long long value = 0;
    // The range is checked before the value is narrowed, so low and high must themselves fit in an
    // int.
    if (!ParseInteger(values.at(0), base, low, high, &value)) return RangeProblem(low, high);
    *target = static_cast<int>(value);
    return std::string();
  };
}

Parser::Parser(std::string tool, std::string synopsis, std::vector<Option> options, std::string epilogue)
    : tool_(std::move(tool)), synopsis_(std::move(synopsis)), options_(std::move(options)),
      epilogue_(std::move(epilogue)) {}

Parser& Parser::Positionals(std::vector<std::string>* words) {
  positionals_ = words;
  return *this;
}

Parser& Parser::SetHelp(std::string help) {
  help_ = std::move(help);
  return *this;
}

const Option* Parser::Find(const std::string& name) const {
  for (const Option& option : options_) {
    // Help-only rows have no name and cannot match; of two rows with the same name the first wins.
    if (!option.name.empty() && option.name == name) return &option;
  }
  return nullptr;
}

std::optional<int> Parser::Parse(int argc, char** argv) {
  // Skips the program name; with an argc of 0 the range is empty instead of starting past its end.
  return Parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::optional<int> Parser::Parse(const std::vector<std::string>& args) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool isOption = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (!isOption) {
      if (positionals_ == nullptr) return Fail("unexpected " + word);
      positionals_->push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      std::fputs(Help().c_str(), stdout);
      return 0;
    }
    const Option* option = Find(word);
    if (option == nullptr) return Fail("unknown option " + word);
    const std::size_t count = Words(option->values).size();
    // With three words and i at 1, one word is left: enough for "N" but not for "N FILE".
    if (args.size() - i - 1 < count) {
      return Fail(word + " needs " + (count == 1 ? "a value" : std::to_string(count) + " values") + " (" +
                  option->values + ")");
    }
    const std::vector<std::string> values(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                          args.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
    // Steps over the values, so one that begins with a dash is not read as an option.
    i += count;
    const std::string problem = option->handle ? option->handle(values) : std::string();
    if (!problem.empty()) return Fail(word + ": " + problem);
  }
  return std::nullopt;
}

int Parser::Fail(const std::string& problem) const {
  std::fprintf(stderr, "%s: %s\n\n%s", tool_.c_str(), problem.c_str(), Help().c_str());
  return 2;
}

std::string Parser::OptionRows(bool withHelpRow) const {
  std::vector<Option> rows = options_;
  if (withHelpRow) rows.push_back({"--help", "", "show this text", nullptr});
  std::size_t column = 0;
  for (const Option& row : rows) {
    const std::size_t width = Label(row).size();
    // A label that is too wide does not count, or it would push the help of all rows to the right.
    if (!row.name.empty() && width <= kWidestLabel) column = std::max(column, width);
  }
  std::string text;
  for (const Option& row : rows) {
    if (row.name.empty()) {
      text += row.help + "\n";
      continue;
    }
    const std::string label = "  " + Label(row);
    const std::string indent(column + 4, ' ');
    std::istringstream lines(row.help);
    std::string line;
    bool first = true;
    // With a column of 22 the indent is 26: a 22-wide label takes 24 plus a gap of 2 and stays on
    // the line, while a 23-wide one goes on a line of its own.
    if (label.size() + 2 > indent.size()) {
      text += label + "\n";
      first = false;
    }
    while (std::getline(lines, line)) {
      text += first ? label + std::string(indent.size() - label.size(), ' ') + line + "\n" : indent + line + "\n";
      first = false;
    }
    // A row without help text never enters the loop, so its label is still to be written.
    if (first) text += label + "\n";
  }
  return text;
}

std::string Parser::Help() const {
  if (help_) return *help_;
  std::string text = synopsis_;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += OptionRows();
  text += epilogue_;
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

}  // namespace lumo::options
