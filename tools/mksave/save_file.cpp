/*
 * Writes, prints and shortens save files, which are a header record of fixed size followed by the
 * bytes of a thumbnail. Writing turns option texts into a live stage and a checkpoint, packs both
 * into the record, encodes it and appends the picture. Printing goes the other way and still shows
 * the fields when the CRC or a range check fails. One visitor lists the stage fields for both
 * directions, so the names that can be set are the names that are printed. The option tables point
 * into an options struct, which therefore has to outlive the parser using it.
 */
#include "save_file.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "canvas.h"
#include "core/save_record.h"
#include "image_file.h"
#include "options.h"
#include "scenario/stage_state.h"
#include "map_file.h"

namespace mksave {
namespace {

namespace options = lumo::options;
using Bytes = std::vector<std::uint8_t>;

bool ReadBytes(const std::string& path, Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // An empty file gives an empty vector and true; only a failed open gives false.
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream is closed before its state is read, so that an error while flushing the last bytes
  // is also reported.
  out.close();
  return static_cast<bool>(out);
}

const std::uint16_t* CrcTable() {
  // The vector is static, so the pointer handed out stays valid after the call.
  static const auto table = [] {
    std::vector<std::uint16_t> built(kCrc16TableSize);
    BuildCrc16Table(built.data());
    return built;
  }();
  return table.data();
}

// Calls field(name, value) for every snapshot field in stored order; the
// word at offset 40 is `cover` (screen-fade, or the checkpoint's valid).
template <typename State, typename Field>
void VisitFields(State& s, const char* cover, Field&& field) {
  // State may be const or not: Describe reads through this list and SetField writes through it. A
  // field added here can be set and printed at once, and the order here is the order of the
  // printed lines.
  field("script-offset", s.scriptOffset);
  // The name lives in a temporary string, so the callback must not keep the pointer after it
  // returns.
  for (int slot = 0; slot < 7; ++slot) field(("slot" + std::to_string(slot)).c_str(), s.slotCharacter[slot]);
  field("background", s.background);
  field("layout-pattern", s.layoutPattern);
  // The choice has to be made at compile time, because the two types name this word differently
  // and an ordinary if would have to compile both branches. Removing const lets a const StageState
  // from Describe match as well.
  if constexpr (std::is_same_v<std::remove_const_t<State>, StageState>) {
    field(cover, s.screenFade);
  } else {
    field(cover, s.valid);
  }
  field("window-lines", s.windowLines);
  field("window-mode", s.windowMode);
  field("background-effect", s.backgroundEffect);
  field("music", s.music);
  field("music-volume", s.musicVolume);
  field("picture", s.picture);
  field("picture-x", s.pictureX);
  field("picture-y", s.pictureY);
  field("background-zoom", s.backgroundZoom);
  field("background-x", s.backgroundX);
  field("background-y", s.backgroundY);
  field("act-progress", s.actProgress);
  field("tint", s.tint);
  field("letterbox-top", s.letterboxTop);
  field("letterbox-bottom", s.letterboxBottom);
}

// NAME=VALUE into the field of that name; the value is stored as the
// field's type holds it (out-of-range fixtures are made this way too).
template <typename State>
std::string SetField(State& state, const char* cover, const std::string& assignment) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) return "takes NAME=VALUE";
  const std::string name = assignment.substr(0, equals);
  long long value = 0;
  // The range joins the signed and the unsigned 32-bit numbers, so -1 and 4294967295 are both
  // accepted; in a signed 32-bit field they store the same bits.
  if (!options::ParseInteger(assignment.substr(equals + 1), 0, INT32_MIN, UINT32_MAX, &value)) {
    return "the value of " + name + " is not a 32-bit number";
  }
  bool found = false;
  // The visitor cannot stop early, so fields with another name simply return. `target` refers to
  // the member itself, and the assignment changes the state directly.
  VisitFields(state, cover, [&](const char* field, auto& target) {
    if (name != field) return;
    target = static_cast<std::remove_reference_t<decltype(target)>>(value);
    found = true;
  });
  return found ? std::string() : "no field " + name;
}

template <typename State>
void Describe(std::ostringstream& out, const char* prefix, const State& state, const char* cover) {
  // The cast prints a field as a number whatever its integer type, including one that a stream
  // would show as a character.
  VisitFields(state, cover, [&](const char* field, const auto& value) {
    out << prefix << field << ' ' << static_cast<long long>(value) << '\n';
  });
}

// "YYYY-MM-DD" and "hh:mm:ss[.mmm]"; the day of the week follows from the date.
bool ParseTime(const std::string& date, const std::string& clock, SystemTime* time) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  char tail = 0;
  // The extra %c catches text after the day: "2024-01-01" converts three items, while
  // "2024-01-01x" converts four and is refused.
  if (std::sscanf(date.c_str(), "%u-%u-%u%c", &year, &month, &day, &tail) != 3) return false;
  // Three items mean no milliseconds, which then stay 0, and four mean they were given. The digits
  // after the dot are a plain count, so ".5" is 5 ms and not half a second.
  const int fields = std::sscanf(clock.c_str(), "%u:%u:%u.%u%c", &hour, &minute, &second, &ms, &tail);
  if (fields != 3 && fields != 4) return false;
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(year)), std::chrono::month(month),
                                        std::chrono::day(day)};
  // ok() refuses days that the calendar lacks, such as 2023-02-29. The test has to come before the
  // weekday is worked out, which needs a valid date. `time` is untouched when the function fails.
  if (!ymd.ok() || year > 65535 || hour > 23 || minute > 59 || second > 59 || ms > 999) return false;
  time->year = static_cast<std::uint16_t>(year);
  time->month = static_cast<std::uint16_t>(month);
  time->day = static_cast<std::uint16_t>(day);
  // Sunday is 0, so 2024-01-01, a Monday, gives 1.
  time->dayOfWeek = static_cast<std::uint16_t>(std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding());
  time->hour = static_cast<std::uint16_t>(hour);
  time->minute = static_cast<std::uint16_t>(minute);
  time->second = static_cast<std::uint16_t>(second);
  time->milliseconds = static_cast<std::uint16_t>(ms);
  return true;
}

// A thumbnail of the save's layout: 256x256, a picture in the top-left
// 160x120 whose colour follows the chapter, the rest black.
bool DrawThumbnail(int chapter, const std::string& scratch, Bytes* jpeg) {
  namespace draw = lumo::draw;
  // Entry 0 is the colour for a chapter outside 1 to 7, which --chapter allows.
  static constexpr std::uint32_t kColours[8] = {0x404040, 0x3a5f9a, 0x9a3a4a, 0x3a9a5a, 0x9a7a3a,
                                                0x6a3a9a, 0x3a8a9a, 0x9a9a9a};
  draw::Canvas canvas(256, 256, draw::Colour{0, 0, 0, 1});
  const std::uint32_t colour = kColours[chapter >= 1 && chapter <= 7 ? chapter : 0];
  // The gradient ends at a quarter of the colour. The mask removes the bits that the division
  // moves from one channel into the next: 0x3A5F9A / 4 is 0x0E97E6, and masked it is 0x0E1726, a
  // quarter of each channel.
  canvas.FillRect(0, 0, 160, 120,
                  draw::LinearGradient({0, 0}, draw::Rgb(colour), {0, 120}, draw::Rgb(colour / 4 & 0x3F3F3F)));
  canvas.FillRoundRect(50, 30, 60, 60, 8, draw::Solid(draw::Rgb(0xFFFFFF, 0.6f)));
  try {
    // The JPEG is written to a path, so it takes a detour through a scratch file that is read back
    // and then removed.
    draw::WriteJpeg(scratch, canvas, 85);
  } catch (const std::exception&) {
    return false;
  }
  const bool read = ReadBytes(scratch, jpeg);
  std::filesystem::remove(scratch);
  return read;
}

// An empty string or list means that the option was not given. The default time is fixed instead
// of taken from the clock, so equal options keep giving equal files.
struct SaveOptions {
  std::string out;
  long long seed = 1;
  long long chapter = 1;
  std::string map;
  std::string at;
  std::string checkpointAt;
  std::string date = "2024-01-01";
  std::string clock = "12:00:00";
  std::string thumbnail;
  bool noThumbnail = false;
  std::vector<std::string> currentFields;
  std::vector<std::string> checkpointFields;
};

std::vector<options::Option> SaveOptionTable(SaveOptions& o) {
  // The assignments are only gathered here. WriteSaveCommand applies them after the map lookups,
  // wherever they stood on the command line.
  const auto collect = [](std::vector<std::string>* list) {
    return [list](const std::vector<std::string>& values) {
      list->push_back(values[0]);
      return std::string();
    };
  };
  return {
      {"--out", "FILE", "the save file to write", options::Store(&o.out)},
      {"--seed", "N", "the key and filler's seed (default 1)", options::StoreInt(&o.seed, 0, 0xFFFFFFFFll, 0)},
      {"--chapter", "N", "the chapter (default 1; written as given)", options::StoreInt(&o.chapter, INT32_MIN, INT32_MAX)},
      {"--map", "FILE", "the compiler's map file, for --at and --checkpoint-at", options::Store(&o.map)},
      {"--at", "CHAPTER:LINE", "the chapter and the script offset of the command on that\nsource line",
       options::Store(&o.at)},
      {"--set", "NAME=VALUE", "a field of the live stage (repeatable): script-offset,\n"
                              "slot0..slot6, background, layout-pattern, screen-fade,\n"
                              "window-lines, window-mode, background-effect, music,\n"
                              "music-volume, picture, picture-x, picture-y,\n"
                              "background-zoom, background-x, background-y,\n"
                              "act-progress, tint, letterbox-top, letterbox-bottom",
       collect(&o.currentFields)},
      {"--checkpoint", "NAME=VALUE", "a field of the checkpoint, the same names with valid in the\nplace of screen-fade",
       collect(&o.checkpointFields)},
      {"--checkpoint-at", "CHAPTER:LINE", "the checkpoint's script offset from the map; sets valid 1",
       options::Store(&o.checkpointAt)},
      {"--date", "YYYY-MM-DD", "the save's date (default 2024-01-01)", options::Store(&o.date)},
      {"--time", "hh:mm:ss[.ms]", "the save's time (default 12:00:00)", options::Store(&o.clock)},
      {"--thumbnail", "FILE", "the thumbnail's bytes as they are (default: a drawn 256x256 JPEG)",
       options::Store(&o.thumbnail)},
      {"--no-thumbnail", "", "the header alone (1024 bytes)", options::Set(&o.noThumbnail)},
  };
}

struct PrintOptions {
  std::vector<std::string> files;
  std::string map;
  // -1 means not given, which keeps 0 usable as a size.
  long long imageSize = -1;
};

std::vector<options::Option> PrintOptionTable(PrintOptions& o) {
  return {{"--map", "FILE", "the map of the script image the save belongs to (its size)", options::Store(&o.map)},
          {"--image-size", "N", "the script image's size in bytes", options::StoreInt(&o.imageSize, 0, 0xFFFFFFFFll, 0)}};
}

struct TruncateOptions {
  std::vector<std::string> files;
  // Here too -1 means not given, as cutting a file to 0 bytes is allowed.
  long long size = -1;
};

std::vector<options::Option> TruncateOptionTable(TruncateOptions& o) {
  return {{"--size", "N", "the bytes to keep", options::StoreInt(&o.size, 0, 0x7FFFFFFF, 0)}};
}

// "CHAPTER:LINE" with CHAPTER 1..7 and LINE from 1.
bool ParseScriptPosition(const std::string& text, int* chapter, int* line) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  // Both numbers go into locals first, so the outputs change only when the whole text is valid.
  long long c = 0, l = 0;
  if (!options::ParseInteger(text.substr(0, colon), 10, 1, 7, &c) ||
      !options::ParseInteger(text.substr(colon + 1), 10, 1, INT32_MAX, &l)) {
    return false;
  }
  *chapter = static_cast<int>(c);
  *line = static_cast<int>(l);
  return true;
}

// The compiler's map file; false with the problem in `error`.
bool ReadMap(const std::string& path, lumo::scc::ScriptMap* map, std::string* error) {
  Bytes text;
  if (!ReadBytes(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  // The parser's message does not have to name the file, as the path is put in front of it below.
  if (!lumo::scc::ReadScriptMap(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), map,
                                error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// The offset of the command at CHAPTER:LINE; "" or the problem.
std::string LookUp(const lumo::scc::ScriptMap& map, const std::string& at, int* chapter, std::uint32_t* offset) {
  int line = 0;
  if (!ParseScriptPosition(at, chapter, &line)) return at + " is not CHAPTER:LINE (chapter 1..7)";
  // The chapter is already stored at this point, even if the line turns out to have no command.
  // Callers use it only when the returned text is empty.
  if (!map.CommandAt(*chapter, line, offset)) {
    return "chapter " + std::to_string(*chapter) + " has no command on line " + std::to_string(line);
  }
  return std::string();
}

}  // namespace

std::string SaveCommandRows() {
  // These structs only give the option tables something to point to. Nothing is parsed into them;
  // the temporary parsers just format their rows.
  SaveOptions save;
  PrintOptions print;
  TruncateOptions truncate;
  return "save     writes a save file: the header from field values (key and filler from\n"
         "         --seed, so the same options give the same file), then the thumbnail.\n" +
         options::Parser("mksave", "", SaveOptionTable(save)).OptionRows(false) +
         "print-save  shows a save file's fields and whether it is valid (exit 1 if not):\n"
         "         its CRC, the range of its fields, its thumbnail.\n" +
         options::Parser("mksave", "", PrintOptionTable(print)).OptionRows(false) +
         "truncate shortens a file to --size bytes in place\n" +
         options::Parser("mksave", "", TruncateOptionTable(truncate)).OptionRows(false);
}

// Later steps override earlier ones: the map positions come first, then the single fields. After
// that both stages are packed, the record is encoded and the thumbnail is appended. The output
// file is opened last, so a refused option leaves an existing one as it was.
int WriteSaveCommand(const std::vector<std::string>& args, const std::string& help) {
  SaveOptions o;
  options::Parser parser("mksave", "", SaveOptionTable(o));
  parser.SetHelp(help);
  if (auto status = parser.Parse(args)) return *status;
  if (o.out.empty()) return parser.Fail("--out is required");
  if (o.noThumbnail && !o.thumbnail.empty()) return parser.Fail("--thumbnail and --no-thumbnail exclude each other");

  SaveSlotRecord record{};
  record.chapterIndex = static_cast<std::int32_t>(o.chapter);
  StageState current;
  Checkpoint saved;
  // The map is read only when a position needs it; --map alone has no effect.
  if (!o.at.empty() || !o.checkpointAt.empty()) {
    if (o.map.empty()) return parser.Fail("--at and --checkpoint-at need --map");
    lumo::scc::ScriptMap positions;
    std::string error;
    if (!ReadMap(o.map, &positions, &error)) return parser.Fail(error);
    if (!o.at.empty()) {
      int chapter = 0;
      if (std::string problem = LookUp(positions, o.at, &chapter, &current.scriptOffset); !problem.empty()) {
        return parser.Fail("--at: " + problem);
      }
      // The chapter from --at replaces the one from --chapter.
      record.chapterIndex = chapter;
    }
    if (!o.checkpointAt.empty()) {
      // This chapter serves the lookup only. The record's chapter still comes from --at or
      // --chapter.
      int chapter = 0;
      if (std::string problem = LookUp(positions, o.checkpointAt, &chapter, &saved.scriptOffset); !problem.empty()) {
        return parser.Fail("--checkpoint-at: " + problem);
      }
      // Set before the --checkpoint assignments are applied, so valid=0 can still switch it off.
      saved.valid = 1;
    }
  }
  // Applied after --at, so an explicit script-offset wins over the one found in the map.
  for (const std::string& field : o.currentFields) {
    if (std::string problem = SetField(current, "screen-fade", field); !problem.empty()) return parser.Fail("--set: " + problem);
  }
  for (const std::string& field : o.checkpointFields) {
    if (std::string problem = SetField(saved, "valid", field); !problem.empty()) return parser.Fail("--checkpoint: " + problem);
  }
  if (!ParseTime(o.date, o.clock, &record.saveTime)) return parser.Fail("--date or --time is not a valid time");
  // Both stages must be in the record before it is encoded, since encoding turns the record into
  // its stored form.
  WriteStageSnapshot(current, record.current);
  WriteStageSnapshot(saved, record.checkpoint);
  const std::int32_t chapter = record.chapterIndex;  // the record is scrambled below

  // The engine's generator: the C runtime's rand() seeded with --seed.
  std::uint32_t state = static_cast<std::uint32_t>(o.seed);
  // The lambda holds the state by reference, so successive draws continue one sequence. They range
  // from 0 to 32767.
  EncodeSaveSlotRecord(record, CrcTable(), [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  });

  Bytes file(RecordBytes(record), RecordBytes(record) + kSaveHeaderSize);
  Bytes thumbnail;
  // A given file is taken without looking at its content, so a save with a broken picture can be
  // made on purpose. Otherwise one is drawn unless --no-thumbnail was set. The scratch file lies
  // beside the output: save01.dat uses save01.dat.thumbnail.tmp.
  if (!o.thumbnail.empty()) {
    if (!ReadBytes(o.thumbnail, &thumbnail)) return parser.Fail(o.thumbnail + ": cannot be read");
  } else if (!o.noThumbnail && !DrawThumbnail(chapter, o.out + ".thumbnail.tmp", &thumbnail)) {
    std::fprintf(stderr, "mksave: the thumbnail cannot be drawn\n");
    return 1;
  }
  // With --no-thumbnail this adds nothing and the file is the header alone.
  file.insert(file.end(), thumbnail.begin(), thumbnail.end());
  if (!WriteBytes(o.out, file)) {
    std::fprintf(stderr, "mksave: %s: cannot be written\n", o.out.c_str());
    return 1;
  }
  return 0;
}

int PrintSaveCommand(const std::vector<std::string>& args, const std::string& help) {
  PrintOptions o;
  options::Parser parser("mksave", "", PrintOptionTable(o));
  parser.Positionals(&o.files).SetHelp(help);
  if (auto status = parser.Parse(args)) return *status;
  if (o.files.size() != 1) return parser.Fail("print-save takes one file");
  SaveRecordLimits limits;
  // The largest possible size stands for an unknown script image. offsetChecked remembers whether
  // a real size replaced it, so that the result can say so.
  limits.scriptSize = UINT32_MAX;
  bool offsetChecked = false;
  // When both options are given, the map's size is used and --image-size is ignored.
  if (!o.map.empty()) {
    lumo::scc::ScriptMap map;
    std::string error;
    if (!ReadMap(o.map, &map, &error)) return parser.Fail(error);
    limits.scriptSize = map.imageSize;
    offsetChecked = true;
  } else if (o.imageSize >= 0) {
    limits.scriptSize = static_cast<std::uint32_t>(o.imageSize);
    offsetChecked = true;
  }

  const std::string& path = o.files[0];
  Bytes bytes;
  if (!ReadBytes(path, &bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be read\n", path.c_str());
    return 1;
  }
  // Only the header is required. A file of exactly that size goes on and is shown with a thumbnail
  // of 0 bytes.
  if (bytes.size() < kSaveHeaderSize) {
    std::printf("check short header (%zu bytes)\n", bytes.size());
    return 1;
  }
  SaveSlotRecord record;
  std::memcpy(&record, bytes.data(), kSaveHeaderSize);
  const bool crc = OpenSaveSlotRecord(record, CrcTable());
  // The ranges are looked at only when the CRC is right, because the fields of a damaged record
  // would give misleading faults.
  const std::string fault = crc ? FindSaveRecordFault(record, limits) : std::string();
  if (!crc) {
    std::printf("check bad CRC\n");
  } else if (!fault.empty()) {
    std::printf("check out of range: %s\n", fault.c_str());
  } else {
    std::printf("check good%s\n", offsetChecked ? "" : " (script offset not checked: no --map or --image-size)");
  }
  // From here on the fields are printed whatever the verdict was, which helps to see what is wrong
  // with a file.
  StageState current;
  Checkpoint saved;
  ReadStageSnapshot(record.current, current);
  ReadStageSnapshot(record.checkpoint, saved);
  const SystemTime& t = record.saveTime;
  std::ostringstream out;
  out << "chapter " << record.chapterIndex << '\n';
  // Even with five digits in each of the eight numbers, as a damaged record may have, the line
  // takes 65 characters and fits.
  char time[96];
  std::snprintf(time, sizeof time, "time %04u-%02u-%02u %02u:%02u:%02u.%03u day-of-week %u\n", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.milliseconds, t.dayOfWeek);
  out << time;
  Describe(out, "current.", current, "screen-fade");
  Describe(out, "checkpoint.", saved, "valid");
  // This cannot wrap below zero, as files shorter than the header have already returned.
  const std::size_t pictureSize = bytes.size() - kSaveHeaderSize;
  // The length is tested first, so the three bytes are read only if they exist. FF D8 FF is how a
  // JPEG stream begins.
  const bool jpeg = pictureSize >= 3 && bytes[kSaveHeaderSize] == 0xFF && bytes[kSaveHeaderSize + 1] == 0xD8 &&
                    bytes[kSaveHeaderSize + 2] == 0xFF;
  out << "thumbnail " << pictureSize << " bytes" << (pictureSize == 0 ? "" : jpeg ? " jpeg" : " not a jpeg") << '\n';
  std::fputs(out.str().c_str(), stdout);
  // A bad CRC and a field out of range both give 1, so scripts can tell a good save without
  // reading the text.
  return crc && fault.empty() ? 0 : 1;
}

int TruncateCommand(const std::vector<std::string>& args, const std::string& help) {
  TruncateOptions o;
  options::Parser parser("mksave", "", TruncateOptionTable(o));
  parser.Positionals(&o.files).SetHelp(help);
  if (auto status = parser.Parse(args)) return *status;
  if (o.files.size() != 1 || o.size < 0) return parser.Fail("truncate needs a file and --size");
  Bytes bytes;
  if (!ReadBytes(o.files[0], &bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be read\n", o.files[0].c_str());
    return 1;
  }
  // A larger size is refused because resize would then pad the file with zeros. A size equal to
  // the length passes and writes the same bytes back.
  if (static_cast<std::size_t>(o.size) > bytes.size()) {
    std::fprintf(stderr, "mksave: --size %lld is past the end (%zu bytes)\n", o.size, bytes.size());
    return 1;
  }
  bytes.resize(static_cast<std::size_t>(o.size));
  // The file was read completely and closed before this, so it can be overwritten under its own
  // name.
  if (!WriteBytes(o.files[0], bytes)) {
    std::fprintf(stderr, "mksave: %s: cannot be written\n", o.files[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace mksave
