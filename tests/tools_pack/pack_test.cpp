/*
 * Tests the way from manifest text to packed archives, generated source and table dump. The first
 * test calls the packing functions directly on bytes it makes up, reads the archive back and
 * compares both. The others start from manifest lines, change one where a refusal is wanted, and
 * look for a telling part of the error message. Generated text is checked by searching for single
 * rows and by reading the dump back to equal tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "archive_format.h"
#include "content_tables.h"
#include "manifest.h"
#include "pack_fixture.h"

namespace {

// One archive packed and read back: a stub, a DATA2-style entry scrambled
// over its first 1024 bytes only, and a seven-piece entry whose second file
// piece is empty.
TEST(PackTest, ArchiveRoundTrip) {
  const std::uint8_t key[4] = {0x5B, 0xC3, 0x1E, 0xA7};
  // Longer than the 1024 scrambled bytes, so the entry has a scrambled part and a plain one.
  Bytes background(1500);
  for (std::size_t i = 0; i < background.size(); ++i) background[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // Piece of texture t: 20 + t bytes of the value 0xA0 + t; texture 3 empty.
  std::vector<Bytes> pieces;
  // An empty piece is stored as 16 zero bytes, not as nothing.
  for (int t = 0; t < 7; ++t) pieces.push_back(t == 3 ? Bytes(16, 0) : Bytes(20 + t, static_cast<std::uint8_t>(0xA0 + t)));
  const Bytes character = BuildPieceEntry(pieces, kSevenFileOrder, 7);
  const std::vector<Bytes> entries = {Bytes(16, 0), background, character};

  // The stub takes bytes 0..15 and the background 16..1515. The next multiple of 16 is 1520, so
  // four zero bytes come before the character.
  const PackedArchive packed = PackArchive(entries, key, 1024);
  ASSERT_EQ(packed.index.size(), 3u);
  std::uint32_t end = 0;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const ArchiveIndex& entry = packed.index[e];
    EXPECT_EQ(entry.offset % 16, 0u);
    // The subtraction is unsigned: an entry that overlapped the one before it would wrap to a huge
    // number and fail here too.
    EXPECT_LT(entry.offset - end, 16u) << "entry " << e << " starts at the first multiple of 16";
    for (std::uint32_t i = end; i < entry.offset; ++i) EXPECT_EQ(packed.bytes[i], 0) << "padding at " << i;
    EXPECT_EQ(entry.size, entries[e].size());
    end = entry.offset + entry.size;
  }
  EXPECT_EQ(packed.bytes.size(), end);  // no trailing padding

  // The background: bytes 0..1023 scrambled with key[i % 4], the rest plain.
  const std::uint32_t at = packed.index[1].offset;
  for (std::uint32_t i = 0; i < background.size(); ++i) {
    // Byte 1023 is the last scrambled one, with key[1023 % 4] = key[3]; byte 1024 is stored as it
    // is.
    const std::uint8_t expected = i < 1024 ? static_cast<std::uint8_t>(background[i] ^ key[i % 4]) : background[i];
    ASSERT_EQ(packed.bytes[at + i], expected) << "byte " << i;
  }
  for (std::size_t e = 0; e < entries.size(); ++e) {
    Bytes plain;
    // Extraction needs the same key and scrambled length as packing, since the same XOR applied
    // again restores the bytes.
    ASSERT_TRUE(ExtractEntry(packed.bytes, packed.index[e], key, 1024, &plain));
    EXPECT_EQ(plain, entries[e]);
  }

  // The character: a 28-byte header, then the pieces back to back in the
  // file order of textures 0, 3, 2, 1, 6, 5, 4.
  std::vector<PieceSpan> spans;
  std::string error;
  ASSERT_TRUE(ParsePieceHeader(character.data(), static_cast<std::uint32_t>(character.size()), 7, &spans, &error))
      << error;
  // Seven header values of 4 bytes each make 28, where the first piece begins.
  EXPECT_EQ(spans[0].begin, 28u);
  const int fileOrder[7] = {0, 3, 2, 1, 6, 5, 4};
  // k counts the pieces as they lie in the file and t is the texture each one holds. For k = 2, t
  // is 2: the piece has 20 + 2 = 22 bytes of the value 0xA2.
  for (int k = 0; k < 7; ++k) {
    const int t = fileOrder[k];
    ASSERT_EQ(spans[k].Size(), t == 3 ? 16u : 20u + t) << "file piece " << k;
    if (k + 1 < 7) {
      EXPECT_EQ(spans[k].end, spans[k + 1].begin);
    }
    EXPECT_EQ(character[spans[k].begin], t == 3 ? 0 : 0xA0 + t) << "file piece " << k;
  }
  EXPECT_EQ(spans[1].Size(), 16u);  // the second file piece is the empty mouth frame
}

TEST(PackTest, ManifestErrorsNameTheirLine) {
  struct Case {
    const char* name;
    // The line put under this key may name another entry: "entry 1 21 stub" under "1 22" gives
    // entry 21 twice.
    std::string replaceKey;  // "<archive> <entry>" or "archive <n>"
    std::string line;
    const char* expected;
  };
  const Case cases[] = {
      {"zero key byte", "archive 3", "archive 3 key 3a 00 b5 0d xor all", "non-zero"},
      {"bad xor", "archive 2", "archive 2 key 01 02 03 04 xor none", "xor"},
      {"entry past the count", "1 22", "entry 1 23 stub", "entries 0..22"},
      {"entry given twice", "1 22", "entry 1 21 stub", "already given"},
      {"entry 0 of DATA2 not a stub", "2 0", "entry 2 0 picture a.png", "must be a stub"},
      {"unknown kind", "4 3", "entry 4 3 movie a.mpg", "unknown entry kind"},
      {"too few pieces", "3 5", "entry 3 5 seven a.png - -", "7 file(s)"},
      {"empty piece outside a piece entry", "1 4", "entry 1 4 picture -", "empty piece"},
  };
  for (const Case& c : cases) {
    ManifestLines lines = AllStubManifest();
    lines[c.replaceKey] = c.line;
    Manifest manifest;
    std::string error;
    EXPECT_FALSE(ParseManifest(ManifestText(lines), "m.txt", &manifest, &error)) << c.name;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    // rfind with position 0 matches only at the start, so the message must begin with the
    // manifest's name.
    EXPECT_EQ(error.rfind("m.txt:", 0), 0u) << c.name << ": " << error;
  }
  ManifestLines missing = AllStubManifest();
  // A missing entry has no line of its own to point at, so the message must name the archive and
  // entry instead.
  missing.erase("6 102");
  Manifest manifest;
  std::string error;
  EXPECT_FALSE(ParseManifest(ManifestText(missing), "m.txt", &manifest, &error));
  EXPECT_NE(error.find("DATA6 entry 102 is not given"), std::string::npos) << error;
}

TEST(PackTest, GeneratedTablesMatchTheArchives) {
  ContentFixture fixture;
  ASSERT_TRUE(fixture.Pack(BaselineManifest())) << fixture.error;
  const std::string source = GenerateIndexSource(fixture.content.tables, "m.txt");
  // The generated source carries its own compile-time check that its entry counts agree with the
  // engine's.
  EXPECT_NE(source.find("static_assert(kCounts[5] == kArchiveEntryCounts[5]"), std::string::npos);
  EXPECT_NE(source.find("{0x5b, 0xc3, 0x1e, 0xa7}"), std::string::npos);
  int terminators = 0;
  // Moves on by one character after each hit until the search fails, counting the terminating
  // pairs.
  for (std::size_t at = source.find("{kArchiveIndexEnd, kArchiveIndexEnd}"); at != std::string::npos;
       at = source.find("{kArchiveIndexEnd, kArchiveIndexEnd}", at + 1)) {
    ++terminators;
  }
  EXPECT_EQ(terminators, kArchiveCount);  // each table ends with the terminating pair

  EXPECT_TRUE(IndexSourceMatches(source, fixture.content.tables));
  ContentTables moved = fixture.content.tables;
  // A shift by 16 keeps the offset aligned, so only a comparison with the real tables can notice
  // it.
  moved[2].entries[5].index.offset += 16;
  EXPECT_FALSE(IndexSourceMatches(source, moved));

  // The dump reads back to the same tables.
  ContentTables read;
  std::string error;
  ASSERT_TRUE(ParseTableDump(GenerateTableDump(fixture.content.tables), &read, &error)) << error;
  for (int a = 0; a < kArchiveCount; ++a) {
    const TableArchive& written = fixture.content.tables[a];
    // Must hold before the loop below, which indexes the tables read back by the size of the
    // written ones.
    ASSERT_EQ(read[a].entries.size(), kArchiveEntryCounts[a]);
    EXPECT_EQ(read[a].key, written.key);
    EXPECT_EQ(read[a].xorCount, written.xorCount);
    EXPECT_EQ(read[a].fileSize, fixture.content.archives[a].size());
    for (std::size_t e = 0; e < written.entries.size(); ++e) {
      EXPECT_EQ(read[a].entries[e].index.offset, written.entries[e].index.offset);
      EXPECT_EQ(read[a].entries[e].index.size, written.entries[e].index.size);
      EXPECT_EQ(read[a].entries[e].kind, written.entries[e].kind);
      EXPECT_EQ(read[a].entries[e].width, written.entries[e].width);
    }
  }

  // A damaged dump is refused with its line, never used to size a table.
  struct Damage {
    const char* from;
    const char* to;
    const char* expected;
  };
  const std::string dump = GenerateTableDump(fixture.content.tables);
  // Each row swaps one piece of a valid dump for a bad one. The number 99999999999 is more than 32
  // bits can hold, so it must be refused and not cut down to a smaller value that might pass.
  const Damage damages[] = {
      {"xor all count 23 ", "xor all count 99999999999 ", "entry count 99999999999 out of range"},
      {"xor 1024 ", "xor 99999999999 ", "bad xor"},
      {" picture 64x64", " picture 64x99999999999", "bad picture size"},
      {"entry 3 7 ", "entry 3 77 ", "bad entry line"},
  };
  for (const Damage& d : damages) {
    std::string damaged = dump;
    const std::size_t at = damaged.find(d.from);
    // Makes sure the text to be damaged occurs in the dump; otherwise replace would throw and the
    // case would test nothing.
    ASSERT_NE(at, std::string::npos) << d.from;
    damaged.replace(at, std::string(d.from).size(), d.to);
    EXPECT_FALSE(ParseTableDump(damaged, &read, &error)) << d.to;
    EXPECT_NE(error.find(d.expected), std::string::npos) << d.to << ": " << error;
  }
}

// The entries the screens take reach the engine's source and the dump, and
// read back from the dump to the same source.
TEST(PackTest, SourceTablesReachTheGeneratedSource) {
  ContentFixture fixture;
  ASSERT_TRUE(fixture.Pack(BaselineWithSources())) << fixture.error;
  const ContentTables& tables = fixture.content.tables;
  const std::string source = GenerateIndexSource(tables, "m.txt");
  // The rows follow from BaselineWithSources: even tracks such as 24 name DATA5 entry 5, every
  // gallery picture names DATA2 entry 1, and the two voice clips give the count 2.
  for (const char* text : {"{3, 1u},  // preview-character", "{2, 1u},  // picture 51", "{5, 5u},  // track 24",
                           "{7125, {5, 5u}},", "galleryVoiceSourceCount = 2u;"}) {
    EXPECT_NE(source.find(text), std::string::npos) << text;
  }
  ContentTables read;
  std::string error;
  ASSERT_TRUE(ParseTableDump(GenerateTableDump(tables), &read, &error)) << error;
  EXPECT_TRUE(IndexSourceMatches(source, read));
  // Changes one entry number of one voice clip from 5 to 6, which is enough for the source to no
  // longer match.
  read.sources.galleryVoices[1].source.entry = 6;
  EXPECT_FALSE(IndexSourceMatches(source, read));

  // Without the tables the rows name nothing, and the voice table is empty.
  ASSERT_TRUE(fixture.Pack(BaselineManifest())) << fixture.error;
  // Packing again has replaced the fixture's content, and `tables` refers into it, so it now shows
  // the new tables too. The text in `source` still describes the first pack.
  const std::string bare = GenerateIndexSource(fixture.content.tables, "m.txt");
  EXPECT_NE(bare.find("{0, 0u},  // settings-atlas"), std::string::npos);
  EXPECT_NE(bare.find("galleryVoiceSourceCount = 0u;"), std::string::npos);
}

TEST(PackTest, SourceTablesAreWholeAndNameEntriesTheirUsersRead) {
  struct Case {
    const char* name;
    std::string key;   // the line replaced; empty: the line is removed
    std::string line;
    const char* expected;
  };
  // A row that replaces another can break two rules at once: "track 4 6 1" under "track 3" gives
  // track 4 twice and track 3 not at all, and the repeated row is what must be reported. The kind
  // of the named entry counts as well, so a picture is refused as a track.
  const Case cases[] = {
      {"unknown name", "source save-thumbnail", "source thumbnail 2 29", "unknown source 'thumbnail'"},
      {"picture out of range", "gallery 51", "gallery 52 2 1", "gallery number is 0..51"},
      {"entry out of range", "track 3", "track 3 5 14", "DATA5 has entries 0..13"},
      {"row given twice", "track 3", "track 4 6 1", "track 4 is already given"},
      {"table not whole", "gallery 17", "", "gallery 17 is not given"},
      {"named table not whole", "source gallery-atlas", "", "source gallery-atlas is not given"},
      {"a stub", "gallery 3", "gallery 3 2 5", "must name a picture entry; DATA2 entry 5 is stub"},
      {"a track that is a picture", "track 0", "track 0 2 1", "must name a plain entry"},
      {"a character that is not one", "source preview-character", "source preview-character 1 0",
       "must name a seven entry"},
      {"clip id 0", "voice 56", "voice 0 6 1", "clip id is 1..65535"},
      {"clip given twice", "voice 56", "voice 7125 6 1", "voice 7125 is already given"},
  };
  for (const Case& c : cases) {
    ManifestLines lines = BaselineWithSources();
    // A table must be given whole or not at all, so taking out one row is a fault, while the plain
    // baseline without any rows packs.
    if (c.line.empty()) {
      lines.erase(c.key);
    } else {
      lines[c.key] = c.line;
    }
    ContentFixture fixture;
    EXPECT_FALSE(fixture.Pack(lines)) << c.name;
    // Parsing and packing write to the same error string, so it does not matter here which step
    // refuses the manifest.
    EXPECT_NE(fixture.error.find(c.expected), std::string::npos) << c.name << ": " << fixture.error;
  }
}

TEST(PackTest, RefusesSourcesTheEngineWouldMisread) {
  struct Case {
    const char* name;
    std::string key;
    std::string line;
    const char* expected;
  };
  // An empty piece is itself 16 bytes long, so a real file of that length is refused. The file
  // sixteen.png starts with the PNG signature, which leaves its length as the fault to find. No
  // fixture writes nowhere.bin.
  const Case cases[] = {
      {"not a picture", "1 0", "entry 1 0 picture font.bin", "neither PNG nor JPEG"},
      {"empty file", "1 15", "entry 1 15 plain empty.bin", "is empty"},
      {"piece of 16 bytes", "3 2", "entry 3 2 seven body.png - - - sixteen.png - -", "exactly 16 bytes"},
      {"missing file", "1 16", "entry 1 16 plain nowhere.bin", "cannot be read"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh fixture, so an error text left from the case before cannot satisfy
    // the search below.
    ContentFixture fixture;
    ManifestLines lines = BaselineManifest();
    lines[c.key] = c.line;
    EXPECT_FALSE(fixture.Pack(lines)) << c.name;
    EXPECT_NE(fixture.error.find(c.expected), std::string::npos) << c.name << ": " << fixture.error;
  }
}

}  // namespace
