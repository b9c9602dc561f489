/*
 * Names, encodes, opens and checks save-file headers. A header read from disk goes through
 * OpenSaveSlotRecord first, because FindSaveRecordFault reads plain fields. That check stops at
 * the first bad field and builds its name from a snapshot prefix and the field name SnapshotFault
 * returns.
 */
#include "core/save_record.h"

#include <cstdio>
#include <cstring>

namespace {

std::int32_t ReadI32(const std::uint8_t* snapshot, std::size_t offset) {
  std::uint32_t bits = 0;
  // Assembled bytewise, lowest byte first, in an unsigned value so that shifting into the top bit
  // is well defined.
  for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{snapshot[offset + i]} << (8 * i);
  return static_cast<std::int32_t>(bits);
}

std::int16_t ReadI16(const std::uint8_t* snapshot, std::size_t offset) {
  return static_cast<std::int16_t>(snapshot[offset] | snapshot[offset + 1] << 8);
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// An entry number of archive `archive` (1..6): 0 (none, a stub) up to the
// last entry.
bool IsEntry(std::int32_t value, const SaveRecordLimits& limits, int archive) {
  // Negative values are refused before the cast, which would turn them into huge entry numbers.
  // With a count of 10, entries 0 to 9 pass.
  return value >= 0 && static_cast<std::uint32_t>(value) < limits.entryCounts[archive - 1];
}

// The checks of one snapshot other than its cover word; the field's name or
// null.
const char* SnapshotFault(const std::uint8_t* s, const SaveRecordLimits& limits) {
  using namespace save_snapshot;
  // The unsigned comparison also refuses negative offsets: -1 becomes 4294967295.
  if (static_cast<std::uint32_t>(ReadI32(s, kScriptOffset)) >= limits.scriptSize) return "script-offset";
  if (ReadI32(s, kSlotCharacters) != 0) return "slot-character";
  for (int slot = 1; slot < 7; ++slot) {
    // Slot 1 is read at offset 8 and slot 6 at offset 28, just before the background at 32.
    const std::int32_t id = ReadI32(s, kSlotCharacters + 4 * slot);
    if (id != 0 && !(id >= 1 && IsEntry(id, limits, 3))) return "slot-character";
  }
  if (!IsEntry(ReadI32(s, kBackground), limits, 2)) return "background";
  if (!InRange(ReadI32(s, kLayoutPattern), 0, 7)) return "layout-pattern";
  if (!InRange(ReadI32(s, kWindowLines), 0, 65535)) return "window-lines";
  if (!InRange(ReadI32(s, kWindowMode), 0, 65535)) return "window-mode";
  if (!IsEntry(ReadI32(s, kBackgroundEffect), limits, 4)) return "background-effect";
  if (!IsEntry(ReadI32(s, kMusic), limits, 5)) return "music";
  if (!IsEntry(ReadI32(s, kPicture), limits, 4)) return "picture";
  if (!InRange(ReadI16(s, kTint), 0, 2)) return "tint";
  return nullptr;
}

}  // namespace

std::string SaveFilePath(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "save/save%.2d.dat", slot + 1);
  return name;
}

void EncodeSaveSlotRecord(SaveSlotRecord& record, const std::uint16_t* crcTable, const RecordRandom& random) {
  // The key, the filler and the constant fields are all covered by the CRC, so they must be in
  // place before the block is sealed.
  DrawRecordKeyAndFiller(RecordBytes(record), kSaveFillerOffset, random);
  record.reserved = 0;
  record.one = 1;
  record.reserved2 = 0;
  record.alsoOne = 1;
  SealRecordBlock(RecordBytes(record), crcTable);
}

bool OpenSaveSlotRecord(SaveSlotRecord& record, const std::uint16_t* crcTable) {
  return OpenRecordBlock(RecordBytes(record), crcTable);
}

std::string FindSaveRecordFault(const SaveSlotRecord& record, const SaveRecordLimits& limits) {
  if (!InRange(record.chapterIndex, 1, kSaveChapterCount)) return "chapter";
  // The cover word is checked here because its range differs: the live snapshot allows -1, the
  // checkpoint's word does not.
  if (!InRange(ReadI32(record.current, save_snapshot::kCover), -1, 1)) return "current.screen-fade";
  if (const char* field = SnapshotFault(record.current, limits)) return std::string("current.") + field;
  const std::int32_t valid = ReadI32(record.checkpoint, save_snapshot::kCover);
  if (!InRange(valid, 0, 1)) return "checkpoint.valid";
  // With valid at 0 the rest of the checkpoint is not looked at, so its contents cannot cause a
  // fault.
  if (valid == 1) {
    if (const char* field = SnapshotFault(record.checkpoint, limits)) return std::string("checkpoint.") + field;
  }
  return std::string();
}
