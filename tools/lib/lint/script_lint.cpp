/*
 * Parses a script image, then walks its scripts, its strings and the kanji both use, appending
 * errors and warnings to one list that is handed back at the end. Each script is decoded as a
 * whole, then its commands go in order through the text check, the archive entry check and the
 * stage tracker. The script and string passes also gather kanji codes, so the glyph check runs
 * last. A header that does not parse ends the run at once, because the later passes index the
 * image by the offsets it yields.
 */
#include "script_lint.h"

#include <algorithm>
#include <cstdio>

#include "command_decoder.h"
#include "scenario/opcode_table.h"
#include "script_image.h"
#include "stage_tracker.h"
#include "text/text_encoding.h"
#include "text_scan.h"

namespace {

using lumo::script::DecodedCommand;

// Serves a single run, since Run moves the issue list out. The image is held as a span, so its
// bytes must outlive the linter.
class ScriptLinter {
 public:
  ScriptLinter(std::span<const std::uint8_t> image, const ContentTables* tables) : bytes_(image), tables_(tables) {}

  std::vector<ScriptIssue> Run() {
    std::string error;
    if (!image_.Parse(bytes_, &error)) {
      Error("header: " + error);
      return std::move(issues_);
    }
    for (int entry = 0; entry < lumo::script::kEntryCount; ++entry) {
      if (!image_.HasScript(entry)) {
        Warn(Name(entry) + ": no script of its own (it starts at entry 0's ret)");
        continue;
      }
      Script(entry);
    }
    for (int s = 0; s < lumo::script::kStringCount; ++s) String(s);
    Kanji();
    return std::move(issues_);
  }

 private:
  void Error(std::string message) { issues_.push_back({false, std::move(message)}); }
  void Warn(std::string message) { issues_.push_back({true, std::move(message)}); }

  static std::string Name(int entry) {
    return entry == 0                             ? std::string("entry 0")
           : entry == lumo::script::kPreviewEntry ? std::string("the preview")
                                                  : "chapter " + std::to_string(entry);
  }

  // Issues come out in three groups: those of the commands in order, then those found across the
  // script, then the tail that did not decode.
  void Script(int entry) {
    const std::uint32_t start = image_.entries[entry];
    const lumo::script::DecodedScript script = lumo::script::DecodeScript(bytes_, start, image_.ScriptEnd(start));
    // A new tracker for each script, so nothing left on the stage by one chapter affects the next.
    lumo::script::StageTracker stage(entry == lumo::script::kPreviewEntry);
    for (const DecodedCommand& command : script.commands) {
      const std::string where = Name(entry) + " at " + std::to_string(command.offset) +
                                (command.op ? " (" + std::string(command.op->name) + ")" : std::string()) + ": ";
      for (const std::string& e : command.errors) Error(where + e);
      // The decoding errors are already reported, so a command without a size or a table row can
      // be dropped here. The code below reads op->operands and needs a row.
      if (command.size == 0 || command.op == nullptr || command.op->continuation) continue;
      const lumo::script::TextReport* report = nullptr;
      lumo::script::TextReport text;
      // Only a command whose single operand is a text gets a report; for the others Observe
      // receives null.
      if (command.op->operands.size() == 1 && command.op->operands[0].type == opcodes::OperandType::Text) {
        const std::uint8_t* p = &bytes_[command.textOffset];
        text = lumo::script::CheckText(p, p + command.textSize, lumo::script::TextKind::Message);
        for (const lumo::script::TextIssue& issue : text.issues) {
          issues_.push_back(
              {issue.warning, where + "byte " + std::to_string(issue.at) + " of the message: " + issue.message});
        }
        NoteKanji(text, where);
        report = &text;
      }
      Entries(command, where);
      for (const std::string& warning : stage.Observe(command.opcode, command.values, report)) Warn(where + warning);
    }
    for (const auto& issue : script.issues) {
      Error(Name(entry) + " at " + std::to_string(script.commands[issue.command].offset) + ": " + issue.message);
    }
    if (script.stopped) {
      Error(Name(entry) + ": the bytes from " + std::to_string(script.stoppedAt) + " to " + std::to_string(script.end) +
            " do not decode");
    }
  }

  // Operands that name an archive entry: it must exist and hold content.
  void Entries(const DecodedCommand& command, const std::string& where) {
    if (tables_ == nullptr) return;
    // The second bound covers a command that has fewer decoded values than its row has operands.
    for (std::size_t i = 0; i < command.op->operands.size() && i < command.values.size(); ++i) {
      const opcodes::Operand& operand = command.op->operands[i];
      if (operand.archive == 0) continue;
      // The stored value is the entry number plus the bias: with a bias of 1, a stored 5 names
      // entry 4.
      const std::int64_t entry = command.values[i] - operand.bias;
      // Entry 0 means none only where the operand's range reaches down to it. With min 1 and bias
      // 1 the lowest entry is 0, so 0 is skipped; with min 1 and bias 0 the lowest is 1, so a 0 is
      // checked like any other entry.
      if (entry == 0 && operand.min - operand.bias <= 0) continue;  // none
      const TableArchive& archive = (*tables_)[operand.archive - 1];
      if (entry < 0 || entry >= static_cast<std::int64_t>(archive.entries.size())) {
        Error(where + std::string(operand.name) + " " + std::to_string(entry) + ": DATA" +
              std::to_string(operand.archive) + " has no such entry");
      } else if (archive.entries[entry].kind == EntryKind::Stub || archive.entries[entry].kind == EntryKind::Missing) {
        Error(where + std::string(operand.name) + " " + std::to_string(entry) + ": DATA" +
              std::to_string(operand.archive) + " entry " + std::to_string(entry) + " is a stub");
      }
    }
  }

  void String(int s) {
    const std::uint32_t offset = image_.strings[s];
    const std::uint8_t* p = &bytes_[offset];
    // A caption has no stored length, so the end of the image is its limit.
    const lumo::script::TextReport text =
        lumo::script::CheckText(p, bytes_.data() + bytes_.size(), lumo::script::TextKind::Caption);
    const std::string where = "string " + std::to_string(s) + " (" + lumo::script::StringRole(s) + "): ";
    for (const lumo::script::TextIssue& issue : text.issues) {
      issues_.push_back({issue.warning, where + "byte " + std::to_string(issue.at) + ": " + issue.message});
    }
    if (s >= lumo::script::kFirstTrackString && s < lumo::script::kFirstTrackString + lumo::script::kTrackStrings &&
        text.letters > lumo::script::kTrackTitleLetters) {
      Warn(where + std::to_string(text.letters) + " letters leave the music room's hit rectangle (12 fit)");
    }
    if (s == lumo::script::kSlotString && text.letters > lumo::script::kSlotCaptionLetters) {
      Warn(where + std::to_string(text.letters) + " letters run past the slot frame (6 fit)");
    }
    NoteKanji(text, where);
  }

  // The first place that uses a code is the one kept, so a bad glyph is reported once per set
  // however often the kanji occurs.
  void NoteKanji(const lumo::script::TextReport& text, const std::string& where) {
    for (std::uint16_t code : text.kanji) {
      if (std::none_of(kanji_.begin(), kanji_.end(), [&](const auto& k) { return k.first == code; })) {
        kanji_.emplace_back(code, where);
      }
    }
  }

  // Every kanji code has its glyph, not blank, in each of the three sets.
  void Kanji() {
    for (const auto& [code, where] : kanji_) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", code);
      // Widened to 64 bits before multiplying, so a large index cannot wrap round and pass the
      // bounds test below.
      const std::uint64_t at = static_cast<std::uint64_t>(GetKanjiGlyphIndex(code)) * lumo::script::kGlyphBytes;
      for (int k = 0; k < lumo::script::kFontCount; ++k) {
        const lumo::script::KanjiSet& set = image_.kanjiSets[k];
        // The whole glyph has to fit: one that ends exactly at set.end passes. Past the end its
        // bytes are not read, but the remaining sets are still checked.
        if (set.offset + at + lumo::script::kGlyphBytes > set.end) {
          Error(where + "kanji 0x" + std::string(hex) + " lies past the end of kanji set " + std::to_string(k));
          continue;
        }
        const std::uint8_t* glyph = &bytes_[set.offset + at];
        if (std::all_of(glyph, glyph + lumo::script::kGlyphBytes, [](std::uint8_t b) { return b == 0; })) {
          Error(where + "kanji 0x" + std::string(hex) + " has a blank glyph in kanji set " + std::to_string(k));
        }
      }
    }
  }

  std::span<const std::uint8_t> bytes_;
  const ContentTables* tables_;
  lumo::script::ScriptImage image_;
  std::vector<ScriptIssue> issues_;
  std::vector<std::pair<std::uint16_t, std::string>> kanji_;  // each code once, where it is first used
};

}  // namespace

std::vector<ScriptIssue> LintScript(std::span<const std::uint8_t> image, const ContentTables* tables) {
  return ScriptLinter(image, tables).Run();
}
