/*
 * Checks how the system record is stored: one known CRC value, then an encode and decode round
 * trip with a fixed seed, then refusal of damaged or wrongly sized data.
 */
#include <gtest/gtest.h>

#include "system_record.h"

namespace {

TEST(SystemRecordTest, CrcIsCrc16Genibus) {
  const char* check = "123456789";
  EXPECT_EQ(records::Crc16Genibus(reinterpret_cast<const std::uint8_t*>(check), 9), 0xD64E);
}

TEST(SystemRecordTest, WrittenRecordReadsBackAndAnyFlippedByteFailsTheCheck) {
  records::SystemRecord written;
  written.unlockLevel = 7;
  written.bgmLevel = 3;
  written.textWaitLevel = -2;
  written.displayMode = 1;
  // Pictures 0 and 50 land in different atlases, 1 and 2, so the checks below catch a wrong
  // mapping.
  records::UnlockGalleryPicture(&written, 0);
  records::UnlockGalleryPicture(&written, 50);
  const records::Bytes stored = records::EncodeSystemRecord(written, 42);
  ASSERT_EQ(stored.size(), 1024u);
  EXPECT_EQ(records::EncodeSystemRecord(written, 42), stored);  // a seed gives the same file
  EXPECT_NE(records::EncodeSystemRecord(written, 43), stored);

  records::SystemRecord read;
  ASSERT_EQ(records::DecodeSystemRecord(stored, &read), records::RecordCheck::Good);
  EXPECT_EQ(records::DescribeSystemRecord(read), records::DescribeSystemRecord(written));
  EXPECT_EQ(read.gallery[50].atlas, 2);
  EXPECT_EQ(read.gallery[0].atlas, 1);

  for (std::size_t i = 0; i < stored.size(); ++i) {
    records::Bytes damaged = stored;
    // Flipping the top bit always changes the byte, so every one of the 1024 positions must matter
    // to the CRC check.
    damaged[i] ^= 0x80;
    ASSERT_EQ(records::DecodeSystemRecord(damaged, &read), records::RecordCheck::BadCrc) << "byte " << i;
  }
  EXPECT_EQ(records::DecodeSystemRecord(records::Bytes(1000), &read), records::RecordCheck::WrongSize);
}

}  // namespace
