// The signals that ask the program to close (SIGTERM, SIGINT, SIGHUP), and
// the helper process that draws a message box.
//
// SDL draws a box on X11 in a child process it forks for the purpose and
// waits for. That child is tied to the program here: it dies with the thread
// that forked it (also when the program is killed), it never runs the
// program's exit handlers or static destructors (Xlib ends a process whose
// display went away with exit()), and a close signal ends it at once, so
// that the thread showing the box goes on.
//
//   InstallCloseSignals();          // once, before SDL_Init
//   ...
//   { MessageBoxHelperScope scope;  // around the call that forks
//     SDL_ShowSimpleMessageBox(...); }
//   if (CloseSignalReceived()) ...  // the program closes as on a close request
#pragma once

// Installs the handlers (the previous ones are kept for
// UninstallCloseSignals) and the fork hook. Safe to call again.
void InstallCloseSignals();
// Puts the previous handlers back; a close signal then does what it did
// before. The fork hook stays, idle.
void UninstallCloseSignals();
// True once a close signal has arrived (since the process started).
bool CloseSignalReceived();
// Forgets a close signal that has arrived (for tests).
void ForgetCloseSignal();

// While one exists, a child forked by this thread is the box's helper. One
// at a time.
class MessageBoxHelperScope {
 public:
  MessageBoxHelperScope();
  ~MessageBoxHelperScope();
  MessageBoxHelperScope(const MessageBoxHelperScope&) = delete;
  MessageBoxHelperScope& operator=(const MessageBoxHelperScope&) = delete;
};
