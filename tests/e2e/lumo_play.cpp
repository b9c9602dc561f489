// lumo_play: plays a play script against the game on the headless backend
// and compares its frames with the expected ones (tests/e2e/README.md).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "play_runner.h"
#include "play_script.h"

// Reads one play script, fills in the run options and hands both to RunPlay. The options start
// from values the build supplies, the command line may replace them, and the expected and output
// directories that are still empty afterwards are derived from the script's file name. A script
// that cannot be read or parsed ends the program with 2, so it can be told from a failed step,
// which ends it with 1.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  play::RunOptions options;
  // The defaults go in before the parser runs, since its options write through pointers into this
  // struct and must have the last word.
  options.dataDir = LUMO_PLAY_DATA_DIR;
  options.mapPath = LUMO_PLAY_SCRIPT_MAP;
  options.mksave = LUMO_PLAY_MKSAVE;
  std::vector<std::string> scripts;
  lumo::options::Parser parser(
      "lumo_play",
      "usage: lumo_play [--bless] [--expected DIR] [--out DIR] [--digest FILE] SCRIPT\n"
      "\n"
      "Plays SCRIPT (a play script, tests/e2e/README.md) against the game on the\n"
      "headless backend in a fresh game directory and compares the frames it names\n"
      "with DIR/NAME.png pixel for pixel. On a mismatch the frame drawn and a\n"
      "picture of the difference are written into the output directory and named.\n"
      "Exits 1 when a step fails. Prints the frame count, the wall time and the\n"
      "mean and worst time the main thread worked on a frame.\n"
      "\n",
      {{"--bless", "", "write the expected frames from this run instead of comparing\n(look at them before committing them)",
        lumo::options::Set(&options.bless)},
       {"--expected", "DIR", "the expected frames (default tests/e2e/expected/<script name>)",
        lumo::options::Store(&options.expectedDir)},
       {"--out", "DIR", "the game directory and mismatches go here (default ./<script name>)",
        lumo::options::Store(&options.outDir)},
       {"--data-dir", "DIR", "the built archives (default the build's game/data)", lumo::options::Store(&options.dataDir)},
       {"--map", "FILE", "the script map scc wrote (default the build's)", lumo::options::Store(&options.mapPath)},
       {"--mksave", "FILE", "the mksave program (default the build's)", lumo::options::Store(&options.mksave)},
       {"--digest", "FILE", "write a digest of every presented frame and the frame count",
        lumo::options::Store(&options.digestPath)},
       {"--frame-times", "FILE", "write the time the main thread worked on each frame, in ms, one line a frame",
        lumo::options::Store(&options.frameTimesPath)},
       {"--dump", "N", "write every Nth frame into the output directory's frames/ (for writing scripts)",
        lumo::options::StoreInt(&options.dumpEvery, 1, 1000000)}});
  parser.Positionals(&scripts);
  if (auto status = parser.Parse(argc, argv)) return *status;
  // Both derived directories depend on the one script's name, so neither none nor several can be
  // accepted.
  if (scripts.size() != 1) return parser.Fail("one play script, please");

  const std::string& path = scripts[0];
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Tests the file and not the text stream: copying an empty file sets the failure bit on the text
  // stream only, so an empty script goes on to the parser.
  if (!in) {
    std::fprintf(stderr, "lumo_play: %s: cannot be read\n", path.c_str());
    return 2;
  }
  play::Script script;
  std::string error;
  if (!play::ParseScript(path, text.str(), &script, &error)) {
    std::fprintf(stderr, "lumo_play: %s\n", error.c_str());
    return 2;
  }
  // The name is without directory and extension: a/intro.txt gives intro, so two scripts with the
  // same stem share their default directories.
  const std::string name = fs::path(path).stem().string();
  if (options.expectedDir.empty()) options.expectedDir = (fs::path(LUMO_PLAY_EXPECTED_DIR) / name).string();
  if (options.outDir.empty()) options.outDir = (fs::current_path() / name).string();
  return play::RunPlay(script, options);
}
