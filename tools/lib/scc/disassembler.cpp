/*
 * Turns a script image into source text for the scenario compiler. The header is parsed first,
 * then the scripts and the strings are decoded and appended to one output text, with the text
 * decoder supplying the notation for characters, waits, ruby and cues. Apart from jumps, a
 * readable form is accepted only when compiling it alone gives the image's bytes again; what fails
 * this or cannot be expressed becomes raw bytes with a note. A dense script map supplies the kanji
 * table for both the decoding and the trial compiles, which have to agree.
 */
#include "disassembler.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "command_decoder.h"
#include "expression_compiler.h"
#include "scenario/opcode_table.h"
#include "scenario_compiler.h"
#include "script_image.h"
#include "sjis.h"
#include "text/text_encoding.h"
#include "text_scan.h"

namespace lumo::scc {

namespace {

using opcodes::Operand;
using opcodes::OperandType;

// These two opcodes have source forms of their own in Source; jumps are told by their replay kind,
// and the rest are written from their table row.
constexpr std::uint8_t kText = 6;
constexpr std::uint8_t kLet = 8;
constexpr std::uint16_t kFirstHiragana = 0x829F;
constexpr std::uint16_t kLastHiragana = 0x82F1;

std::string HexByte(std::uint8_t b) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", b);
  return buffer;
}

std::string Utf8(char32_t ch) {
  std::string text;
  AppendUtf8(text, ch);
  return text;
}

// Decodes texts into the source's text syntax; nullopt for anything the
// syntax does not write (the caller then writes raw bytes).
class TextDecoder {
 public:
  TextDecoder(const std::vector<KanjiCode>* kanji) : kanji_(kanji) {}

  struct Line {
    std::string text;
    std::string end;  // "{wNNN}", "{cNNN}", "{n}" (a line end without wait), "" (the text's end)
  };

  // Gathers items until a line end or the end byte, then flushes them as one line. A text whose
  // end byte does not come within size gives nullopt.
  std::optional<std::vector<Line>> Decode(const std::uint8_t* p, std::uint32_t size) const {
    std::vector<Line> lines;
    std::vector<Item> items;
    std::uint32_t pos = 0;
    // Past the end this reads as 0, which is not a digit, so a sequence cut short fails its digit
    // tests instead of reading beyond the buffer.
    auto at = [&](std::uint32_t i) { return i < size ? p[i] : std::uint8_t{0}; };
    auto flush = [&](std::string end) {
      Line line;
      bool halfWidth = false;  // runs of {h:..} are written as one
      for (const Item& item : items) {
        // Two items {h:X} and {h:Y} become {h:XY}: the closing brace goes, then the second is
        // added without its first three characters. An item that a ruby has given a leading
        // bracket does not match the prefix and so is not joined to the one before.
        const bool half = item.text.rfind("{h:", 0) == 0;
        if (halfWidth && half) {
          line.text.pop_back();  // the run's closing brace
          line.text += item.text.substr(3);
        } else {
          line.text += item.text;
        }
        halfWidth = half;
      }
      line.end = std::move(end);
      lines.push_back(std::move(line));
      items.clear();
    };
    while (true) {
      if (pos >= size) return std::nullopt;
      const std::uint8_t b = p[pos];
      // Flushes even when nothing was gathered, so a text that stops right after a line end has an
      // empty last line. Message relies on this.
      if (b == text_bytes::kEnd) {
        flush("");
        return lines;
      }
      if (b == text_bytes::kLineEnd) {
        // The byte after a line end decides its form: a wait takes three digits more, five bytes
        // in all, while any other byte belongs to the next line and only the line end is consumed.
        const std::uint8_t kind = at(pos + 1);
        if (kind == text_bytes::kTimedWait || kind == text_bytes::kCueWait) {
          std::string digits;
          // The digits are kept as text, so leading zeros survive: 005 becomes {w005}.
          for (std::uint32_t i = pos + 2; i < pos + 5; ++i) {
            if (at(i) < '0' || at(i) > '9') return std::nullopt;
            digits += static_cast<char>(at(i));
          }
          flush(std::string(kind == text_bytes::kTimedWait ? "{w" : "{c") + digits + "}");
          pos += 5;
        } else {
          flush("{n}");
          pos += 1;
        }
      } else if (b == text_bytes::kFont) {
        if (at(pos + 1) != '0' || at(pos + 2) < '0' || at(pos + 2) > '2') return std::nullopt;
        items.push_back({"{f" + std::string(1, static_cast<char>(at(pos + 2))) + "}", false});
        pos += 3;
      } else if (b == text_bytes::kTalkCue) {
        std::optional<std::string> cue = TalkCue(p + pos, size - pos);
        if (!cue) return std::nullopt;
        items.push_back({*cue, false});
        pos += 8;
      } else if (b == text_bytes::kRuby) {
        // The digit says how many of the characters just before it the ruby covers.
        const std::uint8_t d = at(pos + 1);
        if (d < '1' || d > '9') return std::nullopt;
        const std::size_t count = d - '0';
        // The covered items must all be plain characters of this line. A font change, a cue or the
        // end of an earlier ruby among them is refused, so rubies cannot overlap.
        if (items.size() < count || !std::all_of(items.end() - static_cast<std::ptrdiff_t>(count), items.end(),
                                                 [](const Item& i) { return i.character; })) {
          return std::nullopt;
        }
        pos += 2;
        std::string ruby;
        while (at(pos) != text_bytes::kRuby) {
          std::optional<std::string> ch = Character(p, size, &pos);
          if (!ch) return std::nullopt;
          ruby += *ch;
        }
        ++pos;
        if (ruby.empty()) return std::nullopt;
        // For A, B, C and a count of 2 the bracket goes before B, giving A[BC|ruby].
        items[items.size() - count].text.insert(0, "[");
        items.push_back({"|" + ruby + "]", false});
      } else {
        std::optional<std::string> ch = Character(p, size, &pos);
        if (!ch) return std::nullopt;
        items.push_back({*ch, true});
      }
    }
  }

 private:
  // character is true for what a ruby may cover and false for marks such as fonts, cues and ruby
  // ends.
  struct Item {
    std::string text;
    bool character;
  };

  // A cue is eight bytes: the cue byte, a type, two for the slot, three digits and a last digit.
  // After the cue byte, "2 L0151" gives {talk 2 L 015 1}.
  static std::optional<std::string> TalkCue(const std::uint8_t* p, std::uint32_t size) {
    if (size < 8) return std::nullopt;
    const std::uint8_t t = p[1], s1 = p[2], s2 = p[3], f = p[7];
    std::string slot;
    // The slot is a blank with L, S or R, or a 0 with 1 to 6. Any other pair leaves it empty and
    // is refused below.
    if (s1 == ' ' && (s2 == 'L' || s2 == 'S' || s2 == 'R')) slot = std::string(1, static_cast<char>(s2));
    if (s1 == '0' && s2 >= '1' && s2 <= '6') slot = std::string(1, static_cast<char>(s2));
    if (slot.empty() || (t != '0' && t != '2' && t != '3') || f < '0' || f > '2') return std::nullopt;
    std::string length;
    for (int i = 4; i < 7; ++i) {
      if (p[i] < '0' || p[i] > '9') return std::nullopt;
      length += static_cast<char>(p[i]);
    }
    return "{talk " + std::string(1, static_cast<char>(t)) + " " + slot + " " + length + " " +
           std::string(1, static_cast<char>(f)) + "}";
  }

  // Reads one character and moves pos past it. pos may have moved even when the result is nullopt,
  // so callers give up on the whole text then.
  std::optional<std::string> Character(const std::uint8_t* p, std::uint32_t size, std::uint32_t* pos) const {
    const TextChar c = ReadTextChar(p + *pos, p + size);
    if (c.length == 0 || c.result == 0) return std::nullopt;
    const std::uint8_t b = p[*pos];
    *pos += c.length;
    // The {h:..} mark records that the kana was a single byte.
    if (c.length == 1 && b >= kHalfWidthKanaFirst && b <= kHalfWidthKanaLast) {
      const char32_t ch = Cp932ToUnicode(c.code);
      if (ch == 0) return std::nullopt;
      return "{h:" + Utf8(ch) + "}";
    }
    if (c.code >= kFirstKanjiCode) {
      char32_t ch = 0;
      // With a kanji table the codes mean what the table says, so CP932 is not consulted and an
      // unlisted code is refused.
      if (kanji_ != nullptr) {
        for (const KanjiCode& k : *kanji_) {
          if (k.code == c.code) ch = k.character;
        }
      } else {
        ch = Cp932ToUnicode(c.code);
      }
      if (ch == 0) return std::nullopt;
      return Utf8(ch);
    }
    const char32_t ch = Cp932ToUnicode(c.code);
    // One test refuses both a code without a Unicode character, which comes back as 0, and plain
    // ASCII.
    if (ch < 0x80) return std::nullopt;
    // The length matters: a hiragana stored in two bytes is marked {z:..}, while one read from a
    // single byte is written bare.
    if (c.length == 2 && c.code >= kFirstHiragana && c.code <= kLastHiragana) return "{z:" + Utf8(ch) + "}";
    return Utf8(ch);
  }

  const std::vector<KanjiCode>* kanji_;
};

class Disassembler {
 public:
  // A map that is not dense is treated like none. The decoder keeps a pointer into the caller's
  // map, so the map must outlive this object.
  Disassembler(std::span<const std::uint8_t> image, const ScriptMap* map)
      : bytes_(image),
        dense_(map != nullptr && map->dense),
        decoder_(map != nullptr && map->dense ? &map->kanji : nullptr) {
    if (map != nullptr && map->dense) kanji_ = map->kanji;
  }

  DisassembleResult Run() {
    DisassembleResult result;
    if (!image_.Parse(bytes_, &result.error)) return result;
    out_ = "# Disassembled by scc --disassemble.\n.kanji " + std::string(dense_ ? "dense" : "sjis") + "\n";
    const std::uint32_t stub = image_.entries[0];
    if (bytes_[stub] != 0 || image_.ScriptEnd(stub) != stub + 1) {
      Note("entry 0 is not a one-byte ret: scc writes one in its place");
    }
    // Entry 0 gets no section of its own, so the loop starts at 1.
    for (int entry = 1; entry < script::kEntryCount; ++entry) {
      if (image_.HasScript(entry)) Script(entry);
    }
    Strings();
    result.ok = true;
    result.source = std::move(out_);
    result.notes = std::move(notes_);
    return result;
  }

 private:
  void Note(std::string note) { notes_.push_back(std::move(note)); }

  // The opcode is decimal and the rest hexadecimal: bytes 05 01 FF become "op 5 0x01 0xFF". size
  // must be at least 1.
  static std::string Raw(const std::uint8_t* p, std::uint32_t size) {
    std::string text = "op " + std::to_string(p[0]);
    for (std::uint32_t i = 1; i < size; ++i) text += " " + HexByte(p[i]);
    return text;
  }

  void Script(int entry) {
    const std::uint32_t start = image_.entries[entry];
    const script::DecodedScript decoded = script::DecodeScript(bytes_, start, image_.ScriptEnd(start));
    const std::string what = entry == script::kPreviewEntry ? "the preview" : "chapter " + std::to_string(entry);
    out_ += entry == script::kPreviewEntry ? "\n.preview\n" : "\n.chapter " + std::to_string(entry) + "\n";
    // A jump is written with a label when it goes forward to a command.
    std::set<std::uint32_t> boundaries;
    for (const script::DecodedCommand& command : decoded.commands) boundaries.insert(command.offset);
    // A label can stand only before a command, so a target inside one, or one that does not lie
    // ahead, leaves the jump as raw bytes.
    auto goodJump = [&](const script::DecodedCommand& command) {
      return command.target > command.offset && boundaries.count(command.target) != 0;
    };
    // Labels are collected in a pass of their own, because each must be known before the lines of
    // the script are written.
    std::set<std::uint32_t> labels;
    for (const script::DecodedCommand& command : decoded.commands) {
      if (command.Ok() && command.op->replay == opcodes::kReplayJump && goodJump(command))
        labels.insert(command.target);
    }
    for (std::size_t i = 0; i < decoded.commands.size(); ++i) {
      const script::DecodedCommand& command = decoded.commands[i];
      if (labels.count(command.offset)) out_ += "at_" + std::to_string(command.offset) + ":\n";
      // A command without a size has no bytes to write here; the undecoded tail is written after
      // the loop.
      if (command.size == 0) break;
      std::optional<std::string> source;
      if (command.Ok() && (command.op->replay != opcodes::kReplayJump || goodJump(command))) source = Source(command);
      if (!source) {
        Note(what + ": the command at " + std::to_string(command.offset) + " is written as raw bytes" +
             (command.Ok() ? std::string() : ": " + command.errors.front()));
        source = Raw(&bytes_[command.offset], command.size);
      }
      out_ += *source + "\n";
    }
    // The tail goes out as a single op line from stoppedAt to the script's end. The reason in the
    // note is the first error of the last command.
    if (decoded.stopped) {
      Note(what + ": from " + std::to_string(decoded.stoppedAt) +
           " on written as raw bytes: " + decoded.commands.back().errors.front());
      out_ += Raw(&bytes_[decoded.stoppedAt], decoded.end - decoded.stoppedAt) + "\n";
    }
  }

  // The source form of a command, when compiling it gives its bytes again.
  std::optional<std::string> Source(const script::DecodedCommand& command) {
    const opcodes::Opcode& op = *command.op;
    std::string line;
    if (command.opcode == kText) {
      std::optional<std::string> text = Message(command);
      if (!text) return std::nullopt;
      line = *text;
    } else if (command.opcode == kLet) {
      line = "let " + LetSource(command);
    } else if (op.replay == opcodes::kReplayJump) {
      // Returned without a trial compile: the label would not exist in a chapter holding this line
      // alone.
      return "jump at_" + std::to_string(command.target);
    } else {
      line = Plain(command);
    }
    return Recompiles(line, command) ? std::optional<std::string>(line) : std::nullopt;
  }

  // A command of fixed operands, positional, trailing defaults left out.
  static std::string Plain(const script::DecodedCommand& command) {
    const opcodes::Opcode& op = *command.op;
    std::string line(op.name);
    // Several rows can share a name. The first that is not a continuation is the one the bare name
    // stands for; another row needs op= to be told apart.
    const opcodes::Opcode* canonical = nullptr;
    for (const opcodes::Opcode& other : opcodes::kOpcodes) {
      if (!other.continuation && other.name == op.name) {
        canonical = &other;
        break;
      }
    }
    if (canonical != &op) line += " op=" + std::to_string(command.opcode);
    std::size_t last = op.operands.size();
    // Operands are positional, so one can be left out only if all after it are. With fallbacks 0
    // and 10, values 5 and 10 are written as "5", but 0 and 7 need both.
    while (last > 0) {
      const Operand& operand = op.operands[last - 1];
      const bool dropped = !script::IsSourceOperand(operand) ||
                           (operand.optional && command.values[last - 1] == operand.fallback + operand.bias);
      if (!dropped) break;
      --last;
    }
    for (std::size_t i = 0; i < last; ++i) {
      const Operand& operand = op.operands[i];
      if (!script::IsSourceOperand(operand)) continue;
      const std::int64_t value = command.values[i];
      const std::string_view word = script::ValueWord(operand, static_cast<std::int32_t>(value));
      // The word is looked up by the stored value, but a number is written without its bias.
      line += " " + (word.empty() ? std::to_string(value - operand.bias) : std::string(word));
    }
    return line;
  }

  std::optional<std::string> Message(const script::DecodedCommand& command) const {
    const std::uint8_t* p = &bytes_[command.textOffset];
    const script::TextReport report = script::CheckText(p, p + command.textSize, script::TextKind::Message);
    // The text must fill the command exactly, or bytes after its end would be dropped from the
    // source.
    if (report.HasErrors() || report.length != command.textSize) return std::nullopt;
    std::optional<std::vector<TextDecoder::Line>> lines = decoder_.Decode(p, command.textSize);
    if (!lines) return std::nullopt;
    // A final empty line after a line end is implied: after a wait it is the
    // trailing empty piece, after a plain line end {n} says so.
    if (lines->size() > 1 && lines->back().text.empty()) lines->pop_back();
    if (lines->size() == 1) {
      const std::string text = lines->front().text + lines->front().end;
      return text.empty() ? std::string("text") : "text " + text;
    }
    std::string block = "text";
    for (std::size_t i = 0; i < lines->size(); ++i) {
      const TextDecoder::Line& line = (*lines)[i];
      const bool last = i + 1 == lines->size();
      // A new row already means a plain line end, so {n} is written only on the last row; waits
      // are written on each row that has one. A{n} then B{w030} becomes the rows "A" and
      // "B{w030}".
      block += "\n  | " + line.text + (line.end == "{n}" && !last ? std::string() : line.end);
    }
    return block;
  }

  // Compiles `line` alone in a chapter and compares the bytes.
  bool Recompiles(const std::string& line, const script::DecodedCommand& command) const {
    const std::string text = ".kanji " + std::string(dense_ ? "dense" : "sjis") + "\n.chapter 1\n" + line + "\nret\n";
    const SourceFile file{"check", text};
    const CompileResult result = CompileScenario(std::span<const SourceFile>(&file, 1), CheckOptions());
    if (!result.ok) return false;
    const std::uint32_t start = result.map.Script(1)->start;
    // The extra byte is the ret added to the trial chapter. Comparing lengths first keeps
    // std::equal from running past a shorter result.
    return result.map.Script(1)->end - start == command.size + 1 &&
           std::equal(&bytes_[command.offset], &bytes_[command.offset] + command.size, result.image.begin() + start);
  }

  CompileOptions CheckOptions() const {
    CompileOptions options;
    options.kanjiSets = false;
    // Pins dense codes to those of the image's map, which the byte comparison depends on.
    options.fixedKanji = dense_ ? &kanji_ : nullptr;
    return options;
  }

  void Strings() {
    std::string lines;
    for (int s = 0; s < script::kStringCount; ++s) {
      const std::uint32_t offset = image_.strings[s];
      // Empty strings are left out, and with nothing to write the whole section is omitted.
      if (bytes_[offset] == 0) continue;
      const std::uint8_t* p = &bytes_[offset];
      const std::uint32_t available = static_cast<std::uint32_t>(bytes_.size()) - offset;
      const script::TextReport report = script::CheckText(p, p + available, script::TextKind::Caption);
      std::string value;
      bool written = false;
      if (!report.HasErrors()) {
        // report.length counts the end byte, which Decode needs in order to finish.
        std::optional<std::vector<TextDecoder::Line>> decoded = decoder_.Decode(p, report.length);
        // A string has one row in the source, so a caption that decodes to several lines falls
        // back to raw bytes.
        if (decoded && decoded->size() == 1) {
          value = decoded->front().text;
          written = StringRecompiles(s, value, p, report.length);
        }
      }
      if (!written) {
        Note(script::StringRole(s) + " is written as raw bytes");
        value = "{x:";
        // The end byte is left out of the raw form: 83 41 00 is written as {x:83 41}.
        const std::uint32_t length = report.terminated ? report.length - 1 : report.length;
        for (std::uint32_t i = 0; i < length; ++i) value += (i ? " " : "") + HexByte(p[i]).substr(2);
        value += "}";
      }
      lines += "  " + script::StringRole(s) + " = " + value + "\n";
    }
    if (!lines.empty()) out_ += "\n.strings\n" + lines;
  }

  // Compares the end byte too when length includes it, so a longer compiled string does not pass
  // as equal.
  bool StringRecompiles(int index, const std::string& value, const std::uint8_t* p, std::uint32_t length) const {
    const std::string text = ".kanji " + std::string(dense_ ? "dense" : "sjis") + "\n.strings\n" +
                             script::StringRole(index) + " = " + value + "\n";
    const SourceFile file{"check", text};
    const CompileResult result = CompileScenario(std::span<const SourceFile>(&file, 1), CheckOptions());
    if (!result.ok) return false;
    const std::uint32_t at = result.map.strings[index].offset;
    return at + length <= result.image.size() && std::equal(p, p + length, result.image.begin() + at);
  }

  std::span<const std::uint8_t> bytes_;
  bool dense_;
  TextDecoder decoder_;
  std::vector<KanjiCode> kanji_;
  script::ScriptImage image_;
  std::string out_;
  std::vector<std::string> notes_;
};

}  // namespace

DisassembleResult Disassemble(std::span<const std::uint8_t> image, const ScriptMap* map) {
  return Disassembler(image, map).Run();
}

}  // namespace lumo::scc
