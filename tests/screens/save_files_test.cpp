// The save files: their format, the durable write, the checks that make a
// slot broken, and the restore of a loaded slot.
#include <cstring>

#include "save_screen_fixture.h"

namespace {

constexpr SystemTime kSaveTime{2025, 3, 6, 8, 9, 5, 7, 250};

bool SameTime(const SystemTime& a, const SystemTime& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SaveRecordTest, CodecOffsetsAreThoseOfTheStageSnapshot) {
  // The checks read the fields where the scenario's snapshot writer puts them.
  StageState s;
  s.scriptOffset = 0x11223344;
  s.slotCharacter[0] = 0x55;
  s.background = 0x66;
  s.layoutPattern = 0x77;
  s.screenFade = 0x12;
  s.windowLines = 0x13;
  s.windowMode = 0x14;
  s.backgroundEffect = 0x15;
  s.music = 0x16;
  s.picture = 0x17;
  s.tint = 0x18;
  std::uint8_t out[kSaveSnapshotSize];
  WriteStageSnapshot(s, out);
  using namespace save_snapshot;
  const std::pair<std::size_t, std::uint32_t> fields[] = {
      {kScriptOffset, 0x11223344}, {kSlotCharacters, 0x55}, {kBackground, 0x66},   {kLayoutPattern, 0x77},
      {kCover, 0x12},              {kWindowLines, 0x13},    {kWindowMode, 0x14},   {kBackgroundEffect, 0x15},
      {kMusic, 0x16},              {kPicture, 0x17}};
  for (const auto& [offset, value] : fields) {
    std::uint32_t stored = 0;
    std::memcpy(&stored, out + offset, 4);
    EXPECT_EQ(stored, value) << offset;
  }
  EXPECT_EQ(out[kTint], 0x18);
  EXPECT_EQ(SaveFilePath(0), "save/save01.dat");
  EXPECT_EQ(SaveFilePath(11), "save/save12.dat");
}

TEST_F(SaveScreenTest, SavedSlotReadsBackWhileEveryWriteDiffersOnDisk) {
  OverrideLocalTime(&kSaveTime);
  chapterIndex = 3;
  stageState = SampleStage(chapterOffsets[3]);
  checkpoint.scriptOffset = chapterOffsets[3];
  checkpoint.valid = 1;
  checkpoint.background = 9;
  checkpoint.tint = 2;
  const Bytes current = SnapshotOf(stageState);
  const Bytes saved = SnapshotOf(checkpoint);

  SaveLoadScreen writer(programDir, Limits());
  for (int slot : {0, 11}) ASSERT_EQ(writer.WriteSaveFile(slot), S_OK);
  ASSERT_TRUE(std::filesystem::exists(programDir + "save/save01.dat"));
  ASSERT_TRUE(std::filesystem::exists(programDir + "save/save12.dat"));
  const Bytes first = ReadBytes(SavePath(0));
  ASSERT_EQ(writer.WriteSaveFile(0), S_OK);
  const Bytes second = ReadBytes(SavePath(0));
  // A new key and filler every time: the stored headers differ.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(Bytes(first.begin(), first.begin() + 1024), Bytes(second.begin(), second.begin() + 1024));
  // Every save also writes the settings record.
  EXPECT_TRUE(std::filesystem::exists(programDir + kSystemDataPath));

  SaveLoadScreen reader(programDir, Limits());
  ASSERT_EQ(reader.ReadAllSaveFiles(), S_OK);
  for (int slot : {0, 11}) {
    SCOPED_TRACE(slot);
    const SaveSlotRecord& r = reader.records[slot];
    EXPECT_EQ(reader.broken[slot], 0);
    EXPECT_NE(reader.thumbnails[slot], nullptr);
    EXPECT_EQ(r.chapterIndex, 3);
    EXPECT_EQ(Bytes(r.current, r.current + kSaveSnapshotSize), current);
    EXPECT_EQ(Bytes(r.checkpoint, r.checkpoint + kSaveSnapshotSize), saved);
    EXPECT_TRUE(SameTime(r.saveTime, kSaveTime));
  }
  for (int slot = 1; slot < 11; ++slot) EXPECT_EQ(reader.thumbnails[slot], nullptr) << slot;
}

// A header byte changed anywhere (key included) breaks the slot; a changed
// thumbnail byte only damages the picture.
TEST_F(SaveScreenTest, ChangedHeaderByteBreaksTheSlotAndAThumbnailByteOnlyThePicture) {
  MakeSave(0, 2);
  const Bytes good = ReadBytes(SavePath(0));
  ASSERT_GT(good.size(), 1100u);
  struct Case {
    std::size_t offset;
    bool broken;
  };
  const Case cases[] = {{0, true}, {2, true}, {16, true}, {500, true}, {1008, true}, {1023, true},
                        {1024, false}, {1100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Bytes damaged = good;
    damaged[c.offset] ^= 0x40;
    WriteBytes(SavePath(0), damaged);
    SaveLoadScreen screen(programDir, Limits());
    EXPECT_EQ(screen.ReadSaveFile(0), c.broken ? E_FAIL : S_OK);
    EXPECT_EQ(screen.broken[0], c.broken ? 1 : 0);
    EXPECT_EQ(screen.thumbnails[0] == nullptr, c.broken);
  }
}

// A damaged, truncated or out-of-range file is broken and never loaded; a
// header without a thumbnail is a used slot without a picture.
TEST_F(SaveScreenTest, DamagedFilesAreBrokenAndNeverLoaded) {
  MakeSave(1, 2);
  const Bytes good = ReadBytes(SavePath(1));
  const std::string size = std::to_string(script.size());
  struct Case {
    const char* name;
    std::string options;   // mksave options of the file, or "" for a cut of the good one
    long long truncateTo;  // -1 keeps the whole file
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"one byte", "", 1},
      {"1023 bytes", "", 1023},
      {"chapter 0", "--chapter 0", -1},
      {"chapter 8", "--chapter 8", -1},
      {"script offset at the image end", "--set script-offset=" + size, -1},
      {"character in slot 0", "--set slot0=1", -1},
      {"character 44", "--set slot2=44", -1},
      {"negative character", "--set slot6=-1", -1},
      {"background 30", "--set background=30", -1},
      {"picture 34", "--set picture=34", -1},
      {"background animation 34", "--set background-effect=34", -1},
      {"music 14", "--set music=14", -1},
      {"layout 8", "--set layout-pattern=8", -1},
      {"screen fade 2", "--set screen-fade=2", -1},
      {"tint 3", "--set tint=3", -1},
      {"window lines 65536", "--set window-lines=65536", -1},
      {"window mode -1", "--set window-mode=-1", -1},
      {"checkpoint valid 2", "--checkpoint valid=2", -1},
      {"valid checkpoint with music 14", "--checkpoint valid=1 --checkpoint music=14", -1},
      {"valid checkpoint past the image", "--checkpoint valid=1 --checkpoint script-offset=" + size, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.options.empty()) {
      WriteBytes(SavePath(0), Bytes(good.begin(), good.begin() + c.truncateTo));
    } else {
      ASSERT_EQ(RunMksave("save --out " + SavePath(0) + " --chapter 2 --set script-offset=" +
                          std::to_string(chapterOffsets[2]) + " " + c.options),
                0);
    }
    SaveLoadScreen screen(programDir, Limits());
    screen.ReadAllSaveFiles();
    EXPECT_EQ(screen.broken[0], 1);
    EXPECT_EQ(screen.thumbnails[0], nullptr);
    EXPECT_EQ(screen.broken[1], 0);  // the good neighbour is read as ever
    EXPECT_NE(screen.thumbnails[1], nullptr);
    // Never loaded: the live state stays.
    chapterIndex = 5;
    stageState = StageState{};
    screen.selectedSlot = 0;
    for (int action : {1, 2}) {
      screen.slotAction = action;
      screen.LoadGame();
      EXPECT_EQ(chapterIndex, 5);
      EXPECT_EQ(SnapshotOf(stageState), SnapshotOf(StageState{}));
    }
  }

  // Exactly the header: used, drawn without a texture.
  MakeSave(0, 2, "--no-thumbnail");
  ASSERT_EQ(ReadBytes(SavePath(0)).size(), 1024u);
  SaveLoadScreen screen(programDir, Limits());
  EXPECT_EQ(screen.ReadSaveFile(0), S_OK);
  ASSERT_NE(screen.thumbnails[0], nullptr);
  EXPECT_EQ(screen.thumbnails[0]->texture, nullptr);
  EXPECT_EQ(screen.broken[0], 0);

  // The first and the last chapter are good.
  for (int chapter : {1, kChapters}) {
    MakeSave(0, chapter);
    EXPECT_EQ(screen.ReadSaveFile(0), S_OK) << "chapter " << chapter;
  }

  // A save over a broken slot makes it a used one.
  WriteBytes(SavePath(0), Bytes(good.begin(), good.begin() + 1000));
  SaveLoadScreen over(programDir, Limits());
  over.ReadAllSaveFiles();
  ASSERT_EQ(over.broken[0], 1);
  chapterIndex = 2;
  stageState = SampleStage(chapterOffsets[2]);
  ASSERT_EQ(over.WriteSaveFile(0), S_OK);
  EXPECT_EQ(over.broken[0], 0);
  EXPECT_NE(over.thumbnails[0], nullptr);
}

TEST_F(SaveScreenTest, LoadRestoresTheSavedPositionOrTheCheckpoint) {
  chapterIndex = 4;
  stageState = SampleStage(chapterOffsets[4]);
  checkpoint = Checkpoint{};
  checkpoint.scriptOffset = chapterOffsets[4] - 3;
  checkpoint.valid = 1;
  checkpoint.background = 11;
  checkpoint.music = 2;
  checkpoint.letterboxTop = -512;
  checkpoint.letterboxBottom = 800;
  const Bytes current = SnapshotOf(stageState);
  const Bytes saved = SnapshotOf(checkpoint);
  {
    SaveLoadScreen writer(programDir, Limits());
    ASSERT_EQ(writer.WriteSaveFile(6), S_OK);
  }
  for (int action : {1, 2}) {
    SCOPED_TRACE(action);
    chapterIndex = 1;
    stageState = StageState{};
    checkpoint = Checkpoint{};
    SaveLoadScreen screen(programDir, Limits());
    screen.ReadAllSaveFiles();
    screen.selectedSlot = 6;
    screen.slotAction = action;
    EXPECT_EQ(screen.LoadGame(), 0);
    EXPECT_EQ(chapterIndex, 4);
    // The checkpoint comes back as the checkpoint either way.
    EXPECT_EQ(SnapshotOf(checkpoint), saved);
    if (action == 1) {
      EXPECT_EQ(SnapshotOf(stageState), current);
    } else {
      // The game goes on at the checkpoint, uncovered: the checkpoint's
      // valid flag in the cover's place is not taken for a black cover.
      StageState uncovered = stageState;
      uncovered.screenFade = 1;
      EXPECT_EQ(SnapshotOf(uncovered), saved);
      EXPECT_EQ(stageState.scriptOffset, chapterOffsets[4] - 3);
      EXPECT_EQ(stageState.screenFade, -1);
    }
  }
  // A record index past the twelve records loads nothing.
  chapterIndex = 1;
  SaveLoadScreen screen(programDir, Limits());
  screen.ReadAllSaveFiles();
  screen.page = 2;
  screen.selectedSlot = 6;
  screen.slotAction = 1;
  screen.LoadGame();
  EXPECT_EQ(chapterIndex, 1);
}

// The engine and mksave write the same bytes from the same fields and seed.
TEST_F(SaveScreenTest, MksaveWritesTheEnginesBytes) {
  OpenScreen(SceneEnterSaveLoad);
  ASSERT_NE(screen->defaultThumbnail, nullptr);
  const std::string thumbnail = programDir + "default.jpg";
  WriteBytes(thumbnail, Bytes(screen->defaultThumbnail, screen->defaultThumbnail + screen->defaultThumbnailSize));

  OverrideLocalTime(&kSaveTime);
  chapterIndex = 6;
  stageState = SampleStage(chapterOffsets[6]);
  checkpoint = Checkpoint{};
  checkpoint.scriptOffset = chapterOffsets[6];
  checkpoint.valid = 1;
  checkpoint.picture = 4;
  SeedRandom(4242);
  ASSERT_EQ(screen->WriteSaveFile(2), S_OK);

  const std::string mksaveFile = programDir + "mksave.dat";
  const StageState& s = stageState;
  std::string options = "save --out " + mksaveFile + " --seed 4242 --chapter 6 --date 2025-03-08 --time 09:05:07.250" +
                        " --thumbnail " + thumbnail + " --checkpoint script-offset=" +
                        std::to_string(chapterOffsets[6]) + " --checkpoint valid=1 --checkpoint picture=4" +
                        " --checkpoint letterbox-top=0 --checkpoint letterbox-bottom=0";
  const std::pair<const char*, long long> fields[] = {
      {"script-offset", s.scriptOffset}, {"slot1", s.slotCharacter[1]},     {"slot3", s.slotCharacter[3]},
      {"slot6", s.slotCharacter[6]},     {"background", s.background},      {"layout-pattern", s.layoutPattern},
      {"screen-fade", s.screenFade},     {"window-lines", s.windowLines},   {"window-mode", s.windowMode},
      {"background-effect", s.backgroundEffect}, {"music", s.music},        {"music-volume", s.musicVolume},
      {"picture", s.picture},            {"picture-x", s.pictureX},         {"picture-y", s.pictureY},
      {"background-zoom", s.backgroundZoom}, {"background-x", s.backgroundX}, {"background-y", s.backgroundY},
      {"act-progress", s.actProgress},   {"tint", s.tint},                  {"letterbox-top", s.letterboxTop},
      {"letterbox-bottom", s.letterboxBottom}};
  for (const auto& [name, value] : fields) options += std::string(" --set ") + name + "=" + std::to_string(value);
  ASSERT_EQ(RunMksave(options), 0);
  EXPECT_EQ(ReadBytes(mksaveFile), ReadBytes(SavePath(2)));
  // mksave reads the engine's file as valid.
  EXPECT_EQ(RunMksave("print-save " + SavePath(2) + " --image-size " + std::to_string(script.size())), 0);
}

// mksave names a script position by its source line through the compiler's
// map: the demo's chapter 2, line 5.
TEST_F(SaveScreenTest, MksaveTakesTheScriptOffsetOfASourceLineFromTheMap) {
  std::ifstream map(LUMO_DEMO_MAP);
  ASSERT_TRUE(map) << LUMO_DEMO_MAP;
  // The line of chapter 2's third command, and that command's offset.
  std::uint32_t imageSize = 0, expected = 0;
  int entry = -1, commands = 0, atLine = 0;
  for (std::string record; map >> record;) {
    if (record == "image") map >> imageSize;
    if (record == "script") map >> entry;
    if (record == "command" && entry == 2 && ++commands == 3) {
      int opcode = 0;
      map >> expected >> opcode >> atLine;
    }
    map.ignore(1 << 20, '\n');
  }
  ASSERT_NE(expected, 0u);

  const std::string path = SavePath(0);
  const std::string at = " --at 2:" + std::to_string(atLine);
  ASSERT_EQ(RunMksave("save --out " + path + " --map " + LUMO_DEMO_MAP + at), 0);
  EXPECT_EQ(RunMksave("print-save " + path + " --map " + LUMO_DEMO_MAP), 0);
  SaveRecordLimits limits;
  limits.scriptSize = imageSize;
  SaveLoadScreen screen(programDir, limits);
  ASSERT_EQ(screen.ReadSaveFile(0), S_OK);
  StageState read;
  ReadStageSnapshot(screen.records[0].current, read);
  EXPECT_EQ(screen.records[0].chapterIndex, 2);
  EXPECT_EQ(read.scriptOffset, expected);
  // A line without a command is refused, and nothing is written.
  EXPECT_EQ(RunMksave("save --out " + programDir + "none.dat --map " + LUMO_DEMO_MAP + " --at 2:999"), 2);
  EXPECT_FALSE(std::filesystem::exists(programDir + "none.dat"));
}

// A write that fails at any step keeps the old save and the settings record
// and leaves no temporary file.
TEST_F(SaveScreenTest, FailedWriteKeepsTheOldFiles) {
  MakeSave(0, 2);
  ResetSettings();
  bgmLevel = 3;
  ASSERT_EQ(SaveSystemData(programDir), S_OK);
  const Bytes oldSave = ReadBytes(SavePath(0));
  const Bytes oldRecord = ReadBytes(programDir + kSystemDataPath);

  struct Case {
    const char* name;
    FileStep step;
    int nth;  // fail the nth such step
  };
  const Case cases[] = {{"open", FileStep::OpenForWriting, 1}, {"header", FileStep::Write, 1},
                        {"thumbnail", FileStep::Write, 2},     {"fsync", FileStep::Sync, 1},
                        {"rename", FileStep::Rename, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int seen = 0;
    // A screenshot (the screen deletes it when it goes): two writes, the
    // header and the picture.
    WriteBytes(ScreenshotPath(), Bytes(3000, 0x5A));
    SetFileFaultHook([&](FileStep step, const std::string&) { return step == c.step && ++seen == c.nth; });
    chapterIndex = 5;
    bgmLevel = 9;
    SaveLoadScreen screen(programDir, Limits());
    screen.ReadAllSaveFiles();
    const SaveSlotRecord before = screen.records[0];
    EXPECT_EQ(screen.WriteSaveFile(0), E_FAIL);
    SetFileFaultHook(nullptr);
    EXPECT_EQ(ReadBytes(SavePath(0)), oldSave);
    EXPECT_EQ(ReadBytes(programDir + kSystemDataPath), oldRecord);
    EXPECT_FALSE(std::filesystem::exists(SavePath(0) + ".tmp"));
    EXPECT_EQ(std::memcmp(&before, &screen.records[0], sizeof before), 0);
    EXPECT_NE(screen.thumbnails[0], nullptr);
  }

  // The settings record goes through the same write.
  for (const Case& c : cases) {
    if (c.nth != 1) continue;
    SCOPED_TRACE(std::string("settings ") + c.name);
    int seen = 0;
    SetFileFaultHook([&](FileStep step, const std::string&) { return step == c.step && ++seen == c.nth; });
    EXPECT_EQ(SaveSystemData(programDir), E_FAIL);
    SetFileFaultHook(nullptr);
    EXPECT_EQ(ReadBytes(programDir + kSystemDataPath), oldRecord);
    EXPECT_FALSE(std::filesystem::exists(programDir + kSystemDataPath + std::string(".tmp")));
  }

  // A missing save folder is made.
  std::filesystem::remove_all(programDir + "save");
  SaveLoadScreen screen(programDir, Limits());
  EXPECT_EQ(screen.WriteSaveFile(4), S_OK);
  EXPECT_EQ(screen.broken[4], 0);
  EXPECT_NE(screen.thumbnails[4], nullptr);
}

}  // namespace
