/*
 * Packs manifests into a temporary folder, lints the result and compares the issues found with
 * those expected. Clean content must give no errors; then single faults are brought in, either by
 * changing one manifest line before packing or by damaging the packed files or tables afterwards.
 * Most tests filter out warnings first and print the full list of issues when a check fails. The
 * engine's picture sizes are switched off for the small fixtures and tested on their own at the
 * end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content_lint.h"
#include "pack_fixture.h"

namespace {

// Keeps the order of the issues, so the first element is the first error the lint reported.
std::vector<LintIssue> KeepErrors(const std::vector<LintIssue>& issues) {
  std::vector<LintIssue> errors;
  for (const LintIssue& issue : issues) {
    if (issue.severity == LintSeverity::Error) errors.push_back(issue);
  }
  return errors;
}

std::string Describe(const std::vector<LintIssue>& issues) {
  std::string text;
  for (const LintIssue& issue : issues) text += FormatIssue(issue) + "\n";
  return text;
}

// Flips stored byte `at` of an archive so that its plain byte changes.
void DamageByte(const std::string& path, std::size_t at) {
  Bytes bytes;
  ASSERT_TRUE(ReadFileBytes(path, &bytes));
  // Scrambling is an XOR with the key, so flipping stored bits flips the same bits of the plain
  // byte, whether or not this part of the entry is scrambled. A second call on the same byte would
  // undo the first.
  bytes.at(at) ^= 0x55;
  ASSERT_TRUE(WriteFileBytes(path, bytes));
}

// The fixtures use small pictures: the engine's sizes at each place are
// checked by a test of their own.
LintOptions SmallPictures() {
  LintOptions options;
  options.engineLayout = false;
  return options;
}

TEST(LintTest, BaselineAndAllStubContentPass) {
  for (const ManifestLines& lines : {AllStubManifest(), BaselineManifest()}) {
    // The fixture's folder is named after the process and the test, so each round must destroy its
    // fixture before the next one builds the folder again.
    ContentFixture fixture;
    ASSERT_TRUE(fixture.Pack(lines)) << fixture.error;
    const std::vector<LintIssue> issues = LintContent(fixture.DataDir(), fixture.content.tables, SmallPictures());
    EXPECT_TRUE(KeepErrors(issues).empty()) << Describe(issues);
  }
  ContentFixture fixture;
  ASSERT_TRUE(fixture.Pack(AllStubManifest()));
  LintOptions strict = SmallPictures();
  // With stubs refused, the same content that passed above must now fail at nearly every entry.
  strict.allowStubs = false;
  const std::vector<LintIssue> issues = LintContent(fixture.DataDir(), fixture.content.tables, strict);
  std::size_t stubs = 0;
  std::size_t sources = 0;
  for (const LintIssue& issue : KeepErrors(issues)) {
    // The comparison adds 1 when it is true and 0 otherwise.
    stubs += issue.check == LintCheck::Stub;
    sources += issue.check == LintCheck::Sources;
  }
  EXPECT_EQ(stubs, 248u - 5u);  // every stub but entry 0 of DATA2..DATA6
  // Every source row, and the empty voice table.
  EXPECT_EQ(sources, static_cast<std::size_t>(kContentSourceCount + kGalleryPictureSourceCount +
                                              kMusicTrackSourceCount + 1));
  // No error of another kind may hide among them.
  EXPECT_EQ(KeepErrors(issues).size(), stubs + sources);

  // Complete sources pass the strict check's source part.
  ContentFixture complete;
  // Both fixtures of this test use the same folder, and building the second one has already
  // cleared the first one's files. The strict lint of the first must therefore stay above this
  // point.
  ASSERT_TRUE(complete.Pack(BaselineWithSources())) << complete.error;
  // The baseline still holds stubs, so stub errors are expected here and passed over; only an
  // issue about sources fails the test.
  for (const LintIssue& issue : LintContent(complete.DataDir(), complete.content.tables, strict)) {
    EXPECT_NE(issue.check, LintCheck::Sources) << FormatIssue(issue);
  }
}

// A long menu sound is only a warning: a new play of it is dropped while it
// still plays.
TEST(LintTest, LongMenuSoundIsAWarning) {
  ContentFixture fixture;
  // 44100 samples at the default rate of 44100 last one second. The fixture's own tone.ogg has
  // 4410 samples, a tenth of a second, and must raise nothing at entry 20.
  fixture.Write("long.ogg", EncodeTone(44100));
  ManifestLines lines = AllStubManifest();
  lines["1 19"] = "entry 1 19 plain long.ogg";
  lines["1 20"] = "entry 1 20 plain tone.ogg";
  ASSERT_TRUE(fixture.Pack(lines)) << fixture.error;
  const std::vector<LintIssue> issues = LintContent(fixture.DataDir(), fixture.content.tables, LintOptions{});
  // The list is not filtered here, since KeepErrors would drop the very warning this test looks
  // for.
  ASSERT_EQ(issues.size(), 1u) << Describe(issues);
  EXPECT_EQ(issues[0].severity, LintSeverity::Warning);
  EXPECT_EQ(issues[0].check, LintCheck::Ogg);
  EXPECT_EQ(issues[0].entry, 19);
}

TEST(LintTest, RefusesOneBadFixturePerCheck) {
  struct Case {
    const char* name;
    LintCheck check;
    int archive;
    int entry;
    std::string key, line;  // manifest change, if any
    // Runs after packing, on the files on disk or on the tables in memory; null when the manifest
    // line alone brings in the fault.
    std::function<void(ContentFixture&)> damage;
  };
  // Archives are numbered from 1 but the tables from 0, so DATA4 is tables[3]. An entry of -1
  // stands for an issue with the archive as a whole. Faults that the packer lets through are
  // written as manifest lines, such as a 64x64 picture declared as 128x64; the others need damage
  // after packing.
  const Case cases[] = {
      {"entry count", LintCheck::Tables, 1, -1, "", "", [](ContentFixture& f) { f.content.tables[0].entries.pop_back(); }},
      {"scrambling rule", LintCheck::Tables, 2, -1, "", "", [](ContentFixture& f) { f.content.tables[1].xorCount = 0; }},
      {"archive cut short", LintCheck::FileSize, 3, -1, "", "",
       [](ContentFixture& f) { std::filesystem::resize_file(f.ArchivePath(3), 100); }},
      {"misaligned entry", LintCheck::Layout, 1, 2, "", "",
       [](ContentFixture& f) { f.content.tables[0].entries[2].index.offset += 1; }},
      {"padding not zero", LintCheck::Padding, 1, 1, "", "",
       [](ContentFixture& f) {
         const ArchiveIndex& first = f.content.tables[0].entries[0].index;
         // There is padding to damage only if entry 0 ends off a multiple of 16. The byte just
         // after its end belongs to the gap before entry 1, which is why the issue is expected at
         // entry 1.
         ASSERT_NE((first.offset + first.size) % 16, 0u);
         DamageByte(f.ArchivePath(1), first.offset + first.size);
       }},
      {"entry of size 0", LintCheck::EmptyEntry, 4, 7, "", "",
       [](ContentFixture& f) { f.content.tables[3].entries[7].index.size = 0; }},
      {"stub not zero", LintCheck::Stub, 5, 0, "", "", [](ContentFixture& f) { DamageByte(f.ArchivePath(5), 3); }},
      {"kind out of place", LintCheck::Kind, 5, 3, "5 3", "entry 5 3 picture p32.png", nullptr},
      {"picture that does not decode", LintCheck::Picture, 2, 1, "", "",
       [](ContentFixture& f) { DamageByte(f.ArchivePath(2), f.content.tables[1].entries[1].index.offset + 1); }},
      {"side not a power of two", LintCheck::PictureSize, 1, 7, "1 7", "entry 1 7 picture odd.png", nullptr},
      {"not its expected size", LintCheck::PictureSize, 1, 0, "1 0", "entry 1 0 picture p64.png size 128x64", nullptr},
      {"mouth frames not a whole set", LintCheck::Pieces, 3, 4, "3 4",
       "entry 3 4 seven body.png face.png - - - - -", nullptr},
      {"piece header past the entry", LintCheck::Pieces, 4, 1, "", "",
       [](ContentFixture& f) { DamageByte(f.ArchivePath(4), f.content.tables[3].entries[1].index.offset + 9); }},
      {"stream that does not decode", LintCheck::Ogg, 6, 2, "6 2", "entry 6 2 plain junk.bin", nullptr},
      {"music shorter than its loop start", LintCheck::MusicLength, 5, 1, "5 1", "entry 5 1 plain tone.ogg",
       nullptr},
      {"font set of the wrong size", LintCheck::FontSet, 1, 16, "1 16", "entry 1 16 plain tone.ogg", nullptr},
      {"script image that does not read", LintCheck::Script, 1, 22, "1 22", "entry 1 22 plain junk.bin", nullptr},
  };
  for (const Case& c : cases) {
    ContentFixture fixture;
    ManifestLines lines = BaselineManifest();
    if (!c.key.empty()) lines[c.key] = c.line;
    ASSERT_TRUE(fixture.Pack(lines)) << c.name << ": " << fixture.error;
    // Must follow Pack, which fills the tables and writes the archives that the damage changes.
    if (c.damage) c.damage(fixture);
    const std::vector<LintIssue> errors =
        KeepErrors(LintContent(fixture.DataDir(), fixture.content.tables, SmallPictures()));
    ASSERT_FALSE(errors.empty()) << c.name;
    // Only the first error is compared, so a fault may lead to further errors after it.
    EXPECT_EQ(errors[0].check, c.check) << c.name << ":\n" << Describe(errors);
    EXPECT_EQ(errors[0].archive, c.archive) << c.name << ":\n" << Describe(errors);
    EXPECT_EQ(errors[0].entry, c.entry) << c.name << ":\n" << Describe(errors);
  }
}

// With the engine's layout, a picture of the wrong size for its place and a
// piece the engine does not use (or misses) are refused; all-stub content
// and right-sized pictures pass.
TEST(LintTest, RefusesPicturesThatDoNotFitTheirPlace) {
  struct Case {
    const char* name;
    std::string key, line;
    // The exact number of errors; with 0 the check named after it is not looked at.
    int errors;
    LintCheck check;
  };
  // Each place appears with a picture that fits and with ones that do not. Entry 29 of DATA3 wants
  // a body 512 wide with faces of 256 x 256, so three faces of 512 x 512 give three errors, one
  // for each face.
  const Case cases[] = {
      {"wait icon of its size", "1 5", "entry 1 5 picture p64x32.png", 0, LintCheck::PictureSize},
      {"wait icon of another size", "1 5", "entry 1 5 picture p64.png", 1, LintCheck::PictureSize},
      {"inset picture", "4 1", "entry 4 1 five p256x128.png - - - -", 0, LintCheck::Pieces},
      {"inset picture with a second piece", "4 1", "entry 4 1 five p256x128.png p256x128.png - - -", 1,
       LintCheck::Pieces},
      {"inset picture of another size", "4 1", "entry 4 1 five p32.png - - - -", 1, LintCheck::PictureSize},
      {"flames twice as wide as high", "4 16", "entry 4 16 five p64x32.png - - - -", 0, LintCheck::PictureSize},
      {"flames not twice as wide", "4 16", "entry 4 16 five p64.png - - - -", 1, LintCheck::PictureSize},
      {"background animation without its second frame", "4 11", "entry 4 11 five p1024.png - - - -", 1,
       LintCheck::Pieces},
      {"character with 256 x 256 faces", "3 29",
       "entry 3 29 seven p512.png p256.png p256.png p256.png p256.png p256.png p256.png", 0, LintCheck::Pieces},
      {"character without faces", "3 29", "entry 3 29 seven p512.png - - - - - -", 0, LintCheck::Pieces},
      {"character with faces of the body's size", "3 29",
       "entry 3 29 seven p512.png p512.png p512.png p512.png - - -", 3, LintCheck::PictureSize},
      {"character body of another size", "3 29", "entry 3 29 seven p256.png - - - - - -", 1,
       LintCheck::PictureSize},
  };
  for (const Case& c : cases) {
    ContentFixture fixture;
    // Only the pictures the case names: the large ones take a while to write.
    const struct {
      const char* name;
      std::uint32_t width, height;
    } pictures[] = {{"p64x32.png", 64, 32}, {"p256x128.png", 256, 128}, {"p256.png", 256, 256},
                    {"p512.png", 512, 512}, {"p1024.png", 1024, 1024}};
    for (const auto& picture : pictures) {
      // The search cannot confuse the names, as "p256.png" is not part of "p256x128.png". The
      // pictures p64.png and p32.png are missing from this list because the fixture writes them
      // itself.
      if (c.line.find(picture.name) != std::string::npos) {
        fixture.Write(picture.name, tiny_png::Encode(picture.width, picture.height, 0xFF708090u));
      }
    }
    ManifestLines lines = AllStubManifest();
    lines[c.key] = c.line;
    ASSERT_TRUE(fixture.Pack(lines)) << c.name << ": " << fixture.error;
    // The default options leave the engine's layout check on, unlike SmallPictures().
    const std::vector<LintIssue> errors =
        KeepErrors(LintContent(fixture.DataDir(), fixture.content.tables, LintOptions{}));
    // Stops the test on a wrong count, so that errors[0] below exists whenever an error is
    // expected.
    ASSERT_EQ(static_cast<int>(errors.size()), c.errors) << c.name << ":\n" << Describe(errors);
    if (c.errors > 0) {
      EXPECT_EQ(errors[0].check, c.check) << c.name << ":\n" << Describe(errors);
    }
  }
}

}  // namespace
