/*
 * Converts single characters between Unicode, CP932 and UTF-8. Each CP932 direction remembers its
 * answers, "no code" included, in a function-local map behind its own mutex: one direction asks
 * iconv, the other the glyph library. The two UTF-8 functions keep no state; a caller walks a
 * string by adding the returned length to its offset and must stop at length 0, which would never
 * advance.
 */
#include "sjis.h"

#include <iconv.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "glyph_set.h"

namespace lumo::scc {

std::uint16_t UnicodeToCp932(char32_t ch) {
  static std::mutex mutex;
  static std::map<char32_t, std::uint16_t> cache;
  // Held through lookup, conversion and insert, since a std::map may not be read while another
  // thread inserts.
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(ch); it != cache.end()) return it->second;
  iconv_t cd = iconv_open("CP932", "UTF-32LE");
  // Throws before anything is cached, so a later call tries again.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932 table");
  // Low byte first, to match UTF-32LE on a host of either byte order.
  char in[4] = {static_cast<char>(ch & 0xFF), static_cast<char>((ch >> 8) & 0xFF), static_cast<char>((ch >> 16) & 0xFF),
                static_cast<char>((ch >> 24) & 0xFF)};
  unsigned char out[8] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t inLeft = sizeof in, outLeft = sizeof out;
  const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  std::uint16_t code = 0;
  const std::size_t written = sizeof out - outLeft;
  if (result != static_cast<std::size_t>(-1) && ch != 0) {
    // For example, U+3042 comes back as the bytes 82 A0 and gives 0x82A0; a failed conversion
    // leaves 0.
    if (written == 1) code = out[0];
    if (written == 2) code = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
  }
  cache[ch] = code;
  return code;
}

char32_t Cp932ToUnicode(std::uint16_t code) {
  static std::mutex mutex;
  static std::map<std::uint16_t, char32_t> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(code); it != cache.end()) return it->second;
  const char32_t ch = glyphs::Cp932ToUnicode(code);
  cache[code] = ch;
  return ch;
}

Utf8Char DecodeUtf8At(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = byte(at);
  // The lead byte's high bits give the length; a continuation byte (10xxxxxx) in lead position
  // gets 0.
  std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {};
  // The mask drops the length bits: 0x7F >> 3 = 0x0F keeps the four payload bits of a three-byte
  // lead.
  char32_t ch = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    ch = ch << 6 | (byte(at + i) & 0x3F);
  }
  // Smallest code point for each length, indexed by it: C0 80 decodes to 0 with length 2, below
  // 0x80, and is refused as overlong.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kMin[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {};
  return {ch, length};
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | ch >> 6);
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | ch >> 12);
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ch >> 18);
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace lumo::scc
