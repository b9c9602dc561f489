/*
 * Turns the text of a play script into a Script, one statement per line, with preparations and
 * steps in separate lists. Each line is cut into words, its first word picks a branch of
 * ParseScript, and that branch checks the word count and the number ranges before it adds
 * anything. The runner relies on these checks and does not repeat them. Shorthands such as click
 * and tap are expanded here into plain steps, and parsing ends at the first line that does not
 * fit.
 */
#include "play_script.h"

#include <cstdlib>
#include <sstream>

#include "core/scene_state.h"

namespace play {

namespace {

struct SceneName {
  const char* name;
  int scene;
};

// Names for the scene numbers a script may wait for or expect; SceneByName also accepts the bare
// number.
constexpr SceneName kSceneNames[] = {
    {"title", SceneTitle},
    {"game", SceneGame},
    {"gallery", SceneGallery},
    {"config", SceneConfig},
    {"music-room", SceneMusicRoom},
    {"save-load", SceneSaveLoad},
    {"enter-title", SceneEnterTitle},
    {"enter-game", SceneEnterGame},
    {"enter-gallery", SceneEnterGallery},
    {"enter-config", SceneEnterConfig},
    {"enter-music-room", SceneEnterMusicRoom},
    {"enter-save-load", SceneEnterSaveLoad},
    {"enter-config-from-game", SceneEnterConfigFromGame},
    {"config-from-game", SceneConfigFromGame},
    {"enter-save-load-from-game", SceneEnterSaveLoadFromGame},
    {"save-load-from-game", SceneSaveLoadFromGame},
    {"game-resumed", SceneGameResumed},
    {"enter-logo", SceneEnterLogo},
    {"logo", SceneLogo},
    {"capture-thumbnail", SceneCaptureThumbnail},
    {"request-thumbnail", SceneRequestThumbnail},
};

struct KeyName {
  const char* name;
  int code;
};

// DirectInput codes.
constexpr KeyName kKeyNames[] = {{"escape", 0x01}, {"return", 0x1C}, {"space", 0x39}, {"up", 0xC8},
                                 {"down", 0xD0},   {"left", 0xCB},   {"right", 0xCD}};

// The whole word must be a decimal number within low and high: 12 passes, 12x does not. A number
// too large for strtoll comes back as its extreme value and falls outside the ranges used here. On
// failure *value is left as it was.
bool ToInteger(const std::string& word, std::int64_t low, std::int64_t high, std::int64_t* value) {
  // Without this an empty word would pass as 0, since strtoll stops right at the terminator.
  if (word.empty()) return false;
  char* end = nullptr;
  const long long parsed = std::strtoll(word.c_str(), &end, 10);
  if (*end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// Everything from the first # on is dropped, also within a message text, and blanks of any length
// separate words: `tap return  # go on` gives tap and return. Without a #, find returns npos and
// substr keeps the whole line.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line.substr(0, line.find('#')));
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

// Names are tried first, then a number from 0 to kSceneCount - 1. Returns -1 for anything else,
// which callers must test before they store it.
int SceneByName(const std::string& name) {
  for (const SceneName& entry : kSceneNames) {
    if (name == entry.name) return entry.scene;
  }
  std::int64_t number = 0;
  if (ToInteger(name, 0, kSceneCount - 1, &number)) return static_cast<int>(number);
  return -1;
}

// Unlike scenes, keys have no numeric form; an unknown name gives -1.
int KeyByName(const std::string& name) {
  for (const KeyName& entry : kKeyNames) {
    if (name == entry.name) return entry.code;
  }
  return -1;
}

// Adds to *script without clearing it, so it should be handed an empty one. On false, *error holds
// path, line number and problem, and *script keeps what was read before the bad line.
bool ParseScript(const std::string& path, const std::string& text, Script* script, std::string* error) {
  script->path = path;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    auto fail = [&](const std::string& problem) {
      *error = path + ":" + std::to_string(number) + ": " + problem;
      return false;
    };
    // Tests the index as well, so a missing word is refused like a malformed one and w is not read
    // past its end.
    auto integer = [&](std::size_t i, std::int64_t low, std::int64_t high, std::int64_t* value) {
      return i < w.size() && ToInteger(w[i], low, high, value);
    };
    // The reference points into the steps vector, and the next add may move its elements. Finish
    // filling in one step before adding another, as click and tap do.
    auto add = [&](StepKind kind) -> Step& {
      Step step;
      step.kind = kind;
      step.line = number;
      script->steps.push_back(step);
      return script->steps.back();
    };
    auto count = [&](std::size_t n) { return w.size() == n; };
    const std::string& op = w[0];
    std::int64_t a = 0, b = 0, c = 0, d = 0;

    if (op == "mksave" || op == "copy") {
      // Preparations are carried out before the program boots, so one written between steps could
      // not take effect at its place.
      if (!script->steps.empty()) return fail(op + " prepares the game directory: it must come before the steps");
      if (op == "copy" && !count(3)) return fail("copy takes FROM and TO");
      if (op == "mksave" && w.size() < 2) return fail("mksave takes its arguments");
      Preparation preparation;
      preparation.kind = op == "copy" ? Preparation::Kind::Copy : Preparation::Kind::Mksave;
      preparation.words.assign(w.begin() + 1, w.end());
      preparation.line = number;
      script->preparations.push_back(preparation);
    } else if (op == "limit") {
      // May stand anywhere in the script, also behind steps; the last limit holds for the whole
      // run.
      if (!count(2) || !integer(1, 1, 10000000, &a)) return fail("limit takes a frame count");
      script->frameLimit = a;
    } else if (op == "wait") {
      if (w.size() < 2) return fail("wait takes frame, frames, scene, chapter, label or script-end");
      const std::string& what = w[1];
      // The word count and the range are part of each condition, so `wait frames 0` matches no
      // form and ends at the message that lists them all.
      if (what == "frame" && count(3) && integer(2, 0, 100000000, &a)) {
        add(StepKind::WaitFrame).value = a;
      } else if (what == "frames" && count(3) && integer(2, 1, 100000000, &a)) {
        add(StepKind::WaitFrames).value = a;
      } else if (what == "scene" && count(3)) {
        const int scene = SceneByName(w[2]);
        if (scene < 0) return fail("no scene " + w[2]);
        add(StepKind::WaitScene).value = scene;
      } else if (what == "chapter" && count(3) && integer(2, 1, 7, &a)) {
        add(StepKind::WaitChapter).value = a;
      } else if (what == "label" && count(4) && integer(2, 1, 8, &a)) {
        // Chapter 8 is allowed here but not in `wait chapter`: it stands for the script of the
        // settings screen's preview.
        Step& step = add(StepKind::WaitLabel);
        step.chapter = static_cast<int>(a);
        step.text = w[3];
      } else if (what == "script-end" && count(2)) {
        add(StepKind::WaitScriptEnd);
      } else {
        return fail("wait frame N | frames N | scene NAME | chapter N | label CHAPTER NAME | script-end");
      }
    } else if (op == "expect" && count(3) && (w[1] == "scene" || w[1] == "display")) {
      // The state of the moment: the scene running, the display mode.
      if (w[1] == "scene") {
        const int scene = SceneByName(w[2]);
        if (scene < 0) return fail("no scene " + w[2]);
        add(StepKind::ExpectScene).value = scene;
      } else if (w[2] == "full" || w[2] == "window") {
        add(StepKind::ExpectDisplay).value = w[2] == "full";
      } else {
        return fail("expect display full|window");
      }
    } else if (op == "expect") {
      // A single word is a frame name whatever it says: `expect sound` compares with sound.png,
      // while `expect sound on` listens.
      if (count(2)) {
        add(StepKind::Expect).text = w[1];
      } else if (count(3) && w[1] == "sound" && (w[2] == "on" || w[2] == "off")) {
        add(StepKind::ExpectSound).value = w[2] == "on";
      } else if (w.size() >= 3 && w[1] == "message") {
        // Joined with single spaces, since the original spacing is gone once the line is split. A
        // message box whose text has double spaces or line breaks therefore does not match.
        std::string message = w[2];
        for (std::size_t i = 3; i < w.size(); ++i) message += " " + w[i];
        add(StepKind::ExpectMessage).text = message;
      } else {
        return fail("expect NAME | sound on|off | message TEXT | scene NAME | display full|window");
      }
    } else if (op == "mask") {
      if (count(2) && w[1] == "none") {
        add(StepKind::Mask);
      } else if (count(5) && integer(1, 0, 799, &a) && integer(2, 0, 599, &b) && integer(3, 1, 800, &c) &&
                 integer(4, 1, 600, &d)) {
        Step& step = add(StepKind::Mask);
        step.x = static_cast<int>(a);
        step.y = static_cast<int>(b);
        step.w = static_cast<int>(c);
        step.h = static_cast<int>(d);
      } else {
        return fail("mask X Y W H | none");
      }
    } else if (op == "pointer") {
      // The range goes beyond the 800x600 frame on both sides, so a script can move the pointer
      // out of the picture.
      if (!count(3) || !integer(1, -10000, 10000, &a) || !integer(2, -10000, 10000, &b)) {
        return fail("pointer takes X and Y");
      }
      Step& step = add(StepKind::Pointer);
      step.x = static_cast<int>(a);
      step.y = static_cast<int>(b);
    } else if (op == "button" || op == "click") {
      const bool click = op == "click";
      if (!count(click ? 2 : 3) || (w[1] != "left" && w[1] != "right") ||
          (!click && w[2] != "down" && w[2] != "up")) {
        return fail(click ? "click left|right" : "button left|right down|up");
      }
      Step& step = add(StepKind::Button);
      // 0 is the left button and 1 the right, as the runner reads it.
      step.value = w[1] == "right";
      step.down = click || w[2] == "down";
      // A click becomes press, wait one frame, release. Pressed after frame 10 and released after
      // frame 11, the button is down while the program works on frame 11; without the wait both
      // would happen between the same two frames. The added steps carry the same line number.
      if (click) {
        add(StepKind::WaitFrames).value = 1;
        Step& release = add(StepKind::Button);
        release.value = w[1] == "right";
        release.down = false;
      }
    } else if (op == "key" || op == "tap") {
      const bool tap = op == "tap";
      if (!count(tap ? 2 : 3) || (!tap && w[2] != "down" && w[2] != "up")) {
        return fail(tap ? "tap KEY" : "key KEY down|up");
      }
      const int code = KeyByName(w[1]);
      if (code < 0) return fail("no key " + w[1]);
      Step& step = add(StepKind::Key);
      step.value = code;
      step.down = tap || w[2] == "down";
      // Expanded like a click, so that the program gets one frame with the key down.
      if (tap) {
        add(StepKind::WaitFrames).value = 1;
        Step& release = add(StepKind::Key);
        release.value = code;
        release.down = false;
      }
    } else if (op == "wheel") {
      if (!count(2) || !integer(1, -100000, 100000, &a)) return fail("wheel takes the movement");
      add(StepKind::Wheel).value = a;
    } else if (op == "enter-game" && count(1)) {
      add(StepKind::EnterGame);
    } else if (op == "close" && count(1)) {
      add(StepKind::Close);
    } else if (op == "coverage") {
      // `coverage except` without any opcode is valid and demands that every handler ran.
      if (w.size() < 2 || w[1] != "except") return fail("coverage except OPCODE...");
      Step& step = add(StepKind::Coverage);
      for (std::size_t i = 2; i < w.size(); ++i) {
        if (!integer(i, 0, 255, &a)) return fail("coverage takes opcodes");
        step.list.push_back(static_cast<int>(a));
      }
    } else if (op == "exit") {
      // The range is that of a 32-bit int, so negative exit codes can be expected too.
      if (!count(2) || !integer(1, -2147483648LL, 2147483647LL, &a)) return fail("exit takes the exit code");
      add(StepKind::Exit).value = a;
    } else {
      return fail("unknown statement " + op);
    }
  }
  // A text with only blank lines and comments is valid: it has no steps, and the runner asks the
  // program to close after the first frame.
  return true;
}

}  // namespace play
