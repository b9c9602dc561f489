// The settings record "save/system.dat": its field layout, the defaults of
// its settings, and its coding as a record block (core/record_codec.h). The
// engine reads and writes it through core/save_data.h; the content tools
// write fixtures and print players' records with the same code.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/record_codec.h"

static_assert(std::endian::native == std::endian::little, "the records are stored in the machine's byte order");

inline constexpr int kGalleryEntryCount = 52;

// One gallery picture's unlock record (12 bytes, in memory and in the file).
struct GalleryEntry {
  std::int32_t isNew;     // 1 until the picture has been viewed in the gallery
  std::int32_t unlocked;  // 1 once the script has shown the picture
  std::int32_t atlas;     // thumbnail atlas: 1 the 1024-pixel one, 2 the 512-pixel one
};
static_assert(sizeof(GalleryEntry) == 12);

inline constexpr std::size_t kSystemDataSize = kRecordBlockSize;
inline constexpr std::size_t kSystemDataKeyOffset = kRecordKeyOffset;
inline constexpr std::size_t kSystemDataKeySize = kRecordKeySize;
inline constexpr std::size_t kSystemDataFillerOffset = 664;

// The settings record, byte for byte as stored (little-endian). On disk bytes
// 0..1007 are XORed with key[i & 15]; the key is stored plain. The CRC is
// taken over the plain bytes 2..1023, key included.
struct SystemData {
  std::uint16_t crc;
  std::uint16_t reserved;  // 0
  std::int32_t one;        // always 1
  std::int32_t unlockLevel;
  std::int32_t textOptionA;
  std::int32_t textOptionB;
  std::int32_t textOptionC;
  std::int32_t bgmLevel;
  std::int32_t seLevel;
  std::int32_t textWaitLevel;
  std::int32_t displayMode;  // 0 windowed, 1 full screen
  GalleryEntry gallery[kGalleryEntryCount];
  std::uint8_t filler[344];  // random, new at every write
  std::uint8_t key[kSystemDataKeySize];  // random 17..254, new at every write
};
static_assert(sizeof(SystemData) == kSystemDataSize);
static_assert(offsetof(SystemData, displayMode) == 36);
static_assert(offsetof(SystemData, gallery) == 40);
static_assert(offsetof(SystemData, filler) == kSystemDataFillerOffset);
static_assert(offsetof(SystemData, key) == kSystemDataKeyOffset);

// The settings before any record is read.
inline constexpr std::int32_t kDefaultTextOptionA = 1;
inline constexpr std::int32_t kDefaultTextOptionB = 1;
inline constexpr std::int32_t kDefaultTextOptionC = 0;
inline constexpr std::int32_t kDefaultBgmLevel = 8;
inline constexpr std::int32_t kDefaultSeLevel = 8;
inline constexpr std::int32_t kDefaultTextWaitLevel = 0;
inline constexpr std::int32_t kDefaultUnlockLevel = 0;
inline constexpr std::int32_t kDefaultDisplayMode = 0;

// A plain record of the default settings, every gallery picture locked.
SystemData DefaultSystemData();

inline std::uint8_t* RecordBytes(SystemData& record) { return reinterpret_cast<std::uint8_t*>(&record); }
inline const std::uint8_t* RecordBytes(const SystemData& record) {
  return reinterpret_cast<const std::uint8_t*>(&record);
}

// Every stored byte of a record image scrambled or descrambled in place with
// its own key (the operation is its own inverse).
inline void ScrambleSystemData(SystemData& record) { ScrambleRecordBlock(RecordBytes(record)); }

// Turns a plain record with its settings filled in into its stored form, in
// place: a new key and filler from `random` (key first), the fixed fields
// (reserved 0, one 1), the CRC, the scrambling.
void EncodeSystemData(SystemData& record, const std::uint16_t* crcTable, const RecordRandom& random);
// Descrambles a stored record in place; true when its CRC holds. A record
// that fails keeps its descrambled bytes.
bool OpenSystemData(SystemData& record, const std::uint16_t* crcTable);

// The fields as "name value" lines (the gallery one line per picture), for
// printing a record and comparing two.
std::string DescribeSystemData(const SystemData& record);
