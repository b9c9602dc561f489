/*
 * Plays a script against the real program, which runs inside a single WinMain call on a headless
 * backend. Run prepares the game directory, resolves labels and checks the steps before it boots
 * anything. From then on control comes back only through Present, which calls OnFrame: it measures
 * the frame, pulls its sound and runs the steps that are due. Failures are collected and do not
 * stop the run; a close request ends the program, and Run then checks message boxes, leftover
 * steps and the exit code. The order matters: backend, sound sink and module path must be in place
 * before WinMain starts.
 */
#include "play_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "core/application_object.h"
#include "core/scene_manager.h"
#include "core/scene_state.h"
#include "drawables/golden_image.h"
#include "map_file.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"
#include "platform/wave_out.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"

namespace play {

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The mix of one frame at the demo's 44,100 Hz, and how many frames an
// `expect sound` looks back over.
constexpr std::size_t kMixFramesPerFrame = 735;
// 30 frames of 735 mix frames make 22,050, half a second at 44,100 Hz.
constexpr std::size_t kSoundWindow = 30;
// A frame's mix counts as sounding above this peak.
constexpr int kAudiblePeak = 32;

// The runner's audio output: the mix is pulled once per frame.
class FrameSink : public WaveOutSink {
 public:
  bool Available() const override { return true; }
  // Tied to kMixFramesPerFrame: 735 mix frames are a sixtieth of a second only at this rate, so
  // change both together.
  std::uint32_t SampleRate() const override { return 44100; }
};

// Makes one shell word. Nothing is special between single quotes except the quote itself, which is
// closed, escaped and reopened: a'b becomes 'a'\''b'.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The game runs as SceneGame, and as SceneGameResumed once it came back
// from the settings or the save screen.
bool InGame() { return currentScene == SceneGame || currentScene == SceneGameResumed; }

// Declared ahead because the backend and the runner point at each other; the body of Present has
// to wait until Runner is complete.
class Runner;

// The headless backend with the runner behind every present, and the time
// the main thread works between its last sleep and the present measured.
class RunnerBackend : public HeadlessBackend {
 public:
  // The constructing thread counts as the main thread. Run builds the backend on the thread that
  // then calls WinMain, so the two are the same.
  explicit RunnerBackend(Runner* runner) : runner_(runner), main_(std::this_thread::get_id()) {}
  void Present(const std::uint32_t* pixels, int width, int height, int pitch) override;
  // The mark is set after the sleep returns, so the sleep itself is not counted as work. Sleeps of
  // other threads leave it alone; otherwise they would cut the main thread's measured time short.
  void SleepMs(std::uint32_t ms) override {
    HeadlessBackend::SleepMs(ms);
    if (std::this_thread::get_id() == main_) woke_ = std::chrono::steady_clock::now();
  }
  std::chrono::steady_clock::time_point Woke() const { return woke_; }

 private:
  Runner* runner_;
  std::thread::id main_;
  // Set at construction, so a present that comes before the first sleep still has a start to be
  // measured from.
  std::chrono::steady_clock::time_point woke_ = std::chrono::steady_clock::now();
};

class Runner {
 public:
  Runner(const Script& script, const RunOptions& options) : script_(script), options_(options) {}

  int Run();
  void OnFrame();

 private:
  bool Prepare();
  bool ResolveLabels();
  // Runs the steps that are due after the frame just presented.
  void RunSteps();
  // True when the step is done (and the next may run now).
  bool Step(const play::Step& step);
  void Compare(const play::Step& step);
  void Fail(const play::Step& step, const std::string& problem);
  void Fail(const std::string& problem);
  std::string Where(const play::Step& step) const { return script_.path + ":" + std::to_string(step.line); }

  // References, not copies: the script and the options must outlive the runner.
  const Script& script_;
  const RunOptions& options_;
  // Points at a local of Run and is null outside the block that runs the program, so steps may use
  // it only from within a present.
  RunnerBackend* backend_ = nullptr;
  fs::path gameDir_;
  std::string modulePath_;
  std::map<int, std::uint32_t> labelOffsets_;  // step index: the label's image offset

  std::size_t next_ = 0;            // the step to run next
  std::int64_t frame_ = 0;          // frames presented
  std::int64_t waitUntil_ = -1;     // the frame a `wait frames` runs until
  // Set by a close step, by the end of the steps or by the frame limit. From then on no step runs
  // and the limit is not reported again.
  bool closeSent_ = false;
  bool leftDown_ = false;
  bool rightDown_ = false;
  // Masks add up and apply to the comparisons that follow, until a `mask none` step empties the
  // list.
  std::vector<MaskRect> masks_;
  std::vector<std::string> failures_;
  // Index of the first message box that the next `expect message` may match; messageExpected_
  // marks the boxes that were matched.
  std::size_t messagesSeen_ = 0;
  std::vector<bool> messageExpected_;

  // Two samples for each mix frame, 1470 in all; the buffer is used again on every present.
  std::vector<std::int16_t> mix_ = std::vector<std::int16_t>(kMixFramesPerFrame * 2);
  std::vector<int> peaks_;  // the mix's peak of every frame

  std::uint64_t digest_ = 14695981039346656037ull;
  double workTotalMs_ = 0;
  std::vector<float> frameTimes_;
  double workWorstMs_ = 0;
  std::int64_t workWorstFrame_ = 0;
};

// The base class takes the frame first, because OnFrame reads it back through LastFrame.
void RunnerBackend::Present(const std::uint32_t* pixels, int width, int height, int pitch) {
  HeadlessBackend::Present(pixels, width, height, pitch);
  runner_->OnFrame();
}

void Runner::Fail(const play::Step& step, const std::string& problem) { Fail(Where(step) + ": " + problem); }

// Only prints and records. The caller decides whether to go on, and one recorded failure is enough
// to make Run return 1.
void Runner::Fail(const std::string& problem) {
  std::fprintf(stderr, "lumo_play: %s\n", problem.c_str());
  failures_.push_back(problem);
}

// Builds the game directory anew, so saves and other files of an earlier run cannot influence this
// one. Preparations run in script order, after the archives are linked, and the first one that
// fails ends the run before the program boots.
bool Runner::Prepare() {
  gameDir_ = fs::path(options_.outDir) / "game";
  std::error_code error;
  // remove_all deletes symbolic links themselves and does not follow them, so the built archives
  // survive the clearing.
  fs::remove_all(gameDir_, error);
  fs::create_directories(gameDir_ / "data", error);
  fs::create_directories(gameDir_ / "save", error);
  if (error) {
    Fail("cannot make " + gameDir_.string() + ": " + error.message());
    return false;
  }
  // The archives are linked, not copied; the program writes only TEMP.DAT
  // into data/, which stays in this directory.
  for (int k = 1; k <= 6; ++k) {
    const std::string name = "DATA" + std::to_string(k) + ".BIN";
    // Made absolute because a relative link target would be looked up from data/, where the link
    // lies, and not from the working directory.
    const fs::path archive = fs::absolute(fs::path(options_.dataDir) / name);
    if (!fs::is_regular_file(archive)) {
      Fail(archive.string() + " is missing: build the content first");
      return false;
    }
    fs::create_symlink(archive, gameDir_ / "data" / name, error);
    if (error) {
      Fail("cannot link " + archive.string() + ": " + error.message());
      return false;
    }
  }
  // The source of a copy is relative to the script's own directory, its target to the game
  // directory. ParseScript has already made sure that both words are there.
  const fs::path scriptDir = fs::path(script_.path).parent_path();
  for (const Preparation& preparation : script_.preparations) {
    const std::string where = script_.path + ":" + std::to_string(preparation.line);
    if (preparation.kind == Preparation::Kind::Copy) {
      fs::copy_file(scriptDir / preparation.words[0], gameDir_ / preparation.words[1],
                    fs::copy_options::overwrite_existing, error);
      if (error) {
        Fail(where + ": cannot copy " + preparation.words[0] + ": " + error.message());
        return false;
      }
      continue;
    }
    if (options_.mksave.empty()) {
      Fail(where + ": no mksave given (--mksave)");
      return false;
    }
    // mksave works inside the game directory, so relative paths among its arguments, and a
    // relative path to mksave itself, are resolved from there.
    std::string command = "cd " + Quote(gameDir_.string()) + " && " + Quote(options_.mksave);
    for (const std::string& word : preparation.words) command += " " + Quote(word);
    // A status other than 0 covers a failed cd as well as a failing mksave.
    if (std::system(command.c_str()) != 0) {
      Fail(where + ": mksave failed: " + command);
      return false;
    }
  }
  // No file of this name is made here; it is only the path that Run hands over as the program's
  // own, placing the program in the game directory.
  modulePath_ = (fs::absolute(gameDir_) / "lumo").string();
  return true;
}

// Looks up the offsets of all `wait label` steps before the program boots, so a misspelt label
// fails at once instead of waiting for the frame limit. The map is read at the first such step,
// and a script without labels needs no map.
bool Runner::ResolveLabels() {
  lumo::scc::ScriptMap map;
  bool mapRead = false;
  for (std::size_t i = 0; i < script_.steps.size(); ++i) {
    const play::Step& step = script_.steps[i];
    if (step.kind != StepKind::WaitLabel) continue;
    if (!mapRead) {
      std::ifstream in(options_.mapPath);
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      if (!in || !lumo::scc::ReadScriptMap(text.str(), &map, &error)) {
        Fail(Where(step) + ": the script map " + options_.mapPath + " cannot be read " + error);
        return false;
      }
      mapRead = true;
    }
    const lumo::scc::MapScript* chapter = map.Script(step.chapter);
    const lumo::scc::MapLabel* label = nullptr;
    if (chapter != nullptr) {
      for (const lumo::scc::MapLabel& l : chapter->labels) {
        // The search does not stop at a match: if a chapter lists the same name twice, the last
        // one counts.
        if (l.name == step.text) label = &l;
      }
    }
    if (label == nullptr) {
      Fail(step, "chapter " + std::to_string(step.chapter) + " has no label " + step.text);
      return false;
    }
    // Keyed by the step's index, which is what next_ holds while that step is being tried.
    labelOffsets_[static_cast<int>(i)] = label->offset;
  }
  return true;
}

// Runs once for each present, inside the program's own call. The clock is read before the digest,
// the mix and the steps, so the runner's own work on this frame stays out of the frame's figure.
void Runner::OnFrame() {
  ++frame_;
  const double workMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - backend_->Woke()).count();
  workTotalMs_ += workMs;
  if (!options_.frameTimesPath.empty()) frameTimes_.push_back(static_cast<float>(workMs));
  if (workMs > workWorstMs_) {
    workWorstMs_ = workMs;
    workWorstFrame_ = frame_;
  }
  // Each pixel is folded in as a whole 32-bit word and the result is carried from frame to frame,
  // so the digest depends on the order of pixels and frames as well as on their values.
  for (std::uint32_t pixel : backend_->LastFrame()) {
    digest_ = (digest_ ^ pixel) * 1099511628211ull;
  }
  // Pulled on every present, whether or not the script listens, so peaks_ has one entry per frame.
  // It comes before RunSteps so that an `expect sound` includes the frame just shown.
  MixWaveOut(mix_.data(), kMixFramesPerFrame);
  int peak = 0;
  // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
  for (std::int16_t sample : mix_) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  peaks_.push_back(peak);

  // The test for 0 also keeps the remainder from dividing by zero. With dumpEvery 100 the files
  // are 000100.png, 000200.png and so on; the padding keeps them in order when sorted by name.
  if (options_.dumpEvery > 0 && frame_ % options_.dumpEvery == 0) {
    const fs::path dumps = fs::path(options_.outDir) / "frames";
    fs::create_directories(dumps);
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(frame_));
    WritePng((dumps / name).string(), CropFrame(backend_->LastFrame().data(), 0, 0, kWidth, kHeight));
  }
  RunSteps();
  // Tested after the steps, so a step that completes on the limit frame still counts. With a limit
  // of 500, a script whose last step is done on frame 500 has already sent its close request and
  // does not fail here.
  if (frame_ >= script_.frameLimit && !closeSent_) {
    Fail("frame " + std::to_string(frame_) + " reached the script's limit with " +
         (next_ < script_.steps.size() ? "the step of " + Where(script_.steps[next_]) + " waiting"
                                       : std::string("the program still running")));
    backend_->PushEvent(WindowEventType::Close);
    closeSent_ = true;
  }
}

// Runs as many steps as it can after one frame, so input steps written in a row take effect
// together. It stops at the first wait that does not hold yet and tries that one again after the
// next frame.
void Runner::RunSteps() {
  while (next_ < script_.steps.size() && !closeSent_) {
    const play::Step& step = script_.steps[next_];
    if (step.kind == StepKind::Exit) return;  // checked when the program has ended
    if (!Step(step)) return;
    ++next_;
    // Forgets the target of the finished wait, so that the next `wait frames` counts from its own
    // start.
    waitUntil_ = -1;
  }
  if (next_ == script_.steps.size() && !closeSent_) {
    // A script that does not end the program itself ends with a close request.
    backend_->PushEvent(WindowEventType::Close);
    closeSent_ = true;
  }
}

// Waits return whether their condition holds. Actions and checks return true even when the check
// fails, so a failed check is recorded and the script goes on.
bool Runner::Step(const play::Step& step) {
  ScenarioScene* scene = application != nullptr && application->sceneManager != nullptr
                             ? application->sceneManager->scenario
                             : nullptr;
  switch (step.kind) {
    case StepKind::WaitFrame:
      return frame_ >= step.value;
    case StepKind::WaitFrames:
      // The target is fixed on the first try. `wait frames 1` reached after frame 10 sets 11,
      // returns false, and is done after frame 11.
      if (waitUntil_ < 0) waitUntil_ = frame_ + step.value;
      return frame_ >= waitUntil_;
    case StepKind::WaitScene:
      // Scenes are looked at only when a frame is presented; one that comes and goes between two
      // presents is not noticed.
      return currentScene == step.value;
    case StepKind::WaitChapter:
      return InGame() && chapterIndex == step.value;
    case StepKind::WaitLabel: {
      // Entry 8 is the settings screen's preview; the others are chapters.
      const bool running = step.chapter == 8 ? currentScene == SceneConfig || currentScene == SceneConfigFromGame
                                             : InGame() && chapterIndex == step.chapter;
      // Compared with >= because the script may run past the label within one frame. Offsets mean
      // something only within their chapter, hence the test of running first.
      return scene != nullptr && running && scene->pc != nullptr &&
             scene->commandStart >= labelOffsets_.at(static_cast<int>(next_));
    }
    case StepKind::WaitScriptEnd:
      return scene != nullptr && InGame() && scene->pc == nullptr;
    case StepKind::Expect:
      Compare(step);
      return true;
    case StepKind::Mask:
      // Width 0 stands for `mask none`; the parser accepts rectangles only from width 1 up.
      if (step.w == 0) {
        masks_.clear();
      } else {
        masks_.push_back(MaskRect{step.x, step.y, step.w, step.h});
      }
      return true;
    case StepKind::Pointer:
      backend_->SetPointer(step.x, step.y);
      return true;
    case StepKind::Button:
      (step.value == 0 ? leftDown_ : rightDown_) = step.down;
      // The backend takes both buttons at once, so the state of the one this step does not name
      // has to be remembered and passed along.
      backend_->SetButtons(leftDown_, rightDown_);
      return true;
    case StepKind::Key:
      backend_->SetKey(static_cast<std::uint8_t>(step.value), step.down);
      return true;
    case StepKind::Wheel:
      backend_->AddWheel(static_cast<std::int32_t>(step.value));
      return true;
    case StepKind::EnterGame:
      // What the title's new-game item does once its fade is over.
      ResetGameState();
      currentScene = SceneEnterGame;
      return true;
    case StepKind::Close:
      backend_->PushEvent(WindowEventType::Close);
      closeSent_ = true;
      return true;
    case StepKind::ExpectSound: {
      // peaks_ grows by one per frame, so the check cannot succeed before frame 30.
      if (peaks_.size() < kSoundWindow) {
        Fail(step, "too few frames to hear");
        return true;
      }
      const int loudest = *std::max_element(peaks_.end() - kSoundWindow, peaks_.end());
      if (step.value == 1 && loudest <= kAudiblePeak) {
        Fail(step, "the last " + std::to_string(kSoundWindow) + " frames are silent (peak " +
                       std::to_string(loudest) + ")");
      } else if (step.value == 0 && loudest > kAudiblePeak) {
        Fail(step, "the last " + std::to_string(kSoundWindow) + " frames sound (peak " + std::to_string(loudest) +
                       ")");
      }
      return true;
    }
    case StepKind::ExpectMessage: {
      const std::vector<MessageBoxRecord> boxes = backend_->MessageBoxes();
      messageExpected_.resize(boxes.size(), false);
      bool found = false;
      // Boxes are matched in order and each at most once. If A and B appeared and the script
      // expects B, B is marked and the search later starts behind it; A stays unmarked and is
      // reported when the program has ended.
      for (std::size_t i = messagesSeen_; i < boxes.size() && !found; ++i) {
        if (boxes[i].text == step.text) {
          messageExpected_[i] = true;
          messagesSeen_ = i + 1;
          found = true;
        }
      }
      if (!found) Fail(step, "no message box \"" + step.text + "\" appeared");
      return true;
    }
    case StepKind::Coverage: {
      if (scene == nullptr) {
        Fail(step, "no scenario scene");
        return true;
      }
      std::string missing;
      int ran = 0;
      for (int opcode = 0; opcode < opcodes::kOpcodeCount; ++opcode) {
        // An excepted opcode may still run; it is then counted like the others. The exception only
        // keeps it out of the missing list.
        const bool excepted = std::find(step.list.begin(), step.list.end(), opcode) != step.list.end();
        if (scene->handlerRuns[opcode] > 0) {
          ++ran;
        } else if (!excepted) {
          missing += " " + std::to_string(opcode);
        }
      }
      std::printf("lumo_play: %d of %d command handlers ran\n", ran, opcodes::kOpcodeCount);
      if (!missing.empty()) Fail(step, "command handlers that never ran:" + missing);
      return true;
    }
    case StepKind::Exit:
      return false;
    case StepKind::ExpectScene:
      if (currentScene != step.value) {
        Fail(step, "the scene is " + std::to_string(currentScene) + ", not " + std::to_string(step.value));
      }
      return true;
    case StepKind::ExpectDisplay:
      if (backend_->DisplayMode() != step.value) {
        Fail(step, std::string("the display is ") + (backend_->DisplayMode() == 1 ? "full screen" : "a window"));
      }
      return true;
  }
  return false;
}

// Compares the frame just presented with NAME.png under the masks in force now, or writes that
// file when blessing. Pictures of the mismatch are written only when unmasked pixels differ.
void Runner::Compare(const play::Step& step) {
  const std::vector<std::uint32_t>& frame = backend_->LastFrame();
  // Checked before cropping, because CropFrame is told to take 800x600 pixels from the buffer
  // whatever the frame's real size is.
  if (backend_->FrameWidth() != kWidth || backend_->FrameHeight() != kHeight) {
    Fail(step, "the frame is not 800x600");
    return;
  }
  const GoldenImage actual = CropFrame(frame.data(), 0, 0, kWidth, kHeight);
  const fs::path expectedPath = fs::path(options_.expectedDir) / (step.text + ".png");
  if (options_.bless) {
    // The name may contain a directory, so the parent is made from the full path. The frame is
    // written whole, without regard to masks.
    fs::create_directories(expectedPath.parent_path());
    if (!WritePng(expectedPath.string(), actual)) Fail(step, "cannot write " + expectedPath.string());
    std::printf("lumo_play: frame %lld written to %s\n", static_cast<long long>(frame_), expectedPath.c_str());
    return;
  }
  GoldenImage expected;
  std::string error;
  if (!ReadPng(expectedPath.string(), expected, error)) {
    Fail(step, expectedPath.string() + ": " + error + " (bless the run to write it)");
    return;
  }
  if (expected.width != kWidth || expected.height != kHeight) {
    Fail(step, expectedPath.string() + " is not 800x600");
    return;
  }
  GoldenImage difference;
  const long differing = DifferencePicture(expected, actual, masks_, difference);
  if (differing == 0) return;
  fs::create_directories(options_.outDir);
  const fs::path actualPath = fs::path(options_.outDir) / (step.text + ".actual.png");
  const fs::path differencePath = fs::path(options_.outDir) / (step.text + ".diff.png");
  WritePng(actualPath.string(), actual);
  WritePng(differencePath.string(), difference);
  Fail(step, "frame " + std::to_string(frame_) + " differs from " + expectedPath.string() + " in " +
                 std::to_string(differing) + " pixels; drawn: " + actualPath.string() +
                 ", difference (red): " + differencePath.string());
}

int Runner::Run() {
  if (!Prepare() || !ResolveLabels()) return 1;
  std::vector<std::string> names;
  for (const play::Step& step : script_.steps) {
    if (step.kind != StepKind::Expect) continue;
    // The name is also the file name: when blessing, a second use would overwrite the first frame.
    if (std::find(names.begin(), names.end(), step.text) != names.end()) {
      Fail(step, "the frame name " + step.text + " is used twice");
      return 1;
    }
    names.push_back(step.text);
  }
  // Written as i + 1 < size() because size() - 1 would wrap around for a script without steps.
  // RunSteps never gets past an exit step, so steps behind one could not run.
  for (std::size_t i = 0; i + 1 < script_.steps.size(); ++i) {
    if (script_.steps[i].kind == StepKind::Exit) {
      Fail(script_.steps[i], "exit must be the last step");
      return 1;
    }
  }

  const auto start = std::chrono::steady_clock::now();
  int exitCode = 0;
  {
    RunnerBackend backend(this);
    backend_ = &backend;
    backend.TakeTurns();
    FrameSink sink;
    SetWaveOutSink(&sink);
    OverrideModuleFileName(&modulePath_);
    // Blocks until the program ends; the whole script is played from the presents within this
    // call.
    exitCode = WinMain(nullptr, nullptr, "", 0);
    OverrideModuleFileName(nullptr);
    // The sink and the backend are locals of this block, so the global pointer is cleared before
    // they are destroyed.
    SetWaveOutSink(nullptr);

    const std::vector<MessageBoxRecord> boxes = backend.MessageBoxes();
    // Boxes may have appeared after the last `expect message`; the new entries count as
    // unexpected.
    messageExpected_.resize(boxes.size(), false);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (!messageExpected_[i]) Fail("an unexpected message box: \"" + boxes[i].text + "\" (" + boxes[i].caption + ")");
    }
    backend_ = nullptr;
  }
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const bool expectsExit = !script_.steps.empty() && script_.steps.back().kind == StepKind::Exit;
  const std::int64_t wanted = expectsExit ? script_.steps.back().value : 0;
  // The exit step is never run, so it is left out of the count. With five steps, the last of them
  // exit, next_ is 4 when all is done and 4 + 1 < 5 is false; with next_ at 3 the step at index 3
  // is reported. Steps behind a close step are reported the same way.
  if (next_ + (expectsExit ? 1 : 0) < script_.steps.size()) {
    Fail(script_.steps[next_], "the program ended (exit code " + std::to_string(exitCode) + ") before this step");
  } else if (exitCode != wanted) {
    Fail("the program ended with " + std::to_string(exitCode) + ", not " + std::to_string(wanted));
  }

  std::printf("lumo_play: %s: %lld frames in %.1f s; frame work (update and draw) mean %.2f ms, worst %.2f ms at "
              "frame %lld\n",
              script_.path.c_str(), static_cast<long long>(frame_), wallSeconds,
              frame_ > 0 ? workTotalMs_ / static_cast<double>(frame_) : 0.0, workWorstMs_,
              static_cast<long long>(workWorstFrame_));
  if (!options_.frameTimesPath.empty()) {
    std::ofstream out(options_.frameTimesPath);
    // One time was stored per frame from the first on, so i + 1 is the frame's number.
    for (std::size_t i = 0; i < frameTimes_.size(); ++i) out << i + 1 << ' ' << frameTimes_[i] << '\n';
  }
  if (!options_.digestPath.empty()) {
    std::ofstream out(options_.digestPath);
    char text[64];
    // Sixteen hex digits, zero-padded, then the frame count: two runs that presented the same
    // pixels in the same order write the same line.
    std::snprintf(text, sizeof text, "%016llx %lld\n", static_cast<unsigned long long>(digest_),
                  static_cast<long long>(frame_));
    out << text;
  }
  return failures_.empty() ? 0 : 1;
}

}  // namespace

int RunPlay(const Script& script, const RunOptions& options) {
  Runner runner(script, options);
  return runner.Run();
}

}  // namespace play
