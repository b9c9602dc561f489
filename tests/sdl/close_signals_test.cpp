#include "platform/sdl/close_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/sdl/sdl_backend.h"

namespace {

pid_t testProcess = 0;
int exitHandlerPipe = -1;

// An exit handler of the program: it must run in the program only.
void NoteExitHandler() {
  if (getpid() != testProcess) (void)!write(exitHandlerPipe, "x", 1);
}

// A helper that calls exit() (as Xlib does when the display goes away)
// leaves at once, without the program's exit handlers.
TEST(MessageBoxHelper, NeverRunsTheProgramsExitHandlers) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  testProcess = getpid();
  exitHandlerPipe = fds[1];
  std::atexit(NoteExitHandler);
  InstallCloseSignals();
  pid_t child = 0;
  {
    MessageBoxHelperScope scope;
    child = fork();
    if (child == 0) std::exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  close(fds[1]);
  char byte = 0;
  EXPECT_EQ(read(fds[0], &byte, 1), 0) << "an exit handler ran in the helper";
  close(fds[0]);
  UninstallCloseSignals();
}

// The helper dies with the thread that forked it (as it does when the whole
// program is killed); a fork outside a box's scope is left alone.
TEST(MessageBoxHelper, EndsWithTheThreadThatForkedIt) {
  InstallCloseSignals();
  for (const bool inScope : {true, false}) {
    pid_t child = 0;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The thread ends once the child runs (as SDL's waits for its helper).
    std::thread forking([&] {
      if (inScope) {
        MessageBoxHelperScope scope;
        child = fork();
      } else {
        child = fork();
      }
      if (child == 0) {
        (void)!write(ready[1], "r", 1);
        sleep(1);
        _exit(7);
      }
      char byte = 0;
      (void)!read(ready[0], &byte, 1);
    });
    forking.join();
    close(ready[0]);
    close(ready[1]);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (inScope) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 7);
    }
  }
  UninstallCloseSignals();
}

// Each close signal ends a box's helper at once and reaches the backend as
// one close request.
TEST(MessageBoxHelper, CloseSignalEndsTheHelperAndRequestsAClose) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    SdlBackend backend;
    ForgetCloseSignal();
    pid_t child = 0;
    {
      MessageBoxHelperScope scope;
      child = fork();
      if (child == 0) {
        for (;;) pause();
      }
      ASSERT_GT(child, 0);
      raise(number);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      // Killed, or it saw the signal before it could show anything.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 1));
    }
    EXPECT_TRUE(CloseSignalReceived());
    WindowEvent event;
    ASSERT_TRUE(backend.PollEvent(&event));
    EXPECT_EQ(event.type, WindowEventType::Close);
    EXPECT_FALSE(backend.PollEvent(&event)) << "one close request";
    ForgetCloseSignal();
  }
}

}  // namespace
