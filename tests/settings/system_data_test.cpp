/*
 * Checks the 1024-byte system record by writing it, reading it back and damaging it on disk, then
 * comparing the settings globals, the in-memory image and the message boxes shown. The fixture
 * gives a test its own folder and default globals; SaveSettings stores a record and puts the
 * defaults back, so whatever differs afterwards came from the load. Descramble opens the stored
 * bytes and Field picks integers out of them, which checks the layout apart from the program's own
 * reader. Other tests exchange records with the mksave tool, or let the scene manager read one at
 * start-up.
 */
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/application_object.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_manager.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"

namespace {

constexpr char kDamaged[] = "システムデータが壊れています。";

using Bytes = std::vector<std::uint8_t>;

// One snapshot of the seven settings globals. Current, Apply and the constants below all rely on
// this member order; the record itself keeps unlock first, ahead of the text options.
struct Settings {
  std::int32_t a, b, c, bgm, se, wait, unlock;
  bool operator==(const Settings&) const = default;
};
Settings Current() { return {textOptionA, textOptionB, textOptionC, bgmLevel, seLevel, textWaitLevel, unlockLevel}; }
const Settings kDefaults{1, 1, 0, 8, 8, 0, 0};
// Differs from kDefaults in all seven members, so a field that was not stored or not loaded shows
// up in a comparison. The 10 and the -3 are also the ends of what the program accepts.
const Settings kChanged{0, 0, 1, 3, 10, -3, 7};

void Apply(const Settings& s) {
  textOptionA = s.a;
  textOptionB = s.b;
  textOptionC = s.c;
  bgmLevel = s.bgm;
  seLevel = s.se;
  textWaitLevel = s.wait;
  unlockLevel = s.unlock;
}

// Copies four bytes in the machine's own byte order; memcpy avoids reading an int through a byte
// pointer. The caller keeps offset + 4 within the record.
std::int32_t Field(const Bytes& plain, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, plain.data() + offset, 4);
  return value;
}

// GoogleTest builds a new fixture for each test, so the backend's message box count starts afresh,
// while the settings and the graphics device are globals that SetUp and TearDown must reset.
class SystemDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running in parallel out of each other's folders.
    // The closing slash matters, since paths are made by plain appending.
    programDir = (std::filesystem::temp_directory_path() /
                  ("lumo-settings-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                     .string() +
                 "/";
    std::filesystem::remove_all(programDir);
    std::filesystem::create_directories(programDir + "save");
    recordPath = programDir + "save/system.dat";
    ResetGraphicsDevice();
    ResetSettings();
    InitCrc16Table();
    // A fixed seed makes the keys and filler of written records repeat from run to run.
    SeedRandom(1234);
  }
  void TearDown() override {
    // Only a test that created the Direct3D object has one to release, and that happens before the
    // reset of the device that holds the pointer.
    if (GetGraphicsDevice().direct3D != nullptr) GetGraphicsDevice().direct3D->Release();
    ResetGraphicsDevice();
    ResetSettings();
    std::filesystem::remove_all(programDir);
  }

  // A missing file gives an empty vector, which the size checks in the tests then catch.
  Bytes ReadRecord() const {
    std::ifstream in(recordPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteRecord(const Bytes& bytes) const {
    // Truncating matters when a short record replaces a full one: no old tail may remain. The
    // stream closes on return, so a load that follows sees all the bytes.
    std::ofstream out(recordPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The stored record descrambled by the file's own rule.
  static Bytes Descramble(Bytes stored) {
    // The last 16 bytes are the key and stay as stored; byte i is XORed with key byte i mod 16, so
    // byte 35 uses stored[1011]. Applying it twice gives the input back. The record must have its
    // full 1024 bytes.
    for (std::size_t i = 0; i < 1008; ++i) stored[i] ^= stored[1008 + (i & 15)];
    return stored;
  }

  // A record of the given settings, written by the program.
  void SaveSettings(const Settings& s) {
    Apply(s);
    // Entries 0 and 51 are the first and last of the gallery, so a wrong entry size or start
    // offset shows at one end.
    galleryEntries[0] = {1, 1, 1};
    galleryEntries[51] = {0, 1, 2};
    // A failed ASSERT here leaves only this helper, not the calling test, and then the globals
    // keep the applied values.
    ASSERT_EQ(SaveSystemData(programDir), S_OK);
    ResetSettings();
  }

  HeadlessBackend backend;
  std::string programDir;
  std::string recordPath;
};

TEST(Crc16Test, IsCrc16Genibus) {
  InitCrc16Table();
  const char* check = "123456789";
  EXPECT_EQ(ComputeCrc16(reinterpret_cast<const std::uint8_t*>(check), 9), 0xD64E);
  // Entry 1 is the polynomial itself: 0x0100 shifted left seven times is 0x8000, and the eighth
  // shift drops that bit and XORs in 0x1021.
  EXPECT_EQ(crcTable[1], 0x1021);
  EXPECT_EQ(crcTable[255], 0x1EF0);
}

TEST_F(SystemDataTest, WithoutARecordTheDefaultsStay) {
  std::filesystem::remove_all(programDir + "save");
  // An absent record is reported by E_FAIL alone, with no message box; a damaged one gives S_OK
  // and a box.
  EXPECT_EQ(LoadSystemData(programDir), E_FAIL);
  EXPECT_EQ(Current(), kDefaults);
  for (const GalleryEntry& entry : galleryEntries) EXPECT_EQ(entry.unlocked, 0);
  EXPECT_EQ(GetGraphicsDevice().displayMode, 0);
  EXPECT_EQ(backend.MessageBoxCount(), 0u);
}

// A record that is no regular file is as absent as a missing one, and never
// waited for (a named pipe without a writer).
TEST_F(SystemDataTest, RecordThatIsNoRegularFileIsAbsent) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a named pipe", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
      {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
  };
  for (const Case& c : cases) {
    // Clears the previous case's object, as none of the three can be made over an existing path.
    // For the link it removes the link itself, not /dev/zero.
    std::filesystem::remove_all(recordPath);
    c.make(recordPath);
    ResetSettings();
    EXPECT_EQ(LoadSystemData(programDir), E_FAIL) << c.name;
    EXPECT_EQ(Current(), kDefaults) << c.name;
    EXPECT_EQ(backend.MessageBoxCount(), 0u) << c.name;
  }
}

TEST_F(SystemDataTest, WrittenRecordReadsBackAndEveryWriteIsNew) {
  SaveSettings(kChanged);
  const Bytes first = ReadRecord();
  SaveSettings(kChanged);
  const Bytes second = ReadRecord();
  ASSERT_EQ(first.size(), 1024u);
  ASSERT_EQ(second.size(), 1024u);
  EXPECT_NE(first, second);  // new key and filler

  // The stored layout: scrambled with its own key, the CRC over bytes 2..1023.
  for (const Bytes& stored : {first, second}) {
    const Bytes plain = Descramble(stored);
    std::uint16_t crc = 0;
    std::memcpy(&crc, plain.data(), 2);
    EXPECT_EQ(crc, ComputeCrc16(plain.data() + 2));
    // The key is stored in the clear, so it can be checked directly. With no key byte zero, the
    // XOR changes each byte it covers.
    for (std::size_t i = 1008; i < 1024; ++i) {
      EXPECT_GE(plain[i], 17);
      EXPECT_LE(plain[i], 254);
    }
    const std::int32_t expected[] = {1, kChanged.unlock, kChanged.a, kChanged.b, kChanged.c,
                                     kChanged.bgm, kChanged.se, kChanged.wait, 0};
    // Field f lies at 4 + 4 * f: the text option a is f = 2, at offset 12.
    for (std::size_t f = 0; f < std::size(expected); ++f) EXPECT_EQ(Field(plain, 4 + 4 * f), expected[f]) << f;
    // 40 + 51 * 12 + 8 = 660, the last integer of the gallery, which ends at byte 664.
    EXPECT_EQ(Field(plain, 40 + 51 * 12 + 8), 2);  // gallery entry 51's atlas
  }

  // The older record goes back over the second one and still loads, because each record carries
  // its own key.
  WriteRecord(first);
  EXPECT_EQ(LoadSystemData(programDir), S_OK);
  EXPECT_EQ(Current(), kChanged);
  EXPECT_EQ(galleryEntries[0].isNew, 1);
  EXPECT_EQ(galleryEntries[51].atlas, 2);
  EXPECT_EQ(backend.MessageBoxCount(), 0u);
}

// mksave codes the record with the program's own code: each side reads back
// what the other wrote, and a seed makes mksave's file reproducible.
struct ToolRun {
  // The wait status from pclose, not an exit code: 0 means a normal exit with code 0. It stays -1
  // if the pipe could not be opened.
  int status = -1;
  std::string output;
};
ToolRun RunMksave(const std::string& arguments) {
  ToolRun run;
  // The line goes through the shell, so a path with spaces would split into several arguments.
  // Standard error is merged into the output the tests compare.
  std::FILE* pipe = popen((std::string(LUMO_MKSAVE) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  run.status = pclose(pipe);
  return run;
}

enum class Side { Program, Mksave };

TEST_F(SystemDataTest, ProgramAndMksaveReadWhatTheOtherWrote) {
  SystemData expected = DefaultSystemData();
  expected.unlockLevel = kChanged.unlock;
  expected.textOptionA = kChanged.a;
  expected.textOptionB = kChanged.b;
  expected.textOptionC = kChanged.c;
  expected.bgmLevel = kChanged.bgm;
  expected.seLevel = kChanged.se;
  expected.textWaitLevel = kChanged.wait;
  expected.gallery[49] = {1, 1, 2};
  // Spells out the values of kChanged, and --unlock 49 has to yield the same entry {1, 1, 2} as
  // set above; a change to one needs a change to the others.
  const std::string options = "--unlock-level 7 --text-option-a 0 --text-option-b 0 --text-option-c 1 --bgm-level 3"
                              " --se-level 10 --text-wait-level -3 --unlock 49";

  const struct {
    Side writer;
    Side reader;
  } cases[] = {
      {Side::Program, Side::Mksave},
      {Side::Mksave, Side::Program},
      {Side::Mksave, Side::Mksave},
      {Side::Program, Side::Program},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.writer == Side::Program ? "program" : "mksave") + " wrote, " +
                 (c.reader == Side::Program ? "program" : "mksave") + " read");
    // Without this, a writer that did nothing could pass on the record of the case before.
    std::filesystem::remove(recordPath);
    if (c.writer == Side::Program) {
      // SaveSettings is not used here, as it would also fill gallery entries 0 and 51, which the
      // expected data leaves at their defaults.
      Apply(kChanged);
      galleryEntries[49] = {1, 1, 2};
      ASSERT_EQ(SaveSystemData(programDir), S_OK);
    } else {
      ASSERT_EQ(RunMksave("system --out " + recordPath + " --seed 99 " + options).status, 0);
    }
    ResetSettings();
    InitCrc16Table();
    if (c.reader == Side::Program) {
      backend.ClearMessageBoxes();
      ASSERT_EQ(LoadSystemData(programDir), S_OK);
      EXPECT_EQ(backend.MessageBoxCount(), 0u);
      EXPECT_EQ(Current(), kChanged);
      EXPECT_EQ(galleryEntries[49].isNew, 1);
      EXPECT_EQ(galleryEntries[49].unlocked, 1);
      EXPECT_EQ(galleryEntries[49].atlas, 2);
      EXPECT_EQ(galleryEntries[48].unlocked, 0);
    } else {
      const ToolRun run = RunMksave("print " + recordPath);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, "check good\n" + DescribeSystemData(expected));
    }
  }

  const std::string again = programDir + "again.dat";
  const std::string other = programDir + "other.dat";
  ASSERT_EQ(RunMksave("system --out " + recordPath + " --seed 99 " + options).status, 0);
  ASSERT_EQ(RunMksave("system --out " + again + " --seed 99 " + options).status, 0);
  ASSERT_EQ(RunMksave("system --out " + other + " --seed 100 " + options).status, 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The same seed gives the same bytes, and seed 100 differs from seed 99 although the settings
  // are equal.
  EXPECT_EQ(read(again), read(recordPath));
  EXPECT_NE(read(other), read(recordPath));

  // mksave's check of a damaged record and of one of the wrong size.
  ASSERT_EQ(RunMksave("damage " + recordPath + " --offset 1010").status, 0);
  // Offset 1010 is key byte 2, so the damage reaches every sixteenth byte of the descrambled
  // record as well.
  ToolRun run = RunMksave("print " + recordPath);
  EXPECT_NE(run.status, 0);
  // Matches only the start of the output, since the tool may print more after a bad CRC; for a
  // wrong size, below, the one line is all of it.
  EXPECT_EQ(run.output.rfind("check bad CRC\n", 0), 0u) << run.output;
  WriteRecord(Bytes(1000));
  run = RunMksave("print " + recordPath);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.output, "check wrong size\n");
}

TEST_F(SystemDataTest, AnyChangedByteOrAShortRecordIsDamaged) {
  SaveSettings(kChanged);
  const Bytes good = ReadRecord();
  std::vector<Bytes> damaged;
  // Covers the stored CRC, the data and the key alike. A changed key byte alters itself and the 63
  // bytes it scrambles.
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes bytes = good;
    bytes[i] ^= 0x01;
    damaged.push_back(bytes);
  }
  damaged.push_back(Bytes(good.begin(), good.begin() + 1000));
  damaged.push_back(Bytes());
  for (const Bytes& bytes : damaged) {
    WriteRecord(bytes);
    ResetSettings();
    backend.ClearMessageBoxes();
    // S_OK even though the record is refused: the user is told once and the defaults stay in
    // force.
    ASSERT_EQ(LoadSystemData(programDir), S_OK);
    ASSERT_EQ(backend.MessageBoxCount(), 1u) << "record of " << bytes.size() << " bytes";
    ASSERT_EQ(backend.MessageBoxes()[0].text, kDamaged);
    ASSERT_EQ(backend.MessageBoxes()[0].caption, "ERROR");
    ASSERT_EQ(Current(), kDefaults);
    // Descramble reads up to byte 1023, so the short and the empty record are left out.
    if (bytes.size() == 1024) {
      // The image keeps the descrambled, wrong bytes.
      const Bytes plain = Descramble(bytes);
      ASSERT_EQ(std::memcmp(&systemData, plain.data(), 1024), 0);
    }
  }
}

// The image of a damaged record holds its wrong bytes; the next write stores
// the settings in force with the record's fixed fields, not those bytes.
TEST_F(SystemDataTest, WriteAfterADamagedReadStoresACleanRecord) {
  Bytes stored(1024);
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 7 + 3);
  WriteRecord(stored);
  ASSERT_EQ(LoadSystemData(programDir), S_OK);
  ASSERT_EQ(backend.MessageBoxCount(), 1u);
  ASSERT_EQ(SaveSystemData(programDir), S_OK);
  EXPECT_EQ(backend.MessageBoxCount(), 1u);
  const Bytes plain = Descramble(ReadRecord());
  EXPECT_EQ(plain[2], 0);
  EXPECT_EQ(plain[3], 0);
  const std::int32_t expected[] = {1, kDefaults.unlock, kDefaults.a, kDefaults.b, kDefaults.c,
                                   kDefaults.bgm, kDefaults.se, kDefaults.wait, 0};
  for (std::size_t f = 0; f < std::size(expected); ++f) EXPECT_EQ(Field(plain, 4 + 4 * f), expected[f]) << f;
  // 52 entries of 12 bytes fill bytes 40 to 663. They are zero because the refused record put
  // nothing into the gallery globals.
  for (std::size_t i = 40; i < 664; ++i) ASSERT_EQ(plain[i], 0) << "gallery byte " << i;
}

// While a source holds the player's settings aside, the record stores them
// in place of the six in force, which stay as they were; the other fields
// are stored as ever. Only the owner that installed the source removes it.
TEST_F(SystemDataTest, HeldSettingsAreStoredInPlaceOfTheForcedOnes) {
  // Differs from the held settings in all six shared fields, so the stored values tell which set
  // was written. The unlock level has no held counterpart and must be stored as 7 in each case.
  const Settings forced{1, 1, 0, 8, 8, 0, 7};
  const PlayerSettings held{0, 0, 1, 3, 10, -3};
  // Only the addresses of these two count, as the identities of an owner and a stranger.
  int owner = 0;
  int other = 0;
  const struct {
    const char* name;
    bool holds;            // what the source says
    const void* remover;   // who removes it before the write, or null
    bool storesHeld;
  } cases[] = {
      {"held", true, nullptr, true},
      {"nothing held", false, nullptr, false},
      {"removed by another owner", true, &other, true},
      {"removed", true, &owner, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool holds = c.holds;
    // The result says whether anything is held; when false, out is left untouched. The source
    // refers to the local held, so it must be removed before the test ends.
    InstallHeldSettingsSource(&owner, [&held, holds](PlayerSettings& out) {
      if (holds) out = held;
      return holds;
    });
    if (c.remover != nullptr) RemoveHeldSettingsSource(c.remover);
    Apply(forced);
    galleryEntries[3] = {1, 1, 2};
    ASSERT_EQ(SaveSystemData(programDir), S_OK);
    EXPECT_EQ(Current(), forced);
    const Bytes plain = Descramble(ReadRecord());
    const PlayerSettings stored{Field(plain, 12), Field(plain, 16), Field(plain, 20),
                                Field(plain, 24), Field(plain, 28), Field(plain, 32)};
    EXPECT_EQ(stored, (c.storesHeld ? held : PlayerSettings{1, 1, 0, 8, 8, 0}));
    EXPECT_EQ(Field(plain, 8), 7);
    EXPECT_EQ(Field(plain, 40 + 3 * 12 + 8), 2);  // gallery entry 3's atlas
  }
  RemoveHeldSettingsSource(&owner);
}

// A field outside what the program can set keeps its default; every value
// the player can set is taken, the ends of the ranges too (a muted volume,
// each position of the text wait slider).
TEST_F(SystemDataTest, FieldIsTakenOnlyWithinItsRange) {
  struct Case {
    std::size_t offset;
    std::int32_t value;
    std::int32_t* global;   // null for the display mode
    std::int32_t expected;  // the global after the read
  };
  // The accepted text waits are not one unbroken range: 6 is taken, yet 3 falls back to the
  // default 0.
  const Case cases[] = {
      {24, 11, &bgmLevel, 8},     {24, -1, &bgmLevel, 8},      {28, 11, &seLevel, 8},
      {32, 3, &textWaitLevel, 0}, {32, -4, &textWaitLevel, 0}, {36, 2, nullptr, 0},
      {24, 0, &bgmLevel, 0},      {28, 0, &seLevel, 0},        {32, 6, &textWaitLevel, 6},
      {32, 2, &textWaitLevel, 2}, {32, 1, &textWaitLevel, 1},  {32, -1, &textWaitLevel, -1},
      {32, -2, &textWaitLevel, -2},
  };
  SaveSettings(kChanged);
  const Bytes good = Descramble(ReadRecord());
  for (const Case& c : cases) {
    Bytes plain = good;
    std::memcpy(plain.data() + c.offset, &c.value, 4);
    // The CRC is made to fit the altered field, so the record counts as undamaged and only the
    // range check can turn the value down.
    const std::uint16_t crc = ComputeCrc16(plain.data() + 2);
    std::memcpy(plain.data(), &crc, 2);
    WriteRecord(Descramble(plain));  // scrambling is its own inverse
    // Puts the defaults in place first, so a refused volume of 11 leaves 8, not the 3 that was
    // saved earlier.
    ResetSettings();
    ASSERT_EQ(LoadSystemData(programDir), S_OK);
    EXPECT_EQ(backend.MessageBoxCount(), 0u);
    if (c.global != nullptr) {
      EXPECT_EQ(*c.global, c.expected) << "offset " << c.offset << " value " << c.value;
    }
    EXPECT_EQ(GetGraphicsDevice().displayMode, 0);
    EXPECT_EQ(textOptionC, kChanged.c);  // the other fields are applied
    EXPECT_EQ(unlockLevel, kChanged.unlock);
  }
}

TEST_F(SystemDataTest, FailedWriteLeavesTheOldRecordWhole) {
  SaveSettings(kChanged);
  const Bytes old = ReadRecord();
  const SystemData image = systemData;
  // The temporary record cannot be created where a folder of its name is.
  std::filesystem::create_directory(recordPath + ".tmp");
  // Makes the settings in force differ from the stored ones, so a write that went through after
  // all would change the file.
  Apply(kDefaults);
  EXPECT_EQ(SaveSystemData(programDir), E_FAIL);
  EXPECT_EQ(ReadRecord(), old);
  // The image in memory must still match the old record too, not the settings that failed to be
  // written.
  EXPECT_EQ(std::memcmp(&image, &systemData, sizeof image), 0);
}

TEST_F(SystemDataTest, FirstWriteCreatesTheSaveFolder) {
  std::filesystem::remove_all(programDir + "save");
  SaveSettings(kChanged);
  EXPECT_EQ(ReadRecord().size(), 1024u);
  EXPECT_EQ(LoadSystemData(programDir), S_OK);
  EXPECT_EQ(Current(), kChanged);
}

// At start-up the scene manager reads the record; a stored full-screen mode
// switches the display before the first frame.
TEST_F(SystemDataTest, StoredFullScreenModeSwitchesAtStartUp) {
  ResetKeyboardInput();
  ResetMouseInput();
  CreateApplication(nullptr);
  ASSERT_NE(application->window, nullptr);
  // Must be set before the scene manager is built, because its constructor looks for the record
  // there.
  application->exeDir = programDir;

  GetGraphicsDevice().displayMode = 1;
  SaveSettings(kChanged);  // its read-back switches nothing: the mode is in force
  // Back to a window, so that the full-screen mode seen later can only come from the record.
  GetGraphicsDevice().SetFullScreen(application->window, 0);
  ASSERT_EQ(backend.DisplayMode(), 0);

  auto* manager = new SceneManager();
  EXPECT_EQ(GetGraphicsDevice().displayMode, 1);
  EXPECT_EQ(backend.DisplayMode(), 1);
  EXPECT_EQ(Current(), kChanged);
  delete manager;
  delete application;
  // The global would otherwise point at the deleted object when later tests run.
  application = nullptr;
  ResetKeyboardInput();
  ResetMouseInput();
}

}  // namespace
