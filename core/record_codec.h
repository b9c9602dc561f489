// The coding shared by every record the program stores: a 1024-byte block
// protected by a CRC-16 (CRC-16/GENIBUS) over its bytes 2..1023, stored in
// its first two bytes, and scrambled with a 16-byte key that it carries
// plain in its last 16 bytes. The settings record (core/system_record.h) and
// the save-file headers are such blocks; each lays out its own fields.
// Free of engine state: the engine and the content tools use the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

inline constexpr std::size_t kRecordBlockSize = 1024;
inline constexpr std::size_t kRecordKeyOffset = 1008;
inline constexpr std::size_t kRecordKeySize = 16;
// The CRC covers the bytes after its own field.
inline constexpr std::size_t kCrcCoveredSize = 1022;
inline constexpr std::size_t kCrc16TableSize = 256;

// Fills `table` for CRC-16/GENIBUS (polynomial 0x1021, most significant bit
// first).
void BuildCrc16Table(std::uint16_t* table);
// CRC-16/GENIBUS of `length` bytes with a table of BuildCrc16Table: initial
// 0xFFFF, no reflection, result complemented.
std::uint16_t ComputeCrc16(const std::uint16_t* table, const std::uint8_t* bytes, std::size_t length);

// Bytes 0..1007 of a block XORed with key byte i & 15, in place; the
// operation is its own inverse.
void ScrambleRecordBlock(std::uint8_t* block);

// The generator a new key and filler are drawn from: the C runtime's rand()
// (0..32767) for the engine, a seeded one for reproducible fixtures.
using RecordRandom = std::function<int()>;
// Draws a new key into bytes 1008..1023 (each random() % 238 + 17, so 17..254)
// and then a new filler into bytes fillerOffset..1007 (random() & 0xFF).
void DrawRecordKeyAndFiller(std::uint8_t* block, std::size_t fillerOffset, const RecordRandom& random);

// Stores the CRC of the plain block in its bytes 0..1 (little-endian), then
// scrambles it: the stored form.
void SealRecordBlock(std::uint8_t* block, const std::uint16_t* table);
// Descrambles a stored block in place; true when its CRC holds.
bool OpenRecordBlock(std::uint8_t* block, const std::uint16_t* table);
