/*
 * Turns mouse input into the state of the right-click menu and draws that state from one atlas.
 * HandleInput gives each frame either to the dialog or to the slider and the buttons;
 * pressedButton, sliderDrag and pressedConfirmButton are -1 while idle, and a set one keeps its
 * control in charge until the mouse button is let go. The handlers move quads, change cells and
 * request sounds, so Update has to follow them to rebuild the quads and pass the sound on. Choices
 * take effect through currentScene, cursorMode, textWaitLevel or SwitchDisplayMode.
 */
#include "screens/right_option.h"

#include "core/graphics_device.h"
#include "core/mouse_input.h"
#include "core/save_data.h"
#include "core/scene_state.h"
#include "drawables/texture_holder.h"
#include "screens/display_mode_switch.h"
#include "screens/screen_controls.h"
#include "screens/menu_sound_request.h"
#include "sound/sound_sets.h"

namespace {

constexpr float kAtlas = 512.0f;
constexpr float kPanelX = 528.0f;
constexpr float kPanelY = 264.0f;
constexpr float kDialogX = 513.0f;
constexpr float kDialogY = 279.0f;

// A quad of the menu: size, screen position, and its two atlas cells (the
// normal one and the hover or lit one; the same where there is no other).
struct Piece {
  float w, h;
  float x, y;
  float normalX, normalY;
  float otherX, otherY;
};

constexpr Piece kPanel{262, 204, kPanelX, kPanelY, 250, 308, 250, 308};
// The index is the button id used by the hit tests, the switch and hoverId. Rows are 24 pixels
// apart but 36 high, so neighbours share 12 pixels: button 0 covers y 276..312 and button 2 starts
// at 300.
constexpr Piece kButtons[RightOption::kButtonCount] = {
    {256, 36, kPanelX + 12, kPanelY + 12, 0, 0, 256, 0},       // 0 return to title
    {148, 36, kPanelX + 12, kPanelY + 36, 0, 36, 256, 36},     // 1 display-mode label
    {35, 36, kPanelX + 160, kPanelY + 36, 148, 36, 404, 36},   // 2 full screen
    {44, 36, kPanelX + 195, kPanelY + 36, 183, 36, 439, 36},   // 3 windowed
    {256, 36, kPanelX + 12, kPanelY + 60, 0, 72, 256, 72},     // 4 settings
    {256, 36, kPanelX + 12, kPanelY + 84, 0, 108, 256, 108},   // 5 save
    {256, 36, kPanelX + 12, kPanelY + 108, 0, 144, 256, 144},  // 6 text-speed label
    {256, 36, kPanelX + 12, kPanelY + 156, 0, 216, 256, 216},  // 7 close
    {256, 36, kPanelX + 12, kPanelY + 132, 0, 180, 256, 180},  // 8 slider row
};
// Until the first placement the knob stands on tick 0.
constexpr Piece kKnob{36, 36, kPanelX + 70, kPanelY + 132, 36, 252, 72, 252};
constexpr Piece kIndicator{36, 36, kPanelX + 12, kPanelY + 12, 0, 252, 0, 252};
// Both pieces are cut from the panel's own picture, its top 76 rows and its last 32 (atlas rows
// 480..512), and stack to a frame 108 high.
constexpr Piece kFrame[2] = {
    {256, 76, kDialogX, kDialogY, 250, 308, 250, 308},
    {256, 32, kDialogX, kDialogY + 76, 250, 480, 250, 480},
};
constexpr Piece kQuestion{227, 36, kDialogX + 12, kDialogY + 12, 0, 288, 0, 288};
constexpr Piece kAnswers[2] = {
    {108, 36, kDialogX + 12, kDialogY + 36, 0, 324, 108, 324},  // yes
    {108, 36, kDialogX + 12, kDialogY + 60, 0, 360, 108, 360},  // no
};

// The slider: the knob's area reaches 132 pixels right of tick 0 and 20
// below the knob's top; a tick takes 36 pixels from 6 left of its x, on the
// rows 132..152 below the panel's top.
constexpr float kSliderWidth = 132.0f;
constexpr float kSliderHeight = 20.0f;
constexpr float kTickWidth = 36.0f;
constexpr float kTickRowTop = 132.0f;
constexpr float kTickRowBottom = 152.0f;
constexpr std::int32_t kPointerLead = 6;

// Buttons tested for the pointer, in this order; the first one wins.
constexpr int kTestedButtons[] = {0, 2, 3, 4, 5, 7};

// The release frame and the idle state both count as not down, so a press ends even if the release
// frame itself was not seen.
bool Down(std::int32_t state) { return state == ButtonPressed || state == ButtonHeld; }

// Changes the texture coordinates only. For button 0 lit, u runs from 256/512 to 512/512, that is
// 0.5..1, and v from 0 to 36/512.
void ShowCell(Square2D& quad, const Piece& piece, bool other) {
  const float x = other ? piece.otherX : piece.normalX;
  const float y = other ? piece.otherY : piece.normalY;
  quad.SetTexU(x / kAtlas, (x + piece.w) / kAtlas);
  quad.SetTexV(y / kAtlas, (y + piece.h) / kAtlas);
}

void LayOut(Square2D& quad, const Piece& piece) {
  quad.SetRect(piece.x, piece.y, piece.w, piece.h);
  ShowCell(quad, piece, false);
  quad.Update();
}

}  // namespace

RightOption::RightOption()
    : buttons(new Square2D[kButtonCount]),
      confirmFrame(new Square2D[2]),
      confirmButtons(new Square2D[2]),
      pressIndicator(new Square2D),
      popupPressIndicator(new Square2D),
      atlas(new TextureHolder),
      confirmQuestion(new Square2D),
      knob(new Square2D) {
  LayOut(*this, kPanel);
  for (int b = 0; b < kButtonCount; ++b) LayOut(buttons[b], kButtons[b]);
  LayOut(*knob, kKnob);
  LayOut(*pressIndicator, kIndicator);
  LayOut(*popupPressIndicator, kIndicator);
  // The question and the lower frame piece are updated only here, not in Update, so code that
  // moved them later would also have to update them.
  for (int i = 0; i < 2; ++i) {
    LayOut(confirmFrame[i], kFrame[i]);
    LayOut(confirmButtons[i], kAnswers[i]);
  }
  LayOut(*confirmQuestion, kQuestion);
  // Ticks stand at x 598, 614 and so on to 694; the hit test and the knob both use these values.
  for (int k = 0; k < kTickCount; ++k) tickX[k] = kPanelX + 70.0f + 16.0f * static_cast<float>(k);
}

RightOption::~RightOption() {
  delete[] buttons;
  delete[] confirmFrame;
  delete[] confirmButtons;
  DeleteQuad(pressIndicator);
  DeleteQuad(popupPressIndicator);
  DeleteQuad(confirmQuestion);
  DeleteQuad(knob);
  atlas->Release();
  delete atlas;
}

// Leaves soundPending alone, so the action sound of the close button survives the Reset that
// follows it. The text speed and the knob keep their values too.
void RightOption::Reset() {
  confirmOpen = 0;
  pressedConfirmButton = -1;
  sliderDrag = -1;
  pressedButton = -1;
  hoverId = -1;
  pressIndicatorShown = 0;
  popupIndicatorShown = 0;
}

void RightOption::RequestSound(std::int32_t index) {
  soundPending = 1;
  soundIndex = index;
}

void RightOption::RequestHoverSound(std::int16_t id) {
  // While another sound waits, hoverId is left unchanged as well, so the hover sound is tried
  // again on the next frame if the pointer is still there.
  if (soundPending != 0 || id == hoverId) return;
  soundPending = 1;
  soundIndex = kMenuSoundHover;
  hoverId = id;
}

// Copies the control's corner only; the indicator keeps its own 36x36 size.
void RightOption::ShowIndicatorAt(Square2D& indicator, std::uint8_t& shownFlag, const Square2D& control) {
  indicator.position[0] = control.position[0];
  indicator.position[1] = control.position[1];
  shownFlag = 1;
}

void RightOption::HandleInput() {
  if (GetMouseInput().rightButton == ButtonPressed) {
    // Also while the dialog is open: the whole menu closes.
    cursorMode = 4;
    Reset();
    return;
  }
  // The dialog is modal: while it is open neither the slider nor the buttons see the mouse.
  if (confirmOpen != 0) {
    HandleConfirm();
    return;
  }
  // A held button blocks the slider and a drag blocks the buttons, so one press never works two
  // controls. The slider goes first; a drag that ends in this call lets the buttons react in the
  // same frame.
  if (pressedButton == -1) HandleSlider();
  if (sliderDrag == -1) HandleButtons();
}

// A press only arms a button; the action runs when the mouse button is let go over the same
// button. Letting go elsewhere cancels it without a sound.
void RightOption::HandleButtons() {
  const MouseInput& mouse = GetMouseInput();
  const std::int32_t x = mouse.x;
  const std::int32_t y = mouse.y;
  const std::int32_t left = mouse.leftButton;

  if (pressedButton != -1) {
    if (Down(left)) return;
    const int b = pressedButton;
    // Cleared before the switch, because the return-to-title case sets it again to keep its
    // indicator up behind the dialog.
    pressedButton = -1;
    if (b < 0 || b >= kButtonCount || !IsPointerOn(buttons[b], x, y)) return;
    if (b != 2 && b != 3) RequestSound(kMenuSoundAction);
    switch (b) {
      case 0:
        confirmOpen = 1;
        pressedButton = 0;  // held while the dialog is open
        break;
      case 4: currentScene = SceneEnterConfigFromGame; break;
      case 5: currentScene = SceneRequestThumbnail; break;
      case 7:
        cursorMode = 4;
        Reset();
        break;
      case 2:
      case 3:
        // The mode in force switches nothing, though a new Direct3D object
        // is made all the same.
        SwitchDisplayMode(b == 2 ? 1 : 0);
        break;
      default: break;
    }
    return;
  }

  int hovered = -1;
  for (int b : kTestedButtons) {
    // In the shared rows the button tested first takes the pointer: y 305 over both 0 and 2 gives
    // button 0.
    if (hovered == -1 && IsPointerOn(buttons[b], x, y)) {
      hovered = b;
    } else {
      ShowCell(buttons[b], kButtons[b], false);
    }
  }
  if (hovered != -1) {
    if (left == ButtonPressed) {
      pressedButton = hovered;
      const int at = hovered == 2 || hovered == 3 ? 1 : hovered;
      ShowIndicatorAt(*pressIndicator, pressIndicatorShown, buttons[at]);
    } else {
      ShowCell(buttons[hovered], kButtons[hovered], true);
      RequestHoverSound(static_cast<std::int16_t>(hovered));
    }
  }

  // The two display buttons are a pair of radio buttons lighting the mode in
  // force; hovering one lights it and the label instead.
  if (hovered == 2 || hovered == 3) {
    const int other = hovered == 2 ? 3 : 2;
    ShowCell(buttons[other], kButtons[other], false);
    ShowCell(buttons[1], kButtons[1], true);
  } else {
    ShowCell(buttons[1], kButtons[1], false);
    // The loop above has just put both buttons back to their normal cell, so the one for the
    // current mode must be lit again on each pass.
    const int inForce = GetGraphicsDevice().displayMode == 1 ? 2 : 3;
    ShowCell(buttons[inForce], kButtons[inForce], true);
  }

  // Clears button ids only. Tick and answer ids, 9 and up, are managed by the slider and the
  // dialog.
  if (hovered == -1 && hoverId < kFirstTickId) hoverId = -1;
}

// The pointer sets textWaitLevel, and the knob is then placed from textWaitLevel, not from the
// pointer. A level changed outside this method therefore moves the knob as well.
void RightOption::HandleSlider() {
  const MouseInput& mouse = GetMouseInput();
  const std::int32_t x = mouse.x;
  const std::int32_t y = mouse.y;
  const std::int32_t left = mouse.leftButton;
  const auto lead = static_cast<float>(x + kPointerLead);
  const auto py = static_cast<float>(y);
  const float panelY = position[1];

  // With tick 0 at 598 and the lead of 6, the area takes pointer x 592..724 and y 396..416. No
  // tested button reaches into those rows.
  if (sliderDrag == -1) {
    const float x0 = tickX[0];
    const auto knobY = static_cast<float>(static_cast<std::int32_t>(knob->position[1]));
    const bool inside = x0 <= lead && lead <= x0 + kSliderWidth && knobY <= py && py <= knobY + kSliderHeight;
    if (!inside) {
      ShowCell(*knob, kKnob, false);
      ShowCell(buttons[6], kButtons[6], false);
      ShowCell(buttons[8], kButtons[8], false);
    } else if (left == ButtonPressed) {
      sliderDrag = 1;
      ShowIndicatorAt(*pressIndicator, pressIndicatorShown, buttons[6]);
    } else if (!Down(left)) {
      ShowCell(*knob, kKnob, true);
      ShowCell(buttons[6], kButtons[6], true);
      ShowCell(buttons[8], kButtons[8], true);
    }
  }

  // Not an else branch: the frame that starts the drag also picks a tick, so a plain click moves
  // the knob at once.
  if (sliderDrag != -1) {
    int matched = -1;
    if (left == ButtonUp) {
      // The drag ends on the first update after the release frame.
      sliderDrag = -1;
    } else {
      for (int k = 0; k < kTickCount; ++k) {
        // Tick areas are 36 wide but 16 apart, and the first match wins. Pointer x 640 gives lead
        // 646: tick 0 ends at 634, tick 1 covers 614..650, so the level becomes 2. Outside the
        // areas the last level stays.
        if (tickX[k] <= lead && lead <= tickX[k] + kTickWidth && panelY + kTickRowTop <= py &&
            py <= panelY + kTickRowBottom) {
          matched = k;
          break;
        }
      }
      if (matched != -1) {
        textWaitLevel = kTickLevels[matched];
        RequestHoverSound(static_cast<std::int16_t>(kFirstTickId + matched));
      }
    }
    // Tick 0 keeps its hover id: coming back to it is silent until another
    // control has been hovered.
    if (matched <= 0 && hoverId > kFirstTickId && hoverId < kFirstTickId + kTickCount) hoverId = -1;
  }

  // A level that matches no tick leaves the knob where it is.
  for (int k = 0; k < kTickCount; ++k) {
    if (kTickLevels[k] == textWaitLevel) {
      knob->position[0] = tickX[k];
      knob->position[1] = panelY + kTickRowTop;
      break;
    }
  }
}

// Works like the buttons: press arms, release decides. A release off the armed answer leaves the
// dialog open with nothing armed.
void RightOption::HandleConfirm() {
  const MouseInput& mouse = GetMouseInput();
  const std::int32_t x = mouse.x;
  const std::int32_t y = mouse.y;
  const std::int32_t left = mouse.leftButton;

  if (pressedConfirmButton != -1) {
    if (Down(left)) return;
    const int a = pressedConfirmButton;
    if ((a == 0 || a == 1) && IsPointerOn(confirmButtons[a], x, y)) {
      if (a == 0) {
        RequestSound(kMenuSoundAction);
        currentScene = SceneEnterTitle;
      } else {
        RequestSound(kMenuSoundRefusal);
        pressIndicatorShown = 0;
      }
      confirmOpen = 0;
      // Gives up the 0 that HandleButtons stored when it opened the dialog; while it is set,
      // slider and buttons stay blocked and the press indicator stays up.
      pressedButton = -1;
    }
    popupIndicatorShown = 0;
    pressedConfirmButton = -1;
    return;
  }

  int hovered = -1;
  for (int a = 0; a < 2; ++a) {
    // Yes covers y 315..351 and no 339..375, so a pointer at 345 counts as yes.
    if (hovered == -1 && IsPointerOn(confirmButtons[a], x, y)) {
      hovered = a;
    } else {
      ShowCell(confirmButtons[a], kAnswers[a], false);
    }
  }
  if (hovered == -1) {
    if (hoverId == kFirstAnswerId || hoverId == kFirstAnswerId + 1) hoverId = -1;
  } else if (left == ButtonPressed) {
    pressedConfirmButton = hovered;
    ShowIndicatorAt(*popupPressIndicator, popupIndicatorShown, confirmButtons[hovered]);
  } else {
    ShowCell(confirmButtons[hovered], kAnswers[hovered], true);
    RequestHoverSound(static_cast<std::int16_t>(kFirstAnswerId + hovered));
  }
}

void RightOption::Update() {
  // The handlers set the flag on a press; this hides it once neither a button nor the slider is
  // held, and an open dialog counts as held through pressedButton 0.
  if (pressedButton == -1 && sliderDrag == -1) pressIndicatorShown = 0;
  Square2D::Update();
  pressIndicator->Update();
  popupPressIndicator->Update();
  knob->Update();
  for (int b = 0; b < kButtonCount; ++b) buttons[b].Update();
  if (confirmOpen != 0) {
    for (int a = 0; a < 2; ++a) confirmButtons[a].Update();
    confirmFrame[0].Update();
  }
  PlayRequestedMenuSound(GetMenuSound(), soundPending, soundIndex);
}

// Later quads cover earlier ones, so the dialog comes after the panel and its buttons, and the
// answer's indicator comes last.
HRESULT RightOption::Draw() {
  DrawQuad(*atlas);
  for (int b = 0; b < kButtonCount; ++b) buttons[b].DrawQuad(*atlas);
  knob->DrawQuad(*atlas);
  if (pressIndicatorShown != 0) pressIndicator->DrawQuad(*atlas);
  if (confirmOpen != 0) {
    for (int i = 0; i < 2; ++i) confirmFrame[i].DrawQuad(*atlas);
    confirmQuestion->DrawQuad(*atlas);
    for (int a = 0; a < 2; ++a) confirmButtons[a].DrawQuad(*atlas);
  }
  if (popupIndicatorShown != 0) popupPressIndicator->DrawQuad(*atlas);
  return S_OK;
}
