/*
 * Turns a parsed manifest into scrambled archives in memory, then writes them to disk. PackContent
 * gets the plain bytes of each entry from BuildEntryBytes, has PackArchive join them, and records
 * the resulting index beside the kinds and sizes in the tables. WritePackedContent works from that
 * result alone, so input errors surface before any output is written. Messages gain context on the
 * way up: the path comes from the reading helpers, the archive, entry and manifest line from
 * PackContent.
 */
#include "packer.h"

#include <filesystem>

namespace {

bool ReadSource(const std::string& inputDir, const std::string& file, Bytes* bytes, std::string* error) {
  const std::string path = ResolveInputPath(inputDir, file);
  if (!ReadFileBytes(path, bytes)) {
    *error = path + ": cannot be read";
    return false;
  }
  if (bytes->empty()) {
    *error = path + ": is empty (no entry or piece may be empty)";
    return false;
  }
  return true;
}

bool ReadPicture(const std::string& inputDir, const std::string& file, Bytes* bytes, std::string* error) {
  if (!ReadSource(inputDir, file, bytes, error)) return false;
  if (DetectPictureFormat(bytes->data(), bytes->size()) == PictureFormat::None) {
    *error = ResolveInputPath(inputDir, file) + ": is neither PNG nor JPEG";
    return false;
  }
  return true;
}

}  // namespace

// Reads files[0] without checking the count, so the entry must name as many files as its kind
// needs; ParseManifest ensures this.
bool BuildEntryBytes(const ManifestEntry& entry, const std::string& inputDir, Bytes* plain, std::string* error) {
  switch (entry.kind) {
    case EntryKind::Stub:
      plain->assign(kStubSize, 0);
      return true;
    case EntryKind::Plain:
      return ReadSource(inputDir, entry.files[0], plain, error);
    case EntryKind::Picture:
      return ReadPicture(inputDir, entry.files[0], plain, error);
    case EntryKind::Seven:
    case EntryKind::Five: {
      // Pieces stay in texture order, as the manifest names them, and BuildPieceEntry reorders
      // them. With kSevenFileOrder {0, 3, 2, 1, 6, 5, 4}, the second piece in the file is
      // files[3].
      std::vector<Bytes> pieces(entry.files.size());
      for (std::size_t i = 0; i < entry.files.size(); ++i) {
        if (entry.files[i] == "-") {
          pieces[i].assign(kEmptyPiece, 0);
          continue;
        }
        if (!ReadPicture(inputDir, entry.files[i], &pieces[i], error)) return false;
        // The size alone marks a piece as empty, whatever its content, so only '-' may produce a
        // piece this long.
        if (pieces[i].size() == kEmptyPiece) {
          *error = ResolveInputPath(inputDir, entry.files[i]) + ": a piece of exactly 16 bytes reads as empty";
          return false;
        }
      }
      const bool seven = entry.kind == EntryKind::Seven;
      *plain = BuildPieceEntry(pieces, seven ? kSevenFileOrder : kFiveFileOrder, seven ? kSevenPieces : kFivePieces);
      return true;
    }
    case EntryKind::Missing: break;
  }
  *error = "entry kind missing";
  return false;
}

// Works through one archive at a time. After a failure, content still holds the archives finished
// before it, so it is complete only when this returns true.
bool PackContent(const Manifest& manifest, const std::string& inputDir, PackedContent* content, std::string* error) {
  for (int a = 0; a < kArchiveCount; ++a) {
    const ManifestArchive& source = manifest.archives[a];
    std::vector<Bytes> entries(source.entries.size());
    for (std::size_t e = 0; e < source.entries.size(); ++e) {
      std::string why;
      if (!BuildEntryBytes(source.entries[e], inputDir, &entries[e], &why)) {
        *error = "DATA" + std::to_string(a + 1) + " entry " + std::to_string(e) + " (manifest line " +
                 std::to_string(source.entries[e].line) + "): " + why;
        return false;
      }
    }
    PackedArchive packed = PackArchive(entries, source.key.data(), source.xorCount);
    // The largest size let through is 0xFFFFFFFF, so an archive of exactly 4 GiB is refused too.
    if (packed.bytes.size() > 0xFFFFFFFFu) {
      *error = "DATA" + std::to_string(a + 1) + " would pass 4 GiB";
      return false;
    }
    TableArchive& table = content->tables[a];
    table.key = source.key;
    table.xorCount = source.xorCount;
    table.fileSize = packed.bytes.size();
    table.entries.resize(source.entries.size());
    // The packed index has no terminator and follows the order of the entries, so e names the same
    // entry on both sides.
    for (std::size_t e = 0; e < source.entries.size(); ++e) {
      table.entries[e].index = packed.index[e];
      table.entries[e].kind = source.entries[e].kind;
      table.entries[e].width = source.entries[e].width;
      table.entries[e].height = source.entries[e].height;
    }
    // packed.bytes must not be read after this move, so fileSize has to be taken before it.
    content->archives[a] = std::move(packed.bytes);
  }
  content->tables.sources = manifest.sources;
  return true;
}

bool WritePackedContent(const PackedContent& content, const std::string& outDir, const std::string& indexOut,
                        const std::string& tablesOut, const std::string& manifestName, std::string* error) {
  std::error_code code;
  // This overload reports through code instead of throwing, and code is not examined: a directory
  // that could not be made shows up as a failed write below.
  std::filesystem::create_directories(outDir, code);
  // Files already written stay on disk when a later one fails.
  for (int a = 0; a < kArchiveCount; ++a) {
    const std::string path = (std::filesystem::path(outDir) / ("DATA" + std::to_string(a + 1) + ".BIN")).string();
    if (!WriteFileBytes(path, content.archives[a])) {
      *error = path + ": cannot be written";
      return false;
    }
  }
  auto writeText = [&](const std::string& path, const std::string& text) {
    // An empty path counts as success, so leaving out one text output does not stop the other.
    if (path.empty()) return true;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, code);
    if (WriteTextFile(path, text)) return true;
    *error = path + ": cannot be written";
    return false;
  };
  // A failed index source ends the chain, and the dump is then not written.
  return writeText(indexOut, GenerateIndexSource(content.tables, manifestName)) &&
         writeText(tablesOut, GenerateTableDump(content.tables));
}
