/*
 * Assembles test script images in memory. The free functions turn values into operand and
 * expression bytes, while the builder keeps bytecode, strings and glyphs in separate buffers until
 * Build joins them. Absolute offsets depend on the size of all that precedes the bytecode, so a
 * string or glyph set changed after Here() was used can leave jump targets wrong.
 */
#include "script_builder.h"

#include <fstream>

namespace script_test {

namespace {
void Append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
// Overwrites four bytes that must already exist, since indexing does not grow the vector.
void PutU32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

// Higher bits are dropped, so a negative operand cast to unsigned fits: -400 gives 70 FE.
Bytes U16(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

Bytes Lit(std::int32_t value) {
  Bytes out{16};
  Append(out, U32(static_cast<std::uint32_t>(value)));
  return out;
}
Bytes Op(std::uint8_t code, const Bytes& a) {
  Bytes out{code};
  Append(out, a);
  return out;
}
Bytes Op(std::uint8_t code, const Bytes& a, const Bytes& b) {
  Bytes out = Op(code, a);
  Append(out, b);
  return out;
}
Bytes Int(const Bytes& index) { return Op(19, index); }
Bytes Flag(const Bytes& index) { return Op(20, index); }
Bytes Local(std::uint8_t k) { return {22, k}; }
Bytes Result() { return {17}; }

ScriptBuilder::ScriptBuilder() {
  code_.push_back(0);  // entry 0: `ret`
  for (std::int64_t& entry : entries_) entry = 0;
}

// The offset is relative to code_; Build adds the bytecode's start. `entry` is not checked and
// must be 0 to 8.
ScriptBuilder& ScriptBuilder::Begin(int entry) {
  entries_[entry] = static_cast<std::int64_t>(code_.size());
  return *this;
}

ScriptBuilder& ScriptBuilder::Cmd(std::uint8_t opcode, std::initializer_list<Bytes> operands) {
  code_.push_back(opcode);
  for (const Bytes& operand : operands) Append(code_, operand);
  return *this;
}

ScriptBuilder& ScriptBuilder::Raw(const Bytes& bytes) {
  Append(code_, bytes);
  return *this;
}

ScriptBuilder& ScriptBuilder::Text(const Bytes& message) {
  code_.push_back(6);
  Append(code_, message);
  code_.push_back(0);
  return *this;
}

ScriptBuilder& ScriptBuilder::String(int index, const Bytes& text) {
  strings_[index] = text;
  return *this;
}

ScriptBuilder& ScriptBuilder::Kanji(const Bytes& glyphs) {
  kanji_ = glyphs;
  return *this;
}

// With no strings set, the string table lies at 128 + 36 = 164, the 85 terminators fill 504 to
// 588, padding moves the glyphs to 592, and one blank glyph puts the bytecode at 832.
Bytes ScriptBuilder::Front() const {
  Bytes image(128 + 9 * 4, 0);
  const auto stringTable = static_cast<std::uint32_t>(image.size());
  image.resize(image.size() + 85 * 4, 0);
  for (int i = 0; i < 85; ++i) {
    PutU32(image, stringTable + 4 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(image.size()));
    Append(image, strings_[i]);
    image.push_back(0);
  }
  while (image.size() % 4 != 0) image.push_back(0);
  const auto kanji = static_cast<std::uint32_t>(image.size());
  Append(image, kanji_);
  // The entry table at 128 stays zero here, because its values need the final size of this part.
  PutU32(image, 0, 128);
  PutU32(image, 4, stringTable);
  for (int k = 0; k < 3; ++k) PutU32(image, 116 + 4 * static_cast<std::size_t>(k), kanji);
  return image;
}

std::uint32_t ScriptBuilder::CodeStart() const { return static_cast<std::uint32_t>(Front().size()); }

Bytes ScriptBuilder::Build() const {
  Bytes image = Front();
  const auto start = static_cast<std::uint32_t>(image.size());
  for (int e = 0; e < 9; ++e) {
    // A chapter begun first gets start + 1, just past the entry-0 `ret`.
    PutU32(image, 128 + 4 * static_cast<std::size_t>(e), start + static_cast<std::uint32_t>(entries_[e]));
  }
  Append(image, code_);
  return image;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  // After a failed open the write does nothing and the stream stays failed, so the result is
  // false.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace script_test
