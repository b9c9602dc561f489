/*
 * Compiles scenario sources into a script image and its map. Each file is read line by line, and a
 * line goes to a directive, a string, a label or a command; commands are encoded to bytes at once
 * and collected in the section of their chapter or the preview. Jumps keep the name of their label
 * until all files are read, when the sections are checked and handed to WriteImage. Errors are
 * gathered instead of ending the run, but a single one withholds image and map. A Compiler carries
 * its state from reading to finishing and does not reset it, so it serves one run.
 */
#include "scenario_compiler.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <optional>

#include "expression_compiler.h"
#include "font_face.h"
#include "image_writer.h"
#include "scenario/opcode_table.h"
#include "script_image.h"
#include "stage_tracker.h"
#include "text_scan.h"

namespace lumo::scc {

namespace {

using opcodes::Operand;
using opcodes::OperandType;

// Opcodes the code must know by number: text and let are encoded apart from the operand table, ret
// and end are what a section may finish with.
constexpr std::uint8_t kRet = 0;
constexpr std::uint8_t kEnd = 4;
constexpr std::uint8_t kText = 6;
constexpr std::uint8_t kLet = 8;

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsName(std::string_view word) {
  return !word.empty() && IsNameStart(word[0]) && std::all_of(word.begin(), word.end(), IsNameChar);
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Decimal or 0x hex, with a minus where the value is negative.
bool ParseInteger(std::string_view word, std::int64_t* value) {
  bool negative = false;
  if (!word.empty() && word[0] == '-') {
    negative = true;
    word.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" stays decimal and fails below, since the x is left over.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  // Ten characters hold the largest 32-bit number, 4294967295. Even ten hex digits stay below
  // 2^40, so the negation below can't overflow.
  if (word.empty() || word.size() > 10) return false;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), magnitude, base);
  // from_chars stops at the first character that doesn't fit, so "12a" needs the test of the end.
  // It takes no sign for an unsigned type, which also refuses "--5".
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  *value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// The line without its comment: '#' not escaped by a backslash.
std::string_view StripComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Steps over the escaped character: in "\#" the '#' stays text, in "\\#" the backslash is the
    // escaped one and the '#' starts a comment. The backslashes stay in the line.
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '#') {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Characters of a UTF-8 text (its column width).
int Characters(std::string_view text) {
  int count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: a three-byte kana
  // followed by "b" makes 2.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// `text` is a view into the source line, so a Word must not outlive the source text.
struct Word {
  std::string_view text;
  int column = 0;
};

// `column` is the column of the first character of `text`: "a  bc" at column 5 gives words at 5
// and 8. Text of blanks alone gives no words.
std::vector<Word> SplitWords(std::string_view text, int column) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    const std::size_t begin = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    if (at > begin) words.push_back({text.substr(begin, at - begin), column + Characters(text.substr(0, begin))});
  }
  return words;
}

// A command as read, before layout. `label` stays a name because the label may stand further down
// in the source; Compiled turns it into a command index.
struct Command {
  std::uint8_t opcode = 0;
  std::string name;
  SourcePos pos;
  std::vector<std::uint8_t> bytes;   // the opcode byte first
  std::vector<std::int64_t> values;  // stored operand values in table order, for the stage tracking
  bool isText = false;
  EncodedText text;  // `text`: its message, at byte 1 of `bytes`
  script::TextReport report;
  std::string label;  // `jump`: its target
  SourcePos labelPos;
  bool raw = false;  // `op`
};

// `command` is an index into the section's commands. It is a placeholder 0 while the label is
// pending, and Commit sets it.
struct Label {
  std::string name;
  SourcePos pos;
  std::size_t command = 0;
};

// One chapter or the preview. An entry can be opened once, so all its commands come from the one
// file in `fileIndex`.
struct Section {
  int entry = 0;
  std::size_t fileIndex = 0;
  SourcePos pos;
  std::vector<Command> commands;
  std::vector<Label> labels;
  std::vector<Label> pending;  // labels written before their command
};

struct StringDef {
  bool defined = false;
  std::size_t fileIndex = 0;
  SourcePos pos;
  EncodedText text;
};

const std::map<std::string_view, std::uint8_t>& CommandOpcodes() {
  static const std::map<std::string_view, std::uint8_t> names = [] {
    std::map<std::string_view, std::uint8_t> m;
    for (int i = 0; i < opcodes::kOpcodeCount; ++i) {
      const opcodes::Opcode& op = opcodes::kOpcodes[i];
      // emplace keeps the first entry for a name, so where several opcodes share one it means the
      // lowest; op= in the source picks another. Continuation opcodes can't be written by name.
      if (!op.continuation) m.emplace(op.name, static_cast<std::uint8_t>(i));
    }
    return m;
  }();
  return names;
}

// The table's limits are stored values, and a source value is the stored one less the bias: min 1,
// max 6 and bias 1 print as "0..5".
std::string RangeText(const Operand& operand) {
  std::string text = std::to_string(operand.min - operand.bias) + ".." + std::to_string(operand.max - operand.bias);
  if (!operand.words.empty()) text += " or " + std::string(operand.words);
  return text;
}

class Compiler {
 public:
  explicit Compiler(const CompileOptions& options) : options_(options) {}

  CompileResult Run(std::span<const SourceFile> sources) {
    sources_ = sources;
    for (std::size_t i = 0; i < sources.size(); ++i) File(i);
    Finish();
    CompileResult result;
    // Warnings are not counted in errors_, so a scenario with warnings alone still yields its
    // image.
    result.ok = errors_ == 0;
    if (result.ok) {
      result.image = std::move(image_);
      result.map = std::move(map_);
    }
    // Findings of the closing checks arrive after those of reading, so they are sorted back into
    // source order. The sort is stable: messages for the same position keep the order in which
    // they were reported.
    std::stable_sort(diagnostics_.begin(), diagnostics_.end(), [](const Located& a, const Located& b) {
      if (a.fileIndex != b.fileIndex) return a.fileIndex < b.fileIndex;
      if (a.diagnostic.pos.line != b.diagnostic.pos.line) return a.diagnostic.pos.line < b.diagnostic.pos.line;
      return a.diagnostic.pos.column < b.diagnostic.pos.column;
    });
    for (Located& located : diagnostics_) result.diagnostics.push_back(std::move(located.diagnostic));
    return result;
  }

 private:
  // A Diagnostic carries the file's name; the index is kept beside it to sort by the order in
  // which the sources were given.
  struct Located {
    std::size_t fileIndex;
    Diagnostic diagnostic;
  };

  void Report(std::size_t fileIndex, SourcePos pos, std::string message, bool warning = false) {
    const std::string& file = fileIndex < sources_.size() ? sources_[fileIndex].name : std::string("-");
    diagnostics_.push_back({fileIndex, Diagnostic{file, pos, warning, std::move(message)}});
    errors_ += warning ? 0 : 1;
  }
  // Error and Warn blame the file in fileIndex_, so code running after the sources are read must
  // set it first, as CheckSection does.
  void Error(SourcePos pos, std::string message) { Report(fileIndex_, pos, std::move(message)); }
  void Warn(SourcePos pos, std::string message) { Report(fileIndex_, pos, std::move(message), true); }

  // --- reading the sources -------------------------------------------------

  void File(std::size_t index) {
    fileIndex_ = index;
    // A chapter or .strings part does not carry over into the next file.
    current_ = nullptr;
    inStrings_ = false;
    const std::string& text = sources_[index].text;
    std::size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte-order mark
    int number = 0;
    // The test is <=, so text ending in a newline gives one more, empty line, which Line ignores.
    while (at <= text.size()) {
      std::size_t newline = text.find('\n', at);
      if (newline == std::string::npos) newline = text.size();
      std::string_view line(text.data() + at, newline - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(line, ++number);
      at = newline + 1;
    }
    // A block open at the end of the file must be closed while current_ and fileIndex_ still
    // belong to it.
    if (inBlock_) FinishBlock();
  }

  void Line(std::string_view raw, int number) {
    const std::string_view content = TrimRight(StripComment(raw));
    std::size_t lead = 0;
    while (lead < content.size() && IsBlank(content[lead])) ++lead;
    const std::string_view rest = content.substr(lead);
    const SourcePos pos{number, static_cast<int>(lead) + 1};
    // Returns before the block test, so blank and comment lines inside a text block do not end it.
    if (rest.empty()) return;
    if (inBlock_) {
      if (rest[0] == '|') {
        std::size_t skip = 1;
        while (skip < rest.size() && IsBlank(rest[skip])) ++skip;
        blockLines_.push_back({std::string(rest.substr(skip)), {number, pos.column + static_cast<int>(skip)}});
        return;
      }
      // The line that ends a block is then handled as usual. The block has to be committed first,
      // to keep the command order and because a directive would clear current_.
      FinishBlock();
    }
    if (rest[0] == '|') return Error(pos, "a '|' line outside a text block");
    if (rest[0] == '.') return Directive(rest, pos);
    if (inStrings_) return StringLine(rest, pos);
    if (rest.back() == ':' && IsName(rest.substr(0, rest.size() - 1))) {
      if (current_ == nullptr) return Error(pos, "a label outside a chapter");
      // The label waits in `pending` until Commit knows the index of the command that follows.
      current_->pending.push_back({std::string(rest.substr(0, rest.size() - 1)), pos, 0});
      return;
    }
    if (current_ == nullptr) return Error(pos, "a command outside a chapter: write .chapter N or .preview first");
    CommandLine(rest, pos);
  }

  void Directive(std::string_view text, SourcePos pos) {
    const std::vector<Word> words = SplitWords(text, pos.column);
    const std::string_view name = words[0].text;
    // Every directive closes the open part, .kanji and rejected ones included; commands after
    // those need a new .chapter or .preview.
    current_ = nullptr;
    inStrings_ = false;
    if (name == ".chapter" || name == ".preview") {
      int entry = script::kPreviewEntry;
      if (name == ".chapter") {
        std::int64_t n = 0;
        if (words.size() != 2 || !ParseInteger(words[1].text, &n) || n < 1 || n > script::kChapterCount) {
          return Error(pos, ".chapter takes a chapter number 1..7");
        }
        entry = static_cast<int>(n);
      } else if (words.size() != 1) {
        return Error({pos.line, words[1].column}, ".preview takes nothing");
      }
      std::unique_ptr<Section>& section = sections_[entry];
      if (section) {
        return Error(
            pos, (entry == script::kPreviewEntry ? std::string("the preview") : "chapter " + std::to_string(entry)) +
                     " is already written in " + sources_[section->fileIndex].name + ":" +
                     std::to_string(section->pos.line));
      }
      section = std::make_unique<Section>();
      section->entry = entry;
      section->fileIndex = fileIndex_;
      section->pos = pos;
      // The pointer stays valid while other sections are added, since the Section lives on the
      // heap and its place in sections_ is not reassigned.
      current_ = section.get();
    } else if (name == ".strings") {
      if (words.size() != 1) return Error(pos, ".strings takes nothing");
      inStrings_ = true;
    } else if (name == ".kanji") {
      if (words.size() != 2 || (words[1].text != "dense" && words[1].text != "sjis")) {
        return Error(pos, ".kanji is dense or sjis");
      }
      const bool dense = words[1].text == "dense";
      // The scheme holds for the whole scenario: repeating the same one in any file is accepted, a
      // different one is refused.
      if (kanjiScheme_ && *kanjiScheme_ != dense) return Error(pos, ".kanji differs from an earlier .kanji");
      kanjiScheme_ = dense;
    } else {
      Error(pos, "unknown directive " + std::string(name));
    }
  }

  // ROLE = TEXT, ROLE one of: gallery N, track N, option A.B, slot, string N.
  void StringLine(std::string_view text, SourcePos pos) {
    // The first '=' splits the line, so the text itself may contain more of them.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return Error(pos, "a string is ROLE = TEXT");
    const std::vector<Word> role = SplitWords(text.substr(0, equals), pos.column);
    // Stays negative until a role matches with its number in range.
    int index = -1;
    std::int64_t n = 0;
    if (role.size() == 1 && role[0].text == "slot") {
      index = script::kSlotString;
    } else if (role.size() == 2 && role[0].text == "gallery" && ParseInteger(role[1].text, &n) && n >= 0 &&
               n < script::kGalleryStrings) {
      index = static_cast<int>(n);
    } else if (role.size() == 2 && role[0].text == "track" && ParseInteger(role[1].text, &n) && n >= 0 &&
               n < script::kTrackStrings) {
      index = script::kFirstTrackString + static_cast<int>(n);
    } else if (role.size() == 2 && role[0].text == "string" && ParseInteger(role[1].text, &n) && n >= 0 &&
               n < script::kStringCount) {
      index = static_cast<int>(n);
    } else if (role.size() == 2 && role[0].text == "option" && role[1].text.size() == 3 && role[1].text[1] == '.') {
      // Takes two single digits around a dot: "1.2" passes 1 and 2.
      index = script::OptionString(role[1].text[0] - '0', role[1].text[2] - '0');
    }
    if (index < 0) {
      return Error(pos,
                   "unknown string role: gallery 0..51, track 0..24, option 1.1 1.2 2.1 2.2 3.1 4.1 4.2, slot or "
                   "string 0..84");
    }
    // Roles can share an index: "gallery 3" and "string 3" both mean string 3, so the second of
    // them is refused as a duplicate.
    StringDef& def = strings_[index];
    if (def.defined) {
      return Error(pos, script::StringRole(index) + " is already written at " + sources_[def.fileIndex].name + ":" +
                            std::to_string(def.pos.line));
    }
    std::size_t start = equals + 1;
    while (start < text.size() && IsBlank(text[start])) ++start;
    const SourcePos textPos{pos.line, pos.column + Characters(text.substr(0, start))};
    TextError error;
    EncodedText encoded;
    if (!EncodeCaption({text.substr(start), textPos}, textPos, &encoded, &error))
      return Error(error.pos, error.message);
    // Stored after encoding succeeded; a string that fails to encode stays undefined.
    def = StringDef{true, fileIndex_, pos, std::move(encoded)};
    if (def.text.raw) return;
    const script::TextReport report = script::CheckText(
        def.text.bytes.data(), def.text.bytes.data() + def.text.bytes.size(), script::TextKind::Caption);
    ReportText(report, def.text, textPos);
    // Tests the index, not the role word, so a track title written as "string N" is measured too.
    if (index >= script::kFirstTrackString && index < script::kFirstTrackString + script::kTrackStrings &&
        report.letters > script::kTrackTitleLetters) {
      Warn(textPos, "a track title of " + std::to_string(report.letters) +
                        " letters leaves the music room's hit rectangle (12 fit)");
    }
    if (index == script::kSlotString && report.letters > script::kSlotCaptionLetters) {
      Warn(textPos,
           "the slot caption of " + std::to_string(report.letters) + " letters runs past the slot frame (6 fit)");
    }
    NoteKanji(def.text);
  }

  void ReportText(const script::TextReport& report, const EncodedText& text, SourcePos fallback) {
    for (const script::TextIssue& issue : report.issues) {
      // issue.at is a byte index into the encoded text, and `positions` leads back to the source.
      // An index past its end falls back to the start of the text or command.
      const SourcePos pos = issue.at < text.positions.size() ? text.positions[issue.at] : fallback;
      Report(fileIndex_, pos, issue.message, issue.warning);
    }
  }

  // kanjiAt and kanjiChars run in parallel. The two bytes at a kanji are read high byte first: 88
  // 9F becomes 0x889F.
  void NoteKanji(const EncodedText& text) {
    for (std::size_t i = 0; i < text.kanjiAt.size(); ++i) {
      const std::uint32_t at = text.kanjiAt[i];
      const std::uint16_t sjis = static_cast<std::uint16_t>(text.bytes[at] << 8 | text.bytes[at + 1]);
      scenario_.kanji.push_back({text.kanjiChars[i], sjis, fileIndex_, text.positions[at]});
    }
  }

  void CommandLine(std::string_view text, SourcePos pos) {
    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && !IsBlank(text[nameEnd])) ++nameEnd;
    const std::string name(text.substr(0, nameEnd));
    std::size_t restAt = nameEnd;
    while (restAt < text.size() && IsBlank(text[restAt])) ++restAt;
    const std::string_view rest = text.substr(restAt);
    const SourcePos restPos{pos.line, pos.column + static_cast<int>(restAt)};

    Command command;
    command.name = name;
    command.pos = pos;
    // text, let and op are handled ahead of the opcode table because their operands are not read
    // as a list of table operands.
    if (name == "text") {
      // A bare `text` opens a block. Nothing is committed until FinishBlock, which also needs the
      // position kept here.
      if (rest.empty()) {
        inBlock_ = true;
        blockPos_ = pos;
        blockLines_.clear();
        return;
      }
      std::vector<TextSegment> lines = {{rest, restPos}};
      return TextCommand(lines, pos);
    }
    if (name == "let") {
      std::vector<std::uint8_t> operands;
      TextError error;
      if (!CompileLet(rest, restPos, &operands, &error)) return Error(error.pos, error.message);
      command.opcode = kLet;
      command.bytes.push_back(kLet);
      command.bytes.insert(command.bytes.end(), operands.begin(), operands.end());
      return Commit(std::move(command));
    }
    if (name == "op") return RawCommand(rest, restPos, std::move(command));
    const auto found = CommandOpcodes().find(name);
    if (found == CommandOpcodes().end()) return Error(pos, "unknown command " + name);
    command.opcode = found->second;
    // The end position is the column just after the command, where a missing operand is reported.
    // On false the error is already reported and the command is dropped.
    if (!Operands(SplitWords(rest, restPos.column), {pos.line, pos.column + Characters(text)}, &command)) return;
    Commit(std::move(command));
  }

  // op N [bytes]: an opcode and raw bytes, unchecked (fixtures only).
  void RawCommand(std::string_view rest, SourcePos pos, Command command) {
    const std::vector<Word> words = SplitWords(rest, pos.column);
    if (words.empty()) return Error(pos, "op needs an opcode 0..255");
    for (const Word& word : words) {
      std::int64_t value = 0;
      if (!ParseInteger(word.text, &value) || value < 0 || value > 255) {
        return Error({pos.line, word.column}, "op takes bytes 0..255, not " + std::string(word.text));
      }
      command.bytes.push_back(static_cast<std::uint8_t>(value));
    }
    command.opcode = command.bytes[0];
    // A raw command has no operand values, so it is left out of the stage tracking and of the
    // check on how a section ends.
    command.raw = true;
    Commit(std::move(command));
  }

  // Tries the operand's words first, then a number, and tests the range after adding the bias:
  // with min 1, max 6 and bias 1, a source 0 is stored as 1, while 6 would be stored as 7 and is
  // refused. Needs line_ set by Operands for its error positions.
  bool OperandValue(const Operand& operand, const Word& word, std::int64_t* stored) {
    const SourcePos pos{line_, word.column};
    std::int64_t value = 0;
    std::int32_t wordValue = 0;
    if (script::WordValue(operand, word.text, &wordValue)) {
      value = wordValue;
    } else if (!ParseInteger(word.text, &value)) {
      Error(pos, std::string(operand.name) + " takes " + RangeText(operand) + ", not " + std::string(word.text));
      return false;
    }
    *stored = value + operand.bias;
    if (*stored < operand.min || *stored > operand.max) {
      Error(pos, std::string(operand.name) + " " + std::to_string(value) + " is outside " + RangeText(operand));
      return false;
    }
    return true;
  }

  // The operands of a command by the opcode table: positional in byte order
  // or name=value; ids=a,b,.. and slots=a,b,.. fill the six ids or flags.
  bool Operands(const std::vector<Word>& words, SourcePos endPos, Command* command) {
    // OperandValue and Group take the line of their errors from here.
    line_ = endPos.line;
    const opcodes::Opcode* op = &opcodes::kOpcodes[command->opcode];
    const std::size_t count = op->operands.size();
    std::vector<std::optional<std::int64_t>> values(count);
    auto find = [&](std::string_view name) -> int {
      for (std::size_t i = 0; i < count; ++i) {
        if (script::IsSourceOperand(op->operands[i]) && op->operands[i].name == name) return static_cast<int>(i);
      }
      return -1;
    };
    for (const Word& word : words) {
      const SourcePos pos{line_, word.column};
      const std::size_t equals = word.text.find('=');
      int index = -1;
      Word value = word;
      if (equals != std::string_view::npos) {
        const std::string_view key = word.text.substr(0, equals);
        value = {word.text.substr(equals + 1), word.column + static_cast<int>(equals) + 1};
        // op=N chooses among opcodes of the same name and does not count as an operand itself.
        if (key == "op") {
          std::int64_t chosen = 0;
          if (!ParseInteger(value.text, &chosen) || chosen < 0 || chosen >= opcodes::kOpcodeCount ||
              opcodes::kOpcodes[chosen].name != op->name || opcodes::kOpcodes[chosen].continuation) {
            Error({line_, value.column}, "op= names another opcode of " + command->name);
            return false;
          }
          command->opcode = static_cast<std::uint8_t>(chosen);
          op = &opcodes::kOpcodes[chosen];
          continue;
        }
        if (key == "ids" || key == "slots") {
          if (!Group(*op, key, value, find, &values)) return false;
          continue;
        }
        index = find(key);
        if (index < 0) {
          Error(pos, command->name + " has no operand " + std::string(key));
          return false;
        }
      } else {
        // A positional word goes to the first source operand still without a value, so named ones
        // are passed over: for operands a, b and c, "b=5 1 2" gives a=1 and c=2.
        for (std::size_t i = 0; i < count && index < 0; ++i) {
          if (script::IsSourceOperand(op->operands[i]) && !values[i]) index = static_cast<int>(i);
        }
        if (index < 0) {
          Error(pos, "too many operands for " + command->name);
          return false;
        }
      }
      if (values[index]) {
        Error(pos, std::string(op->operands[index].name) + " is given twice");
        return false;
      }
      const Operand& operand = op->operands[index];
      if (operand.type == OperandType::Target) {
        if (!IsName(value.text)) {
          Error({line_, value.column}, "jump takes a label, not " + std::string(value.text));
          return false;
        }
        command->label = std::string(value.text);
        command->labelPos = {line_, value.column};
        // The 0 marks the operand as given and holds its place in the bytes; the label is resolved
        // after all sources are read.
        values[index] = 0;
        continue;
      }
      std::int64_t stored = 0;
      if (!OperandValue(operand, value, &stored)) return false;
      values[index] = stored;
    }
    // Written after the words are read, because op= may have changed the opcode.
    command->bytes.push_back(command->opcode);
    for (std::size_t i = 0; i < count; ++i) {
      const Operand& operand = op->operands[i];
      // Operands that can't be written in the source are filled from the table: 0 for skipped
      // bytes, otherwise the minimum.
      if (!script::IsSourceOperand(operand)) {
        values[i] = operand.type == OperandType::Skip ? 0 : operand.min;
      } else if (!values[i]) {
        if (!operand.optional) {
          Error(endPos, command->name + " needs " + std::string(operand.name));
          return false;
        }
        // The fallback is given as a source value, so it gets the bias like a typed one.
        values[i] = operand.fallback + operand.bias;
      }
      const std::int64_t stored = *values[i];
      command->values.push_back(stored);
      // Little-endian; reserved bytes (a stored 0) may be longer than a value.
      for (int b = 0; b < opcodes::OperandSize(operand); ++b) {
        // The unsigned cast keeps the two's complement, so -2 in two bytes is FE FF. Shifting a
        // 32-bit value by 32 or more is undefined, hence the limit of four bytes.
        command->bytes.push_back(b < 4 ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(stored) >> (8 * b)) : 0);
      }
    }
    return true;
  }

  // ids=1,0,3 sets id1.. in order (the rest 0); slots=1,3 sets the flags of
  // the slots named to 1 and the others to 0.
  template <typename Find>
  bool Group(const opcodes::Opcode& op, std::string_view key, const Word& value, Find find,
             std::vector<std::optional<std::int64_t>>* values) {
    const bool ids = key == "ids";
    const char* prefix = ids ? "id" : "s";
    if (find(std::string(prefix) + "1") < 0) {
      Error({line_, value.column}, std::string("this command has no ") + (ids ? "ids" : "slot flags"));
      return false;
    }
    // All six are set to 0 before the list is read, so those not named stay 0 and a later id3= or
    // s3= is refused as given twice. One given earlier is refused here.
    for (int k = 1; k <= 6; ++k) {
      const int index = find(std::string(prefix) + std::to_string(k));
      if ((*values)[index]) {
        Error({line_, value.column}, std::string(key) + " sets " + prefix + std::to_string(k) + " a second time");
        return false;
      }
      (*values)[index] = 0;
    }
    std::string_view list = value.text;
    int column = value.column;
    // An empty list runs no step and leaves all six at 0. A comma at the very end is accepted,
    // since nothing follows it.
    for (int k = 1; !list.empty(); ++k) {
      const std::size_t comma = list.find(',');
      const Word item{list.substr(0, comma), column};
      std::int64_t n = 0;
      if (ids) {
        if (k > 6) {
          Error({line_, item.column}, "more than six ids");
          return false;
        }
        const int index = find("id" + std::to_string(k));
        // Ids go through OperandValue, so words, bias and range apply as for a single operand.
        if (!OperandValue(op.operands[index], item, &n)) return false;
        (*values)[index] = n;
      } else {
        // Slots are names of flags, not values: "slots=1,3" sets s1 and s3, in any order.
        if (!ParseInteger(item.text, &n) || n < 1 || n > 6) {
          Error({line_, item.column}, "slots are 1..6, not " + std::string(item.text));
          return false;
        }
        (*values)[find("s" + std::to_string(n))] = 1;
      }
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
      // Moves past the item and its comma: in "1,3" at column 20 the 3 is reported at column 22.
      column += static_cast<int>(comma) + 1;
    }
    return true;
  }

  void FinishBlock() {
    inBlock_ = false;
    std::vector<TextSegment> lines;
    for (const auto& [text, pos] : blockLines_) lines.push_back({text, pos});
    TextCommand(lines, blockPos_);
  }

  // Both forms of `text` end here, the one-line form as a single segment. If encoding fails,
  // nothing is committed and labels waiting for this command stay pending.
  void TextCommand(const std::vector<TextSegment>& lines, SourcePos pos) {
    Command command;
    command.name = "text";
    command.pos = pos;
    command.opcode = kText;
    command.isText = true;
    TextError error;
    if (!EncodeMessage(lines, pos, &command.text, &error)) return Error(error.pos, error.message);
    // The opcode goes in front, which shifts the message by one byte; command.text keeps counting
    // from the message's own start.
    command.bytes.push_back(kText);
    command.bytes.insert(command.bytes.end(), command.text.bytes.begin(), command.text.bytes.end());
    if (!command.text.raw) {
      const std::vector<std::uint8_t>& bytes = command.text.bytes;
      command.report = script::CheckText(bytes.data(), bytes.data() + bytes.size(), script::TextKind::Message);
      ReportText(command.report, command.text, pos);
    }
    NoteKanji(command.text);
    Commit(std::move(command));
  }

  // Adds a command to the open section and ties the pending labels to it. current_ must not be
  // null.
  void Commit(Command command) {
    for (Label& label : current_->pending) {
      // Labels are added one by one, so two equal names in front of the same command are caught as
      // well.
      for (const Label& other : current_->labels) {
        if (other.name == label.name) {
          Error(label.pos, "label " + label.name + " is already defined on line " + std::to_string(other.pos.line));
        }
      }
      // The size before the push is the index the command is about to get: after three commands a
      // label gets 3.
      label.command = current_->commands.size();
      current_->labels.push_back(label);
    }
    current_->pending.clear();
    current_->commands.push_back(std::move(command));
  }

  // --- after the sources ----------------------------------------------------

  void Finish() {
    for (auto& section : sections_) {
      if (section) CheckSection(*section);
    }
    // Checks of all sections come first, so one run reports their errors together. Past this point
    // each jump has a label in its section and label names are unique there.
    if (errors_ > 0) return;
    scenario_.dense = kanjiScheme_.value_or(true);
    // sections_ is indexed by entry, so this walk yields the scripts in entry order.
    for (auto& section : sections_) {
      if (section) scenario_.scripts.push_back(Compiled(*section));
    }
    for (int s = 0; s < script::kStringCount; ++s) {
      const StringDef& def = strings_[s];
      if (def.defined) scenario_.strings[s] = {true, def.fileIndex, def.pos.line, def.text.bytes, def.text.kanjiAt};
    }
    WrittenImage written = WriteImage(scenario_, sources_, options_);
    // These errors are counted as well, so Run withholds the image even though it is moved below.
    for (const WriteError& error : written.errors) Report(error.file, error.pos, error.message);
    image_ = std::move(written.image);
    map_ = std::move(written.map);
  }

  static CompiledScript Compiled(const Section& section) {
    CompiledScript compiled{section.entry, section.fileIndex, {}, {}};
    for (const Command& command : section.commands) {
      CompiledCommand out{command.opcode, command.name, command.pos.line, command.bytes, {}, -1};
      // A message's kanji are counted from its first byte, after the opcode.
      for (std::uint32_t at : command.text.kanjiAt) out.kanjiAt.push_back(at + 1);
      if (!command.label.empty()) {
        // The target is an index into the section's commands, not an offset; it stays -1 for
        // commands without a label.
        for (const Label& label : section.labels) {
          if (label.name == command.label) out.target = static_cast<int>(label.command);
        }
      }
      compiled.commands.push_back(std::move(out));
    }
    for (const Label& label : section.labels) compiled.labels.push_back({label.name, label.pos.line, label.command});
    return compiled;
  }

  void CheckSection(Section& section) {
    // The sources are all read by now, so the file for Error and Warn has to be set to the
    // section's own.
    fileIndex_ = section.fileIndex;
    const std::string what = section.entry == script::kPreviewEntry ? std::string("the preview")
                                                                    : "chapter " + std::to_string(section.entry);
    // What is still pending stands after the last command, where a jump would have nothing to land
    // on.
    for (const Label& label : section.pending) Error(label.pos, "label " + label.name + " marks no command");
    if (section.commands.empty()) return Error(section.pos, what + " has no commands");
    const Command& last = section.commands.back();
    if (last.opcode != kRet && last.opcode != kEnd && !last.raw) {
      Error(last.pos, what + " must end with end or ret: its last command would run on into what follows");
    }
    for (std::size_t i = 0; i < section.commands.size(); ++i) {
      const Command& command = section.commands[i];
      if (command.label.empty()) continue;
      const auto label = std::find_if(section.labels.begin(), section.labels.end(),
                                      [&](const Label& l) { return l.name == command.label; });
      if (label == section.labels.end()) {
        Error(command.labelPos, "no label " + command.label + " in " + what);
      } else if (label->command <= i) {
        Error(command.labelPos, "jump to " + command.label + " goes back: jumps go forward only");
      }
    }
    // A fresh tracker for each section: it observes the commands in source order, and nothing
    // carries over from one chapter to the next.
    script::StageTracker stage(section.entry == script::kPreviewEntry);
    for (const Command& command : section.commands) {
      if (command.raw) continue;
      // Findings of the tracker are warnings and do not hold back the image. The text report is
      // passed for messages alone.
      for (const std::string& warning :
           stage.Observe(command.opcode, command.values, command.isText ? &command.report : nullptr)) {
        Warn(command.pos, warning);
      }
    }
  }

  // Held by reference: the caller's options must live until Run returns.
  const CompileOptions& options_;
  std::span<const SourceFile> sources_;
  std::vector<Located> diagnostics_;
  int errors_ = 0;
  std::size_t fileIndex_ = 0;
  int line_ = 0;
  // Indexed by entry; null where the sources have no such chapter or preview.
  std::array<std::unique_ptr<Section>, script::kEntryCount> sections_;
  // Points into sections_; null while no chapter or preview is open.
  Section* current_ = nullptr;
  bool inStrings_ = false;
  std::array<StringDef, script::kStringCount> strings_;
  bool inBlock_ = false;
  SourcePos blockPos_;
  // Copies of the block's lines, each with the position of its first character after the '|' and
  // blanks.
  std::vector<std::pair<std::string, SourcePos>> blockLines_;
  // Empty until a .kanji directive is read; Finish then takes dense.
  std::optional<bool> kanjiScheme_;  // true: dense
  // Its kanji uses are collected while reading; scripts, strings and the scheme are filled in by
  // Finish.
  CompiledScenario scenario_;
  std::vector<std::uint8_t> image_;
  ScriptMap map_;
};

}  // namespace

// Gives "FILE:LINE:COLUMN: MESSAGE", with "warning: " before the message of a warning; errors
// carry no such word.
std::string Diagnostic::Format() const {
  return file + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) + ": " +
         (warning ? "warning: " : "") + message;
}

CompileResult CompileScenario(std::span<const SourceFile> sources, const CompileOptions& options) {
  return Compiler(options).Run(sources);
}

std::array<std::string, 3> DefaultFonts() {
  return {draw::DefaultFontPath(draw::FontStyle::Sans), draw::DefaultFontPath(draw::FontStyle::Serif),
          draw::DefaultFontPath(draw::FontStyle::Bold)};
}

}  // namespace lumo::scc
