// A play script: what the end-to-end runner does to the game and when. Plain
// text, one statement a line, '#' starts a comment, words separated by
// blanks. The statements before the first step prepare the game directory;
// the steps run in order, each once the one before it is done, between two
// frames (after a frame was presented, before the next one reads its
// input). The format is described with examples in tests/e2e/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace play {

enum class StepKind {
  WaitFrame,    // value: until this frame has been presented
  WaitFrames,   // value: this many frames more
  WaitScene,    // value: until currentScene is this scene
  WaitChapter,  // value: until the script of this chapter runs
  WaitLabel,    // chapter, text: until the chapter's script reaches the label
  WaitScriptEnd,  // until no script runs (after `ret`)
  Expect,       // text: compare the frame just presented with NAME.png
  Mask,         // x, y, w, h: leave this rectangle out of the next comparisons (w 0: clear the masks)
  Pointer,      // x, y
  Button,       // value: 0 left, 1 right; down
  Key,          // value: the DirectInput code; down
  Wheel,        // value: the movement (120 a notch, positive away from the user)
  EnterGame,    // a new game straight into SceneEnterGame
  Close,        // a close request to the window
  ExpectSound,  // value: 1 the mix of the last frames sounds, 0 it is silent
  ExpectMessage,  // text: a message box with this text appeared since the last check
  Coverage,     // list: every command handler ran except these opcodes
  Exit,         // value: the program ends with this exit code
  // Checks of the moment, for the screens.
  ExpectScene,    // value: currentScene is this scene now
  ExpectDisplay,  // value: the display mode the backend was set to (0 window, 1 full screen)
};

struct Step {
  StepKind kind = StepKind::WaitFrames;
  std::int64_t value = 0;
  int chapter = 0;
  int x = 0, y = 0, w = 0, h = 0;
  bool down = false;
  std::string text;
  std::vector<int> list;
  int line = 0;  // in the script file
};

// Run before the program starts: mksave ARGS in the game directory, or a
// file copied into it.
struct Preparation {
  enum class Kind { Mksave, Copy } kind = Kind::Mksave;
  std::vector<std::string> words;  // mksave's arguments; copy: from (relative to the script), to
  int line = 0;
};

struct Script {
  std::string path;
  std::vector<Preparation> preparations;
  std::vector<Step> steps;
  std::int64_t frameLimit = 100000;
};

// Parses a script; false with "path:line: problem" in *error.
bool ParseScript(const std::string& path, const std::string& text, Script* script, std::string* error);

// The scene number of a name ("title", "game", "enter-game", ...) or of a
// number; -1 for neither.
int SceneByName(const std::string& name);
// The DirectInput code of a key name ("escape", "return", "up", "down",
// "left", "right", "space"); -1 for none.
int KeyByName(const std::string& name);

}  // namespace play
