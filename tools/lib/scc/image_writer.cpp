/*
 * Lays out a compiled scenario as a script image and fills in the matching map. Writer works in
 * three steps, each run only if the earlier ones reported no error: NumberKanji chooses the codes,
 * Layout writes tables, commands and strings with those codes, and KanjiSets appends the glyphs
 * and sets their header fields. The order matters, since Append looks codes up in `codes_` and the
 * glyphs go behind the finished strings. Errors are collected in the result, whose image may then
 * be empty or partial.
 */
#include "image_writer.h"

#include <algorithm>
#include <map>

#include "glyph_set.h"
#include "sjis.h"

namespace lumo::scc {

namespace {

constexpr std::uint32_t kEntryTableOffset = script::kHeaderSize;
constexpr std::uint32_t kStringTableOffset = kEntryTableOffset + 4 * script::kEntryCount;
constexpr std::uint32_t kBytecodeOffset = kStringTableOffset + 4 * script::kStringCount;
constexpr std::uint8_t kRet = 0;
// Dense kanji codes: leads 0x88..0x9F, the 188 trail bytes 0x40..0x7E, 0x80..0xFC.
constexpr int kTrailsPerLead = 188;
// 24 leads times 188 trails is 4512, the figure in NumberKanji's error message.
constexpr int kDenseKanjiLimit = (0x9F - 0x88 + 1) * kTrailsPerLead;

// Trail 0x7F is skipped: index 62 gives 0x887E, 63 gives 0x8880, 187 gives 0x88FC and 188 moves on
// to 0x8940. The index must be below kDenseKanjiLimit.
std::uint16_t DenseKanjiCode(int index) {
  const int lead = 0x88 + index / kTrailsPerLead;
  const int t = index % kTrailsPerLead;
  const int trail = t < 63 ? 0x40 + t : 0x80 + (t - 63);
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

class Writer {
 public:
  Writer(const CompiledScenario& scenario, std::span<const SourceFile> sources, const CompileOptions& options)
      : scenario_(scenario), sources_(sources), options_(options) {}

  // Moves the result out, so a Writer can run only once.
  WrittenImage Run() {
    NumberKanji();
    if (out_.errors.empty()) Layout();
    if (out_.errors.empty()) KanjiSets();
    out_.map.imageSize = static_cast<std::uint32_t>(out_.image.size());
    return std::move(out_);
  }

 private:
  void Error(const KanjiUse& use, std::string message) {
    out_.errors.push_back({use.file, use.pos, std::move(message)});
  }

  // Gives every kanji its code: dense numbers in Shift-JIS order, the
  // Shift-JIS code itself, or the code the options fix.
  void NumberKanji() {
    std::map<std::uint16_t, const KanjiUse*> distinct;
    // emplace keeps the first use of each code, so errors point at the place where a kanji first
    // appears.
    for (const KanjiUse& use : scenario_.kanji) distinct.emplace(use.sjis, &use);
    if (scenario_.dense && distinct.size() > static_cast<std::size_t>(kDenseKanjiLimit)) {
      return Error(*std::next(distinct.begin(), kDenseKanjiLimit)->second, "more than 4512 distinct kanji");
    }
    int index = 0;
    for (const auto& entry : distinct) {
      const std::uint16_t sjis = entry.first;
      const KanjiUse* use = entry.second;
      std::uint16_t code = scenario_.dense ? DenseKanjiCode(index++) : sjis;
      // A fixed map overrides both numberings. A kanji it lacks is reported and the loop goes on,
      // so one run lists all the missing ones.
      if (options_.fixedKanji != nullptr) {
        const auto fixed = std::find_if(options_.fixedKanji->begin(), options_.fixedKanji->end(),
                                        [&](const KanjiCode& k) { return k.character == use->character; });
        if (fixed == options_.fixedKanji->end()) {
          Error(*use, "a kanji the code map does not hold");
          continue;
        }
        code = fixed->code;
      }
      codes_[sjis] = code;
      out_.map.kanji.push_back({code, sjis, use->character});
    }
    // Dense and Shift-JIS codes already ascend here; codes from a fixed map may come in another
    // order.
    std::sort(out_.map.kanji.begin(), out_.map.kanji.end(),
              [](const KanjiCode& a, const KanjiCode& b) { return a.code < b.code; });
    out_.map.dense = scenario_.dense;
  }

  // Appends bytes with their kanji renumbered.
  void Append(std::vector<std::uint8_t> bytes, const std::vector<std::uint32_t>& kanjiAt) {
    for (std::uint32_t at : kanjiAt) {
      // The bytes still hold the Shift-JIS code, lead byte first. `at` throws if that code was not
      // in the scenario's kanji list. Two bytes replace two bytes, so the offsets Layout worked
      // out beforehand stay right.
      const std::uint16_t code = codes_.at(static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]));
      bytes[at] = static_cast<std::uint8_t>(code >> 8);
      bytes[at + 1] = static_cast<std::uint8_t>(code & 0xFF);
    }
    out_.image.insert(out_.image.end(), bytes.begin(), bytes.end());
  }

  void Layout() {
    std::vector<std::uint8_t>& image = out_.image;
    ScriptMap& map = out_.map;
    // Zeroes the header and both tables; the kanji set fields stay zero until KanjiSets runs.
    image.assign(kBytecodeOffset, 0);
    script::WriteU32(image, script::kEntryTableField, kEntryTableOffset);
    script::WriteU32(image, script::kStringTableField, kStringTableOffset);
    // Entry 0, and every entry without a script, is a one-byte `ret`.
    image.push_back(kRet);
    for (int e = 0; e < script::kEntryCount; ++e) script::WriteU32(image, kEntryTableOffset + 4 * e, kBytecodeOffset);
    map.scripts.push_back({0, kBytecodeOffset, kBytecodeOffset + 1, "-", {{kBytecodeOffset, kRet, 0, "ret"}}, {}});

    // Offsets first: a jump may go to a later command.
    std::vector<std::vector<std::uint32_t>> offsets;
    std::uint32_t at = static_cast<std::uint32_t>(image.size());
    for (const CompiledScript& compiled : scenario_.scripts) {
      offsets.emplace_back();
      for (const CompiledCommand& command : compiled.commands) {
        offsets.back().push_back(at);
        at += static_cast<std::uint32_t>(command.bytes.size());
      }
      // One extra offset marks the script's end. It gives an empty script a start and lets a label
      // stand after the last command.
      offsets.back().push_back(at);
    }
    for (std::size_t s = 0; s < scenario_.scripts.size(); ++s) {
      const CompiledScript& compiled = scenario_.scripts[s];
      const std::vector<std::uint32_t>& at = offsets[s];
      script::WriteU32(image, kEntryTableOffset + 4 * compiled.entry, at.front());
      MapScript entry{compiled.entry, at.front(), at.back(), sources_[compiled.file].name, {}, {}};
      for (std::size_t c = 0; c < compiled.commands.size(); ++c) {
        const CompiledCommand& command = compiled.commands[c];
        std::vector<std::uint8_t> bytes = command.bytes;
        // The operand after the opcode byte is an offset from the start of the image, and `target`
        // is a command index within the same script. With commands of 5, 3 and 1 bytes starting at
        // 100, target 2 writes 108.
        if (command.target >= 0) script::WriteU32(bytes, 1, at[command.target]);
        Append(std::move(bytes), command.kanjiAt);
        entry.commands.push_back({at[c], command.opcode, command.line, command.name});
      }
      for (const CompiledLabel& label : compiled.labels)
        entry.labels.push_back({at[label.command], label.line, label.name});
      map.scripts.push_back(std::move(entry));
    }

    // Every string number gets a table entry; an undefined one points at a single zero byte of its
    // own. The padding after the loop puts the first kanji set on a four-byte boundary.
    for (int s = 0; s < script::kStringCount; ++s) {
      const CompiledString& string = scenario_.strings[s];
      const std::uint32_t offset = static_cast<std::uint32_t>(image.size());
      script::WriteU32(image, kStringTableOffset + 4 * s, offset);
      if (string.defined) {
        Append(string.bytes, string.kanjiAt);
        map.strings.push_back({s, offset, string.line, sources_[string.file].name});
      } else {
        image.push_back(0);
        map.strings.push_back({s, offset, 0, "-"});
      }
    }
    while (image.size() % 4 != 0) image.push_back(0);
  }

  // The three kanji sets, rasterised from fonts 0..2; identical sets share
  // one offset. Without kanji (or glyphs) the three share one blank glyph.
  void KanjiSets() {
    std::array<std::vector<std::uint8_t>, script::kFontCount> sets;
    std::vector<glyphs::KanjiEntry> entries;
    for (const KanjiCode& k : out_.map.kanji) entries.push_back({k.code, k.character});
    for (int font = 0; font < script::kFontCount; ++font) {
      if (entries.empty() || !options_.kanjiSets) {
        sets[font].assign(script::kGlyphBytes, 0);
        continue;
      }
      const std::string fontName = "font " + std::to_string(font) + " (" + options_.fonts[font] + ")";
      // A font that cannot be used ends the step at once. The error is placed at the first kanji,
      // which exists because `entries` is not empty.
      try {
        const glyphs::GlyphRasteriser rasteriser(options_.fonts[font]);
        sets[font] = glyphs::BuildKanjiSet(rasteriser, entries);
      } catch (const std::exception& e) {
        return Error(scenario_.kanji.front(), "the kanji need " + fontName + ": " + e.what());
      }
      for (const KanjiCode& k : out_.map.kanji) {
        const auto glyph = sets[font].begin() + glyphs::KanjiGlyphIndex(k.code) * script::kGlyphBytes;
        // An all-zero glyph counts as missing from the font. The loop continues, so each such
        // kanji is reported at its first use.
        if (std::any_of(glyph, glyph + script::kGlyphBytes, [](std::uint8_t b) { return b != 0; })) continue;
        const auto use = std::find_if(scenario_.kanji.begin(), scenario_.kanji.end(),
                                      [&](const KanjiUse& u) { return u.sjis == k.sjis; });
        std::string character;
        AppendUtf8(character, k.character);
        Error(*use, "kanji " + character + " has no glyph in " + fontName);
      }
    }
    // Compares each set with the earlier ones, whose offsets are already known. If sets 0 and 2
    // match and 1 differs, font 2 takes font 0's offset and adds no bytes. The offset of a new set
    // must be read before the insert makes the image longer.
    for (int font = 0; font < script::kFontCount; ++font) {
      int shared = -1;
      for (int earlier = 0; earlier < font && shared < 0; ++earlier) {
        if (sets[earlier] == sets[font]) shared = earlier;
      }
      const std::uint32_t offset =
          shared >= 0 ? out_.map.kanjiSets[shared].offset : static_cast<std::uint32_t>(out_.image.size());
      if (shared < 0) out_.image.insert(out_.image.end(), sets[font].begin(), sets[font].end());
      script::WriteU32(out_.image, script::kKanjiSetFields[font], offset);
      out_.map.kanjiSets[font] = {offset, static_cast<std::uint32_t>(sets[font].size())};
    }
  }

  // The inputs are held by reference or span, so they must outlive the Writer.
  const CompiledScenario& scenario_;
  std::span<const SourceFile> sources_;
  const CompileOptions& options_;
  std::map<std::uint16_t, std::uint16_t> codes_;  // Shift-JIS code -> code written
  WrittenImage out_;
};

}  // namespace

WrittenImage WriteImage(const CompiledScenario& scenario, std::span<const SourceFile> sources,
                        const CompileOptions& options) {
  return Writer(scenario, sources, options).Run();
}

}  // namespace lumo::scc
