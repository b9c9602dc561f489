/*
 * Packs entries into one block of bytes with a separate index, and takes them out again with the
 * same key and XOR count. An entry may itself hold several pieces behind a table of offsets, which
 * is built before packing and parsed after extraction. The remaining functions recognise picture
 * data and move whole files to and from disk.
 */
#include "archive_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

// XOR undoes itself, so the same call scrambles and restores. The key restarts at its first byte
// for each entry, and a count of 0 means the whole entry.
void ScrambleEntry(std::uint8_t* data, std::size_t size, const std::uint8_t* key, std::uint32_t count) {
  const std::size_t n = count == 0 ? size : std::min<std::size_t>(count, size);
  for (std::size_t i = 0; i < n; ++i) data[i] ^= key[i % kArchiveKeyLength];
}

namespace {

void AppendLittleEndian32(Bytes* bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t ReadLittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Offsets count from the start of the entry, header included. Two pieces of 10 and 6 bytes give a
// header of 8, offsets 8 and 18, and an entry of 24 bytes. fileOrder[k] names the texture whose
// piece is stored in place k.
Bytes BuildPieceEntry(const std::vector<Bytes>& piecesByTexture, const int* fileOrder, int pieceCount) {
  Bytes entry;
  std::uint32_t offset = static_cast<std::uint32_t>(pieceCount) * 4;
  for (int k = 0; k < pieceCount; ++k) {
    AppendLittleEndian32(&entry, offset);
    offset += static_cast<std::uint32_t>(piecesByTexture[fileOrder[k]].size());
  }
  for (int k = 0; k < pieceCount; ++k) {
    const Bytes& piece = piecesByTexture[fileOrder[k]];
    entry.insert(entry.end(), piece.begin(), piece.end());
  }
  return entry;
}

bool ParsePieceHeader(const std::uint8_t* entry, std::uint32_t size, int pieceCount, std::vector<PieceSpan>* pieces,
                      std::string* error) {
  const std::uint32_t header = static_cast<std::uint32_t>(pieceCount) * 4;
  if (size < header) {
    *error = "entry of " + std::to_string(size) + " bytes is shorter than its " + std::to_string(header) +
             "-byte piece header";
    return false;
  }
  std::vector<std::uint32_t> bounds;
  for (int k = 0; k < pieceCount; ++k) bounds.push_back(ReadLittleEndian32(entry + 4 * k));
  // The entry size serves as the end of the last piece: offsets 8 and 18 in 24 bytes give [8, 18)
  // and [18, 24). It also fills bounds[0] when pieceCount is 0, where only an empty entry passes.
  bounds.push_back(size);
  if (bounds[0] != header) {
    *error = "first piece starts at " + std::to_string(bounds[0]) + ", not right after the header (" +
             std::to_string(header) + ")";
    return false;
  }
  pieces->clear();
  for (int k = 0; k < pieceCount; ++k) {
    // Equal bounds are accepted as an empty piece. On failure the list keeps the pieces before
    // this one, so it is usable only after true.
    if (bounds[k + 1] < bounds[k] || bounds[k + 1] > size) {
      *error = "piece " + std::to_string(k) + " [" + std::to_string(bounds[k]) + ", " + std::to_string(bounds[k + 1]) +
               ") does not lie inside the entry in order";
      return false;
    }
    pieces->push_back(PieceSpan{bounds[k], bounds[k + 1]});
  }
  return true;
}

PackedArchive PackArchive(const std::vector<Bytes>& entries, const std::uint8_t* key, std::uint32_t xorCount) {
  PackedArchive archive;
  for (const Bytes& entry : entries) {
    // Rounds up to the next multiple: if the alignment were 16, 35 bytes used would give offset
    // 48. The gap is filled with zeros and stays unscrambled.
    const std::size_t offset = (archive.bytes.size() + kArchiveAlignment - 1) / kArchiveAlignment * kArchiveAlignment;
    archive.bytes.resize(offset, 0);
    archive.bytes.insert(archive.bytes.end(), entry.begin(), entry.end());
    // Works on the copy inside the archive, leaving the caller's entries plain.
    ScrambleEntry(archive.bytes.data() + offset, entry.size(), key, xorCount);
    archive.index.push_back(ArchiveIndex{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(entry.size())});
  }
  return archive;
}

bool ExtractEntry(const Bytes& archive, const ArchiveIndex& entry, const std::uint8_t* key, std::uint32_t xorCount,
                  Bytes* plain) {
  // The sum is taken in 64 bits because offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32
  // and pass. On false, plain is untouched.
  if (static_cast<std::uint64_t>(entry.offset) + entry.size > archive.size()) return false;
  plain->assign(archive.begin() + entry.offset, archive.begin() + entry.offset + entry.size);
  ScrambleEntry(plain->data(), plain->size(), key, xorCount);
  return true;
}

// Expects unscrambled data. Size is tested before each comparison, so short input gives None.
PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  if (size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0) return PictureFormat::Png;
  if (size >= sizeof kJpeg && std::memcmp(data, kJpeg, sizeof kJpeg) == 0) return PictureFormat::Jpeg;
  return PictureFormat::None;
}

// An empty file is a success with no bytes; if the file cannot be opened, the old contents of
// bytes remain.
bool ReadFileBytes(const std::string& path, Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

namespace {

// Writes beside the target and renames over it, so that a build that stops
// half-way never leaves a truncated file behind.
bool WriteAtomically(const std::string& path, const void* data, std::size_t size) {
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  // Empty data may come with a null pointer, so fwrite is skipped for it.
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  // fclose stands first so that the file is closed even after a failed write; errors in buffered
  // data may show only here.
  ok = std::fclose(file) == 0 && ok;
  std::error_code code;
  if (ok) std::filesystem::rename(temporary, path, code);
  if (!ok || code) {
    // Reusing code here discards the result of the removal, since failure is reported either way.
    std::filesystem::remove(temporary, code);
    return false;
  }
  return true;
}

}  // namespace

bool WriteFileBytes(const std::string& path, const Bytes& bytes) { return WriteAtomically(path, bytes.data(), bytes.size()); }

bool WriteTextFile(const std::string& path, const std::string& text) {
  return WriteAtomically(path, text.data(), text.size());
}
