#include "sound/vorbis_driver.h"

#include <cstring>
#include <new>

#include "platform/win32_window.h"

namespace {

constexpr std::uint32_t kPassMs = 100;
// A gap the decoder reports is read past this many times in a row at most;
// a stream that keeps reporting one is over.
constexpr int kMaxGapRetries = 8;
// Added to the length in double precision before the truncation to whole ms.
constexpr double kEndWaitExtraMs = 500.0;

std::size_t ReadFile(void* destination, std::size_t itemSize, std::size_t itemCount, void* source) {
  return std::fread(destination, itemSize, itemCount, static_cast<std::FILE*>(source));
}

int SeekFile(void* source, ogg_int64_t offset, int origin) {
  return std::fseek(static_cast<std::FILE*>(source), static_cast<long>(offset), origin);
}

int CloseFile(void* source) { return std::fclose(static_cast<std::FILE*>(source)); }

long TellFile(void* source) { return std::ftell(static_cast<std::FILE*>(source)); }

// 16-bit PCM in the stream's channel count and rate.
WaveFormat PcmFormatOf(const vorbis_info& info) {
  WaveFormat format;
  format.formatTag = WAVE_FORMAT_PCM;
  format.channels = static_cast<std::uint16_t>(info.channels);
  format.samplesPerSec = static_cast<std::uint32_t>(info.rate);
  format.bitsPerSample = 16;
  format.blockAlign = static_cast<std::uint16_t>(format.channels * 2);
  format.avgBytesPerSec = format.blockAlign * format.samplesPerSec;
  format.extraSize = 0;
  return format;
}

// Gives every header a fresh, empty buffer of kBufferBytes, freeing the old one.
void RenewBuffers(WaveHeader (&headers)[VorbisDriver::kBufferCount]) {
  for (WaveHeader& header : headers) {
    delete[] header.data;
    header = WaveHeader{};
    header.data = new char[VorbisDriver::kBufferBytes];
  }
}

}  // namespace

// --- memory stream --------------------------------------------------------------

std::size_t MemoryStream::Read(void* destination, std::size_t itemSize, std::size_t itemCount, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (stream->position >= stream->size) return 0;
  std::size_t n = itemSize * itemCount;
  const std::size_t left = stream->size - stream->position;
  if (n > left) n = left;
  std::memcpy(destination, stream->data + stream->position, n);
  stream->position += static_cast<std::uint32_t>(n);
  return n;
}

// The position always stays within 0..size.
int MemoryStream::Seek(void* source, ogg_int64_t offset, int origin) {
  auto* stream = static_cast<MemoryStream*>(source);
  switch (origin) {
    case SEEK_SET:
      if (offset < 0) offset = 0;
      stream->position = offset > stream->size ? stream->size : static_cast<std::uint32_t>(offset);
      return 0;
    case SEEK_END:
      if (offset < 0) offset = 0;
      stream->position = offset > stream->size ? 0 : stream->size - static_cast<std::uint32_t>(offset);
      return 0;
    case SEEK_CUR:
      // Asked once by the decoder, with offset 0, to learn that the stream
      // can seek.
      return 0;
    default:
      return -1;
  }
}

int MemoryStream::Close(void* /*source*/) { return 0; }

long MemoryStream::Tell(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->position); }

// --- construction -----------------------------------------------------------------

VorbisDriver::VorbisDriver() {
  std::memset(&decoder, 0, sizeof decoder);
  std::memset(&streamComment, 0, sizeof streamComment);
  freeBufferCount = std::make_unique<Semaphore>(kBufferCount, kBufferCount);
  soundCardPresent = waveOutGetNumDevs() != 0;
}

// An owner ends the stream before deleting the driver; a thread still found
// running is stopped and joined rather than left on a deleted driver.
VorbisDriver::~VorbisDriver() {
  EndOldThread();
  delete[] commentValue;
  for (WaveHeader& header : waveHeaders) {
    delete[] header.data;
    header.data = nullptr;
  }
}

Vox* CreateVox() { return new (std::nothrow) VorbisDriver; }

// The destructor frees commentValue and the count; a thread still running
// is stopped before the count goes.
bool VorbisDriver::Release() {
  delete this;
  return true;
}

// --- owner operations ---------------------------------------------------------------

bool VorbisDriver::Play() {
  // A driver without an open stream has nothing to play: it stays as it is,
  // so that a stream that failed to open never reports playing. Asked under
  // the lock, which a closing thread holds while it clears streamOpen and
  // leaves before it stores its closed state: that state always comes last.
  std::lock_guard lock(streamLock);
  if (!streamOpen.load(std::memory_order_acquire)) return false;
  const std::uint32_t now = timeGetTime();
  if (driverState.load() == DriverPaused && waveOutDevice != nullptr) waveOutRestart(waveOutDevice);
  driverState.store(DriverPlaying, std::memory_order_release);
  if (fading) pausedTime = now - pauseTime;
  if (endWait.load() == 1) startTime.store(now);
  return true;
}

bool VorbisDriver::Pause() {
  std::lock_guard lock(streamLock);
  if (waveOutDevice != nullptr) waveOutPause(waveOutDevice);
  driverState.store(DriverPaused, std::memory_order_release);
  if (fading) pauseTime = timeGetTime();
  return true;
}

bool VorbisDriver::SetLoopMode(std::int32_t mode) {
  if (mode < 0) return false;
  loopMode.store(mode);
  return true;
}

bool VorbisDriver::HasDevice() { return waveOutGetNumDevs() != 0; }

bool VorbisDriver::SetVolume(float volume) {
  if (volume > 1.0f) return false;
  std::lock_guard lock(streamLock);
  driverVolume = volume;
  fading = false;
  return true;
}

float VorbisDriver::GetVolume() {
  std::lock_guard lock(streamLock);
  return driverVolume;
}

bool VorbisDriver::Fade(float from, float to, std::int32_t ms) {
  if (from < 0.0f || from > 1.0f || to < 0.0f || to > 1.0f || ms < 0) return false;
  std::lock_guard lock(streamLock);
  volumeFrom = from;
  volumeTo = to;
  fadeLengthMs = ms;
  fadeStartTime = timeGetTime();
  driverVolume = from;
  fading = true;
  return true;
}

std::int32_t VorbisDriver::IsPlaying() {
  return driverState.load(std::memory_order_acquire) == DriverPlaying && loopMode.load() >= 0 ? 1 : 0;
}

float VorbisDriver::LengthLocked() {
  if (!streamOpen.load() || streamInfo == nullptr) return 0.0f;
  const ogg_int64_t total = ov_pcm_total(&decoder, -1);
  if (total < 0) return 0.0f;
  return static_cast<float>(total) / static_cast<float>(streamInfo->rate) * 1000.0f;
}

float VorbisDriver::GetLength() {
  std::lock_guard lock(streamLock);
  return LengthLocked();
}

float VorbisDriver::GetPosition() {
  std::lock_guard lock(streamLock);
  if (streamInfo == nullptr || waveOutDevice == nullptr) return seekBase;
  WaveTime time;
  waveOutGetPosition(waveOutDevice, &time, sizeof time);
  return static_cast<float>(time.bytes) / static_cast<float>(streamInfo->rate) /
             static_cast<float>(streamInfo->channels) * 0.5f * 1000.0f +
         seekBase;
}

bool VorbisDriver::Seek(float ms) {
  std::lock_guard lock(streamLock);
  if (!streamOpen.load() || streamInfo == nullptr) return false;
  if (ms > LengthLocked()) return false;
  const float sample = static_cast<float>(streamInfo->rate) * ms / 1000.0f;
  ov_pcm_seek(&decoder, static_cast<ogg_int64_t>(sample));
  if (waveOutDevice != nullptr) waveOutReset(waveOutDevice);
  seekBase = ms;
  return true;
}

bool VorbisDriver::RestartFromTop() {
  std::lock_guard lock(streamLock);
  if (!streamOpen.load(std::memory_order_acquire)) return false;
  if (waveOutDevice != nullptr) waveOutReset(waveOutDevice);
  ov_pcm_seek(&decoder, 0);
  driverState.store(DriverPlaying, std::memory_order_release);
  if (endWait.load() == 1) startTime.store(timeGetTime());
  return true;
}

vorbis_comment* VorbisDriver::GetComment() { return &streamComment; }

// The value of the first comment that begins with key, from the byte after the
// key (the separator is skipped); empty when the comment is the key alone.
// This system's code page is UTF-8, so the value is returned as it stands.
const char* VorbisDriver::GetCommentValue(const char* key, std::int32_t /*ignored*/) {
  // The comment strings belong to the decoder, which a thread ending the
  // stream clears under this lock.
  std::lock_guard lock(streamLock);
  delete[] commentValue;
  commentValue = nullptr;
  if (key == nullptr || streamComment.user_comments == nullptr) return nullptr;
  const std::size_t keyLength = std::strlen(key);
  for (int i = 0; i < streamComment.comments; ++i) {
    const char* comment = streamComment.user_comments[i];
    const std::size_t length = static_cast<std::size_t>(streamComment.comment_lengths[i]);
    if (comment == nullptr || length < keyLength || std::memcmp(comment, key, keyLength) != 0) continue;
    const std::size_t valueLength = length > keyLength ? length - keyLength - 1 : 0;
    commentValue = new char[valueLength + 16];
    if (valueLength > 0) std::memcpy(commentValue, comment + keyLength + 1, valueLength);
    commentValue[valueLength] = '\0';
    return commentValue;
  }
  return nullptr;
}

// --- opening ------------------------------------------------------------------------

void VorbisDriver::EndOldThread() {
  if (!decodeThread) return;
  if (threadAttached.load(std::memory_order_acquire)) {
    endWait.store(0);
    startTime.store(timeGetTime());
    driverState.store(DriverStopRequested, std::memory_order_release);
  }
  decodeThread->Join();
  decodeThread.reset();
}

bool VorbisDriver::StartThread(ThreadPriority priority) {
  decodeThread = std::make_unique<Thread>();
  threadAttached.store(true, std::memory_order_release);
  if (!decodeThread->Start([this] { ThreadProc(); }, priority)) {
    threadAttached.store(false, std::memory_order_release);
    decodeThread.reset();
    return false;
  }
  return true;
}

// The decoder refused the stream: nothing is decoded, and the thread closes
// the driver on its next pass.
void VorbisDriver::FinishFailedOpen() {
  memoryStream = MemoryStream{};
  driverState.store(DriverFinished, std::memory_order_release);
}

bool VorbisDriver::OpenMemory(const std::uint8_t* data, std::uint32_t position, std::uint32_t size) {
  if (!soundCardPresent) {
    MessageBoxA(nullptr, "サウンドカードがありません。", "ERROR");
    return false;
  }
  if (threadAttached.load(std::memory_order_acquire) && driverState.load() == DriverPlaying) return false;
  // A paused or held stream is ended (and its thread joined) before the new
  // one opens over it.
  EndOldThread();

  memoryStream = MemoryStream{};
  sourceFile = nullptr;
  freeBufferCount.reset(new (std::nothrow) Semaphore(kBufferCount, kBufferCount));
  if (!freeBufferCount) {
    MessageBoxA(nullptr, "セマフォの作成に失敗しました。", "ERROR");
    return false;
  }
  // Set before the thread sees the driver: a stop left over from the last
  // stream must not end the new one.
  endWait.store(1);
  startTime.store(timeGetTime());
  driverState.store(DriverPaused, std::memory_order_release);
  if (!StartThread(ThreadPriority::Normal)) {
    driverState.store(DriverClosed, std::memory_order_release);
    MessageBoxA(nullptr, "THREAD立ち上げ失敗しました。", "ERROR");
    return false;
  }

  std::lock_guard lock(streamLock);
  memoryStream = MemoryStream{data, position, size};
  const ov_callbacks callbacks = {MemoryStream::Read, MemoryStream::Seek, MemoryStream::Close, MemoryStream::Tell};
  if (data == nullptr || ov_open_callbacks(&memoryStream, &decoder, nullptr, 0, callbacks) < 0) {
    FinishFailedOpen();
    return false;
  }
  streamInfo = ov_info(&decoder, -1);
  streamComment = *ov_comment(&decoder, -1);
  streamOpen.store(true, std::memory_order_release);

  const WaveFormat format = PcmFormatOf(*streamInfo);
  waveOutOpen(&waveOutDevice, WAVE_MAPPER, &format, WaveOutProc, reinterpret_cast<std::uintptr_t>(this),
              CALLBACK_FUNCTION | WAVE_ALLOWSYNC);

  RenewBuffers(waveHeaders);
  nextHeader = 0;
  endWait.store(1);
  startTime.store(timeGetTime());
  return true;
}

bool VorbisDriver::OpenFile(const char* path) {
  if (!soundCardPresent || path == nullptr) return false;
  if (threadAttached.load(std::memory_order_acquire) && driverState.load() == DriverPlaying) return false;
  // The count is looked at only once no thread can be closing it. A driver
  // closed before holds none and is refused; ending a stream that was still
  // open closes its count, and the new stream gets a fresh one in its place.
  const bool hadStream = threadAttached.load(std::memory_order_acquire);
  EndOldThread();
  if (!freeBufferCount) {
    if (!hadStream) return false;
    freeBufferCount = std::make_unique<Semaphore>(kBufferCount, kBufferCount);
  }

  memoryStream = MemoryStream{};
  sourceFile = nullptr;
  driverState.store(DriverPaused, std::memory_order_release);
  if (!StartThread(ThreadPriority::BelowNormal)) {
    driverState.store(DriverClosed, std::memory_order_release);
    return false;
  }
  if (OpenSourceFile(path)) return true;
  // Nothing opened: the thread is ended here and the driver keeps a count,
  // so that it can open again as it could before this call.
  {
    std::lock_guard lock(streamLock);
    FinishFailedOpen();
  }
  EndOldThread();
  freeBufferCount = std::make_unique<Semaphore>(kBufferCount, kBufferCount);
  return false;
}

bool VorbisDriver::OpenSourceFile(const char* path) {
  std::lock_guard lock(streamLock);
  sourceFile = ::OpenFile(path, "rb");
  if (sourceFile == nullptr) return false;
  const ov_callbacks callbacks = {ReadFile, SeekFile, CloseFile, TellFile};
  if (ov_open_callbacks(sourceFile, &decoder, nullptr, 0, callbacks) < 0) {
    std::fclose(sourceFile);
    sourceFile = nullptr;
    return false;
  }
  streamInfo = ov_info(&decoder, -1);
  streamComment = *ov_comment(&decoder, -1);
  streamOpen.store(true, std::memory_order_release);

  const WaveFormat format = PcmFormatOf(*streamInfo);
  if (waveOutOpen(&waveOutDevice, WAVE_MAPPER, &format, WaveOutProc, reinterpret_cast<std::uintptr_t>(this),
                  CALLBACK_FUNCTION | WAVE_ALLOWSYNC) != MMSYSERR_NOERROR) {
    return false;
  }
  RenewBuffers(waveHeaders);
  nextHeader = 0;
  return true;
}

// --- closing ------------------------------------------------------------------------

bool VorbisDriver::Close() {
  if (!soundCardPresent) return false;
  threadAttached.store(false, std::memory_order_release);
  {
    std::lock_guard lock(streamLock);
    if (waveOutDevice != nullptr) {
      waveOutReset(waveOutDevice);
      for (WaveHeader& header : waveHeaders) {
        while (waveOutUnprepareHeader(waveOutDevice, &header, sizeof header) == WAVERR_STILLPLAYING) Sleep(kPassMs);
      }
      waveOutClose(waveOutDevice);
      waveOutDevice = nullptr;
    }
    for (WaveHeader& header : waveHeaders) {
      delete[] header.data;
      header.data = nullptr;
    }
    if (streamOpen.load()) {
      ov_clear(&decoder);
      streamOpen.store(false, std::memory_order_release);
    }
    std::memset(&streamComment, 0, sizeof streamComment);
    memoryStream = MemoryStream{};
    driverVolume = 1.0f;
    seekBase = 0.0f;
    nextHeader = 0;
    loopMode.store(0);
    fading = false;
    pauseTime = 0;
    pausedTime = 0;
    streamInfo = nullptr;
    startTime.store(0);
    endWait.store(1);
    sourceFile = nullptr;
    if (freeBufferCount) freeBufferCount->Close();
    freeBufferCount.reset();
  }
  // Published last: an owner that sees the driver closed finds everything
  // released.
  driverState.store(DriverClosed, std::memory_order_release);
  return true;
}

// --- the decoding thread ----------------------------------------------------------------

void VorbisDriver::WaveOutProc(HWAVEOUT /*device*/, std::uint32_t message, std::uintptr_t instance,
                               std::uintptr_t /*param1*/, std::uintptr_t /*param2*/) {
  if (message != WOM_DONE) return;
  auto* driver = reinterpret_cast<VorbisDriver*>(instance);
  if (driver->freeBufferCount) driver->freeBufferCount->Release(1);
}

void VorbisDriver::ThreadProc() {
  for (;;) {
    Sleep(kPassMs);
    switch (driverState.load(std::memory_order_acquire)) {
      case DriverClosed:
      case DriverFinished:
        Close();
        return;
      case DriverPaused:
        // A stop form ends a paused or held stream too.
        if (endWait.load() == 0) {
          WaitForEnd();
          Close();
          return;
        }
        continue;
      case DriverStopRequested:
        WaitForEnd();
        Close();
        return;
      default:
        break;
    }
    // Also when an owner ends the stream (no count is needed to stop, so a
    // device that has stalled cannot hold the stop up).
    if (!streamOpen.load(std::memory_order_acquire) || !freeBufferCount || endWait.load() == 0) {
      Close();
      return;
    }
    if (freeBufferCount->TryAcquireFor(kPassMs)) {
      bool submitted = false;
      const int result = FillBuffer(&submitted);
      if (result == 0) {
        Close();
        return;
      }
      if (result == -1 || (result == 2 && !submitted)) freeBufferCount->Release(1);
      std::lock_guard lock(streamLock);
      if (fading && timeGetTime() > fadeStartTime + static_cast<std::uint32_t>(fadeLengthMs) + pausedTime) {
        driverVolume = volumeTo;
        fading = false;
      }
    } else if (freeBufferCount->Closed()) {
      Close();
      return;
    }
  }
}

void VorbisDriver::ScaleLocked(std::int16_t* samples, std::size_t count) {
  const float rate = static_cast<float>(streamInfo->rate);
  const float channels = static_cast<float>(streamInfo->channels);
  const float step = fadeLengthMs == 0 ? 0.0f
                                       : (volumeTo - volumeFrom) /
                                             (static_cast<float>(fadeLengthMs) / 1000.0f * rate * channels);
  const bool rising = volumeTo > volumeFrom;
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(driverVolume * static_cast<float>(samples[i])));
    if (!fading) continue;
    if (fadeLengthMs == 0) {
      driverVolume = volumeTo;
      continue;
    }
    driverVolume += step;
    if (rising ? driverVolume > volumeTo : driverVolume < volumeTo) driverVolume = volumeTo;
  }
}

bool VorbisDriver::SubmitLocked(std::uint32_t bytes) {
  WaveHeader& header = waveHeaders[nextHeader];
  if (waveOutUnprepareHeader(waveOutDevice, &header, sizeof header) != MMSYSERR_NOERROR) return false;
  char* data = header.data;
  header = WaveHeader{};
  header.data = data;
  header.bufferLength = bytes;
  if (waveOutPrepareHeader(waveOutDevice, &header, sizeof header) != MMSYSERR_NOERROR) return false;
  if (waveOutWrite(waveOutDevice, &header, sizeof header) != MMSYSERR_NOERROR) return false;
  nextHeader = (nextHeader + 1) % kBufferCount;
  return true;
}

int VorbisDriver::FillBuffer(bool* submitted) {
  *submitted = false;
  if (!soundCardPresent || loopMode.load() < 0) return -1;
  if (endWait.load() == 0) return 0;

  std::unique_lock lock(streamLock);
  if (!streamOpen.load() || streamInfo == nullptr || waveHeaders[nextHeader].data == nullptr) return 0;
  char* buffer = waveHeaders[nextHeader].data;
  std::uint32_t filled = 0;
  int gapsInARow = 0;
  bool readSinceLoop = true;
  // Set when the stream cannot go on as its mode asks (the loop point cannot
  // be reached, nothing follows it, or the decoder keeps failing): it then
  // ends as a play-once stream.
  bool broken = false;
  for (;;) {
    int link = 0;
    const long n = ov_read(&decoder, reinterpret_cast<char*>(pcmScratch), static_cast<int>(kReadBytes), 0, 2, 1,
                           &link);
    if (n == 0) {
      if (loopMode.load() == 1) {
        if (readSinceLoop && ov_pcm_seek(&decoder, static_cast<ogg_int64_t>(loopStart.load())) == 0) {
          readSinceLoop = false;
          continue;
        }
        broken = true;
      }
      break;
    }
    if (n < 0) {
      if (n == OV_HOLE && ++gapsInARow <= kMaxGapRetries) continue;
      broken = true;
      break;
    }
    gapsInARow = 0;
    readSinceLoop = true;
    std::int16_t samples[kReadBytes / 2];
    const std::size_t count = static_cast<std::size_t>(n) / 2;
    std::memcpy(samples, pcmScratch, count * 2);
    ScaleLocked(samples, count);
    std::memcpy(buffer + filled, samples, count * 2);
    filled += static_cast<std::uint32_t>(n);
    if (filled > kSubmitThreshold) {
      if (!SubmitLocked(filled)) return -1;
      *submitted = true;
      return 1;
    }
  }

  // The end of the stream.
  if (filled > 0) {
    if (!SubmitLocked(filled)) return -1;
    *submitted = true;
  }
  if (!broken && loopMode.load() == 2) {
    driverState.store(DriverPaused, std::memory_order_release);
    return 2;
  }
  lock.unlock();
  return WaitAtEnd(!broken);
}

int VorbisDriver::WaitAtEnd(bool mayHold) {
  for (;;) {
    if (endWait.load() == 0) return 0;
    const std::uint32_t elapsed = timeGetTime() - startTime.load();
    if (elapsed >= static_cast<std::uint32_t>(static_cast<double>(GetLength()) + kEndWaitExtraMs)) return 0;
    Sleep(kPassMs);
    if (mayHold && loopMode.load() == 2) {
      driverState.store(DriverPaused, std::memory_order_release);
      return 2;
    }
  }
}

int VorbisDriver::WaitForEnd() {
  for (;;) {
    if (endWait.load() == 0) break;
    const std::uint32_t elapsed = timeGetTime() - startTime.load();
    if (elapsed >= static_cast<std::uint32_t>(GetLength())) break;
    Sleep(kPassMs);
  }
  driverState.store(DriverFinished, std::memory_order_release);
  return 0;
}
