/*
 * Puts the program's Windows-style system calls on Linux: clock, threads, semaphores, local time,
 * program path, files and random numbers. Time goes through the backend, and when the installed
 * backend makes threads take turns, the thread and semaphore waits go through it too; otherwise
 * they use the standard library's real-time waits. File functions turn backslashes into slashes
 * just before the system call, and most ask a replaceable fault hook first, so that a failure can
 * be forced at a chosen step. For a durable save the order is WriteToFile, SyncFile, ReplaceFile,
 * then SyncDirectory.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/backend.h"

// --- clock ---------------------------------------------------------------------

std::uint32_t timeGetTime() { return static_cast<std::uint32_t>(GetBackend().NowMs()); }

// Keeps all 64 bits, while timeGetTime keeps the low 32 and so wraps to 0 after about 49.7 days.
std::uint64_t GetTickCount64Ms() { return GetBackend().NowMs(); }

void Sleep(std::uint32_t ms) { GetBackend().SleepMs(ms); }

void SleepPast(std::uint64_t ms) { GetBackend().SleepPastMs(ms); }

// --- threads ---------------------------------------------------------------------

int NiceValueOf(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::Lowest:
      return 19;
    case ThreadPriority::BelowNormal:
      return 5;
    case ThreadPriority::Normal:
      break;
  }
  return 0;
}

// Blocks until the body has returned; destroying a std::thread that is still joinable would end
// the program.
Thread::~Thread() { Join(); }

namespace {
// Whether the threads take turns on the installed backend's clock: waits
// then poll in 1 ms sleeps of that clock.
Backend* TurnTakingBackend() {
  Backend* backend = InstalledBackend();
  return backend != nullptr && backend->ThreadsTakeTurns() ? backend : nullptr;
}
}  // namespace

bool Thread::Start(std::function<void()> body, ThreadPriority priority) {
  // A finished thread still counts as running until Join or WaitFor has joined it, so a restart
  // before that is refused.
  if (thread_.joinable() || !body) return false;
  // Shared by this object and the new thread's lambda, so the flag lives as long as either needs
  // it.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  Backend* backend = InstalledBackend();
  // Token 0 means the backend is told nothing more. Any other token is followed by ThreadEntered
  // and ThreadExiting on the new thread, or by ThreadNotStarted here when none could be made.
  const std::uintptr_t token = backend != nullptr ? backend->ThreadCreated() : 0;
  try {
    thread_ = std::thread([body = std::move(body), finished, priority, backend, token] {
      if (token != 0) backend->ThreadEntered(token);
      // Nice values are per thread on Linux; raising one needs no rights.
      // A refusal only costs the hint.
      if (priority != ThreadPriority::Normal) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), NiceValueOf(priority));
      }
      body();
      // The release store pairs with the acquire loads in Join and WaitFor: whoever sees true also
      // sees everything the body wrote. It comes before ThreadExiting, so the flag is already set
      // when the backend hears of the end.
      finished->store(true, std::memory_order_release);
      if (token != 0) backend->ThreadExiting(token);
    });
  } catch (const std::system_error&) {
    if (token != 0) backend->ThreadNotStarted(token);
    return false;
  }
  finished_ = std::move(finished);
  return true;
}

// With turn-taking threads the flag is polled through the backend's sleep first, so the final join
// has only the thread's last steps left to wait for.
void Thread::Join() {
  if (!thread_.joinable()) return;
  if (Backend* backend = TurnTakingBackend()) {
    while (!finished_->load(std::memory_order_acquire)) backend->SleepMs(1);
  }
  thread_.join();
}

// True means the thread is joined or there was none; false leaves it running and joinable, so the
// call can be repeated.
bool Thread::WaitFor(std::uint32_t ms) {
  if (!thread_.joinable()) return true;
  if (Backend* backend = TurnTakingBackend()) {
    // The flag is tested before the limit: with ms = 3 it is read four times around three sleeps,
    // and with ms = 0 once without sleeping.
    for (std::uint32_t waited = 0; !finished_->load(std::memory_order_acquire); ++waited) {
      if (waited >= ms) return false;
      backend->SleepMs(1);
    }
    thread_.join();
    return true;
  }
  // Real time, in 1 ms steps: the thread's end is only visible through its
  // flag, and these waits are short and rare (shut-down).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!finished_->load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_.join();
  return true;
}

// --- semaphore -------------------------------------------------------------------

Semaphore::Semaphore(int initial, int maximum) : count_(initial), maximum_(maximum) {}

// Takes one unit, waiting up to ms for it. Closing wins over the count: units left at Close can no
// longer be taken.
bool Semaphore::TryAcquireFor(std::uint32_t ms) {
  if (Backend* backend = TurnTakingBackend()) {
    const std::uint64_t deadline = backend->NowMs() + ms;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (count_ > 0) {
          --count_;
          return true;
        }
      }
      const std::uint64_t now = backend->NowMs();
      if (now >= deadline) return false;
      // The mutex is free by now, so Release can get in. A wake-up promises nothing, as another
      // thread may have taken the unit: with ms = 50 from 1000, waking in vain at 1020 leads to a
      // sleep of the remaining 30.
      backend->SleepUntilSignalled(this, static_cast<std::uint32_t>(deadline - now));
    }
  }
  std::unique_lock lock(mutex_);
  const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return closed_ || count_ > 0; });
  if (!ready || closed_) return false;
  --count_;
  return true;
}

bool Semaphore::Release(int count) {
  {
    std::lock_guard lock(mutex_);
    // All or nothing: with maximum 4 and count 3, releasing 2 fails and the count stays 3.
    // Subtracting from the maximum avoids the overflow that count_ + count could have.
    if (closed_ || count <= 0 || count > maximum_ - count_) return false;
    count_ += count;
  }
  changed_.notify_all();
  if (Backend* backend = TurnTakingBackend()) backend->Signal(this);
  return true;
}

void Semaphore::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Wakes all waiters, not one, since each has to see closed_ and return false.
  changed_.notify_all();
  if (Backend* backend = TurnTakingBackend()) backend->Signal(this);
}

bool Semaphore::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

// A snapshot: other threads may change the count as soon as the lock is dropped.
int Semaphore::Count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

// --- local time ------------------------------------------------------------------

namespace {
std::optional<SystemTime> localTimeOverride;

void MachineLocalTime(SystemTime* time) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm fields{};
  localtime_r(&now.tv_sec, &fields);
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2.
  time->year = static_cast<std::uint16_t>(fields.tm_year + 1900);
  time->month = static_cast<std::uint16_t>(fields.tm_mon + 1);
  time->dayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
  time->day = static_cast<std::uint16_t>(fields.tm_mday);
  time->hour = static_cast<std::uint16_t>(fields.tm_hour);
  time->minute = static_cast<std::uint16_t>(fields.tm_min);
  time->second = static_cast<std::uint16_t>(fields.tm_sec);
  time->milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}
}  // namespace

void Backend::LocalTime(SystemTime* time) { MachineLocalTime(time); }

std::uint32_t Backend::EpochSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// Keeps a copy, so the caller's struct may go away; GetLocalTime then returns this same time until
// null removes it.
void OverrideLocalTime(const SystemTime* time) {
  localTimeOverride = time != nullptr ? std::optional<SystemTime>(*time) : std::nullopt;
}

void GetLocalTime(SystemTime* time) {
  if (localTimeOverride) {
    *time = *localTimeOverride;
    return;
  }
  Backend* backend = InstalledBackend();
  if (backend != nullptr) {
    backend->LocalTime(time);
  } else {
    MachineLocalTime(time);
  }
}

// --- program path ----------------------------------------------------------------

namespace {
std::mutex moduleFileNameMutex;
std::optional<std::string> moduleFileNameOverride;
}  // namespace

void OverrideModuleFileName(const std::string* path) {
  std::lock_guard lock(moduleFileNameMutex);
  moduleFileNameOverride = path != nullptr ? std::optional<std::string>(*path) : std::nullopt;
}

std::string GetModuleFileName() {
  {
    std::lock_guard lock(moduleFileNameMutex);
    if (moduleFileNameOverride) return *moduleFileNameOverride;
  }
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long path silently and adds no terminator, so a full buffer may hold a cut
    // path. A path of exactly 256 bytes is therefore read again with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

// Keeps the separator so that a file name can be appended: "/opt/game/run" gives "/opt/game/". A
// bare name gives an empty string.
std::string ProgramDirectory(const std::string& modulePath) {
  const std::size_t separator = modulePath.find_last_of("/\\");
  if (separator == std::string::npos) return {};
  return modulePath.substr(0, separator + 1);
}

// --- files -----------------------------------------------------------------------

namespace {
FileFaultHook fileFaultHook;

bool StepFails(FileStep step, const std::string& path) { return fileFaultHook && fileFaultHook(step, path); }

// Paths keep the backslashes they were built with in memory (callers compare
// them); the system sees '/' only. A Linux name with a real backslash in it
// cannot be reached through these functions.
std::string SystemPath(const std::string& path) {
  std::string result = path;
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}
}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (mode == nullptr) return nullptr;
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = O_RDONLY;
      break;
    case 'w':
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  // Swaps only the access mode: "w+" still creates and truncates, and "r+" still needs an existing
  // file.
  if (std::strchr(mode, '+') != nullptr) flags = (flags & ~O_WRONLY) | O_RDWR;
  // Asked before open, so a refused "w" leaves the old contents untouched. "r+" counts as opening
  // for writing.
  if (StepFails(flags == O_RDONLY ? FileStep::OpenForReading : FileStep::OpenForWriting, path)) {
    errno = EIO;
    return nullptr;
  }
  // O_NONBLOCK: opening a named pipe must not wait for its other end. The
  // descriptor is looked at before anything is read or written through it.
  const int fd = open(SystemPath(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    // Set after close, which may itself change errno.
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  // Reads and writes of a regular file block as usual.
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    close(fd);
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

bool DeleteFile(const std::string& path) { return std::remove(SystemPath(path).c_str()) == 0; }

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (StepFails(FileStep::Rename, to)) return false;
  return std::rename(SystemPath(from).c_str(), SystemPath(to).c_str()) == 0;
}

bool CreateDirectory(const std::string& path) {
  const std::string systemPath = SystemPath(path);
  if (mkdir(systemPath.c_str(), 0755) == 0) return true;
  struct stat info {};
  // EEXIST also comes up for a plain file of that name, hence the check; an existing directory
  // counts as success. Missing parents are not created.
  return errno == EEXIST && stat(systemPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteToFile(std::FILE* file, const void* bytes, std::size_t size) {
  if (file == nullptr || StepFails(FileStep::Write, std::string())) return false;
  // Success may only mean that the bytes reached the stream's buffer; SyncFile takes them to the
  // disk.
  return std::fwrite(bytes, 1, size, file) == size;
}

bool SyncFile(std::FILE* file) {
  // The flush has to come before fsync, which knows nothing of bytes still in the stream's buffer.
  if (file == nullptr || StepFails(FileStep::Sync, std::string()) || std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

bool SyncDirectory(const std::string& path) {
  if (StepFails(FileStep::SyncDirectory, path)) return false;
  const int fd = open(SystemPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  // close stands first so that the descriptor is released even when the sync failed.
  return close(fd) == 0 && synced;
}

void SetFileFaultHook(FileFaultHook hook) { fileFaultHook = std::move(hook); }

// --- pseudo-random generator ------------------------------------------------------

namespace {
// The runtime's generator starts as if seeded with 1.
std::uint32_t randomState = 1;
}  // namespace

void SeedRandom(std::uint32_t seed) { randomState = seed; }

int Random() {
  // Unsigned arithmetic wraps modulo 2^32 by design. From state 1 the next state is 2745024, whose
  // upper half gives 41; results lie in 0..32767.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

std::uint32_t TimeSeconds() {
  Backend* backend = InstalledBackend();
  return backend != nullptr ? backend->EpochSeconds() : static_cast<std::uint32_t>(std::time(nullptr));
}
