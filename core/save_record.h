// The save files "save/save01.dat" .. "save/save12.dat": a 1024-byte header,
// coded as a record block (core/record_codec.h), followed by the thumbnail,
// a JPEG picture stored as it is. This is the header's field layout, its
// coding, and the range checks a header that passed its CRC must still pass
// before the program acts on it. The save screen writes and reads the files
// through it, and `mksave` writes fixtures and prints players' saves with it.
//
// The two stage snapshots are kept as their 96 stored bytes here; their
// fields are read and written by the scenario's snapshot code
// (scenario/stage_state.h). Only the offsets of the fields checked below are
// known to this file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/archive_index.h"
#include "core/record_codec.h"
#include "platform/system.h"

static_assert(std::endian::native == std::endian::little, "the records are stored in the machine's byte order");

inline constexpr int kSaveSlotCount = 12;
inline constexpr std::size_t kSaveHeaderSize = kRecordBlockSize;
inline constexpr std::size_t kSaveSnapshotSize = 96;
inline constexpr std::size_t kSaveFillerOffset = 228;
// Chapters 1..7 can be saved.
inline constexpr std::int32_t kSaveChapterCount = 7;

// The header of a save file, byte for byte as stored (little-endian). On
// disk bytes 0..1007 are XORed with key[i & 15]; the key is stored plain.
// The CRC is taken over the plain bytes 2..1023, key included.
struct SaveSlotRecord {
  std::uint16_t crc;
  std::uint16_t reserved;  // 0
  std::int32_t one;        // always 1
  std::int32_t reserved2;  // 0
  std::int32_t alsoOne;    // always 1
  std::int32_t chapterIndex;
  // The live stage state; its first word is the script offset.
  std::uint8_t current[kSaveSnapshotSize];
  // The checkpoint, the same layout with `valid` in the place of the screen
  // cover.
  std::uint8_t checkpoint[kSaveSnapshotSize];
  SystemTime saveTime;  // local time: year, month, day of week, day, h, min, s, ms
  std::uint8_t filler[780];             // random, new at every write
  std::uint8_t key[kRecordKeySize];     // random 17..254, new at every write
};
static_assert(sizeof(SystemTime) == 16);
static_assert(sizeof(SaveSlotRecord) == kSaveHeaderSize);
static_assert(offsetof(SaveSlotRecord, chapterIndex) == 16);
static_assert(offsetof(SaveSlotRecord, current) == 20);
static_assert(offsetof(SaveSlotRecord, checkpoint) == 116);
static_assert(offsetof(SaveSlotRecord, saveTime) == 212);
static_assert(offsetof(SaveSlotRecord, filler) == kSaveFillerOffset);
static_assert(offsetof(SaveSlotRecord, key) == kRecordKeyOffset);

// Offsets of the snapshot fields that the range checks read.
namespace save_snapshot {
inline constexpr std::size_t kScriptOffset = 0;     // u32
inline constexpr std::size_t kSlotCharacters = 4;   // 7 x i32
inline constexpr std::size_t kBackground = 32;      // i32
inline constexpr std::size_t kLayoutPattern = 36;   // i32
inline constexpr std::size_t kCover = 40;           // i32: screenFade, or the checkpoint's valid
inline constexpr std::size_t kWindowLines = 44;     // i32
inline constexpr std::size_t kWindowMode = 48;      // i32
inline constexpr std::size_t kBackgroundEffect = 52;  // i32
inline constexpr std::size_t kMusic = 56;           // i32
inline constexpr std::size_t kPicture = 64;         // i32
inline constexpr std::size_t kTint = 90;            // i16
}  // namespace save_snapshot

inline std::uint8_t* RecordBytes(SaveSlotRecord& record) { return reinterpret_cast<std::uint8_t*>(&record); }
inline const std::uint8_t* RecordBytes(const SaveSlotRecord& record) {
  return reinterpret_cast<const std::uint8_t*>(&record);
}

// "save/save01.dat" for slot 0 .. "save/save12.dat" for slot 11, relative to
// the program directory.
std::string SaveFilePath(int slot);

// Turns a plain header with its chapter, snapshots and time filled in into
// its stored form, in place: a new key and filler from `random` (the 16 key
// bytes first, then the 780 filler bytes), the constant fields, the CRC,
// the scrambling.
void EncodeSaveSlotRecord(SaveSlotRecord& record, const std::uint16_t* crcTable, const RecordRandom& random);
// Descrambles a stored header in place; true when its CRC holds.
bool OpenSaveSlotRecord(SaveSlotRecord& record, const std::uint16_t* crcTable);

// What the fields of a header may hold: entries of the archives and offsets
// inside the script image.
struct SaveRecordLimits {
  std::uint32_t scriptSize = 0;  // a script offset lies below it
  std::uint32_t entryCounts[kArchiveCount] = {kArchiveEntryCounts[0], kArchiveEntryCounts[1], kArchiveEntryCounts[2],
                                              kArchiveEntryCounts[3], kArchiveEntryCounts[4], kArchiveEntryCounts[5]};
};

// The first field of an opened header that the program cannot act on, named
// as "chapter", "current.background", "checkpoint.tint", ...; empty when all
// hold. The chapter is 1..7; in the live snapshot the script offset lies
// below the image size, slot 0 holds no character and slots 1..6 none or a
// character of DATA3 (1..count - 1), the background is a DATA2 entry, the
// picture and the background animation DATA4 entries, the music a DATA5
// entry, the layout 0..7, the screen cover -1, 0 or 1, the tint 0..2 and the
// window's lines and mode 0..65535. The checkpoint's valid is 0 or 1 and,
// when 1, the checkpoint passes the same checks.
std::string FindSaveRecordFault(const SaveSlotRecord& record, const SaveRecordLimits& limits);
