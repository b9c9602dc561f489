/*
 * Runs the settings screen: two volume sliders, four text option cells with two mode rows, and
 * buttons for the defaults, a text sample and closing. Load steps the atlas loading and then has
 * LayOut place the quads; Update runs the handlers, which change the shared levels and text
 * options, swap atlas rectangles and leave a sound request and a preview option behind; Draw then
 * shows the result. Buttons, cells and mode rows act on release, and only if the press began on
 * them and the pointer is still there. The handlers rest while the sample runs or the screen fades
 * out, after which Update switches the scene.
 */
#include "screens/config_screen.h"

#include "core/button_state.h"
#include "core/content_sources.h"
#include "core/graphics_device.h"
#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/direct3d9.h"
#include "scenario/stage_state.h"
#include "screens/menu_sound_request.h"
#include "screens/screen_controls.h"
#include "sound/sound_sets.h"

namespace {

// Atlas pixels: texture coordinate = pixel / 1024. A lit picture is the same
// rectangle 184 pixels to the right.
constexpr float kAtlasSide = 1024.0f;
// The unlit picture spans u 0 to 184/1024, the lit one 184/1024 to 368/1024.
constexpr float kLitShift = 184.0f;
constexpr float kButtonWidth = 184.0f;
constexpr float kButtonHeight = 36.0f;
constexpr float kRowHeight = 24.0f;

// Atlas tops of the 184-wide pictures at atlas x 0.
constexpr float kCloseFromTitleTop = 600.0f;
constexpr float kCloseFromGameTop = 936.0f;
constexpr float kTextLabelTop = 636.0f;
constexpr float kSeLabelTop = 672.0f;
constexpr float kBgmLabelTop = 708.0f;
constexpr float kDefaultsTop = 744.0f;
constexpr float kPopupTop = 780.0f;
constexpr float kModeRowTops[2] = {816.0f, 840.0f};
// Option row pictures: the left cell lit, the right cell lit, none lit.
constexpr float kOptionLeftLitTop = 864.0f;
constexpr float kOptionRightLitTop = 888.0f;
constexpr float kOptionNoneLitTop = 912.0f;

// The screen places of the controls.
constexpr float kCloseX = 603.0f, kCloseY = 32.0f;
constexpr float kDefaultsX = 48.0f, kDefaultsY = 272.0f;
constexpr float kPopupX = 595.0f, kPopupY = 386.0f;
constexpr float kLabelX = 48.0f;
constexpr float kTextLabelY = 92.0f, kSeLabelY = 164.0f, kBgmLabelY = 200.0f;
constexpr float kOptionRowX = 251.0f;
constexpr float kModeRowX = 123.0f;
constexpr float kGroupRowY[2] = {97.0f, 121.0f};
// Only the left 128 pixels of a mode row take the pointer.
constexpr std::int32_t kModeRowHitWidth = 128;

// Knob x by level 0..10, and the y of each slider's row.
constexpr float kKnobX[ConfigScreen::kLevelCount] = {186, 193, 201, 209, 217, 224, 231, 239, 247, 255, 263};
constexpr float kKnobY[2] = {164.0f, 212.0f};  // 0 SE, 1 BGM
constexpr float kKnobWidth = 40.0f;
constexpr float kKnobHeight = 24.0f;
constexpr float kKnobAtlasX = 184.0f;
constexpr float kKnobAtlasTops[2] = {864.0f, 912.0f};
constexpr std::int32_t kDefaultLevel = 8;

// The hover ids: slider levels (SE i, BGM 12 + i), option cells, mode rows,
// buttons, knobs.
constexpr std::int16_t kBgmLevelIds = 12;
// The ranges must stay apart, because RequestHover compares nothing but the id: SE levels take
// 0..10, BGM levels 12..22, cells 24..27, mode rows 28..29 and knobs 33..34. A hoverId of -1 means
// no control.
constexpr std::int16_t kOptionCellIds = 24;
constexpr std::int16_t kModeRowIds = 28;
constexpr std::int16_t kDefaultsId = 30;
constexpr std::int16_t kPopupId = 31;
constexpr std::int16_t kCloseId = 32;
constexpr std::int16_t kKnobIds = 33;


// Used both for the mask's fade and for the counter in Update, so the scene changes once the fade
// has had its full length.
constexpr std::int32_t kExitFrames = 60;
constexpr std::int16_t kPanelFadeFrames = 60;

// What each option cell stands for: the three text options it sets, the
// option shown, its row and whether it is the row's left cell.
struct OptionCell {
  std::int32_t a, b, c;
  std::int32_t option;
  int row;
  bool left;
};
// Each row must agree with CurrentOption and CurrentCell, which go back from the three values to
// the option and the cell. Cell 2, for example, sets 0, 1, 1; CurrentOption reads that as 4 and
// CurrentCell turns 4 into 2 again.
constexpr OptionCell kCells[4] = {
    {1, 1, 1, 2, 0, true},
    {1, 1, 0, 1, 0, false},
    {0, 1, 1, 4, 1, true},
    {0, 0, 1, 3, 1, false},
};
// Width, height, left, top for each entry of kCells. Cell 1 covers x 285 to 325 and y 97 to 121.
constexpr float kCellRects[4][4] = {
    {34, 24, 251, 97},
    {40, 24, 285, 97},
    {34, 24, 251, 121},
    {40, 24, 285, 121},
};
// What each mode row sets: row 0 auto mode (option 1), row 1 click mode
// without clips (option 3), the same as cells 1 and 3.
constexpr int kModeRowCells[2] = {1, 3};

// Hit test on integer parts, both edges inside.
bool Contains(std::int32_t x, std::int32_t y, float left, float top, float width, float height) {
  // With both edges inside, neighbours share a line of pixels: cell 0 ends at 251 + 34 = 285,
  // where cell 1 begins. Callers settle such ties by the order in which they test.
  const auto x0 = static_cast<std::int32_t>(left);
  const auto y0 = static_cast<std::int32_t>(top);
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  return x0 <= x && x <= x0 + w && y0 <= y && y <= y0 + h;
}
bool PointerOn(const Square2D& quad) {
  const MouseInput& mouse = GetMouseInput();
  return IsPointerOn(quad, mouse.x, mouse.y);
}
bool PointerOnModeRow(const Square2D& row) {
  const MouseInput& mouse = GetMouseInput();
  return Contains(mouse.x, mouse.y, row.position[0], row.position[1], static_cast<float>(kModeRowHitWidth),
                  row.size[1]);
}
std::uint8_t LeftButton() { return GetMouseInput().leftButton; }
bool LeftDown() { return LeftButton() == ButtonPressed || LeftButton() == ButtonHeld; }

void SetAtlasRect(Square2D& quad, float left, float top, float width, float height) {
  quad.SetTexU(left / kAtlasSide, (left + width) / kAtlasSide);
  quad.SetTexV(top / kAtlasSide, (top + height) / kAtlasSide);
}
// A 184-wide picture at atlas x 0 (lit: x 184), as tall as the quad.
void ShowPicture(Square2D& quad, float atlasTop, bool lit) {
  // The height comes from the quad, so Place has to run before the first ShowPicture.
  SetAtlasRect(quad, lit ? kLitShift : 0.0f, atlasTop, kButtonWidth, quad.size[1]);
}
void Place(Square2D& quad, float x, float y, float width, float height) {
  quad.SetRect(x, y, width, height);
}

// The three values are written together because CurrentOption reads them in combination; setting
// just one could select a different option.
void SetTextOptions(const OptionCell& cell) {
  textOptionA = cell.a;
  textOptionB = cell.b;
  textOptionC = cell.c;
}

std::int32_t Magnitude(std::int32_t value) { return value < 0 ? -value : value; }

// The quad arrays, freed through their own class.
void DeleteQuads(Square2D*& quads) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  // The arrays are allocated as Square2D and deleted as Square2D, so the non-virtual destructor
  // that the warning is about is the matching one.
  delete[] quads;
#pragma GCC diagnostic pop
  quads = nullptr;
}

}  // namespace

ConfigScreen::~ConfigScreen() {
  DeleteQuad(background);
  DeleteQuads(volumeKnobs);
  DeleteQuad(closeButton);
  DeleteQuad(defaultsButton);
  DeleteQuad(popupButton);
  DeleteQuads(optionRows);
  DeleteQuad(popupPanel);
  DeleteQuads(modeRows);
  DeleteQuad(bgmLabel);
  DeleteQuad(seLabel);
  DeleteQuad(textLabel);
  DeleteQuad(levelScale);
  DeleteQuad(pressIcon);
  // The holder exists only once Load has run, hence the test before the texture is released and
  // the holder deleted.
  if (texture != nullptr) texture->Release();
  delete texture;
  texture = nullptr;
}

// A picks the pair, then C decides between 1 and 2, or B between 3 and 4. The remaining value
// plays no part: with A at 1, B is ignored. An A other than 0 or 1 counts as option 2.
std::int32_t ConfigScreen::CurrentOption() {
  if (textOptionA == 1) return textOptionC == 0 ? 1 : 2;
  if (textOptionA == 0) return textOptionB == 0 ? 3 : 4;
  return 2;
}

// Inverse of the option column in kCells; option 2, the fallback of CurrentOption, lands on cell
// 0.
std::int32_t ConfigScreen::CurrentCell() {
  switch (CurrentOption()) {
    case 1: return 1;
    case 3: return 3;
    case 4: return 2;
    default: return 0;
  }
}

HRESULT ConfigScreen::Load() {
  if (loadState == kLoadStateDone) return S_OK;
  // Load is called repeatedly until the batch is done, so the test on background keeps a later
  // call from allocating the quads a second time.
  if (loadState == kLoadStateNone && background == nullptr) {
    background = new Square2D;
    volumeKnobs = new Square2D[2];
    closeButton = new Square2D;
    defaultsButton = new Square2D;
    popupButton = new Square2D;
    optionRows = new Square2D[2];
    popupPanel = new Square2D;
    modeRows = new Square2D[2];
    bgmLabel = new Square2D;
    seLabel = new Square2D;
    textLabel = new Square2D;
    levelScale = new Square2D;
    pressIcon = new Square2D;
    texture = new TextureHolder;
  }
  const ContentEntry& atlas = contentSources[SourceSettingsAtlas];
  const LoadEntry entries[1] = {{atlas.archive, atlas.entry}};
  return StepLoadBatch(
      GetLoadQueue(), loadState, loadSlot, entries,
      [this](int, LoadRequest& request) {
        // The texture is kept past the batch and belongs to the holder from here on; the
        // destructor releases it.
        texture->texture = request.textures[0];
        LayOut();
      },
      LoadHandOver::KeepTextures);
}

// Runs once the atlas has arrived. It fills the knob and cell tables first, since PlaceKnob and
// the handlers read them, then places each control and shows the current settings.
void ConfigScreen::LayOut() {
  for (int level = 0; level < kLevelCount; ++level) {
    seKnobPositions[level][0] = bgmKnobPositions[level][0] = kKnobX[level];
    seKnobPositions[level][1] = kKnobY[0];
    bgmKnobPositions[level][1] = kKnobY[1];
  }
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 4; ++i) optionCells[k][i] = kCellRects[k][i];
  }

  Place(*background, 0.0f, 0.0f, 800.0f, 600.0f);
  SetAtlasRect(*background, 0.0f, 0.0f, 800.0f, 600.0f);
  Place(*closeButton, kCloseX, kCloseY, kButtonWidth, kButtonHeight);
  // Tests for the entering scene, whereas HandleCloseButton tests for SceneConfigFromGame, the
  // value during the screen's own frames.
  ShowPicture(*closeButton, currentScene == SceneEnterConfigFromGame ? kCloseFromGameTop : kCloseFromTitleTop, false);
  Place(*defaultsButton, kDefaultsX, kDefaultsY, kButtonWidth, kButtonHeight);
  ShowPicture(*defaultsButton, kDefaultsTop, false);
  Place(*popupButton, kPopupX, kPopupY, kButtonWidth, kButtonHeight);
  ShowPicture(*popupButton, kPopupTop, false);
  Place(*textLabel, kLabelX, kTextLabelY, kButtonWidth, kButtonHeight);
  ShowPicture(*textLabel, kTextLabelTop, false);
  Place(*seLabel, kLabelX, kSeLabelY, kButtonWidth, kButtonHeight);
  ShowPicture(*seLabel, kSeLabelTop, false);
  Place(*bgmLabel, kLabelX, kBgmLabelY, kButtonWidth, kButtonHeight);
  ShowPicture(*bgmLabel, kBgmLabelTop, false);
  Place(*levelScale, 187.0f, 188.0f, kButtonWidth, kRowHeight);
  // A strip 192 atlas pixels wide is fitted into a quad of 184, so it is drawn slightly narrowed.
  SetAtlasRect(*levelScale, 184.0f, 888.0f, 192.0f, kRowHeight);
  for (int k = 0; k < 2; ++k) {
    Place(volumeKnobs[k], kKnobX[kDefaultLevel], kKnobY[k], kKnobWidth, kKnobHeight);
    SetAtlasRect(volumeKnobs[k], kKnobAtlasX, kKnobAtlasTops[k], kKnobWidth, kKnobHeight);
  }
  PlaceKnob(0, seLevel);
  PlaceKnob(1, bgmLevel);
  for (int j = 0; j < 2; ++j) {
    Place(optionRows[j], kOptionRowX, kGroupRowY[j], kButtonWidth, kRowHeight);
    ShowPicture(optionRows[j], kOptionNoneLitTop, false);
    Place(modeRows[j], kModeRowX, kGroupRowY[j], kButtonWidth, kRowHeight);
    ShowPicture(modeRows[j], kModeRowTops[j], false);
  }
  Place(*popupPanel, 352.0f, 76.0f, 416.0f, 313.0f);
  SetAtlasRect(*popupPanel, 608.0f, 708.0f, 416.0f, 313.0f);
  // Draw includes the panel in every frame, so it is hidden by alpha alone: a one-frame fade down
  // to 0.
  popupPanel->StartAlphaFade(1, 1.0f, 0.0f);
  Place(*pressIcon, kCloseX, kCloseY, 36.0f, 36.0f);
  SetAtlasRect(*pressIcon, 368.0f, 600.0f, 36.0f, 36.0f);

  LightOptionCell(CurrentCell());
  ShowOption(CurrentOption());
  ShowPicture(modeRows[textOptionA == 1 ? 0 : 1], kModeRowTops[textOptionA == 1 ? 0 : 1], true);

  // The background and the level scale get their Update call only here. The other quads get it
  // again in each frame, as their place, picture or alpha can change.
  Square2D* quads[] = {background,     closeButton, defaultsButton, popupButton, textLabel,  seLabel,
                       bgmLabel,       levelScale,  &volumeKnobs[0], &volumeKnobs[1], &optionRows[0],
                       &optionRows[1], &modeRows[0], &modeRows[1],  popupPanel,  pressIcon};
  for (Square2D* quad : quads) quad->Update();
}

void ConfigScreen::PlaceKnob(int knob, std::int32_t level) {
  // The record's check keeps levels within 0..10; any other value is drawn
  // at the nearer end.
  const std::int32_t clamped = level < 0 ? 0 : (level >= kLevelCount ? kLevelCount - 1 : level);
  const float(&positions)[kLevelCount][2] = knob == 0 ? seKnobPositions : bgmKnobPositions;
  Place(volumeKnobs[knob], positions[clamped][0], positions[clamped][1], kKnobWidth, kKnobHeight);
}

// A request that is dropped because a sound is pending does not record the id either, so a pointer
// that stays on the control asks again in the next frame. An unchanged id stays silent, which
// gives one sound per entry.
void ConfigScreen::RequestHover(std::int16_t id) {
  if (sePending != 0 || id == hoverId) return;
  sePending = 1;
  seIndex = kMenuSoundHover;
  hoverId = id;
}

// Replaces a hover request made earlier in the same frame and leaves hoverId alone.
void ConfigScreen::RequestAction() {
  sePending = 1;
  seIndex = kMenuSoundAction;
}

// Puts the icon on the top left corner of the given quad. Sliders and text options pass their
// label instead of the control itself. The icon remains until a release or the end of the sample
// clears iconShown.
void ConfigScreen::ShowPressIcon(const Square2D& quad) {
  Place(*pressIcon, quad.position[0], quad.position[1], 36.0f, 36.0f);
  iconShown = 1;
}

// Here the lit cell is chosen by the atlas top and not by the shift to the right. Both rows are
// cleared first, so at most one cell is lit; an index outside 0..3 leaves both unlit.
void ConfigScreen::LightOptionCell(std::int32_t cell) {
  for (int j = 0; j < 2; ++j) ShowPicture(optionRows[j], kOptionNoneLitTop, false);
  if (cell < 0 || cell > 3) return;
  ShowPicture(optionRows[kCells[cell].row], kCells[cell].left ? kOptionLeftLitTop : kOptionRightLitTop, false);
}

// A positive previewOption is a new choice, which Update negates at its next start; the negative
// value still records what is shown. With -3 stored, asking for 3 changes nothing, while asking
// for 1 stores 1.
void ConfigScreen::ShowOption(std::int32_t option) {
  if (Magnitude(previewOption) != option) previewOption = option;
}

// --- push buttons --------------------------------------------------------------------

void ConfigScreen::HandleDefaultsButton() {
  Square2D& button = *defaultsButton;
  const bool on = PointerOn(button);
  // First half of a click: only a fresh press on the button arms it. Arriving with the mouse
  // button already held neither arms nor lights it.
  if (defaultsPressed != 1) {
    if (!on) {
      ShowPicture(button, kDefaultsTop, false);
      // Only this button's own id is cleared, so that coming back sounds again without disturbing
      // the hover of another control.
      if (hoverId == kDefaultsId) hoverId = -1;
    } else if (LeftButton() == ButtonPressed) {
      defaultsPressed = 1;
      ShowPressIcon(button);
    } else if (LeftButton() != ButtonHeld) {
      ShowPicture(button, kDefaultsTop, true);
      RequestHover(kDefaultsId);
    }
    return;
  }
  if (LeftDown()) return;
  if (on) {
    bgmLevel = kDefaultLevel;
    seLevel = kDefaultLevel;
    PlaceKnob(0, seLevel);
    PlaceKnob(1, bgmLevel);
    // Cell 1 sets 1, 1, 0, which is option 1, the value given to previewOption below.
    SetTextOptions(kCells[1]);
    // Always laid out again, even when option 1 is already shown.
    previewOption = 1;
    RequestAction();
  } else {
    ShowPicture(button, kDefaultsTop, false);
  }
  defaultsPressed = -1;
  iconShown = 0;
}

void ConfigScreen::HandlePopupButton() {
  Square2D& button = *popupButton;
  const bool on = PointerOn(button);
  if (popupPressed != 1) {
    if (!on) {
      ShowPicture(button, kPopupTop, false);
      if (hoverId == kPopupId) hoverId = -1;
    } else if (LeftButton() == ButtonPressed) {
      popupPressed = 1;
      ShowPressIcon(button);
    } else if (LeftButton() != ButtonHeld) {
      ShowPicture(button, kPopupTop, true);
      RequestHover(kPopupId);
    }
    return;
  }
  if (LeftDown()) return;
  // Cleared whether or not the release counts, so that the button is ready for a new press once
  // the handlers run again.
  popupPressed = -1;
  if (!on) {
    ShowPicture(button, kPopupTop, false);
    iconShown = 0;
    return;
  }
  // The press icon stays on the button until the sample is over.
  RequestAction();
  // Any state other than 0 and 6 closes the gate in Update, so from the next frame on no control
  // reacts until the panel has faded out.
  previewPopupState = 1;
  popupPanel->StartAlphaFade(60, 0.0f, 1.0f);
  // Moving a knob changes only seLevel or bgmLevel; this class calls for the levels to be applied
  // here and on closing.
  GetGameSound().ApplyVolumeLevels();
}

void ConfigScreen::HandleCloseButton() {
  Square2D& button = *closeButton;
  const float top = currentScene == SceneConfigFromGame ? kCloseFromGameTop : kCloseFromTitleTop;
  const bool on = PointerOn(button);
  if (closePressed != 1) {
    if (!on) {
      ShowPicture(button, top, false);
      if (hoverId == kCloseId) hoverId = -1;
    } else if (LeftButton() == ButtonPressed) {
      closePressed = 1;
      ShowPressIcon(button);
    } else if (LeftButton() != ButtonHeld) {
      ShowPicture(button, top, true);
      RequestHover(kCloseId);
    }
    return;
  }
  if (LeftDown()) {
    // Left while held, it stays unlit until the release.
    if (!on) ShowPicture(button, top, false);
    return;
  }
  if (!on) {
    ShowPicture(button, top, false);
    closePressed = -1;
    iconShown = 0;
    return;
  }
  // The button stays pressed, with its icon, while the screen fades out.
  RequestAction();
  // Leaving -1 starts the countdown in Update and shuts out the handlers. closePressed is
  // deliberately not reset on this path.
  exitCounter = 0;
  fadeMask.StartAlphaFade(kExitFrames, 0.0f, 1.0f);
  GetGameSound().ApplyVolumeLevels();
}

// --- sliders ---------------------------------------------------------------------------

void ConfigScreen::HandleVolumeSliders() {
  Square2D* labels[2] = {seLabel, bgmLabel};
  const float labelTops[2] = {kSeLabelTop, kBgmLabelTop};
  const MouseInput& mouse = GetMouseInput();

  // Without a drag, the first knob under the pointer is handled and the function returns. A press
  // only starts the drag; the knob begins to follow in the next frame.
  if (dragSlider == -1) {
    for (int k = 0; k < 2; ++k) {
      if (!PointerOn(volumeKnobs[k])) continue;
      if (LeftButton() == ButtonPressed) {
        dragSlider = k;
        ShowPressIcon(*labels[k]);
      } else if (LeftButton() != ButtonHeld) {
        ShowPicture(*labels[k], labelTops[k], true);
        ShowPicture(*labels[1 - k], labelTops[1 - k], false);
        RequestHover(static_cast<std::int16_t>(kKnobIds + k));
      }
      return;
    }
    for (int k = 0; k < 2; ++k) ShowPicture(*labels[k], labelTops[k], false);
    if (hoverId == kKnobIds || hoverId == kKnobIds + 1) hoverId = -1;
    return;
  }

  // The knob takes the lowest level whose 40-pixel cell holds x + 4.
  const int k = dragSlider;
  // With the mouse at x 230 the probe is 234. Level 0 ends at 226 and level 1 at 233, so level 2,
  // spanning 201 to 241, is taken. Outside the slider's row or beyond its cells, no level matches
  // and the last one stays.
  const float probeX = static_cast<float>(mouse.x + 4);
  const float y = static_cast<float>(mouse.y);
  const float(&positions)[kLevelCount][2] = k == 0 ? seKnobPositions : bgmKnobPositions;
  for (int level = 0; level < kLevelCount; ++level) {
    const float x0 = positions[level][0];
    const float y0 = positions[level][1];
    if (x0 <= probeX && probeX <= x0 + kKnobWidth && y0 <= y && y <= y0 + kKnobHeight) {
      Place(volumeKnobs[k], x0, y0, kKnobWidth, kKnobHeight);
      (k == 0 ? seLevel : bgmLevel) = level;
      // Each level has its own id, so a drag asks for the hover sound once per new level.
      RequestHover(static_cast<std::int16_t>((k == 0 ? 0 : kBgmLevelIds) + level));
      break;
    }
  }
  // Tested after the move, so the position at the moment of release still counts.
  if (!LeftDown()) {
    dragSlider = -1;
    iconShown = 0;
  }
}

// --- text option groups -----------------------------------------------------------------

void ConfigScreen::HandleTextOptionGroup() {
  const MouseInput& mouse = GetMouseInput();
  auto cellAt = [&]() {
    for (int k = 0; k < 4; ++k) {
      const float(&r)[4] = optionCells[k];
      if (Contains(mouse.x, mouse.y, r[2], r[3], r[0], r[1])) return k;
    }
    return -1;
  };

  // States 0..3 name the cell being pressed, -2 means the pointer rests on a cell, and -1 means
  // idle. The options are written only if the release falls on the cell that was pressed.
  if (optionState >= 0 && optionState <= 3) {
    if (LeftDown()) return;
    if (cellAt() == optionState) {
      SetTextOptions(kCells[optionState]);
      RequestAction();
    }
    optionState = -1;
    iconShown = 0;
    return;
  }

  const int k = cellAt();
  if (k >= 0) {
    if (LeftButton() == ButtonPressed) {
      optionState = k;
      ShowPressIcon(*textLabel);
    } else if (LeftButton() != ButtonHeld) {
      // Hovering previews the cell, its option and its mode row without touching the text options,
      // so leaving can restore the display from them.
      LightOptionCell(k);
      ShowOption(kCells[k].option);
      const int row = kCells[k].row;
      ShowPicture(modeRows[row], kModeRowTops[row], true);
      ShowPicture(modeRows[1 - row], kModeRowTops[1 - row], false);
      // Any value but -1 keeps HandleTextModeGroup from running in this frame, which would
      // otherwise reset the mode rows just lit.
      optionState = -2;
      RequestHover(static_cast<std::int16_t>(kOptionCellIds + k));
    }
    return;
  }

  if (hoverId >= kOptionCellIds && hoverId < kOptionCellIds + 4) hoverId = -1;
  // Goes back to the chosen settings. The mode rows follow in the same frame, as state -1 lets
  // HandleTextModeGroup run next.
  LightOptionCell(CurrentCell());
  ShowOption(CurrentOption());
  optionState = -1;
}

// Uses the same states as the option group, with 0..1 for the pressed row. Its hover state -2
// holds off HandleTextOptionGroup, whose restoring step would undo the preview.
void ConfigScreen::HandleTextModeGroup() {
  if (modeState >= 0 && modeState <= 1) {
    if (LeftDown()) return;
    if (PointerOnModeRow(modeRows[modeState])) {
      SetTextOptions(kCells[kModeRowCells[modeState]]);
      RequestAction();
    }
    modeState = -1;
    iconShown = 0;
    return;
  }
  // A button held from elsewhere changes neither pictures nor state while it passes over the rows.
  if (LeftButton() == ButtonHeld) return;

  // Where the rows meet, the upper one takes the pointer.
  int hovered = -1;
  for (int j = 0; j < 2 && hovered == -1; ++j) {
    if (PointerOnModeRow(modeRows[j])) hovered = j;
  }
  for (int j = 0; j < 2; ++j) {
    if (j != hovered) ShowPicture(modeRows[j], kModeRowTops[j], false);
  }
  if (hovered >= 0) {
    const int j = hovered;
    if (LeftButton() == ButtonPressed) {
      modeState = j;
      ShowPressIcon(*textLabel);
      return;
    }
    ShowPicture(modeRows[j], kModeRowTops[j], true);
    // Both entries of kModeRowCells are right cells, cell 1 in row 0 and cell 3 in row 1, so the
    // right picture fits either row.
    ShowPicture(optionRows[j], kOptionRightLitTop, false);
    ShowPicture(optionRows[1 - j], kOptionNoneLitTop, false);
    ShowOption(kCells[kModeRowCells[j]].option);
    modeState = -2;
    RequestHover(static_cast<std::int16_t>(kModeRowIds + j));
    return;
  }

  if (hoverId == kModeRowIds || hoverId == kModeRowIds + 1) hoverId = -1;
  const int current = textOptionA == 0 ? 1 : 0;
  ShowPicture(modeRows[current], kModeRowTops[current], true);
  modeState = -1;
}

// --- the frame -----------------------------------------------------------------------------

HRESULT ConfigScreen::Update() {
  if (background == nullptr) return S_OK;
  // Done before the handlers, so a choice made in this frame stays positive until the next Update.
  if (previewOption >= 0) previewOption = -previewOption;

  if (exitCounter == -1 && (previewPopupState == 0 || previewPopupState == 6)) {
    HandleDefaultsButton();
    HandlePopupButton();
    HandleCloseButton();
    HandleVolumeSliders();
    if (LeftButton() != ButtonHeld) {
      const MouseInput& mouse = GetMouseInput();
      // The area is the mode rows and option cells taken together: x from 123 to 285 + 40 = 325, y
      // from 97 to 121 + 24 = 145.
      const bool lit = mouse.x >= 123 && mouse.x <= 325 && mouse.y >= 97 && mouse.y <= 145;
      ShowPicture(*textLabel, kTextLabelTop, lit);
    }
    // The groups share the rows' pictures, so each runs only while the other is idle. The option
    // group goes first and therefore wins x 251, where the mode rows end and the cells begin.
    if (modeState == -1) HandleTextOptionGroup();
    if (optionState == -1) HandleTextModeGroup();
  }

  if (previewPopupState == 4) {
    popupPanel->StartAlphaFade(kPanelFadeFrames, 1.0f, 0.0f);
    previewPopupState = 5;
  }
  // The frame that sees state 4 already counts as 1. Starting from 0, the counter reaches 60 in
  // the 60th frame and state 6 follows in the 61st; the controls react again one frame later.
  if (previewPopupState == 5) {
    if (panelCounter >= kPanelFadeFrames) {
      previewPopupState = 6;
      iconShown = 0;
      panelCounter = 0;
    } else {
      ++panelCounter;
    }
  }

  // Comes after the handlers so that the quads take in this frame's moves, pictures and fades
  // before Draw.
  Square2D* quads[] = {textLabel,      bgmLabel,        seLabel,         closeButton,    defaultsButton,
                       popupButton,    popupPanel,      &volumeKnobs[0], &volumeKnobs[1], &optionRows[0],
                       &optionRows[1], &modeRows[0],    &modeRows[1],    pressIcon};
  for (Square2D* quad : quads) quad->Update();

  // Handlers only leave a request, so at most one menu sound is asked for per frame.
  PlayRequestedMenuSound(GetMenuSound(), sePending, seIndex);

  // The frame of the release counts as 1, so the switch comes in the 61st.
  if (exitCounter != -1) {
    if (exitCounter < kExitFrames) {
      ++exitCounter;
    } else {
      // Puts the script position back from the shadow copy before the next scene takes over.
      stageState.scriptOffset = scriptOffsetShadow;
      previewPopupState = 0;
      currentScene = currentScene == SceneConfigFromGame ? SceneGameResumed : SceneEnterTitle;
    }
  }
  return S_OK;
}

HRESULT ConfigScreen::Draw() {
  if (background == nullptr || texture == nullptr) return S_OK;
  IDirect3DDevice9* device = renderStateDevice;
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
  // The background fills the screen and is drawn opaque; blending is enabled only for the controls
  // on top of it.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  background->DrawQuad(*texture);

  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  // Array order is drawing order: the level scale comes before the knobs that sit on it, and the
  // panel before the option rows, which span x 251 to 435 and so reach past its left edge at 352.
  Square2D* quads[] = {closeButton,     defaultsButton,  popupButton,    levelScale,     textLabel,
                       bgmLabel,        seLabel,         popupPanel,     &volumeKnobs[0], &volumeKnobs[1],
                       &optionRows[0],  &optionRows[1],  &modeRows[0],   &modeRows[1]};
  for (Square2D* quad : quads) quad->DrawQuad(*texture);
  if (iconShown == 1) pressIcon->DrawQuad(*texture);

  // Turns blending off again and sets the texture stage for later drawing: colour is modulated,
  // alpha is taken from the first argument alone.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  return S_OK;
}
