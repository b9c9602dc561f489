/*
 * Runs a scrolling grid of thumbnails, and a viewer that loads one full picture at a time and can
 * play its voice clips. Load must return S_OK before the screen is usable; after that Update steps
 * the state machine first, then the controls of the current state, then the quads, and Draw picks
 * what to show from the same state. A picked thumbnail leads through kOpening, kFadingIn and
 * kViewing, and closing goes back through kFadingOut and kBlank to kGrid, each step timed by
 * stateTimer. The grid, the viewer and the voice sequence share item, the index of the current
 * picture.
 */
#include "screens/gallery_screen.h"

#include "core/content_sources.h"
#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/load_batch.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/dinput8.h"
#include "platform/direct3d9.h"
#include "screens/menu_sound_request.h"
#include "screens/screen_controls.h"
#include "sound/sound_sets.h"

// OpenPicture and PlayVoices compare these with kLoadStateNone to tell the first call of a load
// from the waiting calls after it. They live outside the screen object and so outlast it, which is
// why they have a reset function of their own.
std::int32_t galleryPictureRequest = -1;
std::int32_t galleryVoiceRequest = -1;

// Top-left pixel of each 160x120 thumbnail, running down a column of eight before moving right:
// picture 9 is column 1, row 1, so {160, 120}. The last four entries start again at {0, 0} because
// they lie in the second thumbnail atlas.
const std::int16_t GalleryAtlasPositions[kGalleryPictureCount][2] = {
    {0, 0},     {0, 120},   {0, 240},   {0, 360},   {0, 480},   {0, 600},   {0, 720},   {0, 840},
    {160, 0},   {160, 120}, {160, 240}, {160, 360}, {160, 480}, {160, 600}, {160, 720}, {160, 840},
    {320, 0},   {320, 120}, {320, 240}, {320, 360}, {320, 480}, {320, 600}, {320, 720}, {320, 840},
    {480, 0},   {480, 120}, {480, 240}, {480, 360}, {480, 480}, {480, 600}, {480, 720}, {480, 840},
    {640, 0},   {640, 120}, {640, 240}, {640, 360}, {640, 480}, {640, 600}, {640, 720}, {640, 840},
    {800, 0},   {800, 120}, {800, 240}, {800, 360}, {800, 480}, {800, 600}, {800, 720}, {800, 840},
    {0, 0},     {0, 120},   {0, 240},   {0, 360},
};

// One row per picture. From the second clip on, a 0 ends the sequence, so {870, 871, 0} plays two
// clips and a full row such as {56, 57, 58} ends at the array bound.
const std::uint16_t GalleryVoiceTable[kGalleryPictureCount][kGalleryClipsPerPicture] = {
    {56, 57, 58},       {69, 0, 0},   {70, 0, 0},         {159, 0, 0},  {202, 203, 0},      {201, 0, 0},
    {431, 0, 0},        {666, 0, 0},  {2980, 0, 0},       {715, 0, 0},  {759, 0, 0},        {947, 0, 0},
    {870, 871, 0},      {939, 0, 0},  {938, 0, 0},        {948, 949, 0}, {1016, 0, 0},      {1019, 0, 0},
    {1442, 0, 0},       {1446, 0, 0}, {1567, 0, 0},       {1570, 0, 0}, {1619, 0, 0},       {1647, 0, 0},
    {1685, 1686, 1687}, {1971, 0, 0}, {1973, 0, 0},       {1980, 0, 0}, {2839, 0, 0},       {2910, 0, 0},
    {3130, 0, 0},       {6947, 0, 0}, {6968, 0, 0},       {6976, 0, 0}, {6983, 0, 0},       {5028, 0, 0},
    {5037, 0, 0},       {2065, 0, 0}, {6955, 0, 0},       {4856, 0, 0}, {5486, 0, 0},       {5797, 0, 0},
    {5942, 0, 0},       {6472, 6473, 6474}, {6817, 0, 0}, {6721, 6822, 0}, {6872, 6873, 0}, {6874, 0, 0},
    {2039, 0, 0},       {2041, 0, 0}, {7125, 0, 0},       {6915, 0, 0},
};

// Size and position of the picture on the 800x600 screen, then the width of its texture. A
// negative offset pushes part of a large picture off the screen: picture 7 is 1024 wide at x -224,
// so its right edge falls on 800, and picture 40 is 1024 high at y -145, so its rows 145 to 744
// show.
GalleryViewerGeometry GalleryViewerGeometryOf(std::int32_t picture) {
  switch (picture) {
    case 7: return {1024.0f, 600.0f, -224.0f, 0.0f, 1024.0f};
    case 8: return {1134.0f, 600.0f, -334.0f, 0.0f, 2048.0f};
    case 40: return {800.0f, 1024.0f, 0.0f, -145.0f, 1024.0f};
    case 48: return {1135.0f, 600.0f, -334.0f, 0.0f, 2048.0f};
    case 49: return {1171.0f, 600.0f, 0.0f, 0.0f, 2048.0f};
    default: return {800.0f, 600.0f, 0.0f, 0.0f, 1024.0f};
  }
}

void ResetGalleryGlobals() {
  galleryPictureRequest = -1;
  galleryVoiceRequest = -1;
}

namespace {

constexpr float kAtlas = 1024.0f;
// Equal to the width of the button cells, so the lit picture begins where the normal one ends: the
// back button is 0 to 184 normal and 184 to 368 lit.
constexpr float kLit = 184.0f;  // a lit picture lies this far right of its normal one
constexpr std::int16_t kStepFrames = 60;
constexpr std::uint8_t kVoiceGapFrames = 30;
constexpr int kColumns = 4;
// Pictures from this index on take their thumbnails from textures[2], which is measured as 512
// pixels wide and high instead of 1024. Load and UpdateThumbnails both rely on this split.
constexpr int kFirstSecondAtlasPicture = 48;

// Hover ids.
constexpr std::int16_t kUpArrowId = 12;
// The back and previous buttons can share id 15 because Update handles the first only in kGrid and
// the second only in kViewing. Ids below kGalleryVisibleCells belong to the thumbnail cells.
constexpr std::int16_t kBackId = 15;
constexpr std::int16_t kPreviousId = 15;
constexpr std::int16_t kVoiceId = 18;
constexpr std::int16_t kCloseId = 19;

// The push buttons' atlas cells (normal picture; lit 184 pixels right).
using Cell = GalleryScreen::ButtonCell;
constexpr Cell kBackCell = {0, 603, 184, 32};
constexpr Cell kCloseCell = {0, 636, 184, 36};
constexpr Cell kVoiceCell = {0, 672, 184, 36};
// The arrows and the previous and next buttons: normal at x 596, lit 632,
// pressed 668, each 36x36, in these rows.
constexpr float kArrowRows[2] = {600, 636};     // up, down
constexpr float kPrevNextRows[2] = {672, 708};  // previous, next
// Indexed by the look passed to ShowSmallCell: 0 normal, 1 lit, 2 pressed.
constexpr float kSmallCellX[3] = {596, 632, 668};
// Only the left 108 pixels of the close button take a press; the previous
// and next buttons count 35 pixels to the right of their left edge.
constexpr std::int32_t kClosePressWidth = 108;
// With the close button's limit, this keeps one press from arming two neighbours in the viewer.
// Previous takes x 602 to 637, close starts at 638 and takes presses up to 746, and next starts at
// 747, although the close quad itself is 184 wide and reaches under next.
constexpr std::int32_t kPrevNextHitWidth = 35;

// The button counts as released when it is in neither state. Controls arm on ButtonPressed alone,
// so dragging a held button onto one does not arm it.
bool Down(std::int32_t state) { return state == ButtonPressed || state == ButtonHeld; }

void ShowCell(Square2D& quad, float left, float top, float width, float height) {
  quad.SetTexU(left / kAtlas, (left + width) / kAtlas);
  quad.SetTexV(top / kAtlas, (top + height) / kAtlas);
}
void ShowCell(Square2D& quad, const Cell& cell, bool lit) {
  ShowCell(quad, cell.left + (lit ? kLit : 0.0f), cell.top, cell.width, cell.height);
}
void ShowSmallCell(Square2D& quad, float row, int look) { ShowCell(quad, kSmallCellX[look], row, 36, 36); }

void Place(Square2D& quad, float x, float y, float width, float height) {
  quad.SetRect(x, y, width, height);
}

// The pointer on a quad, its width cut to `width` pixels when that is given.
bool PointerOn(const Square2D& quad, std::int32_t width = -1) {
  const MouseInput& mouse = GetMouseInput();
  if (!IsPointerOn(quad, mouse.x, mouse.y)) return false;
  // The limit is inclusive: a width of 35 on a quad at x 602 still accepts x 637.
  return width < 0 || mouse.x <= static_cast<std::int32_t>(quad.position[0]) + width;
}

bool Unlocked(int picture) { return galleryEntries[picture].unlocked != 0; }

void ReleaseHolder(TextureHolder& holder) { holder.Release(); }

}  // namespace

GalleryScreen::~GalleryScreen() {
  DeleteQuad(background);
  DeleteQuad(backButton);
  DeleteQuad(voiceButton);
  DeleteQuad(closeButton);
  DeleteQuad(viewerLabel);
  DeleteQuad(pressIcon);
  for (Square2D** quads : {&prevNextButtons, &scrollArrows, &newBadges, &thumbnails, &frames}) {
    delete[] *quads;
    *quads = nullptr;
  }
  delete[] viewerBars;
  viewerBars = nullptr;
  DeleteSprite(viewerPicture);
  // The holders' textures are released before the array that owns the holders is deleted.
  if (textures != nullptr) {
    for (int t = 0; t < 3; ++t) ReleaseHolder(textures[t]);
    delete[] textures;
    textures = nullptr;
  }
}

// Called repeatedly until it returns S_OK. The first call creates all the objects, later calls
// only step the batch, and the layout runs once, after all three atlases have arrived.
HRESULT GalleryScreen::Load() {
  if (loadState == kLoadStateDone) return S_OK;
  // The background stands for the whole set: everything in this block is created together, and
  // Update and Draw test the same pointer to know whether the quads exist.
  if (background == nullptr) {
    background = new Square2D;
    backButton = new Square2D;
    voiceButton = new Square2D;
    closeButton = new Square2D;
    viewerLabel = new Square2D;
    pressIcon = new Square2D;
    prevNextButtons = new Square2D[2];
    scrollArrows = new Square2D[2];
    newBadges = new Square2D[kGalleryVisibleCells];
    thumbnails = new Square2D[kGalleryVisibleCells];
    frames = new Square2D[kGalleryVisibleCells];
    viewerBars = new Mask[2];
    textures = new TextureHolder[3];
  }
  const ContentEntry atlases[3] = {contentSources[SourceGalleryAtlas], contentSources[SourceGalleryThumbnails1],
                                   contentSources[SourceGalleryThumbnails2]};
  const LoadEntry entries[3] = {{atlases[0].archive, atlases[0].entry},
                                {atlases[1].archive, atlases[1].entry},
                                {atlases[2].archive, atlases[2].entry}};
  // Each texture passes from its load request to the holder of the same index, and KeepTextures
  // leaves it there, so the destructor is what releases it.
  const HRESULT loaded = StepLoadBatch(
      GetLoadQueue(), loadState, loadSlots, entries,
      [this](int i, LoadRequest& request) { textures[i].texture = request.textures[0]; },
      LoadHandOver::KeepTextures);
  if (loaded != S_OK) return E_FAIL;
  LayOut();
  for (int n = 0; n < kGalleryPictureCount; ++n) galleryEntries[n].atlas = n < kFirstSecondAtlasPicture ? 1 : 2;
  UpdateThumbnails();
  return S_OK;
}

void GalleryScreen::LayOut() {
  Place(*background, 0, 0, 800, 600);
  ShowCell(*background, 0, 0, 800, 600);
  Place(*backButton, 603, 32, 184, 36);
  ShowCell(*backButton, kBackCell, false);
  for (int a = 0; a < 2; ++a) {
    Place(scrollArrows[a], 727, a == 0 ? 136.0f : 528.0f, 36, 36);
    ShowSmallCell(scrollArrows[a], kArrowRows[a], 0);
  }
  for (int i = 0; i < kGalleryVisibleCells; ++i) {
    // Cells go left to right, then down, with 4 pixels between the 164x140 frames: cell 5 is
    // column 1, row 1, at x 42 + 168 = 210 and y 136 + 144 = 280. The thumbnail sits inside its
    // frame, 2 pixels in and 10 down.
    const float x = 42.0f + 168.0f * static_cast<float>(i % kColumns);
    const float y = 136.0f + 144.0f * static_cast<float>(i / kColumns);
    Place(frames[i], x, y, 164, 140);
    ShowCell(frames[i], 800, 0, 164, 140);
    Place(thumbnails[i], x + 2.0f, y + 10.0f, 160, 120);
    Place(newBadges[i], x, y, 164, 24);
    ShowCell(newBadges[i], 800, 140, 164, 24);
  }
  const float bar[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const float halfBar[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  // Two black bars of 64 pixels, along the top and the bottom (536 + 64 = 600). Update does not
  // step them, so the one Update call further down in this method is the only one they get.
  viewerBars[0].StartColourFade(bar, halfBar, 800, 64, 0, 0, 1);
  viewerBars[1].StartColourFade(bar, halfBar, 800, 64, 0, 536, 1);
  Place(*viewerLabel, 0, 572, 240, 28);
  ShowCell(*viewerLabel, 0, 996, 240, 28);
  Place(*closeButton, 638, 16, 184, 36);
  ShowCell(*closeButton, kCloseCell, false);
  Place(*voiceButton, 689, 556, 184, 36);
  ShowCell(*voiceButton, kVoiceCell, false);
  for (int b = 0; b < 2; ++b) {
    Place(prevNextButtons[b], b == 0 ? 602.0f : 747.0f, 16, 36, 36);
    ShowSmallCell(prevNextButtons[b], kPrevNextRows[b], 0);
  }
  Place(*pressIcon, 603, 32, 36, 36);
  ShowCell(*pressIcon, 368, 600, 36, 36);

  for (Square2D* quad : {background, backButton, viewerLabel, closeButton, voiceButton, pressIcon}) quad->Update();
  for (int k = 0; k < 2; ++k) {
    scrollArrows[k].Update();
    prevNextButtons[k].Update();
    viewerBars[k].Update();
  }
  // Has to come before the badges' Update below, so that they start with the alpha that matches
  // their isNew flags.
  UpdateNewBadges();
  for (int i = 0; i < kGalleryVisibleCells; ++i) {
    frames[i].Update();
    thumbnails[i].Update();
    newBadges[i].Update();
  }
}

// The id is remembered only when the sound is accepted, so a hover refused because another sound
// was pending is tried again in the next update. While the pointer rests on the control, the
// matching id keeps the sound from repeating.
void GalleryScreen::RequestHoverSound(std::int16_t id) {
  if (sePending != 0 || hoverId == id) return;
  sePending = 1;
  seIndex = kMenuSoundHover;
  hoverId = id;
}

// Replaces a hover sound already requested in this update, since there is only one seIndex.
void GalleryScreen::RequestActionSound() {
  sePending = 1;
  seIndex = kMenuSoundAction;
}

// Forgets the last hover only if it belongs to the caller's own ids, so that a control the pointer
// is not on cannot wipe the id of another. Once cleared, coming back to the control sounds again.
void GalleryScreen::ClearHover(std::int16_t first, std::int16_t last) {
  if (hoverId >= first && hoverId <= last) hoverId = -1;
}

// The three push buttons share one behaviour: true in the update whose
// release on the button acts.
bool GalleryScreen::StepPushButton(Square2D& button, const ButtonCell& cell, std::int32_t& pressed, std::int16_t id,
                                   std::int32_t pressWidth) {
  // On a release over the button this returns true but leaves `pressed` at 1 and the icon shown,
  // so each caller decides when to clear them. A release elsewhere cancels the press here.
  // pressWidth narrows only the arming press: the release and the lit picture use the whole quad.
  const std::int32_t left = GetMouseInput().leftButton;
  const bool on = PointerOn(button);
  if (pressed == -1) {
    if (!on) {
      ShowCell(button, cell, false);
      ClearHover(id, id);
    } else if (left == ButtonPressed && PointerOn(button, pressWidth)) {
      pressed = 1;
      pressIcon->SetRect(button.position[0], button.position[1], 36, 36);
      iconShown = 1;
    } else if (left != ButtonHeld) {
      ShowCell(button, cell, true);
      RequestHoverSound(id);
    }
    return false;
  }
  if (Down(left)) return false;
  if (on) return true;
  pressed = -1;
  iconShown = 0;
  return false;
}

HRESULT GalleryScreen::HandleBackButton() {
  if (!StepPushButton(*backButton, kBackCell, backPressed, kBackId, -1)) return S_OK;
  // The button stays pressed, with its icon, through the exit fade.
  RequestActionSound();
  // Stops all controls from the next update on and starts the count to the title scene. Because
  // backPressed stays 1, Update also skips HandleThumbnails in this same update.
  exitCounter = 0;
  fadeMask.StartAlphaFade(kStepFrames, 0.0f, 1.0f);
  return S_OK;
}

HRESULT GalleryScreen::HandleCloseButton() {
  const bool released = closePressed == 1 && !Down(GetMouseInput().leftButton);
  // The handler clears closePressed and the icon itself once the button is up, since
  // StepPushButton leaves both set when the release acts.
  if (StepPushButton(*closeButton, kCloseCell, closePressed, kCloseId, kClosePressWidth)) {
    RequestActionSound();
    if (viewerPicture != nullptr) viewerPicture->StartAlphaFade(kStepFrames, 1.0f, 0.0f);
    stateTimer = 0;
    state = kFadingOut;
    ShowCell(*closeButton, kCloseCell, false);
  }
  if (released) {
    closePressed = -1;
    iconShown = 0;
  }
  return S_OK;
}

HRESULT GalleryScreen::HandleVoiceButton() {
  // Only starts the sequence; PlayVoices does the work from the next update on. Until voicePlaying
  // returns to 0 Update skips the viewer's controls, so item cannot change under a running
  // sequence.
  if (StepPushButton(*voiceButton, kVoiceCell, voicePressed, kVoiceId, -1)) {
    // The press icon stays until the sequence ends.
    voicePlaying = 1;
    voiceIndex = 0;
    voiceGap = 0;
    voicePressed = -1;
  }
  return S_OK;
}

HRESULT GalleryScreen::HandleScrollArrows() {
  const std::int32_t left = GetMouseInput().leftButton;
  // An arrow exists only while there is a row to scroll to. The release below tests this again,
  // which keeps scrollRow from wrapping below 0 or passing kLastRow; the grid code indexes
  // galleryEntries with kColumns * scrollRow + i and has no bounds check of its own.
  const bool shown[2] = {scrollRow > 0, scrollRow < kLastRow};
  if (arrowPressed == -1) {
    bool found = false;
    for (int a = 0; a < 2; ++a) {
      if (!shown[a] || found || !PointerOn(scrollArrows[a])) {
        ShowSmallCell(scrollArrows[a], kArrowRows[a], 0);
        continue;
      }
      found = true;
      if (left == ButtonPressed) {
        ShowSmallCell(scrollArrows[a], kArrowRows[a], 2);
        arrowPressed = a;
      } else if (left != ButtonHeld) {
        ShowSmallCell(scrollArrows[a], kArrowRows[a], 1);
        RequestHoverSound(static_cast<std::int16_t>(kUpArrowId + a));
      }
    }
    if (!found) ClearHover(kUpArrowId, kUpArrowId + 1);
    return S_OK;
  }
  if (Down(left)) return S_OK;
  const int a = arrowPressed;
  if (shown[a] && PointerOn(scrollArrows[a])) scrollRow = static_cast<std::uint8_t>(a == 0 ? scrollRow - 1 : scrollRow + 1);
  arrowPressed = -1;
  return S_OK;
}

HRESULT GalleryScreen::HandleThumbnails() {
  const std::int32_t left = GetMouseInput().leftButton;
  if (cellPressed == -1) {
    int found = -1;
    for (int i = 0; i < kGalleryVisibleCells; ++i) {
      if (found != -1 || !PointerOn(frames[i])) {
        ShowCell(frames[i], 800, 0, 164, 140);
        continue;
      }
      found = i;
      if (left == ButtonPressed) {
        cellPressed = i;
      } else {
        ShowCell(frames[i], 800, 164, 164, 140);
        RequestHoverSound(static_cast<std::int16_t>(i));
      }
    }
    if (found == -1) ClearHover(0, kGalleryVisibleCells - 1);
    return S_OK;
  }
  if (Down(left)) return S_OK;
  const int k = cellPressed;
  cellPressed = -1;
  if (!PointerOn(frames[k])) return S_OK;
  // Grid cell to picture: with scrollRow 2, cell 5 is picture 4 * 2 + 5 = 13. item changes even
  // for a locked picture, which then opens nothing.
  item = static_cast<std::uint8_t>(kColumns * scrollRow + k);
  if (!Unlocked(item)) return S_OK;
  RequestActionSound();
  state = kOpening;
  if (galleryEntries[item].isNew == 1) {
    galleryEntries[item].isNew = 0;
    // The grid is still drawn during kOpening, but UpdateNewBadges runs only in kGrid and has
    // already run in this update, so the badge has to be faded out here.
    newBadges[k].StartAlphaFade(1, 1.0f, 0.0f);
  }
  // Needs state to be kOpening already, as it picks the direction of the fade from it.
  StartMaskFade();
  return S_OK;
}

HRESULT GalleryScreen::HandlePrevNext() {
  const std::int32_t left = GetMouseInput().leftButton;
  if (prevNextPressed == -1) {
    bool found = false;
    for (int b = 0; b < 2; ++b) {
      if (found || !PointerOn(prevNextButtons[b], kPrevNextHitWidth)) {
        ShowSmallCell(prevNextButtons[b], kPrevNextRows[b], 0);
        continue;
      }
      found = true;
      if (left == ButtonPressed) {
        ShowSmallCell(prevNextButtons[b], kPrevNextRows[b], 2);
        prevNextPressed = b;
      } else if (left != ButtonHeld) {
        ShowSmallCell(prevNextButtons[b], kPrevNextRows[b], 1);
        RequestHoverSound(static_cast<std::int16_t>(kPreviousId + b));
      }
    }
    if (!found) ClearHover(kPreviousId, kPreviousId + 1);
    return S_OK;
  }
  if (Down(left)) return S_OK;
  const int b = prevNextPressed;
  prevNextPressed = -1;
  if (!PointerOn(prevNextButtons[b], kPrevNextHitWidth)) return S_OK;
  // The nearest unlocked picture that way, wrapping round; at worst the
  // current one, which is unlocked.
  int found = item;
  if (b == 0) {
    // Both searches stop at the first hit, because found then differs from item. With item 5 and
    // only 5, 9 and 20 unlocked, previous finds nothing in 4 to 0, then runs down from the last
    // picture and stops at 20.
    for (int n = item - 1; n >= 0 && found == item; --n) {
      if (Unlocked(n)) found = n;
    }
    for (int n = kGalleryPictureCount - 1; n >= 0 && found == item && n != item; --n) {
      if (Unlocked(n)) found = n;
    }
  } else {
    for (int n = item + 1; n < kGalleryPictureCount && found == item; ++n) {
      if (Unlocked(n)) found = n;
    }
    for (int n = 0; n < kGalleryPictureCount && found == item && n != item; ++n) {
      if (Unlocked(n)) found = n;
    }
  }
  item = static_cast<std::uint8_t>(found);
  galleryEntries[item].isNew = 0;
  // Starting the timer at its limit skips the 60 frames of darkening that kOpening has: the next
  // Update goes straight to OpenPicture. The row set below follows the picture, so item 13 gives
  // 13 / 4 - 2 = 1, and rows 1 to 3 show with 13 in the last.
  stateTimer = kStepFrames;
  state = kSwitching;
  // The picture's row becomes the grid's bottom row for when the viewer closes.
  scrollRow = static_cast<std::uint8_t>(item < kGalleryVisibleCells ? 0 : item / kColumns - 2);
  return S_OK;
}

HRESULT GalleryScreen::UpdateNewBadges() {
  for (int i = 0; i < kGalleryVisibleCells; ++i) {
    const float target = galleryEntries[kColumns * scrollRow + i].isNew == 1 ? 1.0f : 0.0f;
    // Fades from the badge's present alpha to its target in one frame. As this runs in every grid
    // update, the badges also follow a change of scrollRow.
    newBadges[i].StartAlphaFade(1, newBadges[i].colour[3], target);
  }
  return S_OK;
}

HRESULT GalleryScreen::UpdateThumbnails() {
  for (int i = 0; i < kGalleryVisibleCells; ++i) {
    const int n = kColumns * scrollRow + i;
    // Draw skips the thumbnails of locked pictures, so their quads may keep the coordinates of an
    // earlier row.
    if (!Unlocked(n)) continue;
    const float size = n < kFirstSecondAtlasPicture ? 1024.0f : 512.0f;
    const float x = GalleryAtlasPositions[n][0];
    const float y = GalleryAtlasPositions[n][1];
    // Pixels become fractions of the atlas size: picture 9 at {160, 120} spans U 160/1024 to
    // 320/1024, while picture 49 at {0, 120} spans V 120/512 to 240/512.
    thumbnails[i].SetTexU(x / size, (x + 160.0f) / size);
    thumbnails[i].SetTexV(y / size, (y + 120.0f) / size);
  }
  return S_OK;
}

// Darkens the screen for kOpening and uncovers it for kBlank, so callers must run it while state
// still has that value. In both cases the timer restarts.
HRESULT GalleryScreen::StartMaskFade() {
  if (state == kOpening) {
    fadeMask.StartAlphaFade(kStepFrames, 0.0f, 1.0f);
  } else if (state == kBlank) {
    fadeMask.StartAlphaFade(kStepFrames, 1.0f, 0.0f);
  }
  stateTimer = 0;
  return S_OK;
}

HRESULT GalleryScreen::OpenPicture() {
  // The first call for a picture frees the one shown before and asks for
  // the new one; later calls wait for it.
  if (galleryPictureRequest == kLoadStateNone) DeleteSprite(viewerPicture);
  // Runs in every update while stateTimer stands at its limit in kOpening or kSwitching. As long
  // as the load has not returned S_OK the state stays as it is, so the wait has no fixed length.
  const ContentEntry source = galleryPictureSources[item];
  const HRESULT opened = StepLoadEntry(
      GetLoadQueue(), galleryPictureRequest, LoadEntry{source.archive, source.entry},
      [this](LoadRequest& request) {
        const GalleryViewerGeometry g = GalleryViewerGeometryOf(item);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        viewerPicture = new Sprite;
        viewerPicture->Init(white, 100, request.textures[0], g.width, g.height, g.x, g.y, 0.0f);
        // The picture fills only the top-left part of its texture, whose height is taken as 1024:
        // picture 8 uses 1134/2048 of the width and 600/1024 of the height.
        viewerPicture->SetTexU(0.0f, g.width / g.textureWidth);
        viewerPicture->SetTexV(0.0f, g.height / 1024.0f);
        viewerPicture->StartAlphaFade(kStepFrames, 0.0f, 1.0f);
      },
      LoadHandOver::KeepTextures);
  if (opened != S_OK) return S_OK;
  stateTimer = 0;
  state = kFadingIn;
  // The mask is lifted in a single frame, because the picture itself fades in from alpha 0 over 60
  // frames.
  fadeMask.StartAlphaFade(1, 1.0f, 0.0f);
  return S_OK;
}

HRESULT GalleryScreen::PlayVoices() {
  MenuSound& sound = GetMenuSound();
  // Busy while the voice driver still has its clip open.
  if (sound.voiceDriver == nullptr || sound.voiceDriver->HasDecodeThread()) return S_OK;
  // The gap is counted before the next clip is asked for, not again while
  // its entry loads.
  if (galleryVoiceRequest == kLoadStateNone && voiceIndex > 0) {
    // The bound is tested first, so the table is not read at index 3 after a full row. Ending the
    // sequence hides the press icon and gives the viewer its controls back.
    if (voiceIndex >= kGalleryClipsPerPicture || GalleryVoiceTable[item][voiceIndex] == 0) {
      voicePlaying = 0;
      iconShown = 0;
      return S_OK;
    }
    // Lets 29 updates pass and goes on in the 30th. The first clip has no gap, since this block
    // needs voiceIndex above 0.
    if (++voiceGap < kVoiceGapFrames) return S_OK;
    voiceGap = 0;
  }
  const ContentEntry source = FindGalleryVoiceSource(GalleryVoiceTable[item][voiceIndex]);
  if (source.archive == 0) {
    // No stream holds the clip: the sequence moves on.
    ++voiceIndex;
    return S_OK;
  }
  const HRESULT played = StepLoadEntry(
      GetLoadQueue(), galleryVoiceRequest, LoadEntry{source.archive, source.entry},
      [&sound](LoadRequest& request) { sound.PlayVoice(request.data, request.size); }, LoadHandOver::KeepNothing);
  // Moves on only once the clip has been handed to PlayVoice; until then the next update asks for
  // the same clip again.
  if (played == S_OK) ++voiceIndex;
  return S_OK;
}

HRESULT GalleryScreen::Update() {
  if (background == nullptr) return S_OK;
  // -1 means no step is running. Otherwise the timer counts to 60, and then either the load is
  // stepped or the state moves on.
  if (stateTimer != -1) {
    if (stateTimer < kStepFrames) {
      ++stateTimer;
    } else if (state == kOpening || state == kSwitching) {
      OpenPicture();
    } else {
      // Cleared before the switch because kFadingOut and kBlank start it again; after kFadingIn it
      // stays at -1.
      stateTimer = -1;
      switch (state) {
        case kFadingIn: state = kViewing; break;
        case kFadingOut:
          state = kBlank;
          stateTimer = 0;
          break;
        case kBlank:
          // Must come before state becomes kGrid, or no fade would start. The timer it restarts
          // runs out in kGrid, where the switch has nothing to do.
          StartMaskFade();
          state = kGrid;
          break;
        default: break;
      }
    }
  }
  if (voicePlaying == 1) PlayVoices();
  if (exitCounter == -1) {
    if (state == kGrid) {
      HandleBackButton();
      // The arrows come before the badges and thumbnails, so a scroll shows its new row in the
      // same frame.
      HandleScrollArrows();
      UpdateNewBadges();
      UpdateThumbnails();
      if (backPressed == -1 && arrowPressed == -1) HandleThumbnails();
    } else if (state == kViewing) {
      if (GetKeyboardInput().state[DIK_ESCAPE] == ButtonPressed) {
        uiHidden = uiHidden == 0 ? 1 : 0;
        // Hiding the controls drops any armed press. Otherwise a button let go while they are
        // hidden would count as a release, and could act, when they come back.
        if (uiHidden == 1) {
          closePressed = -1;
          voicePressed = -1;
          prevNextPressed = -1;
        }
      }
      if (uiHidden == 0 && voicePlaying == 0) {
        HandleCloseButton();
        HandleVoiceButton();
        HandlePrevNext();
      }
    }
  }
  // After the handlers, so that the cells, positions and fades they have just set take effect in
  // this frame.
  for (Square2D* quad : {pressIcon, background, backButton, viewerLabel, closeButton, voiceButton}) quad->Update();
  for (int k = 0; k < 2; ++k) {
    prevNextButtons[k].Update();
    scrollArrows[k].Update();
  }
  for (int i = 0; i < kGalleryVisibleCells; ++i) {
    newBadges[i].Update();
    thumbnails[i].Update();
    frames[i].Update();
  }
  if (viewerPicture != nullptr) viewerPicture->Update();
  PlayRequestedMenuSound(GetMenuSound(), sePending, seIndex);
  // The count begins in the update in which the back button acts: 60 updates raise it to 60, and
  // the one after them switches the scene.
  if (exitCounter != -1) {
    if (exitCounter < kStepFrames) {
      ++exitCounter;
    } else {
      currentScene = SceneEnterTitle;
    }
  }
  return S_OK;
}

HRESULT GalleryScreen::Draw() {
  if (background == nullptr || textures == nullptr) return S_OK;
  IDirect3DDevice9* device = renderStateDevice;
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);

  TextureHolder& atlas = textures[0];
  // kOpening still shows the grid while the mask darkens it. kBlank and kSwitching match neither
  // branch, so no grid and no picture is drawn in them.
  if (state == kGrid || state == kOpening) {
    background->DrawQuad(atlas);
    backButton->DrawQuad(atlas);
    if (scrollRow > 0) scrollArrows[0].DrawQuad(atlas);
    if (scrollRow < kLastRow) scrollArrows[1].DrawQuad(atlas);
    for (int i = 0; i < kGalleryVisibleCells; ++i) {
      frames[i].DrawQuad(atlas);
      const int n = kColumns * scrollRow + i;
      // A locked picture shows only its empty frame.
      if (Unlocked(n)) thumbnails[i].DrawQuad(textures[galleryEntries[n].atlas == 1 ? 1 : 2]);
    }
    // A loop of its own, so that the badges lie over the frames and thumbnails.
    for (int i = 0; i < kGalleryVisibleCells; ++i) newBadges[i].DrawQuad(atlas);
  } else if (state == kFadingIn || state == kViewing || state == kFadingOut) {
    if (viewerPicture != nullptr) viewerPicture->Draw();
    if (state == kViewing && uiHidden == 0) {
      viewerBars[0].Draw();
      viewerBars[1].Draw();
      viewerLabel->DrawQuad(atlas);
      closeButton->DrawQuad(atlas);
      voiceButton->DrawQuad(atlas);
      prevNextButtons[0].DrawQuad(atlas);
      prevNextButtons[1].DrawQuad(atlas);
    }
  }
  if (iconShown == 1 && uiHidden == 0) pressIcon->DrawQuad(atlas);

  // Turns blending off again and resets the stage operations, so that this screen's blend setup
  // does not carry over into what is drawn next.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  return S_OK;
}
