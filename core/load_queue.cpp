#include "core/load_queue.h"

#include <algorithm>

#include "platform/d3dx9.h"
#include "platform/win32_window.h"

namespace {

constexpr const char* kArchiveReadFailed = "DATAファイルの読み込みに失敗しました。";

// Which file piece each texture of a seven-piece character entry is made
// from: the pieces lie in the entry as body, mouth frames 2, 1, 0, eye frames
// 2, 1, 0, and the textures are body, mouths 0..2, eyes 0..2.
constexpr int kCharacterPieceOfTexture[kCharacterPieceCount] = {0, 3, 2, 1, 6, 5, 4};
constexpr int kEffectPieceOfTexture[kEffectPieceCount] = {0, 1, 2, 3, 4};

std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void ReleaseTextures(LoadRequest& request) {
  for (IDirect3DTexture9*& texture : request.textures) {
    if (texture != nullptr) {
      texture->Release();
      texture = nullptr;
    }
  }
}

}  // namespace

LoadQueue& GetLoadQueue() {
  static LoadQueue queue;
  return queue;
}

void ResetLoadQueue() {
  LoadQueue& queue = GetLoadQueue();
  queue.Shutdown();
  queue.Clear();
  queue.running.store(1, std::memory_order_relaxed);
  queue.device = nullptr;
  queue.archivePaths = nullptr;
  queue.tables = BuiltInArchiveTables();
}

LoadQueue::~LoadQueue() {
  // The process-wide queue is shut down explicitly; this only keeps a queue
  // that was not (a test's) from leaving its worker running.
  if (thread.Started()) Shutdown();
}

void LoadQueue::Clear() {
  writeIndex.store(0, std::memory_order_relaxed);
  readIndex = 0;
  file = nullptr;
  stopRequested.store(false, std::memory_order_relaxed);
  for (LoadRequest& request : requests) {
    request.pending.store(0, std::memory_order_relaxed);
    request.path.clear();
    request.offset = 0;
    request.size = 0;
    request.data = nullptr;
    std::fill(std::begin(request.key), std::end(request.key), 0);
    request.xorCount = 0;
    request.keyLength = 0;
    std::fill(std::begin(request.textures), std::end(request.textures), nullptr);
    request.texturesBuilt = 0;
  }
}

bool LoadQueue::StartWorker() {
  stopRequested.store(false, std::memory_order_relaxed);
  if (thread.Start([this] { WorkerProc(this); }, ThreadPriority::Lowest)) return true;
  running.store(0, std::memory_order_relaxed);
  return false;
}

int LoadQueue::Enqueue(const std::string& path, std::uint32_t size, std::uint32_t offset,
                       const std::uint8_t key[kArchiveKeyLength], std::uint32_t xorCount) {
  const std::uint32_t s = writeIndex.load(std::memory_order_relaxed);
  LoadRequest& request = requests[s];
  // A slot is free once the worker is done with it (the acquire load makes its
  // `data` readable here) and its requester has released it. The slot after it
  // must not be pending either: with 64 requests outstanding `writeIndex`
  // would catch up with `readIndex` and the ring would read as empty.
  if (request.pending.load(std::memory_order_acquire) != 0 || request.data != nullptr) return -1;
  if (requests[(s + 1) % kLoadQueueSize].pending.load(std::memory_order_acquire) != 0) return -1;

  request.path = path;
  request.size = size;
  request.offset = offset;
  std::copy(key, key + kArchiveKeyLength, request.key);
  request.keyLength = kArchiveKeyLength;
  request.xorCount = xorCount;
  request.pending.store(1, std::memory_order_relaxed);
  writeIndex.store((s + 1) % kLoadQueueSize, std::memory_order_release);
  return static_cast<int>(s);
}

int LoadQueue::EnqueueEntry(int archive, std::uint32_t entry) {
  if (archive < 1 || archive > kArchiveCount || archivePaths == nullptr) return -1;
  const int a = archive - 1;
  if (entry >= tables.entryCounts[a]) return -1;
  const ArchiveIndex& index = tables.indexes[a][entry];
  const std::uint32_t xorCount = tables.xorCounts[a] == 0 ? index.size : tables.xorCounts[a];
  return Enqueue(archivePaths[a], index.size, index.offset, tables.keys[a], xorCount);
}

bool LoadQueue::HasRoomFor(int count) const {
  if (count <= 0) return true;
  // Each queued request needs its own slot free, and one slot beyond the
  // last must stay unserved so that the ring never reads as empty when full.
  if (count > kLoadQueueSize - 1) return false;
  const std::uint32_t s = writeIndex.load(std::memory_order_relaxed);
  for (int i = 0; i <= count; ++i) {
    const LoadRequest& request = requests[(s + i) % kLoadQueueSize];
    if (request.pending.load(std::memory_order_acquire) != 0) return false;
    if (i < count && request.data != nullptr) return false;
  }
  return true;
}

HRESULT LoadQueue::ReleaseData(int slot) {
  LoadRequest& request = requests[slot];
  request.pending.store(0, std::memory_order_relaxed);
  if (request.data != nullptr) {
    delete[] request.data;
    request.data = nullptr;
    request.texturesBuilt = 0;
    // The textures belong to the caller now; the slot forgets them so that no
    // later use of the slot can see or release them.
    std::fill(std::begin(request.textures), std::end(request.textures), nullptr);
  }
  return S_OK;
}

HRESULT LoadQueue::Release(int slot) {
  LoadRequest& request = requests[slot];
  request.pending.store(0, std::memory_order_relaxed);
  if (request.data != nullptr) {
    delete[] request.data;
    request.data = nullptr;
    if (request.texturesBuilt == 1) ReleaseTextures(request);
  }
  return S_OK;
}

HRESULT LoadQueue::Shutdown() {
  // The worker may be inside a request: let it finish its pass and end before
  // any slot is freed.
  stopRequested.store(true, std::memory_order_relaxed);
  thread.Join();
  for (LoadRequest& request : requests) {
    if (request.data != nullptr) {
      delete[] request.data;
      request.data = nullptr;
    }
    if (request.texturesBuilt == 1) ReleaseTextures(request);
  }
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
  return S_OK;
}

void LoadQueue::WorkerProc(LoadQueue* queue) {
  while (!queue->stopRequested.load(std::memory_order_relaxed)) queue->RunWorkerPass();
}

void LoadQueue::RunWorkerPass() {
  if (running.load(std::memory_order_relaxed) == 0) {
    Sleep(kLoadWorkerStepMs);
    return;
  }
  if (readIndex != writeIndex.load(std::memory_order_acquire)) {
    if (ProcessNext() == -1) running.store(0, std::memory_order_relaxed);
    Sleep(kLoadWorkerStepMs);
    return;
  }
  Sleep(kLoadWorkerStepMs);
  Sleep(kLoadWorkerStepMs);
}

int LoadQueue::FailRequest(LoadRequest& request) {
  MessageBoxA(nullptr, kArchiveReadFailed, "ERROR");
  delete[] request.data;
  request.data = nullptr;
  request.size = 0;
  request.pending.store(0, std::memory_order_release);
  readIndex = (readIndex + 1) % kLoadQueueSize;
  return -1;
}

int LoadQueue::ProcessNext() {
  LoadRequest& request = requests[readIndex];
  if (request.size == 0) return -1;

  file = OpenFile(request.path, "rb");
  if (file == nullptr) return FailRequest(request);

  request.data = new std::uint8_t[request.size];
  // A failed seek or a short read (an archive shorter than its table says)
  // is the same fault as a missing archive.
  const bool complete = std::fseek(file, static_cast<long>(request.offset), SEEK_SET) == 0 &&
                        std::fread(request.data, 1, request.size, file) == request.size;
  std::fclose(file);
  file = nullptr;
  if (!complete) return FailRequest(request);

  const std::uint32_t xorCount = std::min(request.xorCount, request.size);
  const std::uint32_t keyLength = request.keyLength == 0 ? kArchiveKeyLength : request.keyLength;
  for (std::uint32_t i = 0; i < xorCount; ++i) request.data[i] ^= request.key[i % keyLength];

  if (archivePaths != nullptr) {
    if (request.path == archivePaths[2]) {
      BuildCharacterTextures(request);
    } else if (request.path == archivePaths[1]) {
      BuildPictureTexture(request);
    } else if (request.path == archivePaths[3]) {
      BuildEffectTextures(request);
    } else if (request.path == archivePaths[0]) {
      BuildPictureTexture(request);
    }
  }

  request.pending.store(0, std::memory_order_release);
  readIndex = (readIndex + 1) % kLoadQueueSize;
  return 1;
}

void LoadQueue::BuildPictureTexture(LoadRequest& request) {
  std::fill(std::begin(request.textures), std::end(request.textures), nullptr);
  // An entry that is no picture leaves texture 0 null.
  D3DXCreateTextureFromFileInMemory(device, request.data, request.size, &request.textures[0]);
  request.texturesBuilt = 1;
}

void LoadQueue::BuildCharacterTextures(LoadRequest& request) {
  BuildPieces(request, kCharacterPieceCount, kCharacterPieceOfTexture);
}

void LoadQueue::BuildEffectTextures(LoadRequest& request) {
  BuildPieces(request, kEffectPieceCount, kEffectPieceOfTexture);
}

void LoadQueue::BuildPieces(LoadRequest& request, std::uint32_t pieceCount, const int* pieceOfTexture) {
  std::fill(std::begin(request.textures), std::end(request.textures), nullptr);
  request.texturesBuilt = 1;
  // The header is one little-endian offset per piece, from the entry's start;
  // a piece reaches to the next offset, the last to the end of the entry. An
  // entry too short for its header (such as a 16-byte stub) has no pieces; a
  // piece that does not lie inside the entry after the header, in order, gets
  // no texture.
  const std::uint32_t headerSize = pieceCount * 4;
  if (request.size < headerSize) return;
  std::uint32_t bounds[kCharacterPieceCount + 1];
  for (std::uint32_t p = 0; p < pieceCount; ++p) bounds[p] = ReadLittleEndian32(request.data + 4 * p);
  bounds[pieceCount] = request.size;

  for (std::uint32_t i = 0; i < pieceCount; ++i) {
    const int p = pieceOfTexture[i];
    const std::uint32_t begin = bounds[p];
    const std::uint32_t end = bounds[p + 1];
    if (begin < headerSize || end > request.size || end <= begin) continue;
    if (end - begin == kEmptyPieceSize) continue;
    D3DXCreateTextureFromFileInMemory(device, request.data + begin, end - begin, &request.textures[i]);
  }
}
