// A small assembler for test script images. The image holds the header, the
// entry table, the 85 caption strings, one kanji set shared by the three
// fonts (a blank glyph, or the glyphs given) and then the bytecode, which
// runs to the image end, so a command cut short really ends at the last
// byte. Commands are appended in image order, chapter after chapter, so
// every offset is known as it is written (Here()); strings and kanji glyphs
// are given before the first command. Entries never begun point at the
// one-byte `ret` that stands first in the bytecode.
//
//   ScriptBuilder b;
//   b.Begin(1).Cmd(13, {U16(30)}).Nop().Ret();
//   std::vector<std::uint8_t> image = b.Build();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace script_test {

using Bytes = std::vector<std::uint8_t>;

// Little-endian operand bytes.
Bytes U16(std::uint32_t value);
Bytes U32(std::uint32_t value);

// Expression bytes (prefix code): literals and the forms the tests use.
Bytes Lit(std::int32_t value);                      // 16 + 4 bytes
Bytes Op(std::uint8_t code, const Bytes& a);        // code, A
Bytes Op(std::uint8_t code, const Bytes& a, const Bytes& b);  // code, A, B
Bytes Int(const Bytes& index);                      // 19 A
Bytes Flag(const Bytes& index);                     // 20 A
Bytes Local(std::uint8_t k);                        // 22 k
Bytes Result();                                     // 17

class ScriptBuilder {
 public:
  ScriptBuilder();

  // Starts chapter (or entry) `entry` at the current offset.
  ScriptBuilder& Begin(int entry);
  // One command: the opcode, then its operand byte groups.
  ScriptBuilder& Cmd(std::uint8_t opcode, std::initializer_list<Bytes> operands = {});
  // Raw bytes, for malformed fixtures.
  ScriptBuilder& Raw(const Bytes& bytes);

  ScriptBuilder& Ret() { return Cmd(0); }
  ScriptBuilder& Nop() { return Cmd(1); }
  ScriptBuilder& Yield() { return Cmd(2); }
  ScriptBuilder& End() { return Cmd(4, {Bytes{0, 0}}); }
  ScriptBuilder& Wait(std::uint32_t frames) { return Cmd(13, {U16(frames)}); }
  ScriptBuilder& Jump(std::uint32_t target) { return Cmd(9, {U32(target)}); }
  ScriptBuilder& Let(const Bytes& value, const Bytes& destination) { return Cmd(8, {value, destination}); }
  // `text` with the message bytes as given; the terminator is appended.
  ScriptBuilder& Text(const Bytes& message);

  // The absolute offset of the next byte.
  std::uint32_t Here() const { return static_cast<std::uint32_t>(code_.size()) + CodeStart(); }
  // The offset of the entry-0 `ret`, the first byte of the bytecode.
  std::uint32_t CodeStart() const;

  // Caption string `index` (0..84); the terminator is appended. Before the
  // first command.
  ScriptBuilder& String(int index, const Bytes& text);
  // The kanji set's glyphs (240 bytes each). Before the first command.
  ScriptBuilder& Kanji(const Bytes& glyphs);

  Bytes Build() const;

 private:
  // Everything before the bytecode, whose offset it fixes.
  Bytes Front() const;

  Bytes code_;  // from CodeStart(): the entry-0 `ret`, then the chapters
  std::int64_t entries_[9];  // offsets into code_ (0: the entry-0 `ret`)
  Bytes strings_[85];
  Bytes kanji_ = Bytes(240, 0);
};

// Writes bytes to a file; false when it cannot.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace script_test
