#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content_lint.h"
#include "pack_fixture.h"

namespace {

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
  bytes.at(at) ^= 0x55;
  ASSERT_TRUE(WriteFileBytes(path, bytes));
}

TEST(LintTest, BaselineAndAllStubContentPass) {
  for (const ManifestLines& lines : {AllStubManifest(), BaselineManifest()}) {
    ContentFixture fixture;
    ASSERT_TRUE(fixture.Pack(lines)) << fixture.error;
    const std::vector<LintIssue> issues = LintContent(fixture.DataDir(), fixture.content.tables, LintOptions{});
    EXPECT_TRUE(KeepErrors(issues).empty()) << Describe(issues);
  }
  ContentFixture fixture;
  ASSERT_TRUE(fixture.Pack(AllStubManifest()));
  LintOptions strict;
  strict.allowStubs = false;
  const std::vector<LintIssue> issues = LintContent(fixture.DataDir(), fixture.content.tables, strict);
  EXPECT_EQ(KeepErrors(issues).size(), 248u - 5u);  // every stub but entry 0 of DATA2..DATA6
}

TEST(LintTest, RefusesOneBadFixturePerCheck) {
  struct Case {
    const char* name;
    LintCheck check;
    int archive;
    int entry;
    std::string key, line;  // manifest change, if any
    std::function<void(ContentFixture&)> damage;
  };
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
  };
  for (const Case& c : cases) {
    ContentFixture fixture;
    ManifestLines lines = BaselineManifest();
    if (!c.key.empty()) lines[c.key] = c.line;
    ASSERT_TRUE(fixture.Pack(lines)) << c.name << ": " << fixture.error;
    if (c.damage) c.damage(fixture);
    const std::vector<LintIssue> errors =
        KeepErrors(LintContent(fixture.DataDir(), fixture.content.tables, LintOptions{}));
    ASSERT_FALSE(errors.empty()) << c.name;
    EXPECT_EQ(errors[0].check, c.check) << c.name << ":\n" << Describe(errors);
    EXPECT_EQ(errors[0].archive, c.archive) << c.name << ":\n" << Describe(errors);
    EXPECT_EQ(errors[0].entry, c.entry) << c.name << ":\n" << Describe(errors);
  }
}

}  // namespace
