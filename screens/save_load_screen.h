// The save and load screen: the twelve save files as a 4x3 grid of slots,
// each with its thumbnail and the date of its save; a slot's menu saves the
// running game into it or loads it (at the saved position or at the
// checkpoint stored with it), the chapter tabs start a new game at a chapter,
// and the back button returns to the title or to the game. Opened from the
// title (SceneEnterSaveLoad, running as SceneSaveLoad) or from the game
// (SceneEnterSaveLoadFromGame after the thumbnail capture, running as
// SceneSaveLoadFromGame); made and deleted by the scene manager.
//
// The screen owns the decoded headers, the thumbnail textures and the broken
// flags of the save files and reads and writes the files itself
// (save_files.cpp); the captions over broken slots belong to the scenario
// scene (ScenarioScene::LayOutSlotCaptions, DrawSlotCaptions). Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "core/record_codec.h"
#include "core/save_record.h"
#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/platform_types.h"
#include "screens/slot_date_view.h"

class SaveLoadScreen {
 public:
  static constexpr int kSlotCount = kSaveSlotCount;
  static constexpr int kTabCount = 7;
  // Hover ids of the controls.
  static constexpr std::int16_t kFirstTabId = 12;
  static constexpr std::int16_t kFirstArrowId = 19;
  static constexpr std::int16_t kFirstAnswerId = 21;
  static constexpr std::int16_t kFirstMenuItemId = 23;
  static constexpr std::int16_t kBackId = 26;
  // Frames of the fade before the screen acts on its exit.
  static constexpr std::int8_t kExitFrames = 60;

  // `programDirectory` ends with its separator: the save files are under its
  // "save/" and the screenshot is its "data\TEMP.DAT"; an empty one reads and
  // writes nothing. `limits` bound what a save file's fields may name (the
  // running script image's size).
  SaveLoadScreen(std::string programDirectory, const SaveRecordLimits& limits);
  // Frees every quad, the atlas, the date views, the default thumbnail and
  // the thumbnails, and deletes the screenshot file: a visit's screenshot is
  // gone once the screen is left, saved or not.
  ~SaveLoadScreen();
  SaveLoadScreen(const SaveLoadScreen&) = delete;
  SaveLoadScreen& operator=(const SaveLoadScreen&) = delete;

  // The load step, once per frame until it returns 0 (E_FAIL while the
  // pictures load): the quads, the save files, the UI atlas (DATA1 14) and
  // the default thumbnail (DATA2 29), then the layout.
  HRESULT Load();
  // One frame: input (until the exit fade starts), the quads, the menu
  // sound, the exit step. Always 0.
  std::int32_t Update();
  // Background, previous-page arrow, chapter tabs and slot frames.
  std::int32_t Draw();
  // Thumbnails and dates of the used slots, the back button, the slot menu,
  // the confirm popup and the press indicators.
  std::int32_t DrawSlots();

  // --- the save files (save_files.cpp) ---
  // Writes record `slot` (0..11) as "save/saveNN.dat" from the chapter and
  // the stage state, with the screenshot or the default thumbnail, then the
  // settings record, and reads the file back. E_FAIL when the file could not
  // be written whole: the old file, the slot and the settings record are as
  // they were.
  HRESULT WriteSaveFile(std::int32_t slot);
  // Reads every save file into records, thumbnails and broken (the caller has
  // cleared thumbnails and broken). 0.
  HRESULT ReadAllSaveFiles();
  // Reads one save file again: 0 for a used slot, E_FAIL for a missing or
  // broken file.
  HRESULT ReadSaveFile(std::int32_t slot);
  // Puts record page * 4 + selectedSlot into the live state: the chapter and
  // the checkpoint, then the stage from the saved position (slotAction 1) or
  // from the checkpoint (2). Nothing is loaded from a record index of 12 or
  // more or from a slot that is not used. 0.
  std::int32_t LoadGame();
  void RestoreCheckpoint(const SaveSlotRecord& record);
  void InitCrc16Table();
  std::uint16_t ComputeCrc16(const std::uint8_t* bytes, std::size_t length = kCrcCoveredSize) const;

  // --- fields ---
  Square2D* background = nullptr;
  TextureHolder* atlas = nullptr;
  Square2D* chapterTabs = nullptr;  // [7]
  Square2D* slotFrames = nullptr;   // [12]
  Square2D* pageArrows = nullptr;   // [2]: previous, next
  Square2D* backButton = nullptr;
  Square2D* confirmPanel = nullptr;
  Square2D* confirmAnswers = nullptr;  // [2]: yes, no
  Square2D* slotMenuPanel = nullptr;
  Square2D* slotMenuItems = nullptr;  // [3]: save, load, load the checkpoint
  Square2D* confirmQuestion = nullptr;
  Square2D* pressIndicator = nullptr;       // at a pressed back button, tab or menu item
  Square2D* popupPressIndicator = nullptr;  // at a pressed confirm answer
  Square2D* thumbnailQuads = nullptr;       // [12]
  // Set only for a save file that was read and passed its checks: a used slot.
  TextureHolder* thumbnails[kSlotCount] = {};
  SlotDateView* dateViews = nullptr;  // [12]
  std::int32_t chosenTab = -1;
  std::int32_t pressedArrow = -1;
  std::int32_t backPressed = -1;
  std::int32_t pressedAnswer = -1;
  std::int32_t slotAction = -1;    // 0 save, 1 load, 2 load the checkpoint
  std::int32_t selectedSlot = -1;  // slot on the page pressed or with its menu open
  std::uint8_t pressIndicatorShown = 0;
  std::uint8_t popupIndicatorShown = 0;
  std::uint8_t* defaultThumbnail = nullptr;  // owned copy of DATA2 29
  std::int32_t defaultThumbnailSize = 0;
  SaveSlotRecord records[kSlotCount] = {};
  std::int32_t broken[kSlotCount] = {};
  std::int32_t activeTabCount = 1;
  std::int32_t slotMenuOpen = 0;
  std::int32_t confirmOpen = 0;
  std::uint8_t page = 0;
  std::int8_t exitCountdown = -1;  // -1 idle, else frames since the exit fade started
  std::int16_t loadState = -1;
  std::int16_t hoverId = -1;
  std::uint8_t soundPending = 0;
  std::int32_t soundIndex = 0;
  std::uint16_t crcTable[kCrc16TableSize] = {};

  // --- the engine's own bookkeeping ---
  std::string programDirectory;
  SaveRecordLimits limits;
  bool fromGame = false;  // opened from the game (taken from the entering scene)
  std::uint8_t pictureSlots[2] = {};  // load slots of the atlas and the default thumbnail
  std::int32_t lastSound = -1;        // the menu sound an update last asked for, -1 none (tests clear it)

 private:
  void HandleBackButton();
  void HandleChapterTabs();
  void HandleScrollArrows();
  void HandleSlots();
  void HandleSlotMenu();
  void HandleConfirm();

  void CreateQuads();
  void LayOut();
  // Slot menu items 1 and 2 (load) for the record of the selected slot, item
  // 0 (save) from the game only.
  bool IsMenuItemActive(int item) const;
  // The record index of slot i on the page; kSlotCount when there is no slot
  // (-1) or the index is past the twelve records.
  int RecordIndex(int slot) const;
  bool IsUsed(int slot) const;
  // The slot menu beside the frame of slot `slot`.
  void LayOutSlotMenu(int slot);
  // The confirm popup at (x, y) asking `question` (0 save, 1 load, 2 chapter).
  void OpenConfirm(float x, float y, int question);
  void ShowPressIndicator(Square2D& indicator, const Square2D& control);
  void QueueSound(std::int32_t n);
  void QueueHover(std::int16_t id);
  void ForgetHover(std::int16_t first, std::int16_t count);
  void StartExit();
  void ExitStep();
  // Highest chapter among the used slots and, from the game, the running one:
  // 1..7.
  void CountActiveTabs();
  // Releases the thumbnail of record `slot` and forgets it.
  void DropThumbnail(std::int32_t slot);
  // Reads one save file into its record, thumbnail and broken flag.
  HRESULT ReadSlot(std::int32_t slot);
};
