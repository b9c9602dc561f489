/*
 * Codes and checks fixed-size record blocks. Writing runs DrawRecordKeyAndFiller, then
 * SealRecordBlock; reading runs OpenRecordBlock. The table from BuildCrc16Table must be filled
 * before either sealing or opening.
 */
#include "core/record_codec.h"

void BuildCrc16Table(std::uint16_t* table) {
  for (std::uint32_t i = 0; i < kCrc16TableSize; ++i) {
    std::uint32_t a = i << 8;
    // Bits shifted past bit 15 pile up and are masked off below. For i = 1, seven shifts give
    // 0x8000 and the eighth gives 0x11021, stored as 0x1021.
    for (int bit = 0; bit < 8; ++bit) a = (a & 0x8000) != 0 ? (a << 1) ^ 0x1021 : a << 1;
    table[i] = static_cast<std::uint16_t>(a & 0xFFFF);
  }
}

std::uint16_t ComputeCrc16(const std::uint16_t* table, const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) crc = ((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xFF]) & 0xFFFF;
  return static_cast<std::uint16_t>(~crc & 0xFFFF);
}

void ScrambleRecordBlock(std::uint8_t* block) {
  const std::uint8_t* key = block + kRecordKeyOffset;
  for (std::size_t i = 0; i < kRecordKeyOffset; ++i) block[i] ^= key[i & 15];
}

void DrawRecordKeyAndFiller(std::uint8_t* block, std::size_t fillerOffset, const RecordRandom& random) {
  for (std::size_t i = 0; i < kRecordKeySize; ++i) {
    block[kRecordKeyOffset + i] = static_cast<std::uint8_t>(random() % 238 + 17);
  }
  for (std::size_t i = fillerOffset; i < kRecordKeyOffset; ++i) block[i] = static_cast<std::uint8_t>(random() & 0xFF);
}

void SealRecordBlock(std::uint8_t* block, const std::uint16_t* table) {
  // The CRC must be taken before scrambling and after the key is drawn, because it covers the
  // plain bytes and the key.
  const std::uint16_t crc = ComputeCrc16(table, block + 2, kCrcCoveredSize);
  block[0] = static_cast<std::uint8_t>(crc & 0xFF);
  block[1] = static_cast<std::uint8_t>(crc >> 8);
  ScrambleRecordBlock(block);
}

bool OpenRecordBlock(std::uint8_t* block, const std::uint16_t* table) {
  // The stored CRC is scrambled too, so it can be read only after this step. The block stays
  // descrambled when the check fails.
  ScrambleRecordBlock(block);
  const std::uint16_t stored = static_cast<std::uint16_t>(block[0] | block[1] << 8);
  return ComputeCrc16(table, block + 2, kCrcCoveredSize) == stored;
}
