// The end-to-end runner: boots the real program (WinMain) on the headless
// backend, with the threads taking turns on the virtual clock, in a fresh
// game directory whose data/ holds the built archives, and plays a play
// script against it (play_script.h). Every presented frame is a step of the
// script: its input is set between two frames, its expected frames are
// compared pixel for pixel with PNG files, and on a mismatch the frame drawn
// and a picture of the difference are written beside the run's output.
#pragma once

#include <string>

#include "play_script.h"

namespace play {

struct RunOptions {
  std::string expectedDir;  // NAME.png of every `expect NAME`
  std::string outDir;       // the game directory (game/), actual frames and differences
  std::string dataDir;      // the built archives DATA1.BIN .. DATA6.BIN
  std::string mapPath;      // the script map scc wrote (for `wait label`)
  std::string mksave;       // the mksave program (for `mksave` preparations)
  bool bless = false;       // write the expected frames instead of comparing
  std::string digestPath;   // when set: a digest of every presented frame is written there
  std::string frameTimesPath;  // when set: each frame's work time (ms), one line a frame
  int dumpEvery = 0;        // when above 0: every so many frames written to <outDir>/frames/
};

// Runs the script; the process exit status: 0 when every step held, 1
// otherwise (each failure printed to stderr).
int RunPlay(const Script& script, const RunOptions& options);

}  // namespace play
