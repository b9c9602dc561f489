// Replacing a stored file (the settings record, a save file) so that it is
// either the old file or the whole new one, whatever fails and whenever the
// machine stops: the new bytes go to NAME.tmp beside the target, are flushed
// to the disk, and only then renamed over the target.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "platform/platform_types.h"

// A piece of the new file's content.
struct FileBytes {
  const void* data = nullptr;
  std::size_t size = 0;
};

// The temporary file a write of `path` goes through.
inline std::string TemporaryPathOf(const std::string& path) { return path + ".tmp"; }

// Writes the pieces in order to the temporary file, testing every write,
// flushes and syncs it, closes it, renames it over `path` and syncs the
// folder. S_OK once the rename is done (the folder's sync is asked for but a
// folder that cannot be synced does not undo a rename that was made).
// E_FAIL when any step before it fails: the temporary file is removed and
// the old file is left as it was. The folder must exist.
HRESULT WriteFileDurably(const std::string& path, std::initializer_list<FileBytes> pieces);
