// The archive loader: a ring of 64 requests served by one worker thread at the
// lowest priority. The main thread fills a request and then advances
// `writeIndex`; the worker reads the entry, descrambles it, builds its
// textures, clears the request's `pending` flag and then advances `readIndex`.
// Requesters poll `pending` once per frame and take the bytes and textures
// when it is 0.
//
// Caller convention: a requester keeps a load state, kLoadStateNone (-1) while
// nothing is queued. When it is -1 it enqueues and stores the slot (a refused
// enqueue returns -1, so it simply asks again on its next frame); while the
// slot is pending it reports "not ready"; once it is not, it takes `data`,
// `size` and textures 0..6, calls ReleaseData (textures kept) or Release
// (nothing kept) and sets the state to kLoadStateDone (99). Requests complete
// in the order they were queued, so a requester of several entries waits on
// the last one (after checking with HasRoomFor that all of them fit).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/archive_index.h"
#include "platform/direct3d9.h"
#include "platform/system.h"

inline constexpr int kLoadQueueSize = 64;
inline constexpr int kLoadTextureCount = 7;
inline constexpr int kLoadStateNone = -1;
inline constexpr int kLoadStateDone = 99;
// The worker's cadence: one request per pass, a pass every 100 ms; an idle
// worker looks at the ring every 200 ms.
inline constexpr std::uint32_t kLoadWorkerStepMs = 100;
// A piece of a character or effect entry of exactly this size is empty.
inline constexpr std::uint32_t kEmptyPieceSize = 16;
inline constexpr std::uint32_t kCharacterPieceCount = 7;
inline constexpr std::uint32_t kEffectPieceCount = 5;

struct LoadRequest {
  // 1 from enqueueing until the worker is done with the request. The worker's
  // store of 0 (release) publishes `data`, `size` and the textures.
  std::atomic<std::int32_t> pending{0};
  std::string path;  // one of the loader's archive paths
  std::uint32_t offset = 0;
  std::uint32_t size = 0;          // bytes read; 0 after a failed read
  std::uint8_t* data = nullptr;    // the descrambled bytes (array new), or null
  std::uint8_t key[kArchiveKeyLength] = {};
  std::uint32_t xorCount = 0;      // leading bytes to descramble
  std::uint32_t keyLength = 0;
  IDirect3DTexture9* textures[kLoadTextureCount] = {};
  std::uint8_t texturesBuilt = 0;  // 1 once a texture builder ran for the request
};

class LoadQueue {
 public:
  LoadQueue() = default;
  LoadQueue(const LoadQueue&) = delete;
  LoadQueue& operator=(const LoadQueue&) = delete;
  ~LoadQueue();

  // Returns the ring to its initial state: indexes 0, no file, every request
  // zeroed. `running` keeps its value. Only while no worker runs.
  void Clear();
  // Starts WorkerProc at the lowest priority. When the thread cannot be
  // started, `running` is cleared so that the main loop quits instead of
  // waiting for ever on requests nobody serves.
  bool StartWorker();

  // Queues one entry (main thread). Returns the slot 0..63, or -1 when the
  // next slot is still pending or still holds data, or when queuing would
  // fill the ring so far that it reads as empty.
  int Enqueue(const std::string& path, std::uint32_t size, std::uint32_t offset,
              const std::uint8_t key[kArchiveKeyLength], std::uint32_t xorCount);
  // Queues entry `entry` of archive `archive` (1..6) from the loader's tables
  // and paths: the path, offset, size, key and XOR count every requester of
  // that archive passes. -1 for an entry beyond the archive's count or a
  // refused enqueue.
  int EnqueueEntry(int archive, std::uint32_t entry);
  // True when `count` requests can be queued now, one after the other.
  bool HasRoomFor(int count) const;

  // Main thread, on a request that is no longer pending. ReleaseData frees the
  // bytes and forgets the textures, which now belong to the caller. Release
  // frees the bytes and releases the textures the worker built. Both return 0.
  HRESULT ReleaseData(int slot);
  HRESULT Release(int slot);
  // Stops the worker (between two passes), joins it, then frees every
  // request's bytes and built textures. Called once at shut-down.
  HRESULT Shutdown();

  // The thread function: passes until Shutdown asks it to stop.
  static void WorkerProc(LoadQueue* queue);
  // One pass of the worker: serves at most one request, then sleeps (100 ms
  // after a request or while stopped, 200 ms while idle).
  void RunWorkerPass();
  // Serves the request at `readIndex`: 1 when it completed, -1 when the loader
  // must stop (a request of size 0, or an archive that cannot be read).
  int ProcessNext();
  void BuildPictureTexture(LoadRequest& request);
  void BuildCharacterTextures(LoadRequest& request);
  void BuildEffectTextures(LoadRequest& request);

  // Slot access for requesters.
  LoadRequest& Request(int slot) { return requests[slot]; }
  bool IsPending(int slot) const { return requests[slot].pending.load(std::memory_order_acquire) != 0; }

  Thread thread;
  LoadRequest requests[kLoadQueueSize];
  // Next slot to fill; written by the main thread only, stored (release)
  // after the slot is complete.
  std::atomic<std::uint32_t> writeIndex{0};
  // Next slot to serve; the worker's own.
  std::uint32_t readIndex = 0;
  std::FILE* file = nullptr;  // the archive being read (worker only)
  // 1 while the loader serves requests; cleared by the worker when a request
  // fails (or when the worker cannot start). The main loop quits on 0. It
  // guards no data, so it is read and written relaxed.
  std::atomic<std::uint8_t> running{1};
  // Set by Shutdown; the worker ends after its current pass.
  std::atomic<bool> stopRequested{false};

  // Where the textures are built. Set before the worker starts.
  IDirect3DDevice9* device = nullptr;
  // The six archive paths (DATA1..DATA6) requests are compared with to choose
  // a texture builder, and the tables EnqueueEntry reads. The strings must stay
  // unchanged while requests are outstanding; they are published to the
  // worker by the store of `writeIndex`.
  const std::string* archivePaths = nullptr;
  ArchiveTables tables = BuiltInArchiveTables();

 private:
  // Ends a request whose archive could not be opened or read: the message,
  // no data, no textures, the slot done and passed.
  int FailRequest(LoadRequest& request);
  void BuildPieces(LoadRequest& request, std::uint32_t pieceCount, const int* textureOfPiece);
};

LoadQueue& GetLoadQueue();
// Returns the process-wide queue to its initial state: a worker still
// running is stopped and what the requests hold is freed (Shutdown), then the
// ring is cleared, running, with no device or paths and the built-in tables.
void ResetLoadQueue();
