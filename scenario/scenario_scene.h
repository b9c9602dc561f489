// The game object: the script machine (read position, waits, pending opcode,
// call stack and locals), the stage (backgrounds, characters, inset pictures,
// effects, masks, letterbox), the message window with its text, the text log
// of the history view, and the captions other screens borrow. Exactly one
// instance exists, made and destroyed by the scene manager. Main thread only.
//
// The script image is bound by LoadGameData (or BindScriptImage) and read
// only through the bounded readers below: a command that would read past the
// image end, an opcode above 98, a jump outside the image or a malformed
// expression ends the script as `ret` at depth 0 does (the stage stays drawn).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/save_data.h"
#include "platform/platform_types.h"
#include "scenario/opcode_table.h"
#include "text/talk_cue.h"

class AutoModeIcon;
class BgAnimaEffect;
class Character;
class DivisionEff;
class FlamePair;
class Letterbox;
class Mask;
class MessageText;
class MessageWindow;
class ShockEff;
class SlideCurtain;
class Sprite;
class TextCaption;

// The load requests of the stage commands: each loading command keeps the
// loader slot of its request in a variable of its own across frames, -1 when
// nothing is requested. ScenarioScene::ReleaseStageRequests returns every one
// of them to -1.
struct StageCommandRequests {
  std::int32_t backgroundRequest = -1;  // `bgload` (67)
  std::int32_t pictureRequest = -1;     // `pic` (70)
  // `chshow`: loader slot and character id per stage slot, the last stage
  // slot requested (-1 none) and the state (-1 before the requests, 0 after).
  std::int32_t characterRequests[7] = {-1, -1, -1, -1, -1, -1, -1};
  std::int32_t requestedCharacters[7] = {};
  std::int32_t lastCharacterSlot = -1;
  std::int32_t characterLoadState = -1;
  std::int32_t clipRequest = -1;   // `se`
  std::int32_t musicRequest = -1;  // `bgm`
  std::int32_t musicEntry = 0;     // the DATA5 entry the running `bgm` loads
  std::uint32_t clipOperand = 0;   // the operand of the running `se`
  std::int32_t bgAnimationRequest = -1;  // `bganim`
  std::int8_t curtainRequest = -1;       // the eye-catch curtain (DATA4 entry 15)
};

// The stage swap of `eyecatch` and of `shock`, each command with a set of its
// own.
struct StageSwapRequests {
  std::int32_t characterRequests[7] = {-1, -1, -1, -1, -1, -1, -1};
  std::int32_t requestedCharacters[7] = {};
  std::int32_t backgroundRequest = -1;
  std::int32_t lastRequest = -1;      // the last request the command queued
  std::int32_t stageLoadState = -1;   // -1 before the requests are made, 0 after
  std::int32_t effectRequest = -1;    // `shock` only: its animation's pictures
};

// What the settings scenes keep of the game's script machine while the
// sample-text preview runs on it: the reading position and wait state, the
// window state, the request variables the preview's commands share and the
// talk cue its text shares.
struct KeptScriptMachine {
  const std::uint8_t* pc = nullptr;
  std::int16_t pendingOpcode = 0;
  std::int16_t waitCounter = 0;
  std::uint32_t frameCounter = 0;
  std::uint32_t waitLength = 0;
  std::int32_t windowState = 0;
  std::int16_t callDepth = 0;
  std::int32_t frameIndex = 0;
  std::uint32_t commandStart = 0;
  bool operandsPending = false;
  std::int32_t musicRequest = -1;
  std::int32_t musicEntry = 0;
  std::int32_t clipRequest = -1;
  std::uint32_t clipOperand = 0;
  // The talk cue the game's text published and not yet handed over.
  TalkCue talkCue;
  std::int32_t talkCuePending = 0;
};

// The request slots the restore's rebuild reads, each -1 when none.
struct StageRebuildSlots {
  std::int32_t picture = -1;
  std::int32_t background = -1;
  std::int32_t music = -1;
  std::int32_t characters[7] = {-1, -1, -1, -1, -1, -1, -1};
  std::int32_t backgroundEffect = -1;
};

// The loading of the fonts and the script: -1 before LoadGameData queued its
// requests, then the slot of the script entry, 99 when done.
extern std::int16_t gameDataLoadState;
// The slots of DATA1 entries 15, 16, 17 (the font sets) and 22 (the script).
extern std::uint8_t gameDataSlots[4];

// The restore of a saved position: -1 begin, 0 replay, 1 rebuild.
extern std::int8_t restoreStep;
// -1 while the rebuild's requests are still to be made, else the slot of the
// last one while they load.
extern std::int32_t stageRequestsState;
extern StageRebuildSlots stageRebuildSlots;

// --- stage text and state commands ---
// The act caption's text, ＡＣＴ<chapter>　<progress>％ in Shift-JIS with its
// terminator; the length without the terminator.
inline constexpr std::uint32_t kActCaptionSize = 37;
std::uint32_t ActCaptionText(std::int32_t chapter, std::uint8_t progress, std::uint8_t (&out)[kActCaptionSize]);

class ScenarioScene {
 public:
  using Handler = std::int16_t (*)(std::uint8_t opcode, ScenarioScene& scene);

  // Handler results besides a pending opcode n >= 0.
  static constexpr std::int16_t kRunNext = -2;   // fetch and run the next command in this frame
  static constexpr std::int16_t kEndFrame = -1;  // stop; the next frame fetches

  static constexpr int kCallStackSize = 128;
  static constexpr int kLocalCount = 34;
  static constexpr int kFrameCount = 32;
  static constexpr int kCharacterCount = 440;
  static constexpr int kTextLogSize = 32000;
  static constexpr int kHistoryLines = 16;
  static constexpr int kTrackTitleCount = 25;
  static constexpr int kSlotCaptionCount = 12;
  // Header and table sizes of the script image.
  static constexpr std::uint32_t kImageHeaderSize = 128;
  static constexpr std::uint32_t kStringCount = 85;
  // Nesting of an expression beyond this many levels is malformed.
  static constexpr int kMaxExpressionDepth = 256;

  // Builds the empty parts (window, text, masks, division, letterbox, act
  // caption, auto-mode bar) and covers the screen in black after the first
  // update. Installs HeldPlayerSettings as the settings record's source of
  // the player's held settings.
  ScenarioScene();
  // DestroyParts; removes the source.
  ~ScenarioScene();
  ScenarioScene(const ScenarioScene&) = delete;
  ScenarioScene& operator=(const ScenarioScene&) = delete;

  // Frees every owned part once, clearing its pointer; a second call frees
  // nothing.
  void DestroyParts();
  // Clears the chapter's stage and text and puts up the black cover; gives
  // back the settings a `cfgsave` still holds, as `cfgload` does. 0.
  std::int32_t Reset();
  // Boot step: queues the three font sets and the script image, waits for
  // them, binds the image and hands the fonts over. 0 once done (and on any
  // later call), E_FAIL while it waits. A damaged image shows the archive
  // message and stops the loader, so the main loop quits; E_FAIL then stays.
  HRESULT LoadGameData();
  // Copies the image into scriptBuffer, checks its header, entry table and
  // string table and binds it (scriptBase, entryTable, stringTable,
  // kanjiTables and their extents) and the kanji sets of the font table.
  // False, with nothing bound, when the image is damaged.
  bool BindScriptImage(const std::uint8_t* image, std::uint32_t size);

  // The dispatcher: runs commands until one returns other than -2. In scene
  // SceneEnterGame it replays (skips by the replay lengths, runs `text` and
  // 87, parses `let`, follows forward jumps) up to the saved offset and
  // returns -1 once there (or at the image end); else 0.
  std::int32_t RunScript();
  // Starts chapter chapterIndex, or restores the saved position when
  // scriptOffset is not 0 (over several calls). 0 when ready, E_FAIL while a
  // restore still replays or loads.
  HRESULT StartChapter();
  // One frame in the game scenes.
  std::int32_t Update();
  // The stage in its fixed layer order; DrawForThumbnail leaves out the
  // colour cover, the auto-mode bar and the history lines.
  std::int32_t Draw();
  std::int32_t DrawForThumbnail();

  // The chapter flow (scenarioState) once per frame: 0, or E_FAIL in states
  // 0, 1 and 2.
  HRESULT StepChapterEnd();
  // The history view's input: E_FAIL when it is closed or after closing it.
  HRESULT ScrollHistory();
  // The history view's lines: E_FAIL when it is closed.
  HRESULT RefreshHistory();
  // The message text and window (the preview's in the settings scenes) back
  // at their defaults. 0.
  std::int32_t ResetMessageWindow();

  // --- the settings screen's captions and sample-text preview (captions_config.cpp) ---
  // The settings load phase, once per frame: makes the preview's window,
  // text and character, keeps the game's script machine, queues the window
  // picture and the character together and builds both once loaded. 0 when
  // done (captionLoadState 99), E_FAIL while it waits.
  HRESULT LoadConfigPreview();
  // The two caption lines describing text option 1..4, laid out anew.
  std::int32_t ShowOptionCaptions(std::int32_t option);
  // One frame of the popup, by previewPopupState: the character's fade-in,
  // then the preview script from entry 8 on the script machine.
  std::int32_t UpdateConfigPreview();
  // The popup's character, window and text while it is open, then the
  // captions.
  std::int32_t DrawConfigPreview();
  // Frees the preview's objects and captions, each once, clearing their
  // pointers, and gives the game its script machine back. 0.
  std::int32_t DestroyConfigPreview();
  // The game's machine kept at the entry of a settings scene, the preview's
  // request variables cleared; a second call while kept keeps nothing new.
  void KeepGameMachine();
  // The kept machine back in place, any request the preview left named
  // released first; nothing when nothing is kept.
  void RestoreGameMachine();

  // --- the stage operations the flow above calls (stage commands' files) ---
  // Builds the current background from a finished request; E_FAIL for slot -1.
  HRESULT ShowBackground(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t zoom);
  // Builds the current inset picture from a finished request.
  std::int32_t ShowPicture(std::int32_t slot);
  // Builds the characters of slots 1..6 from finished requests.
  std::int32_t ShowCharacters(std::int32_t requestSlots[7], std::int32_t ids[7]);
  std::int32_t CreateFlames(std::int32_t slot);
  std::int32_t CreateBgAnimation(std::int32_t slot);
  // colour 1 black, 0 white; direction 1 the cover goes away, 0 it comes.
  std::int32_t FadeScreen(std::int32_t colour, std::int32_t direction, std::uint32_t frames);
  std::int32_t TintScreen(std::int32_t preset);
  // The act caption's text from chapterIndex and actProgress.
  std::int32_t ShowActCaption();
  // The six settings `cfgsave` held put back in force, as `cfgload` does
  // (with the player's changes since, TakePlayerChanges); nothing while no
  // `cfgsave` holds them.
  std::int32_t RestoreSettings();
  // While a `cfgsave` holds them, the player's own six settings (with the
  // changes since), which the settings record stores in place of the forced
  // ones: true; else false.
  bool HeldPlayerSettings(PlayerSettings& held);
  // While a `cfgsave` holds the settings, a setting whose live value changed
  // since the stretch last set or saw it was changed by the player (the
  // settings screen, the menu's text speed): it becomes the player's own
  // held value too, and stays in force.
  void TakePlayerChanges();
  // The click wait of the game (-1, 7 or -2) and of the settings preview.
  std::int16_t WaitMessage();
  std::int16_t WaitPreviewMessage();
  // Advances pc over one text piece: 0 or 1 (with 0x15) at a terminator, 2 at
  // a line end without wait, 3 at a line end with a wait.
  std::int32_t ScanTextPiece();

  // --- operand reads for the command handlers ---
  // Each reads at pc and advances it; a read past the image end reads 0,
  // leaves pc at the end and marks the script faulty, and the dispatcher then
  // ends the script after the handler returns.
  std::uint8_t ReadU8();
  std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
  std::uint16_t ReadU16();
  std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
  std::uint32_t ReadU32();
  void SkipOperands(std::uint32_t count);
  // Bytes left between pc and the image end.
  std::uint32_t BytesLeft() const;
  // Marks the running command malformed: the script ends after the handler.
  void FaultScript() { scriptFault = true; }

  // Saves resume at command boundaries. A command that still has operands to
  // read in a later frame (a loading command waiting for its entry) marks
  // them pending; while they are, the update records the command's start
  // (commandStart) as scriptOffset instead of pc, so a restore runs the whole
  // command again. The dispatcher clears the mark whenever it fetches.
  void MarkOperandsPending() { operandsPending = true; }
  void MarkOperandsRead() { operandsPending = false; }

  // Ends the script as `ret` at depth 0 does: pc null, machine cleared.
  void EndScript();

  // Returns a stage request variable to -1: a finished request is released
  // at once (bytes and built textures freed), a pending one goes on the
  // orphan list, which the update releases once the loader is done with it.
  template <typename Request>
  void ReleaseStageRequest(Request& request) {
    if (request >= 0 && request < kLoadQueueSize) ReleaseRequestSlot(static_cast<int>(request));
    request = static_cast<Request>(-1);
  }
  // Every request variable of the stage commands and of the rebuild.
  void ReleaseStageRequests();
  // Releases each orphaned request that is no longer pending.
  void ReleaseOrphanedRequests();

  // --- the captions the screens borrow (captions_<screen>.cpp) ---
  // The gallery's title caption, empty until the gallery lays a title out
  // (made once; a second call keeps it). 0.
  std::int32_t CreateGalleryCaption();
  // The music room's 25 titles, strings 52..76 at their tracks' hit
  // rectangles, in grey; font 0 is selected again afterwards. Sets
  // captionLoadState to 99. 0.
  std::int32_t LayOutTrackTitles();
  // Titles `pressed` (the selection) and `hovered` white, the others grey. 0.
  std::int32_t HighlightTrackTitles(std::int32_t pressed, std::int32_t hovered);
  std::int32_t DrawTrackTitles();
  // Makes slotCaptions: caption i is string 84 (the damaged-save caption) at
  // slot i's caption position, white. The scene manager frees them when the
  // screen is left.
  void LayOutSlotCaptions();
  // Caption i for every slot i whose record page * 4 + i (below 12) is
  // broken. 0.
  std::int32_t DrawSlotCaptions(const std::int32_t broken[], std::uint8_t page);

  // Caption string `index` (0..84) of the image and the image end, or null.
  const std::uint8_t* ScriptString(std::uint32_t index) const;
  // Entry `index` of the entry table as an offset, or 0 outside 0..8.
  std::uint32_t EntryOffset(std::int32_t index) const;
  bool HasScript() const { return scriptBase != nullptr; }

  // --- fields, in the order of the game object ---
  const std::uint8_t* callStack[kCallStackSize] = {};
  std::int32_t locals[kLocalCount] = {};
  std::int32_t frameBases[kFrameCount] = {};
  const std::uint8_t* pc = nullptr;  // next command; null = no script running
  std::int32_t frameIndex = 0;
  std::int16_t waitCounter = 0;    // `wait`'s countdown; 0xFFFF = the colour fade wait
  std::int16_t pendingOpcode = 0;  // run next without fetching; negative = fetch
  std::int16_t callDepth = 0;
  const std::uint8_t* scriptBase = nullptr;
  // Inside the image; read with the unaligned-safe accessors (EntryOffset,
  // ScriptString), as the image has no alignment.
  const std::uint8_t* entryTable = nullptr;
  const std::uint8_t* stringTable = nullptr;
  const std::uint8_t* kanjiTables[3] = {};
  std::uint8_t* scriptBuffer = nullptr;  // owned; scriptBase is the same address
  std::uint32_t waitLength = 0;
  std::uint32_t frameCounter = 0;  // counted by the update's stage block
  std::int32_t characterCrossfade = 0;
  std::int32_t backgroundCrossfade = 0;
  std::int32_t pictureCrossfade = 0;
  std::int32_t currentPicture = 0;
  std::int32_t oldPicture = -1;
  std::int32_t autoPause = 0;
  std::int32_t windowState = 0;  // 0, 3 shown; 1 frame hidden; 2 frame and text hidden
  std::uint8_t historyOpen = 0;
  std::int32_t historyScroll = 0;  // 0 the newest lines, negative lines back
  std::int32_t settingsSaved = 0;
  // textOptionA, textWaitLevel, bgmLevel, seLevel, textOptionC, textOptionB.
  std::int32_t savedSettings[6] = {};
  std::int32_t currentBackground = 0;
  std::int32_t oldBackground = -1;
  std::int32_t oldSlotCharacters[7] = {};
  AutoModeIcon* autoModeIcon = nullptr;
  MessageText* messageText = nullptr;
  Mask* colourMask = nullptr;
  Sprite* backgrounds[2] = {};
  Character* characters[kCharacterCount] = {};
  Sprite* pictures[2] = {};
  MessageWindow* messageWindow = nullptr;
  FlamePair* flamePair = nullptr;
  SlideCurtain* slideCurtain = nullptr;
  BgAnimaEffect* bgAnimation = nullptr;
  ShockEff* shockEffect = nullptr;
  DivisionEff* divisionEffect = nullptr;
  Mask* tintMask = nullptr;
  const std::uint8_t* textLog[kTextLogSize] = {};
  std::int16_t textLogCount = 0;
  TextCaption* historyCaptions = nullptr;  // array of kHistoryLines, made by the chapter start
  TextCaption* actCaption = nullptr;
  Letterbox* letterbox = nullptr;
  std::int16_t captionLoadState = -1;
  MessageText* previewMessageText = nullptr;
  MessageWindow* previewWindow = nullptr;
  Character* previewCharacter = nullptr;
  TextCaption* optionCaptions = nullptr;  // array of 2
  TextCaption* galleryCaption = nullptr;
  TextCaption* trackTitles = nullptr;   // array of kTrackTitleCount
  TextCaption* slotCaptions = nullptr;  // array of kSlotCaptionCount

  // --- the engine's own bookkeeping ---
  std::uint32_t scriptSize = 0;
  const std::uint8_t* scriptEnd = nullptr;  // one past the image's last byte
  std::uint32_t kanjiSizes[3] = {};         // bytes of each kanji set up to the next set or the image end
  std::uint32_t commandStart = 0;  // offset of the running command's opcode byte
  bool operandsPending = false;
  bool scriptFault = false;
  bool imageDamaged = false;       // LoadGameData met a damaged image
  // Where the replay stopped: the offset the restore resumes at (a command
  // boundary at or before the saved offset, or the image end).
  std::uint32_t replayStop = 0;
  bool restoreRuns = false;  // the restored chapter has a script to resume
  // While settingsSaved is 1: the six settings as the stretch last set them
  // or saw them in force (TakePlayerChanges).
  PlayerSettings stretchSettings{};
  // Whether the last command the replay passed that set the background's
  // zoom was `bg` or `bgscale` (a plain scale about the quad's centre),
  // rather than `bgzoom` (a zoom about the point, as the rebuild makes it
  // when the replay passed none). The stage swaps set only 100, which both
  // build alike.
  bool replayZoomScaled = false;
  // The request variables of the stage commands (stage-command files).
  StageCommandRequests stageRequests;
  StageSwapRequests eyecatchRequests;
  StageSwapRequests shockRequests;
  // What `eyecatch` and `shock` read on their first run and use frames later:
  // the curtain's style (58 to 86) and the DATA4 entry of the animation.
  std::uint8_t eyecatchStyle = 0;
  std::int8_t shockEntry = 0;
  std::int32_t fadingOutCharacters[7] = {};  // `chfade`: the id each slot fades out
  // Requests released while still pending; each slot is released once the
  // loader is done with it.
  std::uint8_t orphanedRequests[kLoadQueueSize] = {};
  std::int32_t orphanCount = 0;
  // The rebuild's batch: its entries in rebuild order and their slots.
  LoadEntry rebuildEntries[11] = {};
  std::int32_t* rebuildTargets[11] = {};  // the stageRebuildSlots field of each
  std::uint8_t rebuildSlots[11] = {};
  std::int32_t rebuildCount = 0;
  // The settings preview's requests: 0 the window picture, 1 the character
  // (captionLoadState names the last).
  std::uint8_t previewSlots[2] = {};
  // The game's script machine while a settings scene runs the preview on it.
  KeptScriptMachine keptMachine;
  bool machineKept = false;
  // The last layout of the history lines: first entry and log count.
  std::int32_t historyFirstShown = -1;
  std::int32_t historyLoggedShown = -1;
  // How many times the game's dispatcher called each handler of the command
  // table (the replay of a restore not counted), for the coverage of the
  // end-to-end play-throughs.
  std::uint32_t handlerRuns[opcodes::kOpcodeCount] = {};

 private:
  void ReleaseRequestSlot(int slot);
  // Steps 2 to 4 and 6 of ResetMessageWindow on the given text and window.
  void RestoreMessageWindow(MessageText* text, MessageWindow* window);
  // One command of the replay; true when the saved offset lies inside it (pc
  // and the text log are then back at its start).
  bool ReplayCommand(std::uint8_t opcode);
  // The stage rebuild of a restore (after the replay); 0 once rebuilt.
  HRESULT StepRebuild();
  // The stage rebuilt from the live stage state, once its requests are done.
  void RebuildStage();
  // The update without the script: the pass run once by a chapter start.
  void UpdatePass();
  // The stage block's objects (cues handed to characters only in the frame).
  void UpdateStage(bool handOverCues);
  void UpdateOverlays();
  void DrawStage(bool thumbnail);
  // Reset, history lines, sound stopped, machine at the chapter's entry.
  void BeginChapter();
};

// The window rectangle for `windowLines` lines placed by `windowMode`, from
// the window's default rectangle (14, 472, 792, 116 after its Init): x and w
// the defaults; mode 0 grows upward from the default bottom edge by 32 px a
// line beyond 3, any other mode is the top y; fewer than 3 lines give y (mode
// 0) and h of 0, which the window's layout replaces by its defaults.
struct WindowRect {
  float x, y;
  std::int32_t width, height;
};
WindowRect SavedWindowRect(const MessageWindow& window, std::int32_t lines, std::int32_t mode);

// Script-scene globals back at their program-start values (tests).
void ResetScenarioGlobals();
