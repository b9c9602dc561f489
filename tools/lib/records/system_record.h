// The settings record "save/system.dat", written and read from field values:
// 1024 bytes, little-endian; CRC-16/GENIBUS of bytes 2..1023 at offset 0;
// bytes 0..1007 XORed with the 16-byte key at 1008..1023, which is stored
// plain. Key and filler come from the C runtime's generator (state * 214013 +
// 2531011, bits 16..30) seeded with a given seed, so fixtures are reproducible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace records {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kSystemRecordSize = 1024;
inline constexpr int kGalleryCount = 52;

struct GalleryRecord {
  std::int32_t isNew = 0;
  std::int32_t unlocked = 0;
  std::int32_t atlas = 0;  // 1: the 1024-pixel thumbnail atlas, 2: the 512-pixel one
};

struct SystemRecord {
  std::int32_t constantOne = 1;
  std::int32_t unlockLevel = 0;
  std::int32_t textOptionA = 1;
  std::int32_t textOptionB = 1;
  std::int32_t textOptionC = 0;
  std::int32_t bgmLevel = 8;
  std::int32_t seLevel = 8;
  std::int32_t textWaitLevel = 0;
  std::int32_t displayMode = 0;
  GalleryRecord gallery[kGalleryCount];
};

// Gallery picture n unlocked (and new) in the atlas that holds its thumbnail.
void UnlockGalleryPicture(SystemRecord* record, int n);

std::uint16_t Crc16Genibus(const std::uint8_t* bytes, std::size_t size);

Bytes EncodeSystemRecord(const SystemRecord& record, std::uint32_t seed);

enum class RecordCheck { Good, WrongSize, BadCrc };
// Decodes the fields whatever the check says (nothing when the size is wrong).
RecordCheck DecodeSystemRecord(const Bytes& stored, SystemRecord* record);
const char* RecordCheckName(RecordCheck check);

// The fields as "name value" lines.
std::string DescribeSystemRecord(const SystemRecord& record);

}  // namespace records
