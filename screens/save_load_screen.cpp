/*
 * Runs the save and load screen from loading its pictures to the change of scene. Load is called
 * until it returns S_OK; it builds the quads, reads the save files and fetches two pictures.
 * Update then passes the mouse to the grid controls or to the open popups: a slot opens the slot
 * menu, a menu item or a chapter tab opens the confirm popup, and its yes either writes a save in
 * place or starts the fade. The choice stays in chosenTab, backPressed, slotAction and
 * selectedSlot (-1 for none) until ExitStep reads it after the fade. Drawing is split in two, with
 * the captions between Draw and DrawSlots.
 */
#include "screens/save_load_screen.h"

#include <cstring>
#include <utility>

#include "core/graphics_device.h"
#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "platform/direct3d9.h"
#include "platform/system.h"
#include "scenario/chapter_flow.h"
#include "screens/menu_sound_request.h"
#include "screens/save_thumbnail.h"
#include "screens/screen_controls.h"
#include "sound/sound_sets.h"

namespace {

constexpr float kAtlasSize = 1024.0f;
constexpr int kColumns = 4;

// The screen's two pictures: the UI atlas and the default thumbnail.
constexpr LoadEntry kPictureEntries[2] = {{1, 14}, {2, 29}};

// Menu sounds.
constexpr std::int32_t kSoundDecide = kMenuSoundAction;
constexpr std::int32_t kSoundHover = kMenuSoundHover;
constexpr std::int32_t kSoundCancel = kMenuSoundRefusal;

// Confirm questions: the cells of the save, load and chapter lines.
constexpr int kQuestionSave = 0;
constexpr int kQuestionLoad = 1;
constexpr int kQuestionChapter = 2;

// Frame positions: slot i in column i mod 4, row i div 4.
float FrameX(int slot) { return 42.0f + 168.0f * static_cast<float>(slot % kColumns); }
float FrameY(int slot) { return 136.0f + 144.0f * static_cast<float>(slot / kColumns); }

// The quad shows the atlas cell with its top-left at (x, y) and its own size.
void SetCell(Square2D& quad, float x, float y) {
  quad.SetTexU(x / kAtlasSize, (x + quad.size[0]) / kAtlasSize);
  quad.SetTexV(y / kAtlasSize, (y + quad.size[1]) / kAtlasSize);
}

void Place(Square2D& quad, float x, float y, float w, float h, float cellX, float cellY) {
  quad.SetRect(x, y, w, h);
  SetCell(quad, cellX, cellY);
}

// The hit test of every control: the integer parts of the quad's position
// and size, both edges inside.
bool Holds(const Square2D& quad, std::int32_t x, std::int32_t y) { return IsPointerOn(quad, x, y); }

// The tabs, slots, arrow and back button light only in these states, so dragging a held button
// across them changes nothing.
bool IsUpOrReleased(std::uint8_t state) { return state == ButtonUp || state == ButtonReleased; }
bool IsDown(std::uint8_t state) { return state == ButtonPressed || state == ButtonHeld; }

// The cells of the controls.
constexpr float kTabCellY = 672.0f, kTabHoverY = 708.0f;
constexpr float kFrameCellX = 800.0f, kFrameHoverY = 164.0f;
constexpr float kArrowCellX = 596.0f, kArrowHoverX = 632.0f, kArrowPressedX = 668.0f;
constexpr float kBackHoverX = 184.0f;
// Stacked cells are 36 rows apart: the menu items use 744, 780 and 816, the questions 852, the
// answers 888 and 924.
constexpr float kItemCellY = 744.0f, kItemHoverX = 240.0f;
constexpr float kAnswerCellY = 888.0f, kAnswerHoverX = 80.0f;
constexpr float kQuestionCellY = 852.0f;

}  // namespace

// The table is built here because both reading and writing a save need it, and Load reads the
// saves on its first call.
SaveLoadScreen::SaveLoadScreen(std::string programDir, const SaveRecordLimits& recordLimits)
    : programDirectory(std::move(programDir)), limits(recordLimits) {
  InitCrc16Table();
}

SaveLoadScreen::~SaveLoadScreen() {
  // Requests still queued when the screen goes are given back once done; a
  // pending one stays with the loader, which frees it at shut-down.
  LoadQueue& queue = GetLoadQueue();
  if (loadState >= 0 && loadState < kLoadQueueSize && !queue.IsPending(loadState)) {
    for (std::uint8_t slot : pictureSlots) queue.Release(slot);
  }
  DeleteQuad(background);
  delete[] chapterTabs;
  delete[] slotFrames;
  delete[] pageArrows;
  DeleteQuad(backButton);
  DeleteQuad(confirmPanel);
  delete[] confirmAnswers;
  DeleteQuad(slotMenuPanel);
  delete[] slotMenuItems;
  DeleteQuad(confirmQuestion);
  DeleteQuad(pressIndicator);
  DeleteQuad(popupPressIndicator);
  delete[] thumbnailQuads;
  // The atlas holder exists only once CreateQuads has run; a screen destroyed before that has none
  // to release.
  if (atlas != nullptr) {
    atlas->Release();
    delete atlas;
  }
  delete[] dateViews;
  delete[] defaultThumbnail;
  // Without a program directory nothing was written (and a relative path
  // would name the working folder's files).
  if (!programDirectory.empty()) DeleteFile(programDirectory + kScreenshotPath);
  for (std::int32_t slot = 0; slot < kSlotCount; ++slot) DropThumbnail(slot);
}

// --- load step -------------------------------------------------------------------

void SaveLoadScreen::CreateQuads() {
  background = new Square2D;
  chapterTabs = new Square2D[kTabCount];
  slotFrames = new Square2D[kSlotCount];
  pageArrows = new Square2D[2];
  backButton = new Square2D;
  confirmPanel = new Square2D;
  confirmAnswers = new Square2D[2];
  slotMenuPanel = new Square2D;
  slotMenuItems = new Square2D[3];
  confirmQuestion = new Square2D;
  pressIndicator = new Square2D;
  popupPressIndicator = new Square2D;
  thumbnailQuads = new Square2D[kSlotCount];
  atlas = new TextureHolder;
  dateViews = new SlotDateView[kSlotCount];
}

// Called again each frame while it returns E_FAIL, which here means not ready yet. Each stage is
// guarded so that a repeated call does not redo finished work.
HRESULT SaveLoadScreen::Load() {
  if (loadState == kLoadStateDone) return S_OK;
  LoadQueue& queue = GetLoadQueue();
  if (loadState == kLoadStateNone) {
    // If the queue was full, loadState is still none on the next call and this branch is reached
    // again; the background test keeps the quads from being made and the files from being read
    // twice.
    if (background == nullptr) {
      // Kept in a member because currentScene changes later, while the layout, the menu items and
      // the exit still depend on where the player came from.
      fromGame = currentScene == SceneEnterSaveLoadFromGame;
      for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        // ReadSlot stores a new holder without freeing an old one, so each slot must be emptied
        // before the files are read.
        DropThumbnail(slot);
        broken[slot] = 0;
      }
      CreateQuads();
      ReadAllSaveFiles();
    }
    // Both requests or neither; a full ring is asked again next frame.
    const int last = QueueLoadEntries(queue, kPictureEntries, pictureSlots);
    if (last == kLoadStateNone) return E_FAIL;
    loadState = static_cast<std::int16_t>(last);
  }
  // Requests complete in queue order: the atlas is done with the thumbnail.
  if (!IsLoadStateReady(queue, loadState)) return E_FAIL;

  // The atlas holder takes over the texture, so this request gives back its data only. The
  // thumbnail request is released whole, after its bytes have been copied.
  atlas->texture = queue.Request(pictureSlots[0]).textures[0];
  queue.ReleaseData(pictureSlots[0]);
  const LoadRequest& thumbnail = queue.Request(pictureSlots[1]);
  // Without these bytes defaultThumbnail stays null, and a save written without a screenshot then
  // has an empty picture.
  if (thumbnail.data != nullptr && thumbnail.size > 0) {
    defaultThumbnail = new std::uint8_t[thumbnail.size];
    std::memcpy(defaultThumbnail, thumbnail.data, thumbnail.size);
    defaultThumbnailSize = static_cast<std::int32_t>(thumbnail.size);
  }
  queue.Release(pictureSlots[1]);
  loadState = kLoadStateDone;

  // Needs fromGame and the records, both set above: the back button depends on the first and the
  // slot dates on the second.
  LayOut();
  CountActiveTabs();
  return S_OK;
}

void SaveLoadScreen::LayOut() {
  Place(*background, 0.0f, 0.0f, 800.0f, 600.0f, 0.0f, 0.0f);
  for (int k = 0; k < kTabCount; ++k) {
    Place(chapterTabs[k], 27.0f + 80.0f * k, 76.0f, 80.0f, 36.0f, 80.0f * k, kTabCellY);
  }
  for (int i = 0; i < kSlotCount; ++i) {
    Place(slotFrames[i], FrameX(i), FrameY(i), 164.0f, 150.0f, kFrameCellX, 0.0f);
    thumbnailQuads[i].SetRect(FrameX(i) + 2.0f, FrameY(i) + 2.0f, 160.0f, 120.0f);
    // On a 256x256 texture these ranges cover 160x120 pixels, exactly the size of the quad.
    thumbnailQuads[i].SetTexU(0.0f, 0.625f);
    thumbnailQuads[i].SetTexV(0.0f, 0.46875f);
    dateViews[i].LayOut(50.0f + 168.0f * static_cast<float>(i % kColumns),
                        259.0f + 144.0f * static_cast<float>(i / kColumns));
    if (RecordIndex(i) < kSlotCount) dateViews[i].SetTime(records[RecordIndex(i)].saveTime);
  }
  Place(pageArrows[0], 727.0f, 136.0f, 36.0f, 36.0f, kArrowCellX, 600.0f);
  Place(pageArrows[1], 727.0f, 525.0f, 36.0f, 36.0f, kArrowCellX, 636.0f);
  // The two variants use different atlas rows, 636 and 600. HandleBackButton picks the row by the
  // same test, and the two places must agree.
  if (fromGame) {
    Place(*backButton, 642.0f, 32.0f, 184.0f, 36.0f, 0.0f, 636.0f);
  } else {
    Place(*backButton, 603.0f, 32.0f, 184.0f, 36.0f, 0.0f, 600.0f);
  }
  // The popups and indicators get only their size and cell here; LayOutSlotMenu, OpenConfirm and
  // ShowPressIndicator place them before they are shown.
  Place(*confirmPanel, 0.0f, 0.0f, 262.0f, 108.0f, 196.0f, 888.0f);
  for (int a = 0; a < 2; ++a) Place(confirmAnswers[a], 0.0f, 0.0f, 80.0f, 36.0f, 0.0f, kAnswerCellY + 36.0f * a);
  Place(*slotMenuPanel, 0.0f, 0.0f, 262.0f, 108.0f, 196.0f, 888.0f);
  for (int j = 0; j < 3; ++j) Place(slotMenuItems[j], 0.0f, 0.0f, 240.0f, 36.0f, 0.0f, kItemCellY + 36.0f * j);
  Place(*confirmQuestion, 0.0f, 0.0f, 196.0f, 36.0f, 0.0f, kQuestionCellY);
  Place(*pressIndicator, 0.0f, 0.0f, 36.0f, 36.0f, 368.0f, 600.0f);
  Place(*popupPressIndicator, 0.0f, 0.0f, 36.0f, 36.0f, 368.0f, 600.0f);

  // The screen is drawn through its fade-in before its first update: every
  // quad has its vertices from the start.
  Square2D* singles[] = {background, backButton, confirmPanel, slotMenuPanel, confirmQuestion, pressIndicator,
                         popupPressIndicator};
  for (Square2D* quad : singles) quad->Update();
  for (int k = 0; k < kTabCount; ++k) chapterTabs[k].Update();
  for (int i = 0; i < kSlotCount; ++i) {
    slotFrames[i].Update();
    thumbnailQuads[i].Update();
  }
  for (int n = 0; n < 2; ++n) {
    pageArrows[n].Update();
    confirmAnswers[n].Update();
  }
  for (int j = 0; j < 3; ++j) slotMenuItems[j].Update();
}

// Tabs reach up to the highest chapter found in a used save, starting from the running chapter in
// the game or from 1 at the title. From the title, saves in chapters 1 and 2 give two tabs. The
// result stays within 1..kTabCount, so it can bound loops over chapterTabs.
void SaveLoadScreen::CountActiveTabs() {
  std::int32_t highest = fromGame ? chapterIndex : 1;
  for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
    if (thumbnails[slot] != nullptr && records[slot].chapterIndex > highest) highest = records[slot].chapterIndex;
  }
  if (highest < 1) highest = 1;
  if (highest > kTabCount) highest = kTabCount;
  activeTabCount = highest;
}

// --- helpers -----------------------------------------------------------------------

int SaveLoadScreen::RecordIndex(int slot) const {
  const int index = page * 4 + slot;
  return slot >= 0 && index < kSlotCount ? index : kSlotCount;
}

// A holder exists only for a file that passed its checks, even if its picture did not decode, so
// the pointer is the test and not the texture inside.
bool SaveLoadScreen::IsUsed(int slot) const {
  const int index = RecordIndex(slot);
  return index < kSlotCount && thumbnails[index] != nullptr;
}

// Saving is possible only from the game. From the title the menu opens on used slots only, so the
// load items need no further test there; from the game an empty slot offers saving alone.
bool SaveLoadScreen::IsMenuItemActive(int item) const {
  if (item == 0) return fromGame;
  return !fromGame || IsUsed(selectedSlot);
}

// Replaces a sound already waiting, so the last request of an update is the one heard.
void SaveLoadScreen::QueueSound(std::int32_t n) {
  soundPending = 1;
  soundIndex = n;
}

void SaveLoadScreen::QueueHover(std::int16_t id) {
  // A hover never replaces a waiting sound, and hoverId then stays as it was, so the hover can
  // still sound on a later frame.
  if (id == hoverId || soundPending != 0) return;
  QueueSound(kSoundHover);
  hoverId = id;
}

// Clears the id only if it belongs to the caller's group. Several handlers run in one update, and
// none may wipe the hover of another.
void SaveLoadScreen::ForgetHover(std::int16_t first, std::int16_t count) {
  if (hoverId >= first && hoverId < first + count) hoverId = -1;
}

void SaveLoadScreen::ShowPressIndicator(Square2D& indicator, const Square2D& control) {
  indicator.SetRect(control.position[0], control.position[1], 36.0f, 36.0f);
  // The flag is chosen by the object's address, so callers must pass one of the two indicator
  // members itself.
  if (&indicator == pressIndicator) {
    pressIndicatorShown = 1;
  } else {
    popupIndicatorShown = 1;
  }
}

// Leaving -1 stops all input in Update, so the choice cannot change during the fade to opaque.
void SaveLoadScreen::StartExit() {
  exitCountdown = 0;
  fadeMask.StartAlphaFade(kExitFrames, 0.0f, 1.0f);
}

void SaveLoadScreen::LayOutSlotMenu(int slot) {
  const float x = FrameX(slot);
  const float y = FrameY(slot);
  // Columns 0 and 1 open the menu to the right, columns 2 and 3 to the left: slot 1 at x 210 gives
  // 380, slot 2 at x 378 gives 108.
  const float panelX = x < 378.0f ? x + 170.0f : x - 270.0f;
  const float panelY = y + 8.0f;
  slotMenuPanel->SetRect(panelX, panelY, 262.0f, 108.0f);
  // From the title the save item is not shown and the load items move up.
  for (int j = 0; j < 3; ++j) {
    const int row = fromGame ? j : j - 1;
    // From the title the hidden save item gets row -1, held at 0, and so lies under the first load
    // item. It is neither hit nor drawn there, because IsMenuItemActive excludes it.
    slotMenuItems[j].SetRect(panelX + 12.0f, panelY + 12.0f + 24.0f * static_cast<float>(row < 0 ? 0 : row), 240.0f,
                             36.0f);
  }
}

void SaveLoadScreen::OpenConfirm(float x, float y, int question) {
  confirmPanel->SetRect(x, y, 262.0f, 108.0f);
  confirmQuestion->SetRect(x + 12.0f, y + 12.0f, 196.0f, 36.0f);
  // The questions lie side by side, 196 pixels each: the chapter question, 2, starts at atlas x
  // 392.
  SetCell(*confirmQuestion, 196.0f * static_cast<float>(question), kQuestionCellY);
  confirmAnswers[0].SetRect(x + 12.0f, y + 36.0f, 80.0f, 36.0f);
  confirmAnswers[1].SetRect(x + 12.0f, y + 60.0f, 80.0f, 36.0f);
  confirmOpen = 1;
}

// --- update ------------------------------------------------------------------------

std::int32_t SaveLoadScreen::Update() {
  if (background == nullptr) return 0;
  const MouseInput& mouse = GetMouseInput();
  if (exitCountdown == -1) {
    if (slotMenuOpen == 0 && confirmOpen == 0) {
      HandleBackButton();
      HandleChapterTabs();
      HandleScrollArrows();
      // The slots are skipped while a tab, the arrow or the back button is pressed, which also
      // covers the frame in which a tab opens its popup.
      if (chosenTab == -1 && pressedArrow == -1 && backPressed == -1) HandleSlots();
    } else {
      // A popup closed here (a right click) lets the slot menu see the same
      // click: both close in one update.
      if (confirmOpen != 0) HandleConfirm();
      if (slotMenuOpen != 0 && confirmOpen == 0) {
        HandleSlotMenu();
        // Wherever it opens, the slot menu lies within x 212..642 or 108..538 and y 144..540,
        // inside these bounds, so a press on the menu never closes it.
        const bool outsideGrid = mouse.x < 44 || mouse.x > 710 || mouse.y < 138 || mouse.y > 574;
        if (slotMenuOpen != 0 && mouse.leftButton == ButtonPressed && outsideGrid) {
          slotMenuOpen = 0;
          selectedSlot = -1;
          slotAction = -1;
          chosenTab = -1;
          confirmOpen = 0;
          pressIndicatorShown = 0;
          popupIndicatorShown = 0;
        }
      }
    }
  }

  Square2D* singles[] = {backButton, confirmQuestion, pressIndicator, popupPressIndicator, confirmPanel, slotMenuPanel};
  for (Square2D* quad : singles) quad->Update();
  for (int k = 0; k < activeTabCount; ++k) chapterTabs[k].Update();
  for (int i = 0; i < kSlotCount; ++i) {
    slotFrames[i].Update();
    thumbnailQuads[i].Update();
  }
  for (int n = 0; n < 2; ++n) {
    pageArrows[n].Update();
    confirmAnswers[n].Update();
  }
  for (int j = 0; j < 3; ++j) slotMenuItems[j].Update();
  for (int i = 0; i < kSlotCount; ++i) {
    // Set on each update so that the date follows a slot just saved or a change of page.
    if (RecordIndex(i) < kSlotCount) dateViews[i].SetTime(records[RecordIndex(i)].saveTime);
  }

  // One menu sound per update; one still playing is not restarted.
  if (soundPending != 0) lastSound = soundIndex;
  PlayRequestedMenuSound(GetMenuSound(), soundPending, soundIndex);

  // Runs after the sound request, so the sound of the final click is passed on before the scene
  // can change.
  if (exitCountdown != -1) ExitStep();
  return 0;
}

// Counts up to kExitFrames, acts once on the next call, and the extra increment then keeps later
// calls from acting again.
void SaveLoadScreen::ExitStep() {
  if (exitCountdown < kExitFrames) {
    ++exitCountdown;
    return;
  }
  if (exitCountdown > kExitFrames) return;  // acted already
  ++exitCountdown;
  if (chosenTab != -1) {
    // The chapter is set after the reset, so the reset cannot replace the choice.
    ResetGameState();
    chapterIndex = chosenTab + 1;
    currentScene = SceneEnterGame;
  } else if (backPressed != -1) {
    currentScene = fromGame ? SceneGameResumed : SceneEnterTitle;
  } else if (slotAction == 1 || slotAction == 2) {
    // LoadGame finds its record through page and selectedSlot and its kind of restore through
    // slotAction, so all three must last through the fade.
    LoadGame();
    currentScene = SceneEnterGame;
  }
}

// The first half waits for a press and shows the hover, the second waits for the release. The
// tabs, slots, menu items and answers follow the same pattern with their own state field.
void SaveLoadScreen::HandleBackButton() {
  const MouseInput& mouse = GetMouseInput();
  const float cellY = fromGame ? 636.0f : 600.0f;
  const bool inside = Holds(*backButton, mouse.x, mouse.y);
  if (backPressed == -1) {
    if (!inside) {
      SetCell(*backButton, 0.0f, cellY);
      ForgetHover(kBackId, 1);
    } else if (mouse.leftButton == ButtonPressed) {
      backPressed = 1;
      ShowPressIndicator(*pressIndicator, *backButton);
    } else if (IsUpOrReleased(mouse.leftButton)) {
      SetCell(*backButton, kBackHoverX, cellY);
      QueueHover(kBackId);
    }
    return;
  }
  if (IsDown(mouse.leftButton)) return;
  if (inside) {
    QueueSound(kSoundDecide);
    // backPressed stays set on purpose: ExitStep reads it to choose the scene.
    StartExit();
  } else {
    backPressed = -1;
    pressIndicatorShown = 0;
    SetCell(*backButton, 0.0f, cellY);
  }
}

void SaveLoadScreen::HandleChapterTabs() {
  const MouseInput& mouse = GetMouseInput();
  if (chosenTab == -1) {
    int hovered = -1;
    for (int k = 0; k < activeTabCount; ++k) {
      if (hovered == -1 && Holds(chapterTabs[k], mouse.x, mouse.y)) {
        hovered = k;
      } else {
        SetCell(chapterTabs[k], 80.0f * k, kTabCellY);
      }
    }
    if (hovered == -1) {
      ForgetHover(kFirstTabId, kTabCount);
    } else if (mouse.leftButton == ButtonPressed) {
      chosenTab = hovered;
      ShowPressIndicator(*pressIndicator, chapterTabs[hovered]);
    } else if (IsUpOrReleased(mouse.leftButton)) {
      SetCell(chapterTabs[hovered], 80.0f * hovered, kTabHoverY);
      QueueHover(static_cast<std::int16_t>(kFirstTabId + hovered));
    }
    return;
  }
  if (IsDown(mouse.leftButton)) return;
  Square2D& tab = chapterTabs[chosenTab];
  if (Holds(tab, mouse.x, mouse.y)) {
    // The tab keeps its cell and the indicator stays while the popup asks.
    QueueSound(kSoundDecide);
    // The popup overlaps the tab's lower edge by 8 pixels: tab 2 at (187, 76) opens it at (195,
    // 104). chosenTab stays set until the popup is answered.
    OpenConfirm(tab.position[0] + 8.0f, tab.position[1] + tab.size[1] - 8.0f, kQuestionChapter);
  } else {
    SetCell(tab, 80.0f * chosenTab, kTabCellY);
    chosenTab = -1;
    pressIndicatorShown = 0;
  }
}

void SaveLoadScreen::HandleScrollArrows() {
  // Twelve slots fill the only page: the arrows take part only past it.
  if (page == 0) return;
  const MouseInput& mouse = GetMouseInput();
  Square2D& arrow = pageArrows[0];
  const bool inside = Holds(arrow, mouse.x, mouse.y);
  if (pressedArrow == -1) {
    if (!inside) {
      SetCell(arrow, kArrowCellX, 600.0f);
      ForgetHover(kFirstArrowId, 2);
    } else if (mouse.leftButton == ButtonPressed) {
      pressedArrow = 0;
      SetCell(arrow, kArrowPressedX, 600.0f);
    } else if (IsUpOrReleased(mouse.leftButton)) {
      SetCell(arrow, kArrowHoverX, 600.0f);
      QueueHover(kFirstArrowId);
    }
    return;
  }
  if (IsDown(mouse.leftButton)) return;
  // Cannot go below 0, since page 0 has already returned above.
  if (inside) --page;
  pressedArrow = -1;
  SetCell(arrow, kArrowCellX, 600.0f);
}

void SaveLoadScreen::HandleSlots() {
  const MouseInput& mouse = GetMouseInput();
  if (selectedSlot == -1) {
    int hovered = -1;
    for (int i = 0; i < kSlotCount; ++i) {
      // Frames are 150 high but 144 apart, so rows share 6 pixels and the upper slot wins: y 283
      // in column 0 is slot 0, not 4.
      if (hovered == -1 && Holds(slotFrames[i], mouse.x, mouse.y)) {
        hovered = i;
      } else {
        SetCell(slotFrames[i], kFrameCellX, 0.0f);
      }
    }
    if (hovered == -1) {
      ForgetHover(0, kSlotCount);
    } else if (mouse.leftButton == ButtonPressed) {
      // From the title only a used slot has a menu.
      if (RecordIndex(hovered) < kSlotCount && (fromGame || IsUsed(hovered))) {
        // The press selects the slot and places the menu; it opens only on a release over the same
        // frame. The frame then keeps its cell, as this method does not run while the menu is
        // open.
        selectedSlot = hovered;
        LayOutSlotMenu(hovered);
      }
    } else if (IsUpOrReleased(mouse.leftButton)) {
      SetCell(slotFrames[hovered], kFrameCellX, kFrameHoverY);
      QueueHover(static_cast<std::int16_t>(hovered));
    }
    return;
  }
  if (IsDown(mouse.leftButton)) return;
  if (Holds(slotFrames[selectedSlot], mouse.x, mouse.y)) {
    QueueSound(kSoundDecide);
    slotMenuOpen = 1;
  } else {
    selectedSlot = -1;
  }
}

void SaveLoadScreen::HandleSlotMenu() {
  const MouseInput& mouse = GetMouseInput();
  if (mouse.rightButton == ButtonPressed) {
    slotAction = -1;
    selectedSlot = -1;
    pressIndicatorShown = 0;
    slotMenuOpen = 0;
    QueueSound(kSoundCancel);
    return;
  }
  if (slotAction == -1) {
    int hovered = -1;
    for (int j = 0; j < 3; ++j) {
      // Items are 36 high but 24 apart, so the upper active one takes the shared 12 rows. An
      // inactive item never takes the pointer from the one beneath it.
      if (hovered == -1 && IsMenuItemActive(j) && Holds(slotMenuItems[j], mouse.x, mouse.y)) {
        hovered = j;
      } else {
        SetCell(slotMenuItems[j], 0.0f, kItemCellY + 36.0f * j);
      }
    }
    if (hovered == -1) {
      ForgetHover(kFirstMenuItemId, 3);
    } else if (mouse.leftButton == ButtonPressed) {
      slotAction = hovered;
      ShowPressIndicator(*pressIndicator, slotMenuItems[hovered]);
    } else {
      // A held button lights the items too: a drag onto one shows it.
      SetCell(slotMenuItems[hovered], kItemHoverX, kItemCellY + 36.0f * hovered);
      QueueHover(static_cast<std::int16_t>(kFirstMenuItemId + hovered));
    }
    return;
  }
  if (IsDown(mouse.leftButton)) return;
  Square2D& item = slotMenuItems[slotAction];
  if (Holds(item, mouse.x, mouse.y)) {
    QueueSound(kSoundDecide);
    // Both load items ask the same question; slotAction, kept until the answer, tells them apart
    // later.
    OpenConfirm(item.position[0] + 8.0f, item.position[1], slotAction == 0 ? kQuestionSave : kQuestionLoad);
  } else {
    SetCell(item, 0.0f, kItemCellY + 36.0f * slotAction);
    slotAction = -1;
    pressIndicatorShown = 0;
  }
}

void SaveLoadScreen::HandleConfirm() {
  const MouseInput& mouse = GetMouseInput();
  if (mouse.rightButton == ButtonPressed) {
    // selectedSlot and slotMenuOpen are left alone, so a popup that came from the slot menu
    // returns to it with its slot still known.
    slotAction = -1;
    chosenTab = -1;
    pressedAnswer = -1;
    confirmOpen = 0;
    pressIndicatorShown = 0;
    popupIndicatorShown = 0;
    QueueSound(kSoundCancel);
    return;
  }
  if (pressedAnswer == -1) {
    // The answers overlap by 12 pixels: the yes answer, tested first, wins.
    int hovered = -1;
    for (int a = 0; a < 2; ++a) {
      if (hovered == -1 && Holds(confirmAnswers[a], mouse.x, mouse.y)) {
        hovered = a;
      } else {
        SetCell(confirmAnswers[a], 0.0f, kAnswerCellY + 36.0f * a);
      }
    }
    if (hovered == -1) {
      ForgetHover(kFirstAnswerId, 2);
    } else if (mouse.leftButton == ButtonPressed) {
      pressedAnswer = hovered;
      ShowPressIndicator(*popupPressIndicator, confirmAnswers[hovered]);
    } else {
      SetCell(confirmAnswers[hovered], kAnswerHoverX, kAnswerCellY + 36.0f * hovered);
      QueueHover(static_cast<std::int16_t>(kFirstAnswerId + hovered));
    }
    return;
  }
  if (IsDown(mouse.leftButton)) return;
  Square2D& answer = confirmAnswers[pressedAnswer];
  // Letting go off the answer only disarms it; the popup stays open and asks on.
  if (!Holds(answer, mouse.x, mouse.y)) {
    pressedAnswer = -1;
    popupIndicatorShown = 0;
    return;
  }
  SetCell(answer, 0.0f, kAnswerCellY + 36.0f * pressedAnswer);
  if (pressedAnswer == 1) {
    // No: back to the slot menu when the popup came from it.
    QueueSound(kSoundCancel);
    slotAction = -1;
    chosenTab = -1;
    pressedAnswer = -1;
    pressIndicatorShown = 0;
    popupIndicatorShown = 0;
    confirmOpen = 0;
    return;
  }
  QueueSound(kSoundDecide);
  // Saving is the one choice that stays on this screen; the loads and the chapter start go on to
  // StartExit below.
  if (chosenTab == -1 && slotAction == 0) {
    // A save that fails keeps the slot as it was and says so with the
    // cancel sound.
    const int index = RecordIndex(selectedSlot);
    // A successful write has already read the slot back and recounted the tabs, so the grid shows
    // the new save. On failure this request replaces the decide sound queued above.
    if (index >= kSlotCount || WriteSaveFile(index) != S_OK) QueueSound(kSoundCancel);
    // Clears the whole chain of popup, menu and selection, so the next update starts again on the
    // grid.
    slotMenuOpen = 0;
    confirmOpen = 0;
    pressedAnswer = -1;
    slotAction = -1;
    selectedSlot = -1;
    pressIndicatorShown = 0;
    popupIndicatorShown = 0;
    return;
  }
  // The popup and the choice are kept as they are: both stay on screen during the fade, and
  // ExitStep still needs the choice.
  StartExit();
}

// --- draw --------------------------------------------------------------------------

namespace {

// Both draw passes set the full state themselves, blending by source alpha with linear filtering,
// and so do not depend on what was drawn before.
void BeginPictureDraw() {
  renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  renderStateDevice->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  renderStateDevice->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  renderStateDevice->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  renderStateDevice->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
}

}  // namespace

// The lower layer: whatever is drawn between this and DrawSlots lies over the background, tabs and
// frames but under the thumbnails and popups.
std::int32_t SaveLoadScreen::Draw() {
  if (background == nullptr || renderStateDevice == nullptr) return 0;
  BeginPictureDraw();
  background->DrawQuad(*atlas);
  if (page > 0) pageArrows[0].DrawQuad(*atlas);
  for (int k = 0; k < activeTabCount; ++k) chapterTabs[k].DrawQuad(*atlas);
  for (int i = 0; i < kSlotCount; ++i) slotFrames[i].DrawQuad(*atlas);
  return 0;
}

std::int32_t SaveLoadScreen::DrawSlots() {
  if (background == nullptr || renderStateDevice == nullptr) return 0;
  // The captions drawn before these set point filtering for their letters.
  BeginPictureDraw();
  for (int i = 0; i < kSlotCount; ++i) {
    if (!IsUsed(i)) continue;
    // The quad belongs to the place on screen and the texture to the record, so the picture goes
    // through RecordIndex while the quad uses i.
    thumbnailQuads[i].DrawQuad(*thumbnails[RecordIndex(i)]);
    dateViews[i].Draw(atlas);
  }
  backButton->DrawQuad(*atlas);
  // Drawn in order of depth: slot menu, its press indicator, confirm popup, then the indicator on
  // the answer, each able to cover the one before.
  if (slotMenuOpen != 0) {
    slotMenuPanel->DrawQuad(*atlas);
    for (int j = 0; j < 3; ++j) {
      if (IsMenuItemActive(j)) slotMenuItems[j].DrawQuad(*atlas);
    }
  }
  if (pressIndicatorShown != 0) pressIndicator->DrawQuad(*atlas);
  if (confirmOpen != 0) {
    confirmPanel->DrawQuad(*atlas);
    confirmQuestion->DrawQuad(*atlas);
    confirmAnswers[0].DrawQuad(*atlas);
    confirmAnswers[1].DrawQuad(*atlas);
  }
  if (popupIndicatorShown != 0) popupPressIndicator->DrawQuad(*atlas);
  // Turns blending off and sets the texture stage to modulated colour and first-argument alpha, so
  // that later drawing does not inherit this screen's blending.
  renderStateDevice->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  renderStateDevice->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  renderStateDevice->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  return 0;
}
