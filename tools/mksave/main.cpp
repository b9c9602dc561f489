// mksave: writes settings records (save/system.dat) from field values, prints
// one, or damages one byte of one, for fixtures and for inspecting a record.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/system_record.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char kUsage[] =
    "usage: mksave system --out FILE [--seed N] [field options]\n"
    "       mksave print FILE\n"
    "       mksave damage FILE --offset N [--xor BYTE]\n"
    "\n"
    "system   writes a settings record (1024 bytes) from field values; the key and\n"
    "         filler come from --seed (default 1), so the same options give the same file.\n"
    "  --unlock-level N      7 enables the title's music-room item (default 0)\n"
    "  --text-option-a N     1 auto mode (default 1)\n"
    "  --text-option-b N     0 skips the script's sound clips (default 1)\n"
    "  --text-option-c N     0 voices hide the message window (default 0)\n"
    "  --bgm-level N         music volume level 0..10 (default 8)\n"
    "  --se-level N          effect volume level 0..10 (default 8)\n"
    "  --text-wait-level N   6, 2, 1, 0, -1, -2 or -3 (default 0)\n"
    "  --display-mode N      0 windowed, 1 full screen (default 0)\n"
    "  --unlock N            unlock gallery picture N (0..51), marked new; repeatable\n"
    "  --unlock-all          unlock every gallery picture\n"
    "print    shows the fields of a record and whether its check passes (exit 1 if not)\n"
    "damage   XORs the byte at --offset with --xor (hex, default ff) in place\n"
    "--help   shows this text\n";

int ShowUsage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "mksave: %s\n\n", problem.c_str());
  std::fputs(kUsage, problem.empty() ? stdout : stderr);
  return problem.empty() ? 0 : 2;
}

bool ParseInt(const std::string& text, int base, long long low, long long high, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, base);
  return *end == '\0' && *value >= low && *value <= high;
}

bool ReadFile(const std::string& path, Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// Gallery picture n unlocked and new, in the atlas that holds its thumbnail.
void UnlockGalleryPicture(SystemData* record, int n) { record->gallery[n] = GalleryEntry{1, 1, n < 48 ? 1 : 2}; }

const std::uint16_t* CrcTable() {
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
  std::uint32_t state = seed;
  EncodeSystemData(record, CrcTable(), [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  });
  const std::uint8_t* bytes = RecordBytes(record);
  return Bytes(bytes, bytes + kSystemDataSize);
}

int WriteSystem(const std::vector<std::string>& args) {
  SystemData record = DefaultSystemData();
  std::string out;
  long long seed = 1;
  struct FieldOption {
    const char* name;
    std::int32_t* field;
  };
  const FieldOption fields[] = {
      {"--unlock-level", &record.unlockLevel},   {"--text-option-a", &record.textOptionA},
      {"--text-option-b", &record.textOptionB},  {"--text-option-c", &record.textOptionC},
      {"--bgm-level", &record.bgmLevel},         {"--se-level", &record.seLevel},
      {"--text-wait-level", &record.textWaitLevel}, {"--display-mode", &record.displayMode},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--unlock-all") {
      for (int n = 0; n < kGalleryEntryCount; ++n) UnlockGalleryPicture(&record, n);
      continue;
    }
    if (i + 1 >= args.size()) return ShowUsage(option + " needs a value");
    const std::string& value = args[++i];
    long long number = 0;
    if (option == "--out") {
      out = value;
    } else if (option == "--seed") {
      if (!ParseInt(value, 0, 0, 0xFFFFFFFFll, &number)) return ShowUsage("bad --seed");
      seed = number;
    } else if (option == "--unlock") {
      if (!ParseInt(value, 10, 0, kGalleryEntryCount - 1, &number)) return ShowUsage("--unlock takes 0..51");
      UnlockGalleryPicture(&record, static_cast<int>(number));
    } else {
      bool known = false;
      for (const FieldOption& f : fields) {
        if (option != f.name) continue;
        // Any 32-bit value is written as given: fixtures of out-of-range
        // fields are made this way too.
        if (!ParseInt(value, 10, INT32_MIN, INT32_MAX, &number)) return ShowUsage("bad value for " + option);
        *f.field = static_cast<std::int32_t>(number);
        known = true;
      }
      if (!known) return ShowUsage("unknown option " + option);
    }
  }
  if (out.empty()) return ShowUsage("--out is required");
  if (!WriteFile(out, EncodeRecord(record, static_cast<std::uint32_t>(seed)))) {
    std::fprintf(stderr, "mksave: %s: cannot be written\n", out.c_str());
    return 1;
  }
  return 0;
}

int Print(const std::vector<std::string>& args) {
  if (args.size() != 1) return ShowUsage("print takes one file");
  Bytes bytes;
  if (!ReadFile(args[0], &bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be read\n", args[0].c_str());
    return 1;
  }
  if (bytes.size() != kSystemDataSize) {
    std::printf("check wrong size\n");
    return 1;
  }
  SystemData record;
  std::memcpy(&record, bytes.data(), kSystemDataSize);
  const bool good = OpenSystemData(record, CrcTable());
  std::printf("check %s\n", good ? "good" : "bad CRC");
  std::fputs(DescribeSystemData(record).c_str(), stdout);
  return good ? 0 : 1;
}

int Damage(const std::vector<std::string>& args) {
  std::string path;
  long long offset = -1;
  long long mask = 0xFF;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--offset" && i + 1 < args.size()) {
      if (!ParseInt(args[++i], 0, 0, 0x7FFFFFFF, &offset)) return ShowUsage("bad --offset");
    } else if (args[i] == "--xor" && i + 1 < args.size()) {
      if (!ParseInt(args[++i], 16, 1, 0xFF, &mask)) return ShowUsage("--xor takes a hex byte 01..ff");
    } else if (path.empty() && args[i].rfind("--", 0) != 0) {
      path = args[i];
    } else {
      return ShowUsage("unexpected " + args[i]);
    }
  }
  if (path.empty() || offset < 0) return ShowUsage("damage needs a file and --offset");
  Bytes bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be read\n", path.c_str());
    return 1;
  }
  if (static_cast<std::size_t>(offset) >= bytes.size()) {
    std::fprintf(stderr, "mksave: offset %lld is past the end (%zu bytes)\n", offset, bytes.size());
    return 1;
  }
  bytes[static_cast<std::size_t>(offset)] ^= static_cast<std::uint8_t>(mask);
  if (!WriteFile(path, bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be written\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return ShowUsage("no command");
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return ShowUsage("");
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "system") return WriteSystem(args);
  if (command == "print") return Print(args);
  if (command == "damage") return Damage(args);
  return ShowUsage("unknown command " + command);
}
