/*
 * Checks built archives against their content tables and collects each finding as an issue instead
 * of stopping at the first. For each archive, Linter compares the table's counts and scrambling
 * rule, reads the file, walks its entries in table order to test their placement, then unscrambles
 * each one and hands it to CheckEntry. That method branches by entry kind into picture, piece or
 * plain-data checks, which rely on the media, script and layout helpers. The screens' source
 * entries are checked last, from the tables alone. The issue list is the only state that changes
 * during a run.
 */
#include "content_lint.h"

#include <algorithm>
#include <filesystem>

#include "archive_format.h"
#include "content_layout.h"
#include "media_check.h"
#include "script_lint.h"

namespace {

constexpr std::uint32_t kBackgroundXorCount = 1024;
// Menu sounds longer than this are reported: a new play of a menu sound is
// dropped while it still plays, so they are meant to be short.
constexpr double kMenuSoundWarnSeconds = 0.5;

// Clearing the lowest set bit of a power of two leaves nothing: 512 & 511 is 0, while 384 & 383 is
// 256. Zero would pass that test too, so it is excluded first.
bool IsPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Serves a single run: Run moves the issue list out. The constructor arguments are held by
// reference and must outlive the object.
class Linter {
 public:
  Linter(const std::string& dataDir, const ContentTables& tables, const LintOptions& options)
      : dataDir_(dataDir), tables_(tables), options_(options) {}

  std::vector<LintIssue> Run() {
    for (int a = 0; a < kArchiveCount; ++a) CheckArchive(a);
    CheckSources();
    return std::move(issues_);
  }

 private:
  // Takes the archive index from 0 and stores the number from 1, so index 2 is shown as DATA3.
  // Passing -1 gives archive 0, which marks an issue of the content as a whole.
  void Report(LintCheck check, int a, int e, const std::string& message,
              LintSeverity severity = LintSeverity::Error) {
    issues_.push_back(LintIssue{severity, check, a + 1, e, message});
  }

  // The entries the screens take: complete once the content is, each of the
  // kind its user reads.
  void CheckSource(const SourceEntry& row, EntryKind kind, const std::string& what) {
    // Archive numbers in a source row count from 1, which leaves 0 free to mean that the row was
    // not filled in. Such a row is accepted as long as stubs are.
    if (row.archive == 0) {
      if (!options_.allowStubs) Report(LintCheck::Sources, -1, -1, what + " is not given");
      return;
    }
    const TableArchive& table = tables_[row.archive - 1];
    // The range test comes first, since the kind is read from the entry it guards.
    if (row.entry >= table.entries.size() || table.entries[row.entry].kind != kind) {
      Report(LintCheck::Sources, row.archive - 1, static_cast<int>(row.entry),
             what + " must name a " + EntryKindName(kind) + " entry");
    }
  }

  void CheckSources() {
    const SourceTables& sources = tables_.sources;
    for (int n = 0; n < kContentSourceCount; ++n) {
      CheckSource(sources.named[n], n == SourcePreviewCharacter ? EntryKind::Seven : EntryKind::Picture,
                  std::string("source ") + kContentSourceNames[n]);
    }
    for (std::size_t n = 0; n < sources.galleryPictures.size(); ++n) {
      CheckSource(sources.galleryPictures[n], EntryKind::Picture, "gallery " + std::to_string(n));
    }
    for (std::size_t n = 0; n < sources.musicTracks.size(); ++n) {
      CheckSource(sources.musicTracks[n], EntryKind::Plain, "track " + std::to_string(n));
    }
    for (const VoiceSource& voice : sources.galleryVoices) {
      CheckSource(voice.source, EntryKind::Plain, "voice " + std::to_string(voice.clip));
    }
    // An empty list gives the loop above nothing to report, so it needs a test of its own once the
    // content must be complete.
    if (sources.galleryVoices.empty() && !options_.allowStubs) {
      Report(LintCheck::Sources, -1, -1, "no gallery voice clip is given");
    }
  }

  void CheckArchive(int a) {
    const TableArchive& table = tables_[a];
    if (table.entries.size() != kArchiveEntryCounts[a]) {
      Report(LintCheck::Tables, a, -1,
             std::to_string(table.entries.size()) + " entries, not " + std::to_string(kArchiveEntryCounts[a]));
    }
    // Index 1 is DATA2, where just the first 1024 bytes of an entry are scrambled. A count of 0
    // stands for the whole entry, not for no scrambling.
    const std::uint32_t expectedXor = a == 1 ? kBackgroundXorCount : 0;
    if (table.xorCount != expectedXor) {
      Report(LintCheck::Tables, a, -1,
             "scrambles " + (table.xorCount == 0 ? std::string("whole entries") : std::to_string(table.xorCount)) +
                 ", not " + (expectedXor == 0 ? std::string("whole entries") : std::to_string(expectedXor)));
    }
    // XOR with a zero byte changes nothing. Each zero byte found adds its own issue.
    for (std::uint8_t byte : table.key) {
      if (byte == 0) Report(LintCheck::Tables, a, -1, "a key byte is zero");
    }

    const std::string path = (std::filesystem::path(dataDir_) / ("DATA" + std::to_string(a + 1) + ".BIN")).string();
    Bytes file;
    // Without the file no entry can be tested, so the archive ends here; a wrong size below is
    // only reported, and the entries that still lie inside the file are checked.
    if (!ReadFileBytes(path, &file)) {
      Report(LintCheck::FileSize, a, -1, path + " cannot be read");
      return;
    }
    if (file.size() != table.fileSize) {
      Report(LintCheck::FileSize, a, -1,
             "file of " + std::to_string(file.size()) + " bytes, the tables say " + std::to_string(table.fileSize));
    }

    // End of the furthest-reaching entry so far, where the next one may begin after padding. With
    // end at 100, offset 112 is right (12 bytes of padding), 96 overlaps, and 128 leaves a gap of
    // 28 bytes, which is too much.
    std::uint64_t end = 0;
    for (std::size_t e = 0; e < table.entries.size(); ++e) {
      const TableEntry& entry = table.entries[e];
      const int ei = static_cast<int>(e);
      const ArchiveIndex& index = entry.index;
      if (index.offset % kArchiveAlignment != 0) {
        Report(LintCheck::Layout, a, ei, "offset " + std::to_string(index.offset) + " is not a multiple of 16");
      } else if (index.offset < end) {
        // The overlap test has to precede the gap test: the subtraction there is unsigned and
        // would wrap to a huge gap for an offset below end.
        Report(LintCheck::Layout, a, ei, "overlaps the entry before it");
      } else if (index.offset - end >= kArchiveAlignment) {
        Report(LintCheck::Layout, a, ei, "starts " + std::to_string(index.offset - end) + " bytes after the entry before");
      } else if (index.offset <= file.size()) {
        // The enclosing condition keeps this loop inside the file, since the tables may give
        // offsets past the end of a short one.
        for (std::uint64_t i = end; i < index.offset; ++i) {
          if (file[i] != 0) {
            Report(LintCheck::Padding, a, ei, "padding before the entry is not zero");
            break;
          }
        }
      }
      // Taking the maximum keeps end from moving back when an entry lies inside an earlier one.
      // The sum is made in 64 bits so that a large offset plus size cannot wrap at 4 GiB.
      end = std::max<std::uint64_t>(end, static_cast<std::uint64_t>(index.offset) + index.size);
      if (index.size == 0) {
        Report(LintCheck::EmptyEntry, a, ei, "entry of size 0");
        continue;
      }
      Bytes plain;
      // Copies the entry out and undoes the scrambling, so the checks that follow see plain bytes.
      // It fails for an entry that reaches past the end of the file.
      if (!ExtractEntry(file, index, table.key.data(), table.xorCount, &plain)) {
        Report(LintCheck::FileSize, a, ei, "lies beyond the end of the file");
        continue;
      }
      CheckEntry(a, ei, entry, plain);
    }
  }

  // The kinds each place may hold.
  bool FitsPlace(int a, int e, EntryKind kind) const {
    // The archive index runs from 0 here: DATA1 has pictures in entries 0..14 and plain data after
    // them, DATA2 pictures, DATA3 seven-piece and DATA4 five-piece entries, DATA5 and DATA6 plain
    // data.
    if (kind == EntryKind::Stub) return true;
    if (e == 0 && a > 0) return false;
    switch (a) {
      case 0: return e <= 14 ? kind == EntryKind::Picture : kind == EntryKind::Plain;
      case 1: return kind == EntryKind::Picture;
      case 2: return kind == EntryKind::Seven;
      case 3: return kind == EntryKind::Five;
      default: return kind == EntryKind::Plain;
    }
  }

  void CheckEntry(int a, int e, const TableEntry& entry, const Bytes& plain) {
    // DATA1 is left out because its entry 0 is a real picture. In the other archives entry 0 must
    // be a stub, and it stays valid there when allowStubs is false.
    const bool stubPlace = a > 0 && e == 0;
    if (entry.kind == EntryKind::Stub || stubPlace) {
      if (entry.kind != EntryKind::Stub) {
        Report(LintCheck::Stub, a, e, std::string("entry 0 must be a stub, not ") + EntryKindName(entry.kind));
      } else if (plain.size() != kStubSize || std::any_of(plain.begin(), plain.end(), [](auto b) { return b != 0; })) {
        Report(LintCheck::Stub, a, e, "a stub is 16 zero bytes");
      } else if (!stubPlace && !options_.allowStubs) {
        Report(LintCheck::Stub, a, e, "still a stub");
      }
      // Leaves in every case, as neither a stub nor a wrong entry in a stub's place is decoded
      // further.
      return;
    }
    if (!FitsPlace(a, e, entry.kind)) {
      Report(LintCheck::Kind, a, e, std::string("a ") + EntryKindName(entry.kind) + " entry does not belong here");
      return;
    }
    switch (entry.kind) {
      case EntryKind::Picture: {
        PictureInfo info;
        // The size checks read info, so they run only after the picture has decoded with
        // power-of-two sides. The first compares it with the tables and the second with the
        // engine's layout; a picture that differs from both gives two issues.
        if (CheckPicture(a, e, plain.data(), plain.size(), "picture", &info)) {
          CheckSize(a, e, entry, info);
          CheckPlaceSize(a, e, 0, "picture", info);
        }
        break;
      }
      case EntryKind::Seven:
      case EntryKind::Five: CheckPieces(a, e, entry, plain); break;
      case EntryKind::Plain: CheckPlain(a, e, plain); break;
      default: break;
    }
  }

  // Returns true only for a picture that decodes and has usable sides, and reports the reason
  // itself otherwise. The text in `what` names the picture or texture in the message.
  bool CheckPicture(int a, int e, const std::uint8_t* data, std::size_t size, const std::string& what, PictureInfo* info) {
    std::string error;
    if (!DecodePicture(data, size, info, &error)) {
      Report(LintCheck::Picture, a, e, what + ": " + error);
      return false;
    }
    if (!IsPowerOfTwo(info->width) || !IsPowerOfTwo(info->height)) {
      Report(LintCheck::PictureSize, a, e,
             what + " of " + std::to_string(info->width) + "x" + std::to_string(info->height) +
                 ": sides must be powers of two");
      return false;
    }
    return true;
  }

  void CheckSize(int a, int e, const TableEntry& entry, const PictureInfo& info) {
    // A table width of 0 means that no size was recorded for the entry.
    if (entry.width == 0) return;
    if (info.width != static_cast<std::uint32_t>(entry.width) || info.height != static_cast<std::uint32_t>(entry.height)) {
      Report(LintCheck::PictureSize, a, e,
             std::to_string(info.width) + "x" + std::to_string(info.height) + ", expected " +
                 std::to_string(entry.width) + "x" + std::to_string(entry.height));
    }
  }

  // The size the engine draws texture `texture` of this place with.
  void CheckPlaceSize(int a, int e, int texture, const std::string& what, const PictureInfo& info) {
    if (!options_.engineLayout) return;
    // ExpectedPlace counts archives from 1, hence the + 1.
    const lumo::layout::PlaceRule place = lumo::layout::ExpectedPlace(a + 1, e);
    if (!place.known || texture >= place.textureCount) return;
    const lumo::layout::TextureRule& rule = place.textures[texture];
    const std::string size = std::to_string(info.width) + "x" + std::to_string(info.height);
    // A 2:1 rule has width 0, so 2048x1024 passes both branches and 1024x1024 is caught by this
    // one. A rule with width 0 and no shape accepts what CheckPicture let through.
    if (rule.twiceAsWide && info.width != 2 * info.height) {
      Report(LintCheck::PictureSize, a, e, what + " of " + size + ": the engine expects a picture twice as wide as high");
    } else if (rule.width != 0 && (info.width != static_cast<std::uint32_t>(rule.width) ||
                                   info.height != static_cast<std::uint32_t>(rule.height))) {
      Report(LintCheck::PictureSize, a, e,
             what + " of " + size + ": the engine expects " + std::to_string(rule.width) + "x" +
                 std::to_string(rule.height) + " here");
    }
  }

  // Which textures of a character or effect entry the engine uses at its place.
  void CheckPieceUse(int a, int e, const std::vector<bool>& present) {
    if (!options_.engineLayout) return;
    const lumo::layout::PlaceRule place = lumo::layout::ExpectedPlace(a + 1, e);
    if (!place.known) return;
    // Starts at 1 because CheckPieces reports a missing texture 0 itself, even with engineLayout
    // off. Optional textures match neither branch. For DATA4 entry 1 just texture 0 is a picture,
    // so a picture in any of textures 1..4 is reported.
    for (int t = 1; t < place.textureCount && t < static_cast<int>(present.size()); ++t) {
      const lumo::layout::TextureUse use = place.textures[t].use;
      const std::string what = "texture " + std::to_string(t);
      if (use == lumo::layout::TextureUse::Unused && present[static_cast<std::size_t>(t)]) {
        Report(LintCheck::Pieces, a, e, what + " is not used at this place: it must be an empty piece");
      } else if (use == lumo::layout::TextureUse::Required && !present[static_cast<std::size_t>(t)]) {
        Report(LintCheck::Pieces, a, e, what + " is empty, but the engine draws it at this place");
      }
    }
  }

  void CheckPieces(int a, int e, const TableEntry& entry, const Bytes& plain) {
    const bool seven = entry.kind == EntryKind::Seven;
    const int count = seven ? kSevenPieces : kFivePieces;
    // Pieces are stored in another order than the textures are numbered: `pieces` is indexed by
    // position in the file, `present` by texture.
    const int* fileOrder = seven ? kSevenFileOrder : kFiveFileOrder;
    std::vector<PieceSpan> pieces;
    std::string error;
    // The spans below are used as offsets into the entry, so nothing more can be read once the
    // header fails.
    if (!ParsePieceHeader(plain.data(), static_cast<std::uint32_t>(plain.size()), count, &pieces, &error)) {
      Report(LintCheck::Pieces, a, e, error);
      return;
    }
    std::vector<bool> present(static_cast<std::size_t>(count), false);
    for (int k = 0; k < count; ++k) {
      const int texture = fileOrder[k];
      const PieceSpan& piece = pieces[static_cast<std::size_t>(k)];
      const std::string what = "texture " + std::to_string(texture);
      if (piece.Size() == kEmptyPiece) {
        // The size alone marks a piece as empty. One with stray bytes is reported but still counts
        // as absent, so for texture 0 a second issue follows below.
        if (std::any_of(plain.begin() + piece.begin, plain.begin() + piece.end, [](auto b) { return b != 0; })) {
          Report(LintCheck::Pieces, a, e, what + ": an empty piece is 16 zero bytes");
        }
        continue;
      }
      if (piece.Size() == 0) {
        Report(LintCheck::Pieces, a, e, what + ": piece of 0 bytes (an empty piece is 16 zero bytes)");
        continue;
      }
      // Set before decoding, so that a damaged picture is reported as damaged and not as missing
      // too.
      present[static_cast<std::size_t>(texture)] = true;
      PictureInfo info;
      if (CheckPicture(a, e, plain.data() + piece.begin, piece.Size(), what, &info)) {
        // The size in the tables is that of texture 0; the others are measured against the
        // engine's layout alone.
        if (texture == 0) CheckSize(a, e, entry, info);
        CheckPlaceSize(a, e, texture, what, info);
      }
    }
    if (!present[0]) Report(LintCheck::Pieces, a, e, "texture 0 is empty");
    CheckPieceUse(a, e, present);
    if (seven) {
      // Mouth frames (textures 1..3) and eye frames (4..6) come as whole sets.
      for (int first : {1, 4}) {
        // Adds the three flags as 0 or 1. Textures 1 and 2 without 3 give 2, which is reported; 0
        // and 3 pass.
        const int n = present[first] + present[first + 1] + present[first + 2];
        if (n != 0 && n != 3) {
          Report(LintCheck::Pieces, a, e,
                 std::string(first == 1 ? "mouth" : "eye") + " frames: all three or none");
        }
      }
    }
  }

  // The place decides what plain data must be: DATA1 15..17 are font sets, DATA1 22 is the script
  // image, and anything else that gets here must be an Ogg Vorbis stream.
  void CheckPlain(int a, int e, const Bytes& plain) {
    if (a == 0 && e >= 15 && e <= 17) {
      if (plain.size() != kFontSetSize) {
        // The size is tested first so that the scan of glyph 0 has its 240 bytes to read.
        Report(LintCheck::FontSet, a, e, "font set of " + std::to_string(plain.size()) + " bytes, not 81360");
      } else if (std::any_of(plain.begin(), plain.begin() + kGlyphSize, [](auto b) { return b != 0; })) {
        Report(LintCheck::FontSet, a, e, "glyph 0 (the blank) is not empty");
      }
      return;
    }
    if (a == 0 && e == 22) {
      // The picture builder sees every DATA1 entry: it must take the script
      // image for no picture.
      if (DetectPictureFormat(plain.data(), plain.size()) != PictureFormat::None) {
        Report(LintCheck::Kind, a, e, "the script image starts like a picture");
      }
      // Script findings keep their own severity and are all filed under this entry.
      for (const ScriptIssue& issue : LintScript(plain, &tables_)) {
        Report(LintCheck::Script, a, e, issue.message, issue.warning ? LintSeverity::Warning : LintSeverity::Error);
      }
      return;
    }
    OggInfo info;
    std::string error;
    if (!DecodeOgg(plain.data(), plain.size(), &info, &error)) {
      Report(LintCheck::Ogg, a, e, error);
      return;
    }
    if (info.streams != 1) {
      Report(LintCheck::Ogg, a, e, std::to_string(info.streams) + " logical streams, not one");
    }
    // Index 4 is DATA5, and e < 13 keeps the lookup inside the loop table. Entry 1 loops from
    // sample 397312, so a stream of exactly that length has nothing left to loop and is reported;
    // one more sample passes.
    if (a == 4 && e < 13 && info.samples <= kBgmLoopTable[e]) {
      Report(LintCheck::MusicLength, a, e,
             std::to_string(info.samples) + " samples, not longer than its loop start " +
                 std::to_string(kBgmLoopTable[e]));
    }
    // The rate test guards the division. At 44100 Hz, 22050 samples are exactly 0.5 s and pass,
    // while 22051 bring the warning.
    if (a == 0 && info.rate > 0 && static_cast<double>(info.samples) / static_cast<double>(info.rate) > kMenuSoundWarnSeconds) {
      Report(LintCheck::Ogg, a, e, "menu sound longer than 0.5 s: a new play of it is dropped while it still plays",
             LintSeverity::Warning);
    }
  }

  const std::string& dataDir_;
  const ContentTables& tables_;
  const LintOptions& options_;
  std::vector<LintIssue> issues_;
};

}  // namespace

std::vector<LintIssue> LintContent(const std::string& dataDir, const ContentTables& tables, const LintOptions& options) {
  return Linter(dataDir, tables, options).Run();
}

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new check without a name. The final return serves values outside the enum.
const char* LintCheckName(LintCheck check) {
  switch (check) {
    case LintCheck::Tables: return "tables";
    case LintCheck::FileSize: return "file size";
    case LintCheck::Layout: return "layout";
    case LintCheck::Padding: return "padding";
    case LintCheck::EmptyEntry: return "empty entry";
    case LintCheck::Stub: return "stub";
    case LintCheck::Kind: return "kind";
    case LintCheck::Picture: return "picture";
    case LintCheck::PictureSize: return "picture size";
    case LintCheck::Pieces: return "pieces";
    case LintCheck::Ogg: return "ogg";
    case LintCheck::MusicLength: return "music length";
    case LintCheck::FontSet: return "font set";
    case LintCheck::Script: return "script";
    case LintCheck::Sources: return "sources";
  }
  return "?";
}

// Leaves out the parts that do not apply: a full line reads "error: DATA3 entry 5: pieces: texture
// 0 is empty", an issue of a whole archive drops the entry, and one of the whole content drops
// both.
std::string FormatIssue(const LintIssue& issue) {
  std::string text = issue.severity == LintSeverity::Error ? "error: " : "warning: ";
 if (issue.archive > 0) {
    text += "DATA" + std::to_string(issue.archive);
    if (issue.entry >= 0) text += " entry " + std::to_string(issue.entry);
    text += ": ";
  }
  text += std::string(LintCheckName(issue.check)) + ": " + issue.message;
  return text;
}
