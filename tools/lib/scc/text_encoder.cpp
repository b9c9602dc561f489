/*
 * Turns source text into script bytes, noting a source position for each byte. A message or
 * caption call makes one Encoder and feeds it segments; the Encoder takes them item by item,
 * sending plain and escaped characters through CharacterBytes, and escapes and ruby groups to
 * their own parsers. Output, error and line-end state are shared by these parsers, and the first
 * failure stops the walk with the error filled in. The terminator is added only after all segments
 * succeed, so a failed call can leave a partial output behind.
 */
#include "text_encoder.h"

#include <cstdio>

#include "sjis.h"
#include "text/text_encoding.h"
#include "text_scan.h"

namespace lumo::scc {

namespace {

// Plain writes hiragana in one byte, TwoByte accepts only hiragana and keeps their two-byte code,
// and HalfWidth looks up a one-byte katakana.
enum class Form { Plain, TwoByte, HalfWidth };

// The range runs without gaps, so its 83 codes map by plain offset onto 0x28..0x7A.
constexpr std::uint16_t kFirstHiragana = 0x829F;
constexpr std::uint16_t kLastHiragana = 0x82F1;
constexpr std::uint8_t kOneByteHiragana = 0x28;
constexpr std::uint16_t kIdeographicSpace = 0x8140;

// Gives the character and its code point for messages, such as 'A' (U+0041).
std::string Quote(char32_t ch) {
  std::string text = "'";
  AppendUtf8(text, ch);
  char code[16];
  std::snprintf(code, sizeof code, "' (U+%04X)", static_cast<unsigned>(ch));
  return text + code;
}

// The full-width stand-in of a printable ASCII character.
char32_t FullWidth(char32_t ch) {
  // These three leave the regular offset that maps the rest, by which 'A' (0x41) becomes U+FF21.
  if (ch == ' ') return U'\u3000';
  if (ch == '\'') return U'\u2019';
  if (ch == '"') return U'\u201D';
  return ch - 0x21 + 0xFF01;
}

bool IsHiragana(std::uint16_t code) { return code >= kFirstHiragana && code <= kLastHiragana; }

// The bytes of one character in the given form, or a problem.
std::vector<std::uint8_t> CharacterBytes(char32_t ch, Form form, std::string* problem) {
  // An empty result is the only failure signal, so each path that returns empty also sets the
  // problem, which must not be null.
  if (ch < 0x20 || ch == 0x7F) {
    *problem = "control character " + Quote(ch) + " in a text";
    return {};
  }
  // ASCII is widened before the lookup, so a one-byte code further down can only come from a
  // non-ASCII character.
  const char32_t shown = ch < 0x80 ? FullWidth(ch) : ch;
  const std::uint16_t code = UnicodeToCp932(shown);
  if (code == 0) {
    *problem = Quote(ch) + " has no Shift-JIS code";
    return {};
  }
  if (code < 0x100) {
    // Half-width katakana as written in the source.
    if (code >= kHalfWidthKanaFirst && code <= kHalfWidthKanaLast && form != Form::TwoByte) {
      return {static_cast<std::uint8_t>(code)};
    }
    *problem =
        Quote(ch) + (code >= 0xA1 && code <= 0xDF ? " shows as a blank: write its two-byte form" : " has no glyph");
    return {};
  }
  if (form == Form::HalfWidth) {
    // Searches the table backwards, from two-byte code to byte: the index of the match plus the
    // first kana byte is the result.
    for (int b = kHalfWidthKanaFirst; b <= kHalfWidthKanaLast; ++b) {
      if (HalfWidthKanaTable[b - kHalfWidthKanaFirst] == code) return {static_cast<std::uint8_t>(b)};
    }
    *problem = Quote(ch) + " has no half-width form";
    return {};
  }
  // Other characters are refused because plain text already gives them two bytes.
  if (form == Form::TwoByte && !IsHiragana(code)) {
    *problem = "{z:} takes hiragana, not " + Quote(ch);
    return {};
  }
  // For example, U+3042 has code 0x82A0, one past the first hiragana, and becomes 0x29.
  if (form == Form::Plain && IsHiragana(code)) {
    return {static_cast<std::uint8_t>(kOneByteHiragana + (code - kFirstHiragana))};
  }
  if (code < kFirstKanjiCode) {
    // The lead byte is tested first, so GetGlyphIndex sees only codes up to lead 0x83. Index 0
    // counts as no glyph, except for the ideographic space. Kanji skip this check, as their codes
    // are still to be renumbered.
    if ((code >> 8) > 0x83 || (GetGlyphIndex(code) == 0 && code != kIdeographicSpace)) {
      *problem = Quote(ch) + " has no glyph in the font sets";
      return {};
    }
  }
  return {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
}

// A parser over one segment at a time, appending to an output it does not own. Its parsing methods
// return false once the error is set, and callers pass that straight up; bytes already appended
// are not taken back.
class Encoder {
 public:
  Encoder(EncodedText* out, TextError* error, bool caption) : out_(out), error_(error), caption_(caption) {}

  // Encodes one segment; `endsWithLineEnd` tells whether its last item was
  // {w}, {c} or {n}.
  bool Segment(const TextSegment& segment, bool* endsWithLineEnd) {
    // Only a view is kept, so the segment's text must stay alive during the call. Line, column and
    // offset restart here, while the output carries on from the previous segment.
    text_ = segment.text;
    line_ = segment.start.line;
    column_ = segment.start.column;
    at_ = 0;
    lineEnd_ = false;
    while (at_ < text_.size()) {
      if (!Item()) return false;
    }
    *endsWithLineEnd = lineEnd_;
    return true;
  }

 private:
  SourcePos Here() const { return {line_, column_}; }

  // Returns false in every case, so that a parser can report and leave in one statement.
  bool Fail(SourcePos pos, std::string message) {
    error_->pos = pos;
    error_->message = std::move(message);
    return false;
  }

  // The next character, moving past it.
  bool Next(char32_t* ch) {
    const Utf8Char c = DecodeUtf8At(text_, at_);
    if (c.length == 0) return Fail(Here(), "malformed UTF-8");
    at_ += c.length;
    // Counts characters while the offset counts bytes, which keeps reported columns in the unit of
    // SourcePos.
    ++column_;
    *ch = c.ch;
    return true;
  }

  void Emit(std::uint8_t byte, SourcePos pos) { out_->Append(byte, pos); }

  // Encodes and appends one character; nothing is appended unless all checks pass.
  bool Character(char32_t ch, SourcePos pos, Form form, bool ruby) {
    std::string problem;
    const std::vector<std::uint8_t> bytes = CharacterBytes(ch, form, &problem);
    if (bytes.empty()) return Fail(pos, problem);
    if (ruby) {
      // Reads the encoded bytes back into a script code, so the ruby check judges the form
      // actually written.
      const TextChar c = ReadTextChar(bytes.data(), bytes.data() + bytes.size());
      if (!script::IsRubyCode(c.code)) return Fail(pos, Quote(ch) + " is not on the ruby sheet (kana, ・ or a symbol)");
    }
    if (bytes.size() == 2 && (bytes[0] << 8 | bytes[1]) >= kFirstKanjiCode) {
      // Taken before the bytes are appended, so the offset points at the kanji's lead byte, where
      // the renumbered code has to go.
      out_->kanjiAt.push_back(static_cast<std::uint32_t>(out_->bytes.size()));
      out_->kanjiChars.push_back(ch);
    }
    for (std::uint8_t b : bytes) Emit(b, pos);
    // Counts characters, not bytes: a two-byte kanji and a one-byte hiragana are one letter each,
    // as the ruby count needs.
    ++letters_;
    return true;
  }

  // A character written with a backslash, if the next one is escaped.
  bool Escaped(char32_t* ch, SourcePos pos) {
    // Replaces the caller's backslash with the character after it, which the caller then encodes
    // as an ordinary letter.
    if (!Next(ch)) return false;
    switch (*ch) {
      case '{':
      case '}':
      case '[':
      case ']':
      case '|':
      case '\\':
      case '#':
      case ' ': return true;
      default: return Fail(pos, "unknown escape \\" + std::string(1, static_cast<char>(*ch & 0x7F)));
    }
  }

  // The text of an escape up to its closing brace.
  bool EscapeBody(SourcePos pos, std::string* body) {
    // The first '}' ends the body and is consumed; backslashes have no special meaning in here. A
    // missing brace is reported where the escape opened, and the search stops at the segment's
    // end.
    body->clear();
    while (true) {
      if (at_ >= text_.size()) return Fail(pos, "an escape without its closing '}'");
      char32_t ch;
      if (!Next(&ch)) return false;
      if (ch == '}') return true;
      AppendUtf8(*body, ch);
    }
  }

  // Takes 1 to maxDigits decimal digits and no sign or blank. The callers' limit of three digits
  // also rules out overflow. The value may be half built when this returns false.
  static bool Number(std::string_view digits, int maxDigits, int* value) {
    if (digits.empty() || static_cast<int>(digits.size()) > maxDigits) return false;
    *value = 0;
    for (char d : digits) {
      if (d < '0' || d > '9') return false;
      *value = *value * 10 + (d - '0');
    }
    return true;
  }

  // Writes leading zeros, so 45 with a count of 3 becomes "045". The count may not exceed the
  // three powers in the table.
  void Digits(int value, int count, SourcePos pos) {
    static constexpr int kPowers[] = {1, 10, 100};
    for (int i = count - 1; i >= 0; --i) Emit(static_cast<std::uint8_t>('0' + value / kPowers[i] % 10), pos);
  }

  // The characters of {h:..} and {z:..}, each in the given form.
  bool Characters(std::string_view body, SourcePos pos, Form form, bool ruby) {
    // All characters carry the position of the escape's opening brace, since the body no longer
    // knows its columns. An empty body succeeds and writes nothing.
    std::size_t at = 0;
    while (at < body.size()) {
      const Utf8Char c = DecodeUtf8At(body, at);
      if (c.length == 0) return Fail(pos, "malformed UTF-8");
      if (!Character(c.ch, pos, form, ruby)) return false;
      at += c.length;
    }
    return true;
  }

  // An escape; inside a ruby group (`group`) only characters may stand,
  // checked against the ruby sheet in the ruby text (`rubyText`).
  bool Escape(SourcePos pos, bool group = false, bool rubyText = false) {
    std::string body;
    if (!EscapeBody(pos, &body)) return false;
    // These two are matched before the group test because they are the only escapes a ruby group
    // accepts.
    if (body.rfind("h:", 0) == 0) return Characters(std::string_view(body).substr(2), pos, Form::HalfWidth, rubyText);
    if (body.rfind("z:", 0) == 0) return Characters(std::string_view(body).substr(2), pos, Form::TwoByte, rubyText);
    if (group) return Fail(pos, "only characters, {h:} and {z:} go inside a ruby group");
    lineEnd_ = false;
    int value = 0;
    if (body == "n") {
      if (caption_) return Fail(pos, "a caption has one line: no {n}");
      Emit(text_bytes::kLineEnd, pos);
      lineEnd_ = true;
      return true;
    }
    if (!body.empty() && (body[0] == 'w' || body[0] == 'c')) {
      if (caption_) return Fail(pos, "a caption has one line: no waits");
      if (!Number(std::string_view(body).substr(1), 3, &value))
        return Fail(pos, "a wait is {wNNN} or {cNNN}, NNN 0..999");
      // The line end comes before the wait code: {w30} gives the line end, the timed wait byte and
      // "030".
      Emit(text_bytes::kLineEnd, pos);
      Emit(body[0] == 'w' ? text_bytes::kTimedWait : text_bytes::kCueWait, pos);
      Digits(value, 3, pos);
      lineEnd_ = true;
      return true;
    }
    if (!body.empty() && body[0] == 'f') {
      if (!Number(std::string_view(body).substr(1), 2, &value) || value > 2)
        return Fail(pos, "a font is {f0}, {f1} or {f2}");
      Emit(text_bytes::kFont, pos);
      // Written with two digits even though the value is at most 2: {f1} gives the font byte and
      // "01".
      Digits(value, 2, pos);
      return true;
    }
    if (body.rfind("talk ", 0) == 0) return TalkCue(std::string_view(body).substr(5), pos);
    if (body.rfind("x:", 0) == 0) return RawBytes(std::string_view(body).substr(2), pos);
    return Fail(pos, "unknown escape {" + body + "}");
  }

  bool TalkCue(std::string_view fields, SourcePos pos) {
    std::vector<std::string_view> words;
    while (!fields.empty()) {
      const std::size_t blank = fields.find(' ');
      // A blank at offset 0 is a repeated or leading one and yields no word, so extra spaces
      // between fields do no harm.
      if (blank != 0) words.push_back(fields.substr(0, blank));
      if (blank == std::string_view::npos) break;
      fields.remove_prefix(blank + 1);
    }
    int type = 0, length = 0, mouth = 0, slot = 0;
    // A letter slot matches before Number is tried and leaves slot at 0, which the output below
    // uses to tell the two kinds apart; a written 0 is refused.
    const bool ok = words.size() == 4 && Number(words[0], 1, &type) && (type == 0 || type == 2 || type == 3) &&
                    Number(words[2], 3, &length) && Number(words[3], 1, &mouth) && mouth <= 2 &&
                    (words[1] == "L" || words[1] == "S" || words[1] == "R" ||
                     (Number(words[1], 1, &slot) && slot >= 1 && slot <= 6));
    if (!ok)
      return Fail(pos,
                  "a talk cue is {talk T S LLL F}: type 0, 2 or 3; slot L, S, R or 1..6; length 0..999; mouth 0..2");
    Emit(text_bytes::kTalkCue, pos);
    Emit(static_cast<std::uint8_t>('0' + type), pos);
    // Both kinds of slot fill two bytes, so a cue is always eight bytes long: {talk 2 L 45 1}
    // gives the cue byte and then "2 L0451".
    if (slot == 0) {
      Emit(' ', pos);
      Emit(static_cast<std::uint8_t>(words[1][0]), pos);
    } else {
      Emit('0', pos);
      Emit(static_cast<std::uint8_t>('0' + slot), pos);
    }
    Digits(length, 3, pos);
    Emit(static_cast<std::uint8_t>('0' + mouth), pos);
    return true;
  }

  bool RawBytes(std::string_view list, SourcePos pos) {
    bool any = false;
    while (!list.empty()) {
      const std::size_t blank = list.find(' ');
      const std::string_view word = list.substr(0, blank);
      if (!word.empty()) {
        unsigned value = 0;
        if (word.size() != 2 || std::sscanf(std::string(word).c_str(), "%2x", &value) != 1) {
          return Fail(pos, "raw bytes are two hex digits each: {x:15} or {x:1A 30}");
        }
        // Raw bytes go straight to the output: they count as no letters and are not recorded as
        // kanji, even if they look like one.
        Emit(static_cast<std::uint8_t>(value), pos);
        any = true;
      }
      if (blank == std::string_view::npos) break;
      list.remove_prefix(blank + 1);
    }
    if (!any) return Fail(pos, "{x:} needs at least one byte");
    out_->raw = true;
    return true;
  }

  // [base|ruby]: the base's letters, then 0F, their count, the ruby, 0F.
  bool Ruby(SourcePos pos) {
    // The letter counter is borrowed for the group, first for the base and then for the ruby, and
    // the outer count is put back at the end.
    const int lettersBefore = letters_;
    letters_ = 0;
    bool inRuby = false;
    int baseLetters = 0;
    while (true) {
      if (at_ >= text_.size()) return Fail(pos, "a ruby group without its closing ']'");
      const SourcePos here = Here();
      char32_t ch;
      if (!Next(&ch)) return false;
      if (ch == ']') {
        if (!inRuby) return Fail(here, "a ruby group is [base|ruby]");
        if (letters_ == 0) return Fail(here, "an empty ruby");
        Emit(text_bytes::kRuby, here);
        break;
      }
      if (ch == '|') {
        if (inRuby) return Fail(here, "a ruby group has one '|'");
        // The count is written as a single digit, hence the limit of 9. With two kanji before the
        // '|', the output is their four bytes, the ruby byte and '2'; the ruby text and a closing
        // ruby byte follow.
        baseLetters = letters_;
        if (baseLetters < 1 || baseLetters > 9) return Fail(pos, "a ruby base of 1..9 letters");
        Emit(text_bytes::kRuby, here);
        Emit(static_cast<std::uint8_t>('0' + baseLetters), here);
        inRuby = true;
        letters_ = 0;
        continue;
      }
      if (ch == '{') {
        // Passing inRuby means the ruby sheet is checked only after the '|'; the base may hold
        // characters that are not on it.
        if (!Escape(here, true, inRuby)) return false;
        continue;
      }
      if (ch == '[' || ch == '}')
        return Fail(here, "'" + std::string(1, static_cast<char>(ch)) + "' inside a ruby group");
      // Comes after the tests for ']', '|' and '{', so an escaped one of these is a letter and
      // does not steer the group.
      if (ch == '\\' && !Escaped(&ch, here)) return false;
      if (!Character(ch, here, Form::Plain, inRuby)) return false;
    }
    // Only the base counts towards the surrounding text; the ruby letters do not.
    letters_ = lettersBefore + baseLetters;
    lineEnd_ = false;
    return true;
  }

  // Reads one character and decides by it: an escape, a ruby group, a stray delimiter or a letter.
  // The position is taken first, so errors and bytes point at the item's start.
  bool Item() {
    const SourcePos pos = Here();
    char32_t ch;
    if (!Next(&ch)) return false;
    switch (ch) {
      case '{': return Escape(pos);
      case '[': lineEnd_ = false; return Ruby(pos);
      case '}':
      case ']':
      case '|':
        return Fail(pos, "'" + std::string(1, static_cast<char>(ch)) +
                             "' belongs to an escape or a ruby group (write \\" +
                             std::string(1, static_cast<char>(ch)) + ")");
      case '\\':
        if (!Escaped(&ch, pos)) return false;
        break;
      default: break;
    }
    lineEnd_ = false;
    return Character(ch, pos, Form::Plain, false);
  }

  // Output and error belong to the caller and must outlive the encoder.
  EncodedText* out_;
  TextError* error_;
  bool caption_;
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 0;
  int column_ = 0;
  int letters_ = 0;  // letters since the segment or ruby group began
  bool lineEnd_ = false;
};

}  // namespace

// Joins the lines with line ends and closes with the terminator. An empty list gives the
// terminator alone.
bool EncodeMessage(const std::vector<TextSegment>& lines, SourcePos end, EncodedText* out, TextError* error) {
  Encoder encoder(out, error, false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool endsWithLineEnd = false;
    if (!encoder.Segment(lines[i], &endsWithLineEnd)) return false;
    // A line ending in a wait already has its line end, and a second one would add an empty line.
    // An empty line in the middle still gets one, since each segment starts with the flag cleared.
    if (i + 1 < lines.size() && !endsWithLineEnd) {
      SourcePos pos = lines[i].start;
      pos.column += static_cast<int>(lines[i].text.size());
      out->Append(text_bytes::kLineEnd, pos);
    }
  }
  // The last line gets no line end of its own, only this terminator.
  out->Append(text_bytes::kEnd, end);
  return true;
}

bool EncodeCaption(const TextSegment& segment, SourcePos end, EncodedText* out, TextError* error) {
  Encoder encoder(out, error, true);
  // Filled in but not needed: the caption flag makes {n}, {w} and {c} errors.
  bool endsWithLineEnd = false;
  if (!encoder.Segment(segment, &endsWithLineEnd)) return false;
  out->Append(text_bytes::kEnd, end);
  return true;
}

// Gives the same bytes as a letter in running text, so 'A' comes back as its two-byte full-width
// code; a kanji keeps its Shift-JIS code.
std::vector<std::uint8_t> EncodeCharacter(char32_t ch, std::string* problem) {
  return CharacterBytes(ch, Form::Plain, problem);
}

}  // namespace lumo::scc
