/*
 * Loads sample entries of the real archives through a queue that is run on the test thread. The
 * index tables are checked first, because the load loop reads entry sizes from them. Each sample
 * is then queued, served by one worker pass, compared with its expected textures and released
 * before the next is queued. The queue gets its device and paths before the first request and is
 * shut down before the device is released.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "core/load_queue.h"
#include "platform/headless/headless_backend.h"

namespace {

// The demo content built with the program, read through the built-in tables
// and keys: the engine and the tool chain agree on every archive.
TEST(BuiltContentTest, EntriesLoadThroughTheBuiltInTables) {
  HeadlessBackend backend;
  std::array<std::string, kArchiveCount> paths;
  // Archive numbers start at 1 and the array at 0, so DATA1.BIN is paths[0].
  for (int k = 1; k <= kArchiveCount; ++k) paths[k - 1] = std::string(LUMO_GAME_DIR) + "/data\\DATA" + std::to_string(k) + ".BIN";
  IDirect3DDevice9* device = new IDirect3DDevice9(PresentParameters{});
  auto queue = std::make_unique<LoadQueue>();
  queue->device = device;
  // The queue gets a bare pointer into paths, which is declared earlier and so outlives it.
  queue->archivePaths = paths.data();

  struct Case {
    int archive;
    std::uint32_t entry;
    std::uint32_t width, height;  // texture 0; 0 = no texture
    int textures;                 // textures built
  };
  const Case cases[] = {
      {1, 0, 256, 256, 1}, {1, 1, 512, 512, 1}, {1, 2, 256, 256, 1}, {1, 3, 256, 256, 1},
      {1, 4, 128, 128, 1}, {1, 5, 64, 32, 1},   {1, 15, 0, 0, 0},    {2, 1, 1024, 1024, 1},
      {3, 1, 512, 512, 7}, {3, 4, 1024, 1024, 1}, {4, 15, 1024, 1024, 3}, {5, 10, 0, 0, 0},
  };
  // Each built-in table has its archive's fixed count and ends with the
  // terminating pair; every entry is aligned and none is empty.
  for (int a = 0; a < kArchiveCount; ++a) {
    ASSERT_EQ(archiveEntryCounts[a], kArchiveEntryCounts[a]) << "DATA" << a + 1;
    // The count is also the index of the terminator, one past the last entry, so the assertion
    // above must hold before this read.
    const ArchiveIndex& end = archiveIndexes[a][archiveEntryCounts[a]];
    EXPECT_EQ(end.offset, kArchiveIndexEnd) << "DATA" << a + 1;
    EXPECT_EQ(end.size, kArchiveIndexEnd) << "DATA" << a + 1;
    for (std::uint32_t e = 0; e < archiveEntryCounts[a]; ++e) {
      EXPECT_EQ(archiveIndexes[a][e].offset % kArchiveAlignment, 0u) << "DATA" << a + 1 << " entry " << e;
      EXPECT_NE(archiveIndexes[a][e].size, 0u) << "DATA" << a + 1 << " entry " << e;
    }
  }

  for (const Case& c : cases) {
    const int slot = queue->EnqueueEntry(c.archive, c.entry);
    ASSERT_GE(slot, 0);
    queue->RunWorkerPass();
    ASSERT_FALSE(queue->IsPending(slot));
    // A failed read also ends the pending state but sets running to 0, so this check tells a
    // loaded entry from a failed one.
    ASSERT_EQ(queue->running.load(), 1) << "DATA" << c.archive << " entry " << c.entry;
    const LoadRequest& request = queue->Request(slot);
    ASSERT_EQ(request.size, archiveIndexes[c.archive - 1][c.entry].size);
    int built = 0;
    // Each comparison adds 0 or 1, so entry 1 of archive 3 must add up to 7.
    for (IDirect3DTexture9* texture : request.textures) built += texture != nullptr;
    EXPECT_EQ(built, c.textures) << "DATA" << c.archive << " entry " << c.entry;
    if (c.width != 0) {
      ASSERT_NE(request.textures[0], nullptr);
      EXPECT_EQ(request.textures[0]->Width(), c.width);
      EXPECT_EQ(request.textures[0]->Height(), c.height);
    }
    if (c.archive == 5) {
      // An Ogg stream begins with these four bytes, so data taken from a wrong offset would show
      // here.
      EXPECT_EQ(std::memcmp(request.data, "OggS", 4), 0);
    }
    queue->Release(slot);
  }
  EXPECT_EQ(backend.MessageBoxCount(), 0u);
  queue->Shutdown();
  device->Release();
}

}  // namespace
