// Characters between the source's Unicode and the script's Shift-JIS codes
// (Microsoft's CP932 table, as iconv has it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::scc {

// The CP932 code of a character: one byte (< 0x100) or lead * 256 + trail;
// 0 when it has none.
std::uint16_t UnicodeToCp932(char32_t ch);
// The character of a two-byte CP932 code; 0 when it has none.
char32_t Cp932ToUnicode(std::uint16_t code);

// One UTF-8 character of `text` at `at`: the code point and its byte length;
// length 0 for a malformed sequence.
struct Utf8Char {
  char32_t ch = 0;
  std::size_t length = 0;
};
Utf8Char DecodeUtf8At(std::string_view text, std::size_t at);
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace lumo::scc
