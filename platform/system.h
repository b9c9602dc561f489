// System services: the millisecond clock, sleeping, threads, a counting
// semaphore, the local time, the program's path, files and the runtime's
// pseudo-random generator. The clock and sleeping go through the backend, so
// that tests run on a virtual clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Milliseconds since the program started, wrapping after about 49.7 days.
std::uint32_t timeGetTime();
// The same clock, 64-bit: never wraps.
std::uint64_t GetTickCount64Ms();
// Sleeps at least ms milliseconds (advances the virtual clock in tests).
void Sleep(std::uint32_t ms);
// Sleeps until GetTickCount64Ms() reads more than ms; at once if it does.
void SleepPast(std::uint64_t ms);

// Below normal is one step under the normal priority (nice 5), the lowest
// the bottom of what a process may set without rights (nice 19).
enum class ThreadPriority { Lowest, BelowNormal, Normal };
// The nice value a thread of the priority runs at.
int NiceValueOf(ThreadPriority priority);

// A thread with a join. Start() returns false when the thread could not be
// started; the function then never runs.
class Thread {
 public:
  Thread() = default;
  ~Thread();  // joins a thread still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
  // Waits for the thread to end; does nothing when none was started.
  void Join();
  // Waits up to ms for the thread to end; true when it has ended (or none ran).
  bool WaitFor(std::uint32_t ms);
  bool Started() const { return thread_.joinable(); }
  // True once the body has returned.
  bool Finished() const { return finished_->load(std::memory_order_acquire); }

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

// A counting semaphore with a maximum, as the wave-out buffers need it.
// Release above the maximum is refused; Close makes every wait fail at once.
class Semaphore {
 public:
  Semaphore(int initial, int maximum);

  // True when a count was taken within ms milliseconds (real time).
  bool TryAcquireFor(std::uint32_t ms);
  // Adds count; false (nothing added) when it would pass the maximum.
  bool Release(int count = 1);
  void Close();
  bool Closed() const;
  int Count() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int count_;
  int maximum_;
  bool closed_ = false;
};

// The local time as its calendar fields (day of week: Sunday = 0), from the
// installed backend (the headless one keeps a fixed calendar on its clock),
// or the machine's without one.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};
void GetLocalTime(SystemTime* time);
// Tests fix the local time GetLocalTime reports; null goes back to the clock.
void OverrideLocalTime(const SystemTime* time);

// The full path of the program file; empty when it cannot be found.
std::string GetModuleFileName();
// Tests give the program another path (an empty one: the path cannot be
// found); null goes back to the real one.
void OverrideModuleFileName(const std::string* path);
// The directory part of a program path with its trailing separator ("/"
// or "\\", whichever the path uses last); empty when it has none.
std::string ProgramDirectory(const std::string& modulePath);

// fopen with the backslashes of the path turned into '/' at the call only.
// Only regular files open: a directory, a named pipe, a device or a socket
// gives null at once (a pipe without a writer is not waited for), as a
// missing file does.
std::FILE* OpenFile(const std::string& path, const char* mode);
// Deletes a file; false when it did not exist or could not be removed.
bool DeleteFile(const std::string& path);
// Renames over an existing file atomically where the system allows.
bool ReplaceFile(const std::string& from, const std::string& to);
// Creates one directory; true when it exists afterwards.
bool CreateDirectory(const std::string& path);
// Writes all `size` bytes; false on a short write.
bool WriteToFile(std::FILE* file, const void* bytes, std::size_t size);
// Flushes a written file to the disk.
bool SyncFile(std::FILE* file);
// Flushes a directory's entries (a rename in it) to the disk.
bool SyncDirectory(const std::string& path);

// The steps of reaching a file, for the tests of what a failed read or write
// leaves: OpenFile for reading ("r") or for writing (any other mode),
// WriteToFile, SyncFile, ReplaceFile (its `to` path) and SyncDirectory.
enum class FileStep { OpenForReading, OpenForWriting, Write, Sync, Rename, SyncDirectory };
// Asked before each step with the step's path ("" for Write and Sync, which
// see only the stream); true makes the step fail as a full disk or a
// damaged medium would. Null
// (the default) fails nothing. Main thread only.
using FileFaultHook = std::function<bool(FileStep step, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);

// The runtime's generator: state = state * 214013 + 2531011, result bits
// 16..30 (0..32767). Main thread only.
inline constexpr int kRandMax = 32767;
void SeedRandom(std::uint32_t seed);
int Random();
// Seconds since the epoch, low 32 bits, for seeding; from the installed
// backend like the local time.
std::uint32_t TimeSeconds();
