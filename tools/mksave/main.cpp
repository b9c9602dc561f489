// mksave: writes settings records (save/system.dat) and save files
// (save/saveNN.dat) from field values, prints them, damages one byte of a
// file or truncates it, for fixtures and for inspecting a player's files.
#include <array>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/system_record.h"
#include "options.h"
#include "save_file.h"

namespace {

namespace options = lumo::options;

using Bytes = std::vector<std::uint8_t>;

// Only the head of the help text; the Commands constructor appends the option rows.
const char kSynopsis[] =
    "usage: mksave system --out FILE [--seed N] [field options]\n"
    "       mksave print FILE\n"
    "       mksave save --out FILE [--seed N] [--at CHAPTER:LINE --map FILE] [field options]\n"
    "       mksave print-save FILE [--map FILE | --image-size N]\n"
    "       mksave damage FILE --offset N [--xor BYTE]\n"
    "       mksave truncate FILE --size N\n"
    "\n";

bool ReadFile(const std::string& path, Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // assign replaces what the vector held. An empty file is a success with no bytes, so callers
  // check the size themselves.
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write that fails only at that point still shows in
  // the stream state tested below. A file that could not be opened also ends as false.
  out.close();
  return static_cast<bool>(out);
}

// Gallery picture n unlocked and new, in the atlas that holds its thumbnail.
void UnlockGalleryPicture(SystemData* record, int n) { record->gallery[n] = GalleryEntry{1, 1, n < 48 ? 1 : 2}; }

const std::uint16_t* CrcTable() {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid.
  static const auto table = [] {
    std::array<std::uint16_t, kCrc16TableSize> built{};
    BuildCrc16Table(built.data());
    return built;
  }();
  return table.data();
}

// The record in its stored form, its key and filler drawn from the C
// runtime's generator seeded with `seed`.
Bytes EncodeRecord(SystemData record, std::uint32_t seed) {
  // The generator gives bits 16 to 30 of its state, a number from 0 to 32767. Seed 1 leads to
  // state 2745024 and a first draw of 41. The record is a copy, so encoding it leaves the caller's
  // fields readable.
  std::uint32_t state = seed;
  EncodeSystemData(record, CrcTable(), [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  });
  // This points into the local record, so the bytes are copied out before the function returns.
  const std::uint8_t* bytes = RecordBytes(record);
  return Bytes(bytes, bytes + kSystemDataSize);
}

// The three commands' option tables; each command's parser shows the help of
// all three.
struct Commands {
  // The option tables keep pointers to these members, and some callbacks keep `this`. An instance
  // must therefore stay where it was built: a copy's parsers would still write into the original.
  // main makes one and passes it by reference.
  SystemData record = DefaultSystemData();
  std::string out;
  long long seed = 1;
  std::vector<std::string> files;
  std::string fullHelp;
  // -1 stands for an option not given; the option's own range starts at 0, so it cannot be typed
  // in.
  long long offset = -1;
  // The accepted range starts at 1 because XOR with 0 would leave the byte as it was.
  long long mask = 0xFF;
  options::Parser system{"mksave", "", SystemOptions()};
  options::Parser print{"mksave", "", {}};
  options::Parser damage{"mksave", "",
                         {{"--offset", "N", "the byte to change (decimal, or hex with 0x)",
                           options::StoreInt(&offset, 0, 0x7FFFFFFF, 0)},
                          {"--xor", "BYTE", "the mask, a hex byte 01..ff (default ff)",
                           options::StoreInt(&mask, 1, 0xFF, 16)}}};

  // The parsers exist before this body runs, so their option rows can be joined into one text and
  // that text handed back to all three.
  Commands() {
    print.Positionals(&files);
    damage.Positionals(&files);
    const std::string help =
        std::string(kSynopsis) +
        "system   writes a settings record (1024 bytes) from field values; the key and\n"
        "         filler come from --seed (default 1), so the same options give the same file.\n" +
        system.OptionRows(false) +
        "print    shows the fields of a record and whether its check passes (exit 1 if not)\n" +
        mksave::SaveCommandRows() + "damage   XORs the byte at --offset with --xor in place (any file)\n" +
        damage.OptionRows(false) + "--help   shows this text\n";
    // Kept for the commands in namespace mksave, which receive it as an argument.
    fullHelp = help;
    for (options::Parser* parser : {&system, &print, &damage}) parser->SetHelp(help);
  }

  std::vector<options::Option> SystemOptions() {
    // Ties an option's name and help to the field it fills, so a further plain number option takes
    // just one row below.
    struct Field {
      const char* name;
      const char* help;
      std::int32_t* field;
    };
    // Any 32-bit value is written as given: fixtures of out-of-range fields
    // are made this way too.
    const Field fields[] = {
        {"--unlock-level", "7 enables the title's music-room item (default 0)", &record.unlockLevel},
        {"--text-option-a", "1 auto mode (default 1)", &record.textOptionA},
        {"--text-option-b", "0 skips the script's sound clips (default 1)", &record.textOptionB},
        {"--text-option-c", "0 voices hide the message window (default 0)", &record.textOptionC},
        {"--bgm-level", "music volume level 0..10 (default 8)", &record.bgmLevel},
        {"--se-level", "effect volume level 0..10 (default 8)", &record.seLevel},
        {"--text-wait-level", "6, 2, 1, 0, -1, -2 or -3 (default 0)", &record.textWaitLevel},
        {"--display-mode", "0 windowed, 1 full screen (default 0)", &record.displayMode},
    };
    // The seed's range is exactly that of an unsigned 32-bit number, so the cast in WriteSystem
    // loses nothing.
    std::vector<options::Option> table = {
        {"--out", "FILE", "the record to write", options::Store(&out)},
        {"--seed", "N", "the key and filler's seed (default 1)", options::StoreInt(&seed, 0, 0xFFFFFFFFll, 0)}};
    for (const Field& f : fields) table.push_back({f.name, "N", f.help, options::StoreInt(f.field, INT32_MIN, INT32_MAX)});
    table.push_back({"--unlock", "N", "unlock gallery picture N (0..51), marked new; repeatable",
                     [this](const std::vector<std::string>& values) {
                       long long n = 0;
                       // The upper bound keeps the index inside the gallery array. A callback
                       // reports a problem by returning its text; an empty string means success.
                       if (!options::ParseInteger(values[0], 10, 0, kGalleryEntryCount - 1, &n))
                         return std::string("takes 0..51");
                       UnlockGalleryPicture(&record, static_cast<int>(n));
                       return std::string();
                     }});
    table.push_back({"--unlock-all", "", "unlock every gallery picture", [this](const std::vector<std::string>&) {
                       for (int n = 0; n < kGalleryEntryCount; ++n) UnlockGalleryPicture(&record, n);
                       return std::string();
                     }});
    return table;
  }
};

// A status from Parse ends the command with that exit code. Without one, the callbacks have
// already changed the default record, and it can be encoded as it stands.
int WriteSystem(Commands& commands, const std::vector<std::string>& args) {
  if (auto status = commands.system.Parse(args)) return *status;
  if (commands.out.empty()) return commands.system.Fail("--out is required");
  if (!WriteFile(commands.out, EncodeRecord(commands.record, static_cast<std::uint32_t>(commands.seed)))) {
    std::fprintf(stderr, "mksave: %s: cannot be written\n", commands.out.c_str());
    return 1;
  }
  return 0;
}

int Print(Commands& commands, const std::vector<std::string>& args) {
  if (auto status = commands.print.Parse(args)) return *status;
  if (commands.files.size() != 1) return commands.print.Fail("print takes one file");
  const std::string& path = commands.files[0];
  Bytes bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be read\n", path.c_str());
    return 1;
  }
  // The copy below fills a whole record, so shorter and longer files are both turned away first.
  if (bytes.size() != kSystemDataSize) {
    std::printf("check wrong size\n");
    return 1;
  }
  SystemData record;
  std::memcpy(&record, bytes.data(), kSystemDataSize);
  // The fields are printed whether or not the check passes, so a damaged file can still be
  // inspected; the exit code carries the verdict.
  const bool good = OpenSystemData(record, CrcTable());
  std::printf("check %s\n", good ? "good" : "bad CRC");
  std::fputs(DescribeSystemData(record).c_str(), stdout);
  return good ? 0 : 1;
}

int Damage(Commands& commands, const std::vector<std::string>& args) {
  if (auto status = commands.damage.Parse(args)) return *status;
  // An offset below 0 means that --offset was missing.
  if (commands.files.size() != 1 || commands.offset < 0) return commands.damage.Fail("damage needs a file and --offset");
  const std::string& path = commands.files[0];
  const long long offset = commands.offset;
  Bytes bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be read\n", path.c_str());
    return 1;
  }
  // The last byte that can be changed is at size - 1, so an empty file has no valid offset.
  if (static_cast<std::size_t>(offset) >= bytes.size()) {
    std::fprintf(stderr, "mksave: offset %lld is past the end (%zu bytes)\n", offset, bytes.size());
    return 1;
  }
  // The same call made twice restores the file: with mask FF, 5A becomes A5 and then 5A again.
  bytes[static_cast<std::size_t>(offset)] ^= static_cast<std::uint8_t>(commands.mask);
  if (!WriteFile(path, bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be written\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Commands commands;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return commands.system.Fail("no command");
  const std::string command = args[0];
  // The command word is removed so that the chosen parser sees only its own arguments.
  args.erase(args.begin());
  if (command == "system") return WriteSystem(commands, args);
  if (command == "print") return Print(commands, args);
  if (command == "damage") return Damage(commands, args);
  if (command == "save") return mksave::WriteSaveCommand(args, commands.fullHelp);
  if (command == "print-save") return mksave::PrintSaveCommand(args, commands.fullHelp);
  if (command == "truncate") return mksave::TruncateCommand(args, commands.fullHelp);
  // The system parser answers for the whole program, since its help covers all commands.
  // Dereferencing the result relies on Parse returning a status for a help option.
  if (command == "--help" || command == "-h") return *commands.system.Parse({command});
  return commands.system.Fail("unknown command " + command);
}
