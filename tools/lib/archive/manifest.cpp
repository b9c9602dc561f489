/*
 * Turns manifest text into a checked Manifest, stopping at the first error. ParseManifest cuts
 * each line into words and hands them to Parser, which fills the archives and source tables
 * statement by statement; checks that need the whole text, such as gaps and the kinds that sources
 * point at, wait for Finish. An archive statement must come before its entries, since it sizes the
 * slots they fill, while source statements may stand anywhere because their range check uses the
 * fixed entry counts. Unfilled places are marked in the data itself: kind Missing for an entry,
 * archive 0 for a source row.
 */
#include "manifest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

const char* EntryKindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Stub: return "stub";
    case EntryKind::Plain: return "plain";
    case EntryKind::Picture: return "picture";
    case EntryKind::Seven: return "seven";
    case EntryKind::Five: return "five";
    case EntryKind::Missing: break;
  }
  return "missing";
}

EntryKind EntryKindFromName(const std::string& name) {
  // The word "missing" is not in this list but gives the same result as an unknown word, so
  // callers can treat Missing as a failed lookup. A kind added to the enum must be added here too,
  // or its name is not recognised.
  for (EntryKind kind : {EntryKind::Stub, EntryKind::Plain, EntryKind::Picture, EntryKind::Seven, EntryKind::Five}) {
    if (name == EntryKindName(kind)) return kind;
  }
  return EntryKind::Missing;
}

std::vector<std::string> LineWords(const std::string& line) {
  // Without a '#', find gives npos and substr keeps the whole line. The cut is made wherever the
  // '#' stands, so `a#b.png` yields only `a`; as blanks split words, a file name can hold neither.
  std::istringstream words(line.substr(0, line.find('#')));
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  return w;
}

int EntryKindFileCount(EntryKind kind) {
  switch (kind) {
    case EntryKind::Plain:
    case EntryKind::Picture: return 1;
    case EntryKind::Seven: return kSevenPieces;
    case EntryKind::Five: return kFivePieces;
    // A stub names no files, so its statement ends right after the kind word.
    default: return 0;
  }
}

namespace {

// Accepts a word only if all of it is a number up to and including limit; value is untouched on
// failure. A number too big for strtoull comes back as the largest unsigned long long, which is
// above the limits used here and so is refused as well.
bool ParseUnsigned(const std::string& word, int base, std::uint64_t limit, std::uint64_t* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, base);
  // strtoull takes a sign and would wrap "-1" to a huge number, so signs are refused by their
  // character. end stops at the first character that is no digit of the base, so "12a" fails in
  // base 10.
  if (*end != '\0' || word[0] == '-' || word[0] == '+' || v > limit) return false;
  *value = v;
  return true;
}

bool ParseSize(const std::string& word, int* width, int* height) {
  const std::size_t x = word.find('x');
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  // "640x480" splits at index 3 into 640 and 480. A second 'x', as in "1x2x3", stays in the height
  // part and fails there; a side left out is an empty word, which ParseUnsigned refuses. Each side
  // runs from 1 to 65536.
  if (x == std::string::npos || !ParseUnsigned(word.substr(0, x), 10, 65536, &w) ||
      !ParseUnsigned(word.substr(x + 1), 10, 65536, &h) || w == 0 || h == 0) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

bool IsSourceStatement(const std::string& word) {
  return word == "source" || word == "gallery" || word == "track" || word == "voice";
}

// Checks the archive and index first, then picks the row that the first two words name, then
// stores into it. w needs at least one word, since even the message for a wrong word count reads
// w[0]. Voices return early because they are a growing list, not a table with fixed rows.
std::string AddSourceStatement(const std::vector<std::string>& w, int line, SourceTables* tables) {
  if (w.size() != 4) return "expected: " + w[0] + " <" + (w[0] == "source" ? "name" : "number") + "> <archive> <index>";
  SourceEntry source;
  source.line = line;
  std::uint64_t archive = 0;
  if (!ParseUnsigned(w[2], 10, kArchiveCount, &archive) || archive < 1) {
    return "archive number '" + w[2] + "' is not 1..6";
  }
  source.archive = static_cast<int>(archive);
  // Taken from the fixed counts rather than the parsed entries, so a source may come before its
  // archive statement. The row keeps the 1-based archive number, hence the minus one here and in
  // CheckSource.
  const std::uint32_t entries = kArchiveEntryCounts[archive - 1];
  std::uint64_t index = 0;
  if (!ParseUnsigned(w[3], 10, 0xFFFFFFFFu, &index) || index >= entries) {
    return "DATA" + w[2] + " has entries 0.." + std::to_string(entries - 1) + ", not '" + w[3] + "'";
  }
  source.entry = static_cast<std::uint32_t>(index);
  SourceEntry* row = nullptr;
  if (w[0] == "source") {
    for (int n = 0; n < kContentSourceCount; ++n) {
      if (w[1] == kContentSourceNames[n]) row = &tables->named[n];
    }
    if (row == nullptr) return "unknown source '" + w[1] + "'";
  } else if (w[0] == "voice") {
    std::uint64_t clip = 0;
    if (!ParseUnsigned(w[1], 10, 0xFFFF, &clip) || clip == 0) return "a clip id is 1..65535, not '" + w[1] + "'";
    // Clip ids are not row numbers, so a repeat can only be found by searching the list.
    for (const VoiceSource& voice : tables->galleryVoices) {
      if (voice.clip == clip) return "voice " + w[1] + " is already given at line " + std::to_string(voice.source.line);
    }
    if (tables->galleryVoices.size() >= static_cast<std::size_t>(kMaxGalleryVoiceSources)) {
      return "more than " + std::to_string(kMaxGalleryVoiceSources) + " voice clips";
    }
    tables->galleryVoices.push_back(VoiceSource{static_cast<std::uint32_t>(clip), source});
    return "";
  } else if (w[0] == "gallery" || w[0] == "track") {
    const bool gallery = w[0] == "gallery";
    const std::uint64_t count = gallery ? kGalleryPictureSourceCount : kMusicTrackSourceCount;
    std::uint64_t n = 0;
    // The limit is inclusive, so count - 1 passes and count fails; this keeps n inside the array
    // picked below.
    if (!ParseUnsigned(w[1], 10, count - 1, &n)) {
      return "a " + w[0] + " number is 0.." + std::to_string(count - 1) + ", not '" + w[1] + "'";
    }
    row = gallery ? &tables->galleryPictures[n] : &tables->musicTracks[n];
  } else {
    return "unknown statement '" + w[0] + "'";
  }
  // Valid archive numbers start at 1, so a non-zero archive means an earlier statement filled this
  // row.
  if (row->archive != 0) return w[0] + " " + w[1] + " is already given at line " + std::to_string(row->line);
  *row = source;
  return "";
}

namespace {

// Holds the state of one parse. The source name is kept by reference and the manifest and error as
// plain pointers, so all three must outlive the parser; ParseManifest uses it within a single
// call.
class Parser {
 public:
  Parser(const std::string& sourceName, Manifest* manifest, std::string* error)
      : sourceName_(sourceName), manifest_(manifest), error_(error) {}

  // words must not be empty, because words[0] is read at once; ParseManifest skips blank and
  // comment-only lines. The number is kept so that Fail can name the line without each check
  // passing it on.
  bool ParseLine(int number, const std::vector<std::string>& words) {
    line_ = number;
    if (words[0] == "archive") return ParseArchive(words);
    if (words[0] == "entry") return ParseEntry(words);
    if (IsSourceStatement(words[0])) return ParseSource(words);
    return Fail("unknown statement '" + words[0] + "'");
  }

  // Must run after the last line. Archives and entries are confirmed before the sources, because
  // CheckSource indexes into the entries and compares their kinds, which works only once each
  // archive has its slots.
  bool Finish() {
    // A gap has no line to point at, so these messages carry the source name alone.
    line_ = 0;
    for (int a = 0; a < kArchiveCount; ++a) {
      const ManifestArchive& archive = manifest_->archives[a];
      if (!archive.declared) return Fail("DATA" + std::to_string(a + 1) + " has no archive statement");
      for (std::size_t e = 0; e < archive.entries.size(); ++e) {
        if (archive.entries[e].kind == EntryKind::Missing) {
          return Fail("DATA" + std::to_string(a + 1) + " entry " + std::to_string(e) + " is not given");
        }
      }
    }
    return FinishSources();
  }

 private:
  // Always returns false, so a check can report and stop in one return statement.
  bool Fail(const std::string& message) {
    *error_ = line_ > 0 ? sourceName_ + ":" + std::to_string(line_) + ": " + message : sourceName_ + ": " + message;
    return false;
  }

  // Gives the 0-based array index: "1" becomes 0 and "6" becomes 5. Messages keep the 1-based
  // word.
  bool ParseArchiveNumber(const std::string& word, int* archive) {
    std::uint64_t value = 0;
    if (!ParseUnsigned(word, 10, kArchiveCount, &value) || value < 1) {
      return Fail("archive number '" + word + "' is not 1..6");
    }
    *archive = static_cast<int>(value) - 1;
    return true;
  }

  bool ParseArchive(const std::vector<std::string>& w) {
    if (w.size() != 9 || w[2] != "key" || w[7] != "xor") {
      return Fail("expected: archive <1..6> key <b0> <b1> <b2> <b3> xor <all|N>");
    }
    int a = 0;
    if (!ParseArchiveNumber(w[1], &a)) return false;
    ManifestArchive& archive = manifest_->archives[a];
    if (archive.declared) return Fail("DATA" + w[1] + " is declared twice");
    for (int i = 0; i < 4; ++i) {
      std::uint64_t byte = 0;
      // Key bytes are read in base 16 with or without a prefix, so "10" means 16.
      if (!ParseUnsigned(w[3 + i], 16, 0xFF, &byte)) return Fail("key byte '" + w[3 + i] + "' is not hex 00..ff");
      // A zero byte would leave every fourth byte of the archive in clear.
      if (byte == 0) return Fail("key bytes must be non-zero");
      archive.key[i] = static_cast<std::uint8_t>(byte);
    }
    std::uint64_t count = 0;
    // 'all' is stored as 0, so a written 0 is refused below instead of quietly meaning the whole
    // entry.
    if (w[8] == "all") {
      archive.xorCount = 0;
    } else if (ParseUnsigned(w[8], 10, 0xFFFFFFFFu, &count) && count > 0) {
      archive.xorCount = static_cast<std::uint32_t>(count);
    } else {
      return Fail("xor must be 'all' or a positive byte count");
    }
    archive.declared = true;
    // Each new slot starts as Missing, which is how ParseEntry spots a repeat and Finish a gap.
    archive.entries.resize(kArchiveEntryCounts[a]);
    return true;
  }

  bool ParseEntry(const std::vector<std::string>& w) {
    if (w.size() < 4) return Fail("expected: entry <archive> <index> <kind> ...");
    int a = 0;
    if (!ParseArchiveNumber(w[1], &a)) return false;
    ManifestArchive& archive = manifest_->archives[a];
    if (!archive.declared) return Fail("entry of DATA" + w[1] + " before its archive statement");
    std::uint64_t index = 0;
    if (!ParseUnsigned(w[2], 10, 0xFFFFFFFFu, &index) || index >= archive.entries.size()) {
      return Fail("DATA" + w[1] + " has entries 0.." + std::to_string(archive.entries.size() - 1) + ", not '" + w[2] +
                  "'");
    }
    ManifestEntry& entry = archive.entries[index];
    if (entry.kind != EntryKind::Missing) {
      return Fail("DATA" + w[1] + " entry " + w[2] + " is already given at line " + std::to_string(entry.line));
    }
    const EntryKind kind = EntryKindFromName(w[3]);
    if (kind == EntryKind::Missing) return Fail("unknown entry kind '" + w[3] + "'");
    const std::size_t files = static_cast<std::size_t>(EntryKindFileCount(kind));
    // The index just past the file words. For a seven entry it is 4 + 7 = 11; with `size 640x480`
    // added the line has 13 words and end moves on to 13.
    std::size_t end = 4 + files;
    if (w.size() < end) {
      return Fail(std::string("a ") + EntryKindName(kind) + " entry names " + std::to_string(files) + " file(s)");
    }
    // Filled aside and copied into the slot only once the whole statement has passed, so a refused
    // line leaves the slot Missing.
    ManifestEntry parsed;
    parsed.kind = kind;
    parsed.line = line_;
    parsed.files.assign(w.begin() + 4, w.begin() + static_cast<std::ptrdiff_t>(end));
    for (const std::string& file : parsed.files) {
      if (file == "-" && kind != EntryKind::Seven && kind != EntryKind::Five) {
        return Fail("'-' (an empty piece) only stands for a piece of a seven or five entry");
      }
    }
    // For a stub or plain entry the size words are not consumed here, so they end in the
    // 'unexpected' error below.
    if (w.size() == end + 2 && w[end] == "size" && kind != EntryKind::Stub && kind != EntryKind::Plain) {
      if (!ParseSize(w[end + 1], &parsed.width, &parsed.height)) return Fail("size must be <W>x<H>");
      end += 2;
    }
    // Fewer words than end were refused above, so a mismatch means there is an extra word and
    // w[end] exists.
    if (w.size() != end) return Fail("unexpected '" + w[end] + "'");
    // a is 0-based, so this rule covers DATA2 to DATA6 and leaves entry 0 of DATA1 free to be any
    // kind.
    if (index == 0 && a > 0 && kind != EntryKind::Stub) {
      return Fail("entry 0 of DATA" + w[1] + " must be a stub");
    }
    entry = parsed;
    return true;
  }

  bool ParseSource(const std::vector<std::string>& w) {
    const std::string why = AddSourceStatement(w, line_, &manifest_->sources);
    return why.empty() || Fail(why);
  }

  // A source must name an entry its user can read: never a stub.
  bool CheckSource(const SourceEntry& source, EntryKind kind, const std::string& what) {
    // All lines have been read by now, so line_ is set back to the source's own statement for the
    // message. The entry index is in range because AddSourceStatement checked it against the same
    // count that sized the vector.
    line_ = source.line;
    const ManifestEntry& entry = manifest_->archives[source.archive - 1].entries[source.entry];
    if (entry.kind == kind) return true;
    return Fail(what + " must name a " + EntryKindName(kind) + " entry; DATA" + std::to_string(source.archive) +
                " entry " + std::to_string(source.entry) + " is " + EntryKindName(entry.kind));
  }

  template <std::size_t N>
  bool CheckTable(const std::array<SourceEntry, N>& rows, const char* statement, EntryKind kind) {
    std::size_t given = 0;
    // Each filled row adds 1. A sum of 0 means the table was left out, which is allowed; from 1
    // up, the loop below demands every row.
    for (const SourceEntry& row : rows) given += row.archive != 0;
    if (given == 0) return true;
    for (std::size_t n = 0; n < N; ++n) {
      if (rows[n].archive == 0) {
        line_ = 0;
        return Fail(std::string(statement) + " " + std::to_string(n) + " is not given (a table is given whole)");
      }
      if (!CheckSource(rows[n], kind, std::string(statement) + " " + std::to_string(n))) return false;
    }
    return true;
  }

  bool FinishSources() {
    const SourceTables& tables = manifest_->sources;
    std::size_t named = 0;
    for (const SourceEntry& row : tables.named) named += row.archive != 0;
    if (named != 0) {
      // Done here rather than through CheckTable because these rows are reported by name, and one
      // of them needs a seven entry where the others need a picture.
      for (int n = 0; n < kContentSourceCount; ++n) {
        const SourceEntry& row = tables.named[n];
        if (row.archive == 0) {
          line_ = 0;
          return Fail(std::string("source ") + kContentSourceNames[n] + " is not given (a table is given whole)");
        }
        const EntryKind kind = n == SourcePreviewCharacter ? EntryKind::Seven : EntryKind::Picture;
        if (!CheckSource(row, kind, std::string("source ") + kContentSourceNames[n])) return false;
      }
    }
    if (!CheckTable(tables.galleryPictures, "gallery", EntryKind::Picture) ||
        !CheckTable(tables.musicTracks, "track", EntryKind::Plain)) {
      return false;
    }
    // Voices have no whole-or-absent rule: an empty list passes, and each clip given is checked by
    // itself.
    for (const VoiceSource& voice : tables.galleryVoices) {
      if (!CheckSource(voice.source, EntryKind::Plain, "voice " + std::to_string(voice.clip))) return false;
    }
    return true;
  }

  const std::string& sourceName_;
  Manifest* manifest_;
  std::string* error_;
  int line_ = 0;
};

}  // namespace

// Starts from a fresh Manifest, so nothing of an earlier parse remains. A failure leaves it partly
// filled, so its content counts only when this returns true.
bool ParseManifest(const std::string& text, const std::string& sourceName, Manifest* manifest, std::string* error) {
  *manifest = Manifest{};
  Parser parser(sourceName, manifest, error);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so reported numbers match the lines of the text.
    ++number;
    const std::vector<std::string> w = LineWords(line);
    if (!w.empty() && !parser.ParseLine(number, w)) return false;
  }
  return parser.Finish();
}

bool LoadManifest(const std::string& path, Manifest* manifest, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseManifest(text.str(), path, manifest, error);
}

std::string ResolveInputPath(const std::string& inputDir, const std::string& file) {
  const std::filesystem::path path(file);
  // With inputDir `in`, `a.png` becomes `in/a.png`; with an empty inputDir it stays `a.png`,
  // relative to the working directory.
  if (path.is_absolute() || inputDir.empty()) return file;
  return (std::filesystem::path(inputDir) / path).string();
}
