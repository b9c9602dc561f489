/*
 * Sets up and tears down the scene's parts, loads the fonts and the script image, and gives
 * command handlers bounded reads of that image. LoadGameData is polled until the archive entries
 * arrive, then BindScriptImage copies the script and points the tables, string lookups and kanji
 * sets into the copy. From then on pc walks that buffer through ReadU8 and its wider forms, which
 * record a fault at the image end instead of reading on. Loader slots held across frames go back
 * through ReleaseStageRequests, and those still loading wait on an orphan list until
 * ReleaseOrphanedRequests finds them finished.
 */
#include "scenario/scenario_scene.h"

#include <cstring>

#include "core/load_batch.h"
#include "core/scene_state.h"
#include "drawables/character.h"
#include "drawables/division_eff.h"
#include "drawables/effects.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "platform/win32_window.h"
#include "scenario/chapter_flow.h"
#include "text/text_page.h"
#include "scenario/expressions.h"
#include "scenario/script_image.h"
#include "scenario/stage_state.h"
#include "text/auto_mode_icon.h"
#include "text/font_table.h"
#include "text/message_text.h"
#include "text/message_window.h"
#include "text/text_caption.h"

std::int16_t gameDataLoadState = -1;
std::uint8_t gameDataSlots[4] = {};
std::int8_t restoreStep = -1;
std::int32_t stageRequestsState = -1;
StageRebuildSlots stageRebuildSlots;

namespace {

constexpr char kArchiveReadFailed[] = "DATAファイルの読み込みに失敗しました。";

// A colour fade of the cover from clear to opaque black over one frame.
void CoverInBlack(Mask& mask) {
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  mask.StartColourFade(clear, black, 800.0f, 600.0f, 0.0f, 0.0f, 1);
}

// Takes the pointer by reference so that the member itself becomes null. Deleting null does
// nothing, so a repeated teardown is harmless. The type must be complete here, or its destructor
// would not be run properly; the scene's header merely forward-declares the part classes.
template <typename T>
void DeleteOne(T*& object) {
  delete object;
  object = nullptr;
}

// For members made with new[], such as the history captions and the script buffer; DeleteOne on
// these would be undefined behaviour.
template <typename T>
void DeleteArray(T*& objects) {
  delete[] objects;
  objects = nullptr;
}

}  // namespace

ScenarioScene::ScenarioScene() {
  messageWindow = new MessageWindow;
  messageText = new MessageText;
  // The page gets the address of the global, not its value, so it can follow later changes of
  // scenarioState.
  messageText->page->chapterFlow = &scenarioState;
  colourMask = new Mask;
  divisionEffect = new DivisionEff;
  // The tint overlay stays invisible until the first tint command sets it.
  tintMask = new Mask;
  tintMask->StartAlphaFade(1, 0.0f, 0.0f);
  autoModeIcon = new AutoModeIcon;
  letterbox = new Letterbox;
  actCaption = new TextCaption;
  actCaption->StartFade(1, 1.0f, 0.0f);
  // The callback captures this, so it must not stay installed beyond the object's life; the
  // destructor removes it.
  InstallHeldSettingsSource(this, [this](PlayerSettings& held) { return HeldPlayerSettings(held); });
  CoverInBlack(*colourMask);
  scenarioState = 0;
  cursorMode = 0;
}

ScenarioScene::~ScenarioScene() {
  // Removed before the parts are freed, so the settings record can't call into a scene that is
  // half torn down.
  RemoveHeldSettingsSource(this);
  DestroyParts();
}

void ScenarioScene::DestroyParts() {
  DeleteOne(slideCurtain);
  DeleteOne(colourMask);
  DeleteOne(messageWindow);
  DeleteOne(bgAnimation);
  DeleteOne(divisionEffect);
  DeleteOne(messageText);
  DeleteOne(flamePair);
  DeleteOne(shockEffect);
  DeleteOne(tintMask);
  DeleteOne(letterbox);
  DeleteOne(actCaption);
  DeleteOne(autoModeIcon);
  for (Sprite*& sprite : backgrounds) DeleteSprite(sprite);
  for (Character*& character : characters) DeleteOne(character);
  for (Sprite*& sprite : pictures) DeleteSprite(sprite);
  DeleteArray(historyCaptions);
  // The kanji sets point into the image: none may outlive it.
  if (scriptBuffer != nullptr) {
    for (int n = 0; n < FontTable::kFontCount; ++n) fontTable.SetKanjiSet(n, nullptr, 0);
  }
  // scriptBuffer is the owner. scriptBase, scriptEnd, the tables and pc are plain pointers into
  // the same block, so they are cleared and not deleted. With them null, HasScript is false,
  // ScriptString gives null and EntryOffset gives 0.
  DeleteArray(scriptBuffer);
  scriptBase = nullptr;
  scriptEnd = nullptr;
  scriptSize = 0;
  entryTable = nullptr;
  stringTable = nullptr;
  for (const std::uint8_t*& set : kanjiTables) set = nullptr;
  pc = nullptr;
  fontTable.current = nullptr;
}

// Clears the stage but keeps the bound script image, the fonts and the long-lived parts made by
// the constructor, so another chapter can start without loading DATA1 again.
std::int32_t ScenarioScene::Reset() {
  ReleaseStageRequests();

  for (Sprite*& sprite : backgrounds) DeleteSprite(sprite);
  for (Character*& character : characters) DeleteOne(character);
  for (Sprite*& sprite : pictures) DeleteSprite(sprite);
  for (std::int32_t& id : oldSlotCharacters) id = 0;
  for (std::int32_t& id : fadingOutCharacters) id = 0;

  DeleteArray(historyCaptions);

  DeleteOne(flamePair);
  DeleteOne(shockEffect);
  DeleteOne(slideCurtain);
  DeleteOne(bgAnimation);

  for (const std::uint8_t*& entry : textLog) entry = nullptr;
  textLogCount = 0;
  backgroundCrossfade = 0;
  characterCrossfade = 0;
  currentBackground = 0;
  historyOpen = 0;
  historyScroll = 0;
  autoPause = 0;
  oldBackground = -1;
  historyFirstShown = -1;
  historyLoggedShown = -1;

  if (autoModeIcon != nullptr) {
    autoModeIcon->Hide(actCaption);
    // The qualified name runs the Square2D update itself, bypassing any override in AutoModeIcon.
    // The pieces are separate objects and need their own updates below.
    autoModeIcon->Square2D::Update();
    if (autoModeIcon->pieces != nullptr) {
      for (int i = 0; i < AutoModeIcon::kPieceCount; ++i) autoModeIcon->pieces[i].Update();
    }
  }

  pictureCrossfade = 0;
  currentPicture = 0;
  oldPicture = -1;
  // Whatever leaves the chapter (a return to the title, a load, a new game,
  // a chapter tab) leaves the player's settings in force.
  RestoreSettings();

  // Twice, so that the window's previous top and height end as its default
  // ones.
  RestoreMessageWindow(messageText, messageWindow);
  ResetMessageWindow();

  cursorMode = 0;

  if (divisionEffect != nullptr) divisionEffect->StartIn(0, 1);
  if (letterbox != nullptr) letterbox->SlideIn(1, -512.0f, 800.0f);
  if (colourMask != nullptr) CoverInBlack(*colourMask);
  return 0;
}

HRESULT ScenarioScene::LoadGameData() {
  if (imageDamaged) return E_FAIL;
  // The three font sets and the script image of DATA1, each descrambled
  // over its whole size.
  static constexpr LoadEntry kEntries[4] = {{1, 15}, {1, 16}, {1, 17}, {1, 22}};
  LoadQueue& queue = GetLoadQueue();
  // Starts true because the hand-over doesn't happen on each call; a frame spent waiting must not
  // look like a damaged image.
  bool bound = true;
  const HRESULT loaded = StepLoadBatch(
      queue, gameDataLoadState, gameDataSlots, kEntries,
      [this, &bound](int entry, LoadRequest& request) {
        // entry is the position in kEntries, not the archive entry number: 0 to 2 are the font
        // sets, and 3 is archive entry 22, the script.
        if (entry < 3) {
          fontTable.SetFontSet(entry, request.data, request.size);
        } else {
          bound = BindScriptImage(request.data, request.size);
        }
      },
      LoadHandOver::KeepNothing);
  if (loaded != 0) return E_FAIL;
  if (!bound) {
    // A loader that failed on the entry has said so already.
    imageDamaged = true;
    if (queue.running.load(std::memory_order_relaxed) != 0) MessageBoxA(nullptr, kArchiveReadFailed, "ERROR");
    queue.running.store(0, std::memory_order_relaxed);
    return E_FAIL;
  }
  return S_OK;
}

bool ScenarioScene::BindScriptImage(const std::uint8_t* image, std::uint32_t size) {
  ScriptImageLayout layout;
  // Checked before anything is changed, so a rejected image leaves an earlier binding as it was.
  if (!CheckScriptImage(image, size, layout)) return false;
  if (scriptBuffer != nullptr) {
    for (int n = 0; n < FontTable::kFontCount; ++n) fontTable.SetKanjiSet(n, nullptr, 0);
  }
  delete[] scriptBuffer;
  // The scene keeps its own copy, so the tables and pc don't depend on how long the load request's
  // memory lives.
  scriptBuffer = new std::uint8_t[size];
  std::memcpy(scriptBuffer, image, size);
  scriptSize = size;

  // An old pc or return address would point into the freed buffer. Depth 0 drops the call stack's
  // contents without clearing the array.
  pc = nullptr;
  frameIndex = 0;
  waitCounter = 0;
  pendingOpcode = 0;
  callDepth = 0;

  scriptBase = scriptBuffer;
  scriptEnd = scriptBuffer + size;
  entryTable = scriptBase + layout.entryTable;
  stringTable = scriptBase + layout.stringTable;
  for (int k = 0; k < 3; ++k) {
    kanjiTables[k] = scriptBase + layout.kanjiSets[k];
    kanjiSizes[k] = layout.kanjiSizes[k];
    fontTable.SetKanjiSet(k, kanjiTables[k], kanjiSizes[k]);
  }
  SelectFont(0);
  return true;
}

const std::uint8_t* ScenarioScene::ScriptString(std::uint32_t index) const {
  if (stringTable == nullptr || index >= kScriptStringCount) return nullptr;
  // The table holds 32-bit offsets from the image start, not from the table. Index 3 reads the
  // four bytes at table offset 12; if they hold 0x200, the string is at scriptBase + 0x200.
  return scriptBase + ReadImageU32(stringTable, 4 * index);
}

// 0 also stands for an index out of range or no bound image, so a caller must treat it as no
// entry.
std::uint32_t ScenarioScene::EntryOffset(std::int32_t index) const {
  if (entryTable == nullptr || index < 0 || index >= static_cast<std::int32_t>(kScriptEntryCount)) return 0;
  return ReadImageU32(entryTable, 4 * static_cast<std::uint32_t>(index));
}

// --- operand reads ----------------------------------------------------------

std::uint32_t ScenarioScene::BytesLeft() const {
  // Without this test a pc beyond the end would give a negative difference, which the cast would
  // turn into a huge count.
  if (pc == nullptr || pc >= scriptEnd) return 0;
  return static_cast<std::uint32_t>(scriptEnd - pc);
}

std::uint8_t ScenarioScene::ReadU8() {
  if (BytesLeft() == 0) {
    scriptFault = true;
    return 0;
  }
  return *pc++;
}

std::uint16_t ScenarioScene::ReadU16() {
  // Two statements fix the order of the reads; within one expression the compiler could swap them.
  // Bytes 34 12 give 0x1234, and if 34 is the last byte the result is 0x0034 with the fault set.
  const std::uint16_t low = ReadU8();
  const std::uint16_t high = ReadU8();
  return static_cast<std::uint16_t>(low | high << 8);
}

std::uint32_t ScenarioScene::ReadU32() {
  std::uint32_t value = 0;
  // Widened before the shift, since a top byte of 0x80 or more shifted by 24 would not fit a
  // signed int. Bytes 78 56 34 12 give 0x12345678.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{ReadU8()} << (8 * i);
  return value;
}

void ScenarioScene::SkipOperands(std::uint32_t count) {
  // Compares with the bytes left instead of advancing first, so no pointer past the image end is
  // formed. Skipping 10 with 4 left stops at scriptEnd and faults.
  if (BytesLeft() < count) {
    if (pc != nullptr) pc = scriptEnd;
    scriptFault = true;
    return;
  }
  pc += count;
}

// The image stays bound, and scriptFault is left as it is.
void ScenarioScene::EndScript() {
  pc = nullptr;
  frameIndex = 0;
  waitCounter = 0;
  callDepth = 0;
  pendingOpcode = 0;
  operandsPending = false;
}

// --- stage requests -----------------------------------------------------------

void ScenarioScene::ReleaseRequestSlot(int slot) {
  LoadQueue& queue = GetLoadQueue();
  // A pending slot is still in the loader's hands, so it is listed for later instead of released.
  // Listing it once matters: a second release could hit a new request that has since taken the
  // slot. As listed slots are distinct, kLoadQueueSize places are enough.
  if (queue.IsPending(slot)) {
    for (std::int32_t i = 0; i < orphanCount; ++i) {
      if (orphanedRequests[i] == slot) return;
    }
    if (orphanCount < kLoadQueueSize) orphanedRequests[orphanCount++] = static_cast<std::uint8_t>(slot);
    return;
  }
  queue.Release(slot);
}

void ScenarioScene::ReleaseOrphanedRequests() {
  LoadQueue& queue = GetLoadQueue();
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < orphanCount; ++i) {
    const std::uint8_t slot = orphanedRequests[i];
    if (queue.IsPending(slot)) {
      // Compacts in place; kept never passes i, so no unread entry is overwritten. With 4, 7, 9
      // listed and 7 pending, 4 and 9 are released, 7 moves to the front and the count becomes 1.
      orphanedRequests[kept++] = slot;
    } else {
      queue.Release(slot);
    }
  }
  orphanCount = kept;
}

void ScenarioScene::ReleaseStageRequests() {
  StageCommandRequests& r = stageRequests;
  ReleaseStageRequest(r.backgroundRequest);
  ReleaseStageRequest(r.pictureRequest);
  for (std::int32_t& request : r.characterRequests) ReleaseStageRequest(request);
  for (std::int32_t& id : r.requestedCharacters) id = 0;
  r.lastCharacterSlot = -1;
  r.characterLoadState = -1;
  ReleaseStageRequest(r.clipRequest);
  ReleaseStageRequest(r.musicRequest);
  r.clipOperand = 0;
  ReleaseStageRequest(r.bgAnimationRequest);
  ReleaseStageRequest(r.curtainRequest);
  // Iterates over pointers so that the members themselves are reset, not copies.
  for (StageSwapRequests* swap : {&eyecatchRequests, &shockRequests}) {
    for (std::int32_t& request : swap->characterRequests) ReleaseStageRequest(request);
    for (std::int32_t& id : swap->requestedCharacters) id = 0;
    ReleaseStageRequest(swap->backgroundRequest);
    ReleaseStageRequest(swap->effectRequest);
    // This repeats a slot held by another field, so it is forgotten without a release of its own.
    swap->lastRequest = -1;
    swap->stageLoadState = -1;
  }

  // The rebuild of a restore: its requests, then its own state.
  ReleaseStageRequest(stageRebuildSlots.picture);
  ReleaseStageRequest(stageRebuildSlots.background);
  ReleaseStageRequest(stageRebuildSlots.music);
  for (std::int32_t& request : stageRebuildSlots.characters) ReleaseStageRequest(request);
  ReleaseStageRequest(stageRebuildSlots.backgroundEffect);
  // Also a repeated slot number; -1 makes the next rebuild queue its requests afresh.
  stageRequestsState = -1;
}

// Assigns values without touching the loader: slots named in stageRebuildSlots are forgotten, not
// released. Members of a living ScenarioScene are not reset either.
void ResetScenarioGlobals() {
  gameDataLoadState = -1;
  std::memset(gameDataSlots, 0, sizeof gameDataSlots);
  restoreStep = -1;
  stageRequestsState = -1;
  stageRebuildSlots = StageRebuildSlots{};
  stageState = StageState{};
  checkpoint = Checkpoint{};
  scriptOffsetShadow = 0;
  scenarioState = 0;
  chapterIndex = 1;
  previewPopupState = 0;
  std::memset(ScriptVariables::flags, 0, sizeof ScriptVariables::flags);
  std::memset(ScriptVariables::ints, 0, sizeof ScriptVariables::ints);
  ScriptVariables::result = 0;
}
