// Damaged script images: the boot checks, the loader stopped with the
// archive message, and commands that would read outside the image, which end
// the script. Meant to run under ASan/UBSan too.
#include <unistd.h>
#include <atomic>
#include <filesystem>

#include "archive_format.h"
#include "core/archive_index.h"
#include "scenario/script_image.h"
#include "scenario_fixture.h"
#include "support/wait_limit.h"
#include "text/text_caption.h"

namespace {

using script_test::ScriptBuilder;
namespace fs = std::filesystem;

// Breaks script images at three depths and checks that each break ends in a refusal. Chapters with
// a broken last command are run for three frames and must leave pc null, images with one bad
// offset are handed to BindScriptImage, and GameDataTest sends a whole archive through the real
// load queue. There, Install must run before LoadUntilSettled: it lends the queue tables whose
// index lives in the fixture, and TearDown takes them back before the fixture goes.
constexpr char kReadFailed[] = "DATAファイルの読み込みに失敗しました。";

// Chapter 1 ends in the given bytes, which run to the image end.
TEST_F(ScenarioFixture, MalformedCommandsEndTheScript) {
  // A complete `let` to the register (code 8, the value, destination 17), so only the 1000 levels
  // of nesting can stop it.
  script_test::Bytes deep{8};
  deep.insert(deep.end(), 1000, 9);
  for (std::uint8_t b : script_test::Lit(0)) deep.push_back(b);
  deep.push_back(17);
  struct Case {
    const char* name;
    script_test::Bytes tail;
  };
  // The cut rows end before their operands do: a wait takes two bytes after 13 and gets one, a
  // jump takes four after 9 and gets two. The long jump is complete, but its little-endian target
  // 0x00FFFFFF lies far past the image.
  const Case cases[] = {
      {"opcode 99", {99, 1, 1}},
      {"opcode 255", {255, 1, 1}},
      {"wait cut at the end", {13, 5}},
      {"skip11 cut at the end", {29, 1, 2, 3}},
      {"maskfade cut at the end", {15, 0xFF, 1, 2}},
      {"bg cut at the end", {21, 1, 0, 100}},
      {"jump cut at the end", {9, 0, 0}},
      {"jump past the end", {9, 0xFF, 0xFF, 0xFF, 0x00}},
      {"let with code 15", {8, 15, 17}},
      {"let with code 64", {8, 64, 17}},
      {"let with destination 40", {8, 16, 1, 0, 0, 0, 40, 16, 0, 0, 0, 0}},
      {"let cut at the end", {8, 16, 1, 0}},
      {"let nested 1000 deep", deep},
      {"text ending in a lead byte", {6, 0x41, 0x81}},
      {"text 1B 39 39 without a terminator", {6, 0x1B, 0x39, 0x39}},
      {"text without a terminator", {6, 0x41, 0x42, 0x43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptBuilder b;
    b.Begin(1).Nop().Raw(c.tail);
    const auto image = b.Build();
    Load(image);
    StartChapter(1);
    RunFrames(3);
    EXPECT_EQ(scene->pc, nullptr) << "the script ended";
    // Equality is allowed: a recorded position may stand just behind the last byte, but not beyond
    // it.
    EXPECT_LE(stageState.scriptOffset, image.size());
  }
}

TEST(ScriptImageTest, BootRefusesImagesWhoseOffsetsLeaveThem) {
  const script_test::Bytes good = ScriptBuilder().Build();
  ScriptImageLayout layout;
  // The undamaged image has to pass, so each refusal below comes from its one change. The call
  // also fills layout, which a later row needs to find the string table.
  ASSERT_TRUE(CheckScriptImage(good.data(), static_cast<std::uint32_t>(good.size()), layout));
  const auto size = static_cast<std::uint32_t>(good.size());
  struct Case {
    const char* name;
    std::uint32_t field;  // offset of a u32 to overwrite, or ~0u to cut the image
    std::uint32_t value;
  };
  // Two rows start a table inside the image and let it end one byte too late: size - 35 leaves 35
  // bytes where entries 0 to 8 need 9 * 4 = 36, and size - 339 leaves 339 where strings 0 to 84
  // need 85 * 4 = 340.
  const Case cases[] = {
      {"shorter than the header", ~0u, 127},
      {"entry table past the end", 0, size},
      {"entry table running past the end", 0, size - 35},
      {"an entry past the end", 128 + 4 * 8, size},
      {"string table past the end", 4, size + 100},
      {"string table running past the end", 4, size - 339},
      {"a string past the end", layout.stringTable + 4 * 84, size},
      {"kanji set 0 past the end", 116, size},
      {"kanji set 2 past the end", 124, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    script_test::Bytes image = good;
    if (c.field == ~0u) {
      image.resize(c.value);
    } else {
      for (std::uint32_t i = 0; i < 4; ++i) image[c.field + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    }
    ScenarioScene scene;
    EXPECT_FALSE(scene.BindScriptImage(image.data(), static_cast<std::uint32_t>(image.size()))) << c.name;
    EXPECT_FALSE(scene.HasScript()) << c.name;
  }
}

// Each kanji set reaches to the next set or the image end, so a code far
// beyond the set draws the blank glyph instead of reading past the image.
TEST_F(ScenarioFixture, KanjiLookupsStayInsideTheImage) {
  ScriptBuilder b;
  b.String(0, {0xFC, 0xFF, 0x88, 0x40, 0x9F, 0xFC});
  b.Begin(1).Ret();
  Load(b.Build());
  EXPECT_EQ(fontTable.glyphSetSizes[3], scene->kanjiSizes[0]);
  // Set 0 ends right at the image end here, so a glyph taken from beyond the set would also lie
  // outside the image.
  EXPECT_EQ(scene->kanjiTables[0] + scene->kanjiSizes[0], scene->scriptEnd);
  TextCaption caption;
  caption.LayOutText(scene->ScriptString(0), scene->scriptEnd, 10, 10);
  caption.Update();
  EXPECT_EQ(caption.letterCount, 3u);
  caption.Draw();
}

// DATA1 written to a folder of its own with the fonts and the given script
// as entries 15, 16, 17 and 22, and the application's loader pointed at it.
class GameDataTest : public ScenarioFixture {
 protected:
  void Install(const script_test::Bytes& script) {
    // Process id and test name keep test processes that run side by side out of each other's
    // folder.
    directory = fs::temp_directory_path() /
                ("lumo-scenario-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    std::vector<Bytes> entries(kArchiveEntryCounts[0], Bytes(16, 0));
    for (int n = 0; n < 3; ++n) entries[15 + n] = Bytes(static_cast<std::size_t>(kFontSetGlyphs) * kGlyphBytes, 0x11);
    entries[22] = script;
    PackedArchive packed = PackArchive(entries, key, 0);
    const std::string path = (directory / "DATA1.BIN").string();
    ASSERT_TRUE(WriteFileBytes(path, packed.bytes));
    index = packed.index;
    // The end marker goes in before index.data() is taken below, since push_back may move the
    // vector's storage.
    index.push_back(ArchiveIndex{kArchiveIndexEnd, kArchiveIndexEnd});
    for (int a = 0; a < kArchiveCount; ++a) {
      indexes[a] = index.data();
      counts[a] = a == 0 ? kArchiveEntryCounts[0] : 0;
      for (std::uint32_t i = 0; i < kArchiveKeyLength; ++i) keys[a][i] = key[i];
    }
    application->archivePath[0] = path;
    GetLoadQueue().tables = ArchiveTables{indexes, counts, keys, xorCounts};
  }

  void TearDown() override {
    GetLoadQueue().tables = BuiltInArchiveTables();
    ScenarioFixture::TearDown();
    fs::remove_all(directory);
  }

  // LoadGameData until it is done or the loader stops.
  HRESULT LoadUntilSettled() {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    HRESULT result = E_FAIL;
    while ((result = scene->LoadGameData()) != S_OK && GetLoadQueue().running.load() != 0) {
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::yield();
    }
    return result;
  }

  fs::path directory;
  std::vector<ArchiveIndex> index;
  const ArchiveIndex* indexes[kArchiveCount] = {};
  std::uint32_t counts[kArchiveCount] = {};
  std::uint8_t keys[kArchiveCount][kArchiveKeyLength] = {};
  std::uint32_t xorCounts[kArchiveCount] = {};
  const std::uint8_t key[kArchiveKeyLength] = {0x21, 0x43, 0x65, 0x87};
};

TEST_F(GameDataTest, DamagedScriptStopsTheLoaderWithTheArchiveMessage) {
  ScriptBuilder b;
  script_test::Bytes image = b.Build();
  // Byte 3 is the top byte of the little-endian offset, which becomes at least 0x7F000000.
  image[3] = 0x7F;  // the entry table's offset points far outside the image
  Install(image);
  EXPECT_EQ(LoadUntilSettled(), E_FAIL);
  EXPECT_EQ(GetLoadQueue().running.load(), 0) << "the main loop quits";
  ASSERT_EQ(backend.MessageBoxCount(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, kReadFailed);
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "ERROR");
  EXPECT_FALSE(scene->HasScript());
  EXPECT_EQ(scene->LoadGameData(), E_FAIL) << "and stays failed, without a second message";
  EXPECT_EQ(backend.MessageBoxCount(), 1u);
}

TEST_F(GameDataTest, FontsAndScriptAreBoundOnce) {
  ScriptBuilder b;
  b.Begin(3).Wait(7).Ret();
  Install(b.Build());
  ASSERT_EQ(LoadUntilSettled(), S_OK);
  EXPECT_EQ(gameDataLoadState, 99);
  EXPECT_EQ(backend.MessageBoxCount(), 0u);
  ASSERT_TRUE(scene->HasScript());
  // Chapter 3 starts with its wait, opcode 13, so the entry offset led to the right byte.
  EXPECT_EQ(scene->scriptBase[scene->EntryOffset(3)], 13);
  EXPECT_EQ(fontTable.glyphSetSizes[0], kFontSetGlyphs * kGlyphBytes);
  EXPECT_EQ(fontTable.glyphSets[0][0], 0x11);
  EXPECT_EQ(fontTable.current, fontTable.glyphSets[0]);
  // Sets 0 to 2 come from the font entries, while sets 3 to 5 point at the script image's kanji
  // tables.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(fontTable.glyphSets[3 + n], scene->kanjiTables[n]);
  for (int slot : gameDataSlots) EXPECT_EQ(GetLoadQueue().Request(slot).data, nullptr) << "released";
  const std::uint32_t written = GetLoadQueue().writeIndex.load();
  EXPECT_EQ(scene->LoadGameData(), S_OK);
  EXPECT_EQ(GetLoadQueue().writeIndex.load(), written) << "a second call queues nothing";
}

}  // namespace
