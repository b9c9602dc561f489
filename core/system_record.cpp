/*
 * Builds, seals, opens and prints the settings record, leaving the block coding to the record
 * codec. Encoding and opening work in place, so a caller that needs the plain settings after
 * encoding must keep a copy.
 */
#include "core/system_record.h"

#include <sstream>

SystemData DefaultSystemData() {
  // The empty braces zero what is not set below, so each gallery entry starts locked.
  SystemData record{};
  record.one = 1;
  record.unlockLevel = kDefaultUnlockLevel;
  record.textOptionA = kDefaultTextOptionA;
  record.textOptionB = kDefaultTextOptionB;
  record.textOptionC = kDefaultTextOptionC;
  record.bgmLevel = kDefaultBgmLevel;
  record.seLevel = kDefaultSeLevel;
  record.textWaitLevel = kDefaultTextWaitLevel;
  record.displayMode = kDefaultDisplayMode;
  return record;
}

void EncodeSystemData(SystemData& record, const std::uint16_t* crcTable, const RecordRandom& random) {
  // Must come before the sealing: the CRC covers key and filler, and the scrambling uses the key.
  DrawRecordKeyAndFiller(RecordBytes(record), kSystemDataFillerOffset, random);
  // An image read from a damaged record may hold anything here.
  record.reserved = 0;
  record.one = 1;
  SealRecordBlock(RecordBytes(record), crcTable);
}

bool OpenSystemData(SystemData& record, const std::uint16_t* crcTable) {
  return OpenRecordBlock(RecordBytes(record), crcTable);
}

std::string DescribeSystemData(const SystemData& record) {
  struct Field {
    const char* name;
    std::int32_t value;
  };
  // The CRC, filler and key are left out: they change with each write, so records with equal
  // settings would print differently.
  const Field fields[] = {
      {"constant", record.one},           {"unlock-level", record.unlockLevel},
      {"text-option-a", record.textOptionA}, {"text-option-b", record.textOptionB},
      {"text-option-c", record.textOptionC}, {"bgm-level", record.bgmLevel},
      {"se-level", record.seLevel},       {"text-wait-level", record.textWaitLevel},
      {"display-mode", record.displayMode},
  };
  std::ostringstream out;
  for (const Field& field : fields) out << field.name << ' ' << field.value << '\n';
  for (int n = 0; n < kGalleryEntryCount; ++n) {
    const GalleryEntry& g = record.gallery[n];
    out << "gallery " << n << " new " << g.isNew << " unlocked " << g.unlocked << " atlas " << g.atlas << '\n';
  }
  return out.str();
}
