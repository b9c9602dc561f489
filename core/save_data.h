// The player's settings and the gallery's unlock records: plain globals while
// the program runs, persisted in the 1024-byte settings record
// "save/system.dat" under the program directory. The record is protected by a
// CRC-16 (CRC-16/GENIBUS) and scrambled with a key that travels with it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform_types.h"

static_assert(std::endian::native == std::endian::little, "the records are stored in the machine's byte order");

inline constexpr int kGalleryEntryCount = 52;

// One gallery picture's unlock record (12 bytes, in memory and in the file).
struct GalleryEntry {
  std::int32_t isNew;     // 1 until the picture has been viewed in the gallery
  std::int32_t unlocked;  // 1 once the script has shown the picture
  std::int32_t atlas;     // thumbnail atlas: 1 the 1024-pixel one, 2 the 512-pixel one
};
static_assert(sizeof(GalleryEntry) == 12);

inline constexpr std::size_t kSystemDataSize = 1024;
inline constexpr std::size_t kSystemDataKeyOffset = 1008;
inline constexpr std::size_t kSystemDataKeySize = 16;
// The CRC covers the bytes after its own field.
inline constexpr std::size_t kCrcCoveredSize = 1022;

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
static_assert(offsetof(SystemData, filler) == 664);
static_assert(offsetof(SystemData, key) == kSystemDataKeyOffset);

// --- settings globals (their initial values are the defaults) ---------------
// 1: auto mode and the act caption; 0: pages advance on a click.
extern std::int32_t textOptionA;
// 0: the script's sound clips are skipped.
extern std::int32_t textOptionB;
// 0: a clip numbered 0..99 also hides the message window.
extern std::int32_t textOptionC;
extern std::int32_t bgmLevel;       // music volume level 0..10
extern std::int32_t seLevel;        // sound-effect volume level 0..10
extern std::int32_t textWaitLevel;  // added to every timed line wait: 6, 2, 1, 0, -1, -2, -3
extern std::int32_t unlockLevel;    // carried through the record; nothing else changes it
extern GalleryEntry galleryEntries[kGalleryEntryCount];

// The record image: descrambled after a read (also when its check failed).
extern SystemData systemData;
extern std::uint16_t crcTable[256];

// The relative path of the record under the program directory.
inline constexpr const char* kSystemDataPath = "save/system.dat";

// Builds crcTable (polynomial 0x1021, most significant bit first).
void InitCrc16Table();
// CRC-16/GENIBUS of `length` bytes (the record's 1022 covered bytes by
// default): initial 0xFFFF, no reflection, result complemented.
std::uint16_t ComputeCrc16(const std::uint8_t* bytes, std::size_t length = kCrcCoveredSize);

// Every stored byte of a record image scrambled or descrambled in place with
// its own key (the operation is its own inverse).
void ScrambleSystemData(SystemData& record);

// Settings values the program accepts from a record.
bool IsValidVolumeLevel(std::int32_t level);
bool IsValidTextWaitLevel(std::int32_t level);
bool IsValidDisplayMode(std::int32_t mode);

// Reads `programDirectory` + "save/system.dat" into systemData and applies it.
// E_FAIL when there is no file (the defaults stay). A record that is short or
// fails its check shows "システムデータが壊れています。" and applies nothing
// (returns 0). A field out of range keeps its current value.
HRESULT LoadSystemData(const std::string& programDirectory);
// Writes the current settings as a new record (new key and filler) and reads
// it back. The record is written to a temporary file in the same folder,
// flushed and renamed over the old one, so that a failed write leaves the old
// record whole; the "save" folder is created when it is missing. E_FAIL when
// the record could not be written, with nothing changed.
HRESULT SaveSystemData(const std::string& programDirectory);
