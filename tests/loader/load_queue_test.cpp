#include "core/load_queue.h"
#include "core/load_batch.h"

#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive_format.h"
#include "platform/headless/headless_backend.h"
#include "support/tiny_png.h"

namespace {

constexpr char kReadFailed[] = "DATAファイルの読み込みに失敗しました。";

Bytes Picture(std::uint32_t width, std::uint32_t height) { return tiny_png::Encode(width, height, 0xFF336699u); }
Bytes EmptyPiece() { return Bytes(16, 0); }

void PutLittleEndian32(Bytes* entry, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*entry)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Six small archives written to a folder of their own, with their tables,
// and a queue pointed at them. The worker's passes run on the test thread.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::temp_directory_path() /
                ("lumo-loader-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    for (int a = 0; a < kArchiveCount; ++a) {
      paths[a] = (directory / ("DATA" + std::to_string(a + 1) + ".BIN")).string();
      keys[a] = {static_cast<std::uint8_t>(0x11 * (a + 1)), 0xA5, 0x5A, static_cast<std::uint8_t>(0xF0 - a)};
      xorCounts[a] = a == 1 ? 1024 : 0;
      Install(a + 1, {Bytes(16, 0)});
    }
    device = new IDirect3DDevice9(PresentParameters{});
    queue = std::make_unique<LoadQueue>();
    queue->device = device;
    queue->archivePaths = paths.data();
    queue->tables = ArchiveTables{indexPointers.data(), counts.data(), keyArrays, xorCounts.data()};
  }

  void TearDown() override {
    queue->Shutdown();
    queue.reset();
    device->Release();
    std::filesystem::remove_all(directory);
  }

  // Writes archive `archive` (1..6) from its plain entries.
  void Install(int archive, const std::vector<Bytes>& entries) {
    const int a = archive - 1;
    PackedArchive packed = PackArchive(entries, keys[a].data(), xorCounts[a]);
    ASSERT_TRUE(WriteFileBytes(paths[a], packed.bytes));
    indexes[a] = packed.index;
    indexes[a].push_back(ArchiveIndex{kArchiveIndexEnd, kArchiveIndexEnd});
    indexPointers[a] = indexes[a].data();
    counts[a] = static_cast<std::uint32_t>(entries.size());
    std::copy(keys[a].begin(), keys[a].end(), keyArrays[a]);
  }

  // Serves one request (or idles) as the worker would.
  void Pass() { queue->RunWorkerPass(); }

  const LoadRequest& Slot(int slot) { return queue->Request(slot); }

  HeadlessBackend backend;
  std::filesystem::path directory;
  std::array<std::string, kArchiveCount> paths;
  std::array<ArchiveKey, kArchiveCount> keys{};
  std::uint8_t keyArrays[kArchiveCount][kArchiveKeyLength] = {};
  std::array<std::uint32_t, kArchiveCount> xorCounts{};
  std::array<std::vector<ArchiveIndex>, kArchiveCount> indexes;
  std::array<const ArchiveIndex*, kArchiveCount> indexPointers{};
  std::array<std::uint32_t, kArchiveCount> counts{};
  IDirect3DDevice9* device = nullptr;
  std::unique_ptr<LoadQueue> queue;
};

TEST_F(LoaderTest, BackgroundRequestDescramblesOnlyItsFirst1024Bytes) {
  const Bytes picture = Picture(32, 32);
  ASSERT_GT(picture.size(), 2048u);
  Install(2, {Bytes(16, 0), picture});
  Bytes stored;
  ASSERT_TRUE(ReadFileBytes(paths[1], &stored));
  const std::uint32_t offset = indexes[1][1].offset;

  const int slot = queue->EnqueueEntry(2, 1);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Slot(slot).xorCount, 1024u);
  Pass();
  ASSERT_FALSE(queue->IsPending(slot));
  const LoadRequest& request = Slot(slot);
  ASSERT_EQ(request.size, picture.size());
  for (std::uint32_t i = 0; i < request.size; ++i) {
    ASSERT_EQ(request.data[i], picture[i]) << "byte " << i;
    // The stored bytes differ from the plain ones exactly where they are scrambled.
    ASSERT_EQ(stored[offset + i] != picture[i], i < 1024 && keys[1][i % 4] != 0) << "byte " << i;
  }
  ASSERT_NE(request.textures[0], nullptr);
  EXPECT_EQ(request.textures[0]->Width(), 32u);
  queue->Release(slot);
}

TEST_F(LoaderTest, MultiPieceEntriesBuildTheirTexturesFromTheirPieces) {
  // Texture i is a picture 2^i pixels wide, so each texture shows which
  // piece it came from; '-' marks an empty piece.
  struct Case {
    int archive;
    std::vector<bool> empty;  // by texture
  };
  const Case cases[] = {
      {3, {false, false, false, true, false, false, false}},  // the second file piece (texture 3) is empty
      {3, {false, true, true, true, true, true, true}},       // a body without faces
      {4, {false, false, false, false, false}},
      {4, {false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> pieces;
    for (std::size_t i = 0; i < c.empty.size(); ++i) {
      pieces.push_back(c.empty[i] ? EmptyPiece() : Picture(1u << i, 2));
    }
    const bool seven = c.archive == 3;
    const Bytes entry = BuildPieceEntry(pieces, seven ? kSevenFileOrder : kFiveFileOrder, seven ? 7 : 5);
    Install(c.archive, {Bytes(16, 0), entry});

    const int slot = queue->EnqueueEntry(c.archive, 1);
    ASSERT_GE(slot, 0);
    Pass();
    const LoadRequest& request = Slot(slot);
    ASSERT_FALSE(queue->IsPending(slot));
    EXPECT_EQ(request.texturesBuilt, 1);
    for (int i = 0; i < kLoadTextureCount; ++i) {
      const bool expected = i < static_cast<int>(c.empty.size()) && !c.empty[i];
      ASSERT_EQ(request.textures[i] != nullptr, expected) << "archive " << c.archive << " texture " << i;
      if (expected) {
        EXPECT_EQ(request.textures[i]->Width(), 1u << i) << "texture " << i;
      }
    }
    queue->Release(slot);
  }
}

TEST_F(LoaderTest, DamagedPieceHeadersLeaveTheirPiecesWithoutTexture) {
  std::vector<Bytes> seven;
  for (int i = 0; i < 7; ++i) seven.push_back(Picture(1u << i, 2));
  const Bytes good = BuildPieceEntry(seven, kSevenFileOrder, 7);
  const auto size = static_cast<std::uint32_t>(good.size());

  struct Case {
    const char* name;
    int archive;
    Bytes entry;
    std::vector<int> built;  // textures expected
  };
  Bytes pastTheEnd = good;  // the last file piece starts beyond the entry
  PutLittleEndian32(&pastTheEnd, 24, size + 1);
  Bytes overHeader = good;  // the first piece overlaps the header
  PutLittleEndian32(&overHeader, 0, 0);
  Bytes backwards = good;  // piece 1 ends before it starts
  PutLittleEndian32(&backwards, 8, 30);
  const Case cases[] = {
      {"16-byte stub", 3, Bytes(16, 0), {}},
      {"effect shorter than its header", 4, Bytes(12, 0x7F), {}},
      {"last piece past the end", 3, pastTheEnd, {0, 1, 2, 3, 6}},
      {"first piece over the header", 3, overHeader, {1, 2, 3, 4, 5, 6}},
      {"piece ending before its start", 3, backwards, {0, 1, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Install(c.archive, {Bytes(16, 0), c.entry});
    const int slot = queue->EnqueueEntry(c.archive, 1);
    ASSERT_GE(slot, 0);
    Pass();
    ASSERT_FALSE(queue->IsPending(slot)) << c.name;
    EXPECT_EQ(queue->running.load(), 1) << c.name;
    for (int i = 0; i < kLoadTextureCount; ++i) {
      const bool expected = std::find(c.built.begin(), c.built.end(), i) != c.built.end();
      EXPECT_EQ(Slot(slot).textures[i] != nullptr, expected) << c.name << ", texture " << i;
    }
    queue->Release(slot);
  }
  EXPECT_EQ(backend.MessageBoxCount(), 0u);
}

TEST_F(LoaderTest, RequestsCompleteInOrderOnePerPass) {
  Install(1, {Picture(4, 4), Picture(8, 8)});
  const int first = queue->EnqueueEntry(1, 0);
  const int second = queue->EnqueueEntry(1, 1);
  ASSERT_EQ(second, first + 1);

  // One request per 100 ms pass; an idle pass looks again after 200 ms.
  const std::uint64_t start = backend.SleptMs();
  Pass();
  EXPECT_FALSE(queue->IsPending(first));
  EXPECT_TRUE(queue->IsPending(second));
  EXPECT_EQ(backend.SleptMs() - start, 100u);
  Pass();
  EXPECT_FALSE(queue->IsPending(second));
  Pass();
  EXPECT_EQ(backend.SleptMs() - start, 400u);

  EXPECT_EQ(Slot(first).textures[0]->Width(), 4u);
  EXPECT_EQ(Slot(second).textures[0]->Width(), 8u);
  queue->Release(first);
  queue->Release(second);
}

TEST_F(LoaderTest, ReleaseDataHandsTheTexturesOverAndReleaseFreesOnlyWhatTheSlotOwns) {
  Install(1, {Picture(4, 4)});
  struct Case {
    bool handOverFirst;
    std::uint32_t referencesLeft;  // after the slot's Release
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    const int slot = queue->EnqueueEntry(1, 0);
    ASSERT_GE(slot, 0);
    Pass();
    IDirect3DTexture9* texture = Slot(slot).textures[0];
    ASSERT_NE(texture, nullptr);
    texture->AddRef();  // the test's own reference, so that the count can be read
    if (c.handOverFirst) {
      queue->ReleaseData(slot);
      EXPECT_EQ(Slot(slot).data, nullptr);
      EXPECT_EQ(Slot(slot).textures[0], nullptr);
    }
    queue->Release(slot);
    EXPECT_EQ(texture->Release(), c.referencesLeft) << "hand over first: " << c.handOverFirst;
    if (c.referencesLeft == 1) texture->Release();  // the reference handed over
  }
}

TEST_F(LoaderTest, MusicAndClipEntriesCompleteWithDataAndNoTexture) {
  // A picture's bytes, so that a texture would appear if a builder ran.
  const Bytes stream = Picture(4, 4);
  for (int archive : {5, 6}) {
    Install(archive, {Bytes(16, 0), stream});
    const int slot = queue->EnqueueEntry(archive, 1);
    ASSERT_GE(slot, 0);
    Pass();
    const LoadRequest& request = Slot(slot);
    ASSERT_FALSE(queue->IsPending(slot));
    ASSERT_NE(request.data, nullptr);
    EXPECT_EQ(Bytes(request.data, request.data + request.size), stream);
    EXPECT_EQ(request.texturesBuilt, 0);
    for (IDirect3DTexture9* texture : request.textures) EXPECT_EQ(texture, nullptr);
    queue->Release(slot);
  }
}

TEST_F(LoaderTest, UnreadableArchiveStopsTheLoaderWithOneMessage) {
  struct Case {
    const char* name;
    void (*damage)(const std::string& path, const std::vector<ArchiveIndex>& index);
  };
  const Case cases[] = {
      {"missing archive", [](const std::string& path, const std::vector<ArchiveIndex>&) {
         std::filesystem::remove(path);
       }},
      {"archive cut inside the entry", [](const std::string& path, const std::vector<ArchiveIndex>& index) {
         std::filesystem::resize_file(path, index[1].offset + index[1].size - 1);
       }},
      {"archive ending before the entry", [](const std::string& path, const std::vector<ArchiveIndex>& index) {
         std::filesystem::resize_file(path, index[1].offset - 16);
       }},
      // No regular file: refused at once (a pipe without a writer would
      // hold the worker for ever, the zero device would read as an archive).
      {"a directory", [](const std::string& path, const std::vector<ArchiveIndex>&) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       }},
      {"a named pipe", [](const std::string& path, const std::vector<ArchiveIndex>&) {
         std::filesystem::remove(path);
         mkfifo(path.c_str(), 0600);
       }},
      {"a link to /dev/zero", [](const std::string& path, const std::vector<ArchiveIndex>&) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink("/dev/zero", path);
       }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(paths[0]);
    Install(1, {Picture(4, 4), Picture(4, 4), Picture(4, 4)});
    c.damage(paths[0], indexes[0]);
    queue->Clear();
    queue->running.store(1);
    backend.ClearMessageBoxes();

    const int failing = queue->EnqueueEntry(1, 1);
    const int behind = queue->EnqueueEntry(1, 2);
    for (int pass = 0; pass < 4; ++pass) Pass();

    ASSERT_EQ(backend.MessageBoxCount(), 1u) << c.name;
    EXPECT_EQ(backend.MessageBoxes()[0].text, kReadFailed);
    EXPECT_EQ(backend.MessageBoxes()[0].caption, "ERROR");
    EXPECT_EQ(queue->running.load(), 0) << c.name;
    // The failed request is done and empty; the one behind it is never served.
    EXPECT_FALSE(queue->IsPending(failing)) << c.name;
    EXPECT_EQ(Slot(failing).data, nullptr);
    EXPECT_EQ(Slot(failing).size, 0u);
    EXPECT_EQ(Slot(failing).textures[0], nullptr);
    EXPECT_TRUE(queue->IsPending(behind)) << c.name;
  }
}

TEST_F(LoaderTest, RequestOfSizeZeroStopsTheLoaderWithoutMessage) {
  const std::uint8_t key[4] = {1, 2, 3, 4};
  const int slot = queue->Enqueue(paths[0], 0, 0, key, 0);
  Pass();
  EXPECT_EQ(queue->running.load(), 0);
  EXPECT_TRUE(queue->IsPending(slot));
  EXPECT_EQ(backend.MessageBoxCount(), 0u);
}

TEST_F(LoaderTest, EnqueueRefusesBusySlotsAndAFullRing) {
  Install(1, {Picture(2, 2)});
  EXPECT_EQ(queue->EnqueueEntry(1, 1), -1);  // beyond the archive's entries
  EXPECT_TRUE(queue->HasRoomFor(63));
  EXPECT_FALSE(queue->HasRoomFor(64));
  for (int i = 0; i < 63; ++i) ASSERT_EQ(queue->EnqueueEntry(1, 0), i);
  // A 64th outstanding request would make the ring read as empty.
  EXPECT_FALSE(queue->HasRoomFor(1));
  EXPECT_EQ(queue->EnqueueEntry(1, 0), -1);

  Pass();  // slot 0 done, still holding its data
  EXPECT_EQ(queue->EnqueueEntry(1, 0), 63);
  EXPECT_EQ(queue->EnqueueEntry(1, 0), -1);  // slot 0 not released yet
  queue->Release(0);
  EXPECT_EQ(queue->EnqueueEntry(1, 0), -1);  // slot 1 still waits to be served
  Pass();
  EXPECT_EQ(queue->EnqueueEntry(1, 0), 0);
  EXPECT_EQ(queue->readIndex, 2u);
}

TEST_F(LoaderTest, WorkerThreadServesRequestsUntilShutdown) {
  Install(1, {Picture(4, 4)});
  const int slot = queue->EnqueueEntry(1, 0);
  ASSERT_TRUE(queue->StartWorker());
  // The worker runs on real time here: wait for the hand-over itself.
  while (queue->IsPending(slot)) std::this_thread::yield();
  EXPECT_NE(Slot(slot).textures[0], nullptr);
  // Shutdown stops and joins the worker before it frees the slot's bytes and
  // textures (checked by the sanitizers).
  EXPECT_EQ(queue->Shutdown(), S_OK);
  EXPECT_EQ(Slot(slot).data, nullptr);
  EXPECT_FALSE(queue->thread.Started());
}

TEST_F(LoaderTest, LoadBatchQueuesAllOrNoneAndReleasesWhatItTook) {
  Install(1, {Picture(4, 4), Picture(8, 8), Picture(16, 16)});
  const LoadEntry entries[] = {{1, 0}, {1, 1}, {1, 2}};
  const LoadEntry pastTheArchive[] = {{1, 0}, {1, 3}};
  std::uint8_t slots[3] = {};
  std::int16_t state = kLoadStateNone;
  const auto takeNothing = [](int, LoadRequest&) {};

  // An entry beyond its archive queues nothing at all, not even the good one.
  EXPECT_EQ(StepLoadBatch(*queue, state, slots, pastTheArchive, takeNothing, LoadHandOver::KeepNothing), E_FAIL);
  EXPECT_EQ(state, kLoadStateNone);
  EXPECT_EQ(queue->writeIndex.load(), 0u);

  // A ring without room for all three queues none of them.
  for (int i = 0; i < 61; ++i) ASSERT_EQ(queue->EnqueueEntry(1, 0), i);
  EXPECT_EQ(StepLoadBatch(*queue, state, slots, entries, takeNothing, LoadHandOver::KeepNothing), E_FAIL);
  EXPECT_EQ(state, kLoadStateNone);
  EXPECT_EQ(queue->writeIndex.load(), 61u);
  for (int i = 0; i < 61; ++i) {
    Pass();
    queue->Release(i);
  }

  // Queued in order; the state names the last slot while any is pending.
  std::vector<std::uint32_t> widths;
  const auto take = [&](int i, LoadRequest& request) {
    EXPECT_EQ(i, static_cast<int>(widths.size()));
    widths.push_back(request.textures[0]->Width());
  };
  EXPECT_EQ(StepLoadBatch(*queue, state, slots, entries, take, LoadHandOver::KeepTextures), E_FAIL);
  EXPECT_EQ(state, slots[2]);
  EXPECT_EQ(slots[0], 61);
  EXPECT_EQ(slots[1], 62);
  EXPECT_EQ(slots[2], 63);
  Pass();
  Pass();
  EXPECT_EQ(StepLoadBatch(*queue, state, slots, entries, take, LoadHandOver::KeepTextures), E_FAIL);
  EXPECT_TRUE(widths.empty());
  Pass();
  std::vector<IDirect3DTexture9*> kept;
  for (std::uint8_t slot : slots) kept.push_back(Slot(slot).textures[0]);
  EXPECT_EQ(StepLoadBatch(*queue, state, slots, entries, take, LoadHandOver::KeepTextures), S_OK);
  EXPECT_EQ(widths, (std::vector<std::uint32_t>{4, 8, 16}));
  EXPECT_EQ(state, kLoadStateDone);
  // Every slot is free again and the textures are the requester's.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Slot(slots[i]).data, nullptr);
    EXPECT_EQ(Slot(slots[i]).textures[0], nullptr);
    EXPECT_EQ(kept[i]->Release(), 0u);
  }
  // Done: a later call takes nothing and queues nothing.
  EXPECT_EQ(StepLoadBatch(*queue, state, slots, entries, take, LoadHandOver::KeepTextures), S_OK);
  EXPECT_EQ(widths.size(), 3u);
  EXPECT_EQ(queue->writeIndex.load(), 0u);
}

TEST_F(LoaderTest, LoadEntryStepUsesItsRequestVariableAsStateAndSlot) {
  Install(5, {Bytes(16, 0), Bytes(40, 7)});
  std::int32_t request = kLoadStateNone;
  std::uint32_t taken = 0;
  const auto take = [&](LoadRequest& r) { taken = r.size; };
  EXPECT_FALSE(IsLoadStateReady(*queue, kLoadStateNone));
  EXPECT_FALSE(IsLoadStateReady(*queue, kLoadStateDone));
  EXPECT_EQ(StepLoadEntry(*queue, request, LoadEntry{5, 9}, take, LoadHandOver::KeepNothing), E_FAIL);
  EXPECT_EQ(request, kLoadStateNone);
  EXPECT_EQ(StepLoadEntry(*queue, request, LoadEntry{5, 1}, take, LoadHandOver::KeepNothing), E_FAIL);
  EXPECT_EQ(request, 0);
  Pass();
  EXPECT_EQ(StepLoadEntry(*queue, request, LoadEntry{5, 1}, take, LoadHandOver::KeepNothing), S_OK);
  EXPECT_EQ(taken, 40u);
  EXPECT_EQ(request, kLoadStateNone);
  EXPECT_EQ(Slot(0).data, nullptr);
}

}  // namespace
