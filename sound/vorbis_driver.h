// Plays one Ogg Vorbis stream held in memory on the wave-out device through
// four rotating 65,536-byte buffers, filled by a decoding thread of its own.
//
// Threads: the owner (main thread) calls the operations; the decoding thread
// fills the buffers and closes the driver on its way out; the wave-out
// callback runs on the mixing thread and only gives buffer counts back.
// The states, modes and times the two threads share are atomics; the
// decoder, the device handle and the volume/fade fields are used under
// streamLock, held for one buffer fill at most (never while sleeping).
#pragma once

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/system.h"
#include "platform/wave_out.h"
#include "sound/vox.h"

enum DriverState : std::int32_t {
  DriverPlaying = 0,
  DriverPaused = 1,
  DriverClosed = 2,
  DriverFinished = 3,
  DriverStopRequested = 4,
};

// 0 play once, 1 loop from loopStart, 2 hold at the end; other values act as 0.
using LoopMode = std::int32_t;

// The decoder's data source: bytes owned by the caller, read from position.
struct MemoryStream {
  const std::uint8_t* data = nullptr;
  std::uint32_t position = 0;
  std::uint32_t size = 0;

  // vorbisfile callbacks; source is the MemoryStream.
  static std::size_t Read(void* destination, std::size_t itemSize, std::size_t itemCount, void* source);
  static int Seek(void* source, ogg_int64_t offset, int origin);
  static int Close(void* source);
  static long Tell(void* source);
};

class MenuSound;
class GameSound;
class VorbisDriver;
void EndStreamAndJoin(VorbisDriver& driver);
void RequestStopAndJoin(VorbisDriver& driver);

class VorbisDriver final : public Vox {
 public:
  static constexpr int kBufferCount = 4;
  static constexpr std::uint32_t kBufferBytes = 65536;
  // A buffer is submitted once it holds more than this many bytes.
  static constexpr std::uint32_t kSubmitThreshold = 61430;
  static constexpr std::uint32_t kReadBytes = 4096;

  VorbisDriver();
  // The owner ends the decoding thread first (a thread still running is
  // stopped and joined here).
  ~VorbisDriver();
  VorbisDriver(const VorbisDriver&) = delete;
  VorbisDriver& operator=(const VorbisDriver&) = delete;

  bool Play() override;
  bool Pause() override;
  bool Close() override;
  bool SetLoopMode(std::int32_t mode) override;
  bool HasDevice() override;
  bool SetVolume(float volume) override;
  float GetVolume() override;
  bool Fade(float from, float to, std::int32_t ms) override;
  bool OpenMemory(const std::uint8_t* data, std::uint32_t position, std::uint32_t size) override;
  bool OpenFile(const char* path) override;
  bool Release() override;
  float GetLength() override;
  float GetPosition() override;
  bool Seek(float ms) override;
  std::int32_t IsPlaying() override;
  vorbis_comment* GetComment() override;
  const char* GetCommentValue(const char* key, std::int32_t ignored) override;

  // The sample loop mode 1 goes back to (in the stream's own rate).
  void SetLoopStart(std::uint32_t sample) { loopStart.store(sample, std::memory_order_relaxed); }
  std::uint32_t LoopStart() const { return loopStart.load(std::memory_order_relaxed); }
  LoopMode GetLoopMode() const { return loopMode.load(std::memory_order_relaxed); }
  DriverState State() const { return driverState.load(std::memory_order_acquire); }
  // True from the start of a decoding thread until it begins closing.
  bool HasDecodeThread() const { return threadAttached.load(std::memory_order_acquire); }

 private:
  friend class MenuSound;
  friend class GameSound;
  friend void EndStreamAndJoin(VorbisDriver& driver);
  friend void RequestStopAndJoin(VorbisDriver& driver);

  void ThreadProc();
  // 1 a full buffer was submitted, 2 held at the end, 0 the stream is over,
  // -1 nothing was submitted. submitted tells whether a buffer went out.
  int FillBuffer(bool* submitted);
  int WaitForEnd();
  static void WaveOutProc(HWAVEOUT device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1,
                          std::uintptr_t param2);

  // Helpers of the operations above, with streamLock held.
  bool SubmitLocked(std::uint32_t bytes);
  void ScaleLocked(std::int16_t* samples, std::size_t count);
  float LengthLocked();
  // The end of a stream that is not held: waits for its length plus 500 ms
  // since startTime, or stops at once when the owner ends it; mayHold lets a
  // loop mode switched to 2 meanwhile hold the stream instead.
  int WaitAtEnd(bool mayHold);
  // Ends the previous stream's thread (asking it to stop when it still runs)
  // and forgets it.
  void EndOldThread();
  // Restarts a held or playing stream from sample 0 without reopening.
  bool RestartFromTop();
  bool StartThread(ThreadPriority priority);
  void FinishFailedOpen();
  // OpenFile's file, decoder and device; false when one of them fails (a
  // stream that was opened stays for Close to clear).
  bool OpenSourceFile(const char* path);

  std::uint8_t pcmScratch[kReadBytes];
  OggVorbis_File decoder;
  vorbis_info* streamInfo = nullptr;
  vorbis_comment streamComment;
  char* commentValue = nullptr;
  HWAVEOUT waveOutDevice = nullptr;
  WaveHeader waveHeaders[kBufferCount];
  std::unique_ptr<Semaphore> freeBufferCount;
  // The join handle, used by the owner's thread only; threadAttached is the
  // "has a decoding thread" both threads see.
  std::unique_ptr<Thread> decodeThread;
  std::atomic<bool> threadAttached{false};
  std::atomic<DriverState> driverState{DriverClosed};
  bool soundCardPresent = false;
  std::atomic<bool> streamOpen{false};
  std::int32_t nextHeader = 0;
  std::atomic<LoopMode> loopMode{0};
  float driverVolume = 1.0f;
  float seekBase = 0.0f;
  bool fading = false;
  float volumeFrom = 0.0f;
  float volumeTo = 0.0f;
  std::uint32_t fadeStartTime = 0;
  std::int32_t fadeLengthMs = 0;
  std::atomic<std::uint32_t> loopStart{0};
  MemoryStream memoryStream;
  std::FILE* sourceFile = nullptr;
  std::atomic<std::uint32_t> startTime{0};
  std::uint32_t pauseTime = 0;
  std::uint32_t pausedTime = 0;
  std::atomic<std::int32_t> endWait{1};

  std::mutex streamLock;
};
