/*
 * Converts the settings record between its fields and a fixed block guarded by a checksum and
 * scrambled with a key stored in the block itself. Encoding draws key and filler, writes the
 * fields, takes the checksum of the plain bytes and scrambles last. Decoding unscrambles a copy
 * and reads the fields before it compares the checksum. FieldAt gives both directions and the text
 * dump the same order of the scalar fields.
 */
#include "system_record.h"

#include <cstring>
#include <sstream>

namespace records {

namespace {

constexpr std::size_t kKeyOffset = 1008;
// The gallery ends here: 4 bytes at the start, 9 fields of 4 and 52 gallery rows of 12 make 4 + 36
// + 624 = 664. Changing either count moves this offset.
constexpr std::size_t kFillerOffset = 664;

// The C runtime's rand(): 0..32767.
class RuntimeRandom {
 public:
  explicit RuntimeRandom(std::uint32_t seed) : state_(seed) {}
  int Next() {
    // Relies on unsigned wrap-around. Seed 1 gives a state of 2745024, whose upper half is 41, the
    // first number returned.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};

void Put32(Bytes* bytes, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t Get32(const Bytes& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// XOR is its own inverse, so the same call scrambles and unscrambles. The loop stops before the
// key, which must stay readable.
void Scramble(Bytes* bytes) {
  for (std::size_t i = 0; i < kKeyOffset; ++i) (*bytes)[i] ^= (*bytes)[kKeyOffset + (i & 15)];
}

// The order here is the order in the block and must match kFieldNames; i runs from 0 to
// kFieldCount - 1. It needs a record it may change, so callers with a const one pass a copy.
std::int32_t* FieldAt(SystemRecord& r, int i) {
  std::int32_t* fields[] = {&r.constantOne, &r.unlockLevel, &r.textOptionA, &r.textOptionB, &r.textOptionC,
                            &r.bgmLevel,    &r.seLevel,     &r.textWaitLevel, &r.displayMode};
  return fields[i];
}
constexpr int kFieldCount = 9;  // at offsets 4, 8, .., 36
const char* const kFieldNames[kFieldCount] = {"constant",     "unlock-level", "text-option-a",
                                              "text-option-b", "text-option-c", "bgm-level",
                                              "se-level",     "text-wait-level", "display-mode"};

}  // namespace

void UnlockGalleryPicture(SystemRecord* record, int n) {
  // n must be within 0..51; 0 to 47 get atlas 1 and 48 to 51 get atlas 2.
  record->gallery[n] = GalleryRecord{1, 1, n < 48 ? 1 : 2};
}

std::uint16_t Crc16Genibus(const std::uint8_t* bytes, std::size_t size) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  // The final inversion makes the result for empty input 0, from the start value 0xFFFF.
  return static_cast<std::uint16_t>(~crc);
}

Bytes EncodeSystemRecord(const SystemRecord& record, std::uint32_t seed) {
  Bytes bytes(kSystemRecordSize, 0);
  RuntimeRandom random(seed);
  // Key bytes lie in 17..254, so none is 0 and each scrambled byte differs from its plain one. The
  // key is drawn before the filler; swapping the two loops would change the bytes a seed gives.
  for (std::size_t i = 0; i < 16; ++i) bytes[kKeyOffset + i] = static_cast<std::uint8_t>(random.Next() % 238 + 17);
  for (std::size_t i = kFillerOffset; i < kKeyOffset; ++i) bytes[i] = static_cast<std::uint8_t>(random.Next() & 0xFF);
  SystemRecord copy = record;
  for (int f = 0; f < kFieldCount; ++f) Put32(&bytes, 4 + 4 * static_cast<std::size_t>(f), *FieldAt(copy, f));
  for (int n = 0; n < kGalleryCount; ++n) {
    const std::size_t at = 40 + 12 * static_cast<std::size_t>(n);
    Put32(&bytes, at, record.gallery[n].isNew);
    Put32(&bytes, at + 4, record.gallery[n].unlocked);
    Put32(&bytes, at + 8, record.gallery[n].atlas);
  }
  // Leaves out its own two bytes and must come before Scramble, since decoding checks the plain
  // bytes.
  const std::uint16_t crc = Crc16Genibus(bytes.data() + 2, kSystemRecordSize - 2);
  bytes[0] = static_cast<std::uint8_t>(crc);
  bytes[1] = static_cast<std::uint8_t>(crc >> 8);
  Scramble(&bytes);
  return bytes;
}

RecordCheck DecodeSystemRecord(const Bytes& stored, SystemRecord* record) {
  if (stored.size() != kSystemRecordSize) return RecordCheck::WrongSize;
  Bytes plain = stored;
  Scramble(&plain);
  for (int f = 0; f < kFieldCount; ++f) *FieldAt(*record, f) = Get32(plain, 4 + 4 * static_cast<std::size_t>(f));
  for (int n = 0; n < kGalleryCount; ++n) {
    const std::size_t at = 40 + 12 * static_cast<std::size_t>(n);
    record->gallery[n] = GalleryRecord{Get32(plain, at), Get32(plain, at + 4), Get32(plain, at + 8)};
  }
  const std::uint16_t storedCrc = static_cast<std::uint16_t>(plain[0] | plain[1] << 8);
  return Crc16Genibus(plain.data() + 2, kSystemRecordSize - 2) == storedCrc ? RecordCheck::Good
                                                                             : RecordCheck::BadCrc;
}

const char* RecordCheckName(RecordCheck check) {
  switch (check) {
    case RecordCheck::Good: return "good";
    case RecordCheck::WrongSize: return "wrong size";
    case RecordCheck::BadCrc: return "bad CRC";
  }
  return "?";
}

std::string DescribeSystemRecord(const SystemRecord& record) {
  std::ostringstream out;
  SystemRecord copy = record;
  for (int f = 0; f < kFieldCount; ++f) out << kFieldNames[f] << ' ' << *FieldAt(copy, f) << '\n';
  for (int n = 0; n < kGalleryCount; ++n) {
    const GalleryRecord& g = record.gallery[n];
    out << "gallery " << n << " new " << g.isNew << " unlocked " << g.unlocked << " atlas " << g.atlas << '\n';
  }
  return out.str();
}

}  // namespace records
