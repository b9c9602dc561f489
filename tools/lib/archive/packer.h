// Building the six archives from a manifest: each entry's plain bytes from its
// source files, the archives with their tables, and writing them out.
#pragma once

#include <array>
#include <string>

#include "archive_format.h"
#include "content_tables.h"
#include "manifest.h"

struct PackedContent {
  std::array<Bytes, kArchiveCount> archives;  // stored (scrambled) bytes
  ContentTables tables;
};

// The plain bytes of one entry: a stub is 16 zero bytes; a picture must be a
// PNG or JPEG; seven and five entries get their piece header, an empty piece
// ('-') 16 zero bytes. Refuses an empty file, and a named piece of exactly 16
// bytes (the engine would take it for an empty one).
bool BuildEntryBytes(const ManifestEntry& entry, const std::string& inputDir, Bytes* plain, std::string* error);

bool PackContent(const Manifest& manifest, const std::string& inputDir, PackedContent* content, std::string* error);

// Writes DATA1.BIN..DATA6.BIN into outDir, and the index source and the table
// dump where their paths are not empty.
bool WritePackedContent(const PackedContent& content, const std::string& outDir, const std::string& indexOut,
                        const std::string& tablesOut, const std::string& manifestName, std::string* error);
