// The layout of the content archives: entries back to back at 16-byte
// alignment with zero padding, each entry's leading bytes XORed with its
// archive's 4-byte key, and the multi-piece entries (seven-piece characters,
// five-piece effects) that begin with a table of piece offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/archive_index.h"

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kStubSize = 16;
inline constexpr std::uint32_t kEmptyPiece = 16;
inline constexpr int kSevenPieces = 7;
inline constexpr int kFivePieces = 5;

// The texture each file piece of a seven-piece entry becomes, in file order:
// body, mouth frames 2, 1, 0, eye frames 2, 1, 0 (textures 0, 3, 2, 1, 6, 5, 4).
inline constexpr int kSevenFileOrder[kSevenPieces] = {0, 3, 2, 1, 6, 5, 4};
inline constexpr int kFiveFileOrder[kFivePieces] = {0, 1, 2, 3, 4};

using ArchiveKey = std::array<std::uint8_t, kArchiveKeyLength>;

// XORs the first min(count, size) bytes with key[i % 4]; count 0 = all.
void ScrambleEntry(std::uint8_t* data, std::size_t size, const std::uint8_t* key, std::uint32_t count);

// Builds a multi-piece entry from its pieces in TEXTURE order (empty pieces
// are passed as 16 zero bytes): the header of little-endian offsets, then the
// pieces back to back in file order.
Bytes BuildPieceEntry(const std::vector<Bytes>& piecesByTexture, const int* fileOrder, int pieceCount);

// One piece of a multi-piece entry: [begin, end) within the entry.
struct PieceSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t Size() const { return end - begin; }
};

// Reads and checks the header of a multi-piece entry: the entry must hold the
// header, the first piece must start right after it, offsets must not
// decrease and stay inside the entry. Gives the pieces in FILE order.
bool ParsePieceHeader(const std::uint8_t* entry, std::uint32_t size, int pieceCount, std::vector<PieceSpan>* pieces,
                      std::string* error);

// The archive built from its plain entries: the stored bytes and the table.
struct PackedArchive {
  Bytes bytes;
  std::vector<ArchiveIndex> index;  // without the terminator
};
PackedArchive PackArchive(const std::vector<Bytes>& entries, const std::uint8_t* key, std::uint32_t xorCount);

// The plain bytes of one entry of stored archive bytes; false when the entry
// does not lie inside them.
bool ExtractEntry(const Bytes& archive, const ArchiveIndex& entry, const std::uint8_t* key, std::uint32_t xorCount,
                  Bytes* plain);

// What the first bytes of a picture file say it is.
enum class PictureFormat { None, Png, Jpeg };
PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size);

bool ReadFileBytes(const std::string& path, Bytes* bytes);
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
bool WriteTextFile(const std::string& path, const std::string& text);
