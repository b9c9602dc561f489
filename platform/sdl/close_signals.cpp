#include "platform/sdl/close_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <new>

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Shared with the box's helper (a page mapped before it is forked): the
// helper writes its pid here, the signal handler reads it.
struct SharedState {
  std::atomic<int> signal{0};  // the close signal received, 0 before any
  std::atomic<pid_t> helper{0};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

SharedState* shared = nullptr;
std::mutex installMutex;
bool installed = false;
struct sigaction previous[std::size(kCloseSignals)];

// Set on the thread that shows a box; a child forked by that thread inherits
// its copy.
thread_local bool inBoxScope = false;
thread_local pid_t boxOwner = 0;

void OnCloseSignal(int number) {
  const int savedErrno = errno;
  shared->signal.store(number);
  // The helper is killed rather than asked: it waits in the X event loop.
  const pid_t helper = shared->helper.exchange(0);
  if (helper > 0) kill(helper, SIGKILL);
  errno = savedErrno;
}

// Runs first in the helper when it calls exit(), before the exit handlers and
// destructors of the program it was copied from (threads it does not have).
void LeaveAtOnce() { _exit(1); }

void OnForkInChild() {
  if (!inBoxScope) return;
  inBoxScope = false;
  // Killed when the thread that forked it ends, also by SIGKILL; a program
  // that ended before this line leaves the helper to end itself.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != boxOwner) _exit(1);
  for (int number : kCloseSignals) signal(number, SIG_DFL);
  shared->helper.store(getpid());
  // A close signal that came before the pid was there finds no box to kill.
  if (shared->signal.load() != 0) _exit(1);
  std::atexit(LeaveAtOnce);
}

void MapSharedState() {
  void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  // Without the page the helper still dies with the program, but a signal
  // cannot end it.
  shared = page != MAP_FAILED ? new (page) SharedState : new SharedState;
  pthread_atfork(nullptr, nullptr, OnForkInChild);
}

}  // namespace

void InstallCloseSignals() {
  static std::once_flag once;
  std::call_once(once, MapSharedState);
  std::lock_guard lock(installMutex);
  if (installed) return;
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) sigaction(kCloseSignals[i], &action, &previous[i]);
  installed = true;
}

void UninstallCloseSignals() {
  std::lock_guard lock(installMutex);
  if (!installed) return;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) sigaction(kCloseSignals[i], &previous[i], nullptr);
  installed = false;
}

bool CloseSignalReceived() { return shared != nullptr && shared->signal.load() != 0; }

void ForgetCloseSignal() {
  if (shared != nullptr) shared->signal.store(0);
}

MessageBoxHelperScope::MessageBoxHelperScope() {
  boxOwner = getpid();
  inBoxScope = true;
}

MessageBoxHelperScope::~MessageBoxHelperScope() {
  inBoxScope = false;
  // The helper has been waited for: its pid is no longer one to kill.
  if (shared != nullptr) shared->helper.store(0);
}
