#include "core/durable_write.h"

#include <cstdio>

#include "platform/system.h"

namespace {

// The folder part of a path with its separator ("" for a bare name: the
// working folder).
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
}

}  // namespace

HRESULT WriteFileDurably(const std::string& path, std::initializer_list<FileBytes> pieces) {
  const std::string temporary = TemporaryPathOf(path);
  // Nothing is created when the open fails, so there is nothing to remove
  // (a folder in the temporary file's place stays where it is).
  std::FILE* file = OpenFile(temporary, "wb");
  if (file == nullptr) return E_FAIL;

  bool written = true;
  for (const FileBytes& piece : pieces) {
    if (piece.size == 0) continue;
    if (!WriteToFile(file, piece.data, piece.size)) {
      written = false;
      break;
    }
  }
  written = written && SyncFile(file);
  written = std::fclose(file) == 0 && written;
  if (!written || !ReplaceFile(temporary, path)) {
    DeleteFile(temporary);
    return E_FAIL;
  }
  SyncDirectory(FolderOf(path));
  return S_OK;
}
