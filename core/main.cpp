// The game: installs the SDL backend and runs the application. The program
// takes no command line.
#include "core/application_object.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/wave_out_sdl.h"

int main() {
  SdlBackend backend;
  SetBackend(&backend);
  // The audio device opens with the first sound; without one the sound sets
  // report it and play nothing.
  InstallSdlWaveOutSink();
  const int result = WinMain(nullptr, nullptr, "", 0);
  SetBackend(nullptr);
  return result;
}
