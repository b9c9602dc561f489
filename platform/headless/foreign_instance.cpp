/*
 * Forks a child that binds the guard address and reports the outcome as one byte through a pipe,
 * then blocks on a second pipe until the parent's end of it closes.
 */
#include "platform/headless/foreign_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance_guard.h"

ForeignInstance::ForeignInstance(const std::string& guardName) {
  const std::string address = InstanceGuardAddress(guardName);
  int result[2];
  int stop[2];
  if (pipe2(result, O_CLOEXEC) != 0) return;
  if (pipe2(stop, O_CLOEXEC) != 0) {
    close(result[0]);
    close(result[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: system calls only (the parent may have other threads).
    close(result[0]);
    // If the child kept its own copy of this write end, its read below would never see end of
    // file.
    close(stop[1]);
    const char held = BindInstanceGuard(address) >= 0 ? 1 : 0;
    if (write(result[1], &held, 1) != 1) _exit(1);
    char ignored;
    while (read(stop[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  // Closed before the read, so that a child that dies without reporting gives end of file instead
  // of a hang.
  close(result[1]);
  close(stop[0]);
  if (pid < 0) {
    close(result[0]);
    close(stop[1]);
    return;
  }
  pid_ = pid;
  stopPipe_ = stop[1];
  char held = 0;
  holding_ = read(result[0], &held, 1) == 1 && held == 1;
  close(result[0]);
}

ForeignInstance::~ForeignInstance() {
  if (stopPipe_ >= 0) close(stopPipe_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

void ForeignInstance::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  holding_ = false;
}
