/*
 * Lays out, animates and draws the message window, and turns mouse and Enter input into button
 * results. MessageWindow's own quad is not drawn: it holds the rectangle and the fading colour,
 * which Update copies to the nine slices. The button strip and the click sign keep their own
 * alpha, so their fades are started separately. Init must come first, since it creates the slices,
 * strip and sign that SetRect then places. After that, Update runs the fades and Draw paints
 * everything from the one atlas in holder.
 */
#include "text/message_window.h"

#include "core/graphics_device.h"
#include "core/keyboard_input.h"
#include "core/mouse_input.h"
#include "platform/direct3d9.h"

// 0 means that the outer button now pressed has not fired yet; 1 to 30 counts its hold.
std::int32_t buttonRepeatCounter = 0;

void ResetMessageWindowGlobals() { buttonRepeatCounter = 0; }

namespace {

constexpr float kAtlas = 256.0f;
constexpr int kEnterKeyCode = 0x1C;  // the main Enter key's DirectInput code
constexpr float kButtonWidth = 11.0f;
constexpr float kButtonHeight = 17.0f;

bool IsDown(int state) { return state == ButtonPressed || state == ButtonHeld; }

// Shows the atlas rectangle x..x+w, y..y+h on the quad.
void SetCell(Square2D& quad, float x, float y, float w, float h) {
  // Texture coordinates are fractions of the atlas side: x 64 with w 64 gives u from 0.25 to 0.5.
  quad.SetTexU(x / kAtlas, (x + w) / kAtlas);
  quad.SetTexV(y / kAtlas, (y + h) / kAtlas);
}

void MoveTo(Square2D& quad, float x, float y) {
  quad.position[0] = x;
  quad.position[1] = y;
  quad.position[2] = 0.0f;
}

// Side button n's picture column and the rows of its three pictures.
float ButtonCellX(int n) { return static_cast<float>(128 + 16 * n); }
constexpr float kNormalRow = 0.0f;
constexpr float kHoverRow = 32.0f;
constexpr float kPressedRow = 64.0f;

}  // namespace

// --- ButtonStrip -------------------------------------------------------------

ButtonStrip::ButtonStrip() : buttons(nullptr), pressed(kNone) {}

ButtonStrip::~ButtonStrip() { delete[] buttons; }

void ButtonStrip::Create() {
  delete[] buttons;
  buttons = new Square2D[3];
  for (int n = 0; n < 3; ++n) {
    // A starting place only; MessageWindow::SetRect moves the strip to the window's right edge.
    buttons[n].SetRect(774.0f, 0.0f, kButtonWidth, kButtonHeight);
    SetNormalCell(n);
  }
}

void ButtonStrip::StartFade(std::uint32_t frames, float from, float to) {
  for (int n = 0; n < 3; ++n) buttons[n].StartAlphaFade(frames, from, to);
}

void ButtonStrip::SetPosition(float x, float y) {
  // A step of 20 with buttons 17 high leaves a gap of 3, so the pointer is never inside two
  // buttons at once. Needs Create to have run.
  for (int n = 0; n < 3; ++n) MoveTo(buttons[n], x, y + static_cast<float>(20 * n));
}

void ButtonStrip::SetNormalCell(int n) { SetCell(buttons[n], ButtonCellX(n), kNormalRow, kButtonWidth, kButtonHeight); }
void ButtonStrip::SetHoverCell(int n) { SetCell(buttons[n], ButtonCellX(n), kHoverRow, kButtonWidth, kButtonHeight); }
void ButtonStrip::SetPressedCell(int n) {
  SetCell(buttons[n], ButtonCellX(n), kPressedRow, kButtonWidth, kButtonHeight);
}

// Runs as a small state machine on `pressed`: kNone looks for a new press, while 0 to 2 or
// kEnterKey follow the press already begun. The branches for a running press come first and mostly
// return, so the pictures are chosen again only once it is over or while the middle button is
// still held.
std::int16_t ButtonStrip::HandleInput() {
  if (buttons == nullptr) return kNoButton;
  const MouseInput& mouse = GetMouseInput();
  const int left = mouse.leftButton;
  const int enter = GetKeyboardInput().state[kEnterKeyCode];
  const float px = static_cast<float>(mouse.x);
  const float py = static_cast<float>(mouse.y);
  auto inside = [&](int n) {
    return IsPointInRect(px, py, buttons[n].position[0], buttons[n].position[1], kButtonWidth, kButtonHeight);
  };

  // Enter stands in for the middle button: it is busy while down and gives 1 on the frame it is
  // found released.
  if (pressed == kEnterKey) {
    if (IsDown(enter)) return kBusy;
    pressed = kNone;
    return 1;
  }
  if (pressed == 1 && !IsDown(left)) {
    // The middle button fires on release inside it.
    if (inside(1)) {
      pressed = kNone;
      return 1;
    }
    // Released outside the button, the press is dropped without firing.
    buttonRepeatCounter = 0;
    pressed = kNone;
    return kBusy;
  }
  if (pressed == 0 || pressed == 2) {
    // The outer buttons fire on the frame after the press, then repeat every
    // frame once held inside for 30 frames.
    if (buttonRepeatCounter == 0) {
      // This first firing does not look at the mouse, so a click already released still counts.
      // With the press on frame 0, the button fires on frame 1, frames 2 to 30 raise the counter
      // from 1 to 30, and from frame 31 on it fires every frame.
      buttonRepeatCounter = 1;
      return pressed;
    }
    if (left == ButtonHeld && inside(pressed)) {
      if (buttonRepeatCounter >= 30) return pressed;
      ++buttonRepeatCounter;
      return kBusy;
    }
    // Letting go or leaving the button ends the press, and coming back with the mouse still held
    // does not resume it.
    buttonRepeatCounter = 0;
    pressed = kNone;
    return kBusy;
  }

  int hit = -1;
  for (int n = 0; n < 3; ++n) {
    if (hit < 0 && inside(n)) {
      hit = n;
      // A mouse button held since before matches neither case, so dragging onto a button neither
      // presses it nor changes its picture.
      if (left == ButtonPressed) {
        SetPressedCell(n);
        buttonRepeatCounter = 0;
        pressed = static_cast<std::int16_t>(n);
      } else if (left == ButtonUp || left == ButtonReleased) {
        SetHoverCell(n);
        buttonRepeatCounter = 0;
      }
    } else {
      SetNormalCell(n);
    }
  }
  // Comes after the loop so that the pressed picture replaces whatever the loop gave the middle
  // button.
  if (enter == ButtonPressed) {
    pressed = kEnterKey;
    SetPressedCell(1);
    return kBusy;
  }
  return hit >= 0 ? kBusy : kNoButton;
}

// --- ClickWaitIndicator --------------------------------------------------------

ClickWaitIndicator::ClickWaitIndicator() : counter(0), index(0), state(4), phase(0), quads(nullptr) {}

ClickWaitIndicator::~ClickWaitIndicator() { delete[] quads; }

void ClickWaitIndicator::Create() {
  delete[] quads;
  quads = new Square2D[3];
  for (int i = 0; i < 3; ++i) {
    quads[i].SetRect(740.0f, 568.0f, 16.0f, 16.0f);
    SetCell(quads[i], static_cast<float>(16 * i), 191.0f, 16.0f, 16.0f);
    quads[i].colour[0] = quads[i].colour[1] = quads[i].colour[2] = 1.0f;
    // Starts transparent, so that the sign's parts appear one by one through Update's fades.
    quads[i].colour[3] = 0.0f;
  }
  // Leaves state 4, in which Update fails without touching the quads.
  state = 0;
}

// Fades the three quads in one after another, pauses, then fades them out in the same order. Each
// step takes 11 calls: ten raise the counter and the eleventh moves on. Three steps in, one pause
// and three steps out make 7 x 11 = 77.
std::int32_t ClickWaitIndicator::Update() {
  switch (state) {
    case 0:
      quads[index].StartAlphaFade(10, 0.0f, 1.0f);
      state = 2;
      break;
    case 1:
      quads[index].StartAlphaFade(10, 1.0f, 0.0f);
      state = 2;
      break;
    case 2:
      break;
    case 3:
      if (counter < 10) {
        ++counter;
        return 0;
      }
      counter = 0;
      phase = 1;
      index = 0;
      state = 1;
      return 0;
    default:
      return E_FAIL;
  }
  if (counter < 10) {
    ++counter;
    return 0;
  }
  counter = 0;
  if (index == 2) {
    // The last quad has finished: after the fade-in comes the pause, after the fade-out the cycle
    // is over. Reset puts state back to 0, so the next call begins a new cycle even if the caller
    // ignores E_FAIL.
    if (phase == 0) {
      state = 3;
      return 0;
    }
    Reset();
    return E_FAIL;
  }
  ++index;
  state = phase == 0 ? 0 : 1;
  return 0;
}

std::int32_t ClickWaitIndicator::Reset() {
  counter = 0;
  index = 0;
  state = 0;
  phase = 0;
  if (quads != nullptr) {
    for (int i = 0; i < 3; ++i) quads[i].StartAlphaFade(1, 1.0f, 0.0f);
  }
  return 0;
}

void ClickWaitIndicator::SetPosition(float x, float y) {
  // All three quads share one place; their atlas cells differ.
  for (int i = 0; i < 3; ++i) MoveTo(quads[i], x, y);
}

// --- MessageWindow ---------------------------------------------------------------

MessageWindow::MessageWindow()
    : holder(nullptr),
      frame(nullptr),
      buttonStrip(nullptr),
      indicator(nullptr),
      fadeType(0),
      defaultX(0),
      defaultY(0),
      defaultWidth(0),
      defaultHeight(0),
      previousTop(0),
      previousHeight(0),
      fullyShown(0),
      fadedOut(0),
      indicatorShown(0) {}

MessageWindow::~MessageWindow() {
  delete[] frame;
  delete indicator;
  if (holder != nullptr) holder->Release();
  delete holder;
  delete buttonStrip;
}

std::int32_t MessageWindow::Init(IDirect3DTexture9* texture, std::int32_t width, std::int32_t height, float x,
                                 float y) {
  defaultX = x;
  defaultY = y;
  defaultWidth = static_cast<float>(static_cast<std::uint32_t>(width));
  defaultHeight = static_cast<float>(static_cast<std::uint32_t>(height));
  if (holder != nullptr) holder->Release();
  delete holder;
  holder = new TextureHolder;
  holder->texture = texture;
  delete[] frame;
  frame = new Square2D[9];
  delete buttonStrip;
  buttonStrip = new ButtonStrip;
  buttonStrip->Create();
  delete indicator;
  indicator = new ClickWaitIndicator;
  indicator->Create();
  // Last, because SetRect places the slices, strip and sign only if they exist.
  SetRect(x, y, width, height, 0);
  return 0;
}

std::int32_t MessageWindow::SetRect(float x, float y, std::int32_t width, std::int32_t height, std::int32_t type) {
  float w = static_cast<float>(width);
  float h = static_cast<float>(height);
  // Uses x as passed, before its own fallback: with a default width of 800, x 100 and width 0 give
  // 700.
  if (w <= 0.0f) w = defaultWidth - x;
  if (h <= 0.0f) h = defaultHeight - y;
  const float left = x <= 0.0f ? defaultX : x;
  const float top = y <= 0.0f ? defaultY : y;

  struct Slice {
    float w, h, x, y, cellX, cellY, cellW;
  };
  // The corners keep their size and the rest stretches: 32 on the left and 64 on the right leave w
  // - 96 between them, and two 32 high rows leave h - 64. At w 800 the middle is 704 wide. Sizes
  // below 96 x 64 would make the stretched slices negative.
  const float right = left + w - 64.0f;
  const float bottom = top + h - 32.0f;
  const Slice slices[9] = {
      {32.0f, 32.0f, left, top, 0.0f, 0.0f, 32.0f},                               // top-left
      {64.0f, 32.0f, right, top, 64.0f, 0.0f, 64.0f},                             // top-right
      {32.0f, 32.0f, left, bottom, 0.0f, 64.0f, 32.0f},                           // bottom-left
      {64.0f, 32.0f, right, bottom, 64.0f, 64.0f, 64.0f},                         // bottom-right
      {32.0f, h - 64.0f, left, top + 32.0f, 0.0f, 32.0f, 32.0f},                  // left edge
      {64.0f, h - 64.0f, right, top + 32.0f, 64.0f, 32.0f, 64.0f},                // right edge
      {w - 96.0f, 32.0f, left + 32.0f, top, 32.0f, 0.0f, 32.0f},                  // top edge
      {w - 96.0f, 32.0f, left + 32.0f, bottom, 32.0f, 64.0f, 32.0f},              // bottom edge
      {w - 96.0f, h - 64.0f, left + 32.0f, top + 32.0f, 32.0f, 32.0f, 32.0f},     // centre
  };
  if (frame != nullptr) {
    for (int i = 0; i < 9; ++i) {
      const Slice& s = slices[i];
      frame[i].Square2D::SetRect(s.x, s.y, s.w, s.h);
      SetCell(frame[i], s.cellX, s.cellY, s.cellW, 32.0f);
    }
  }

  visible = type != 0 ? 1 : 0;
  position[0] = left;
  position[1] = top;
  size[0] = w;
  size[1] = h;
  // Clears both flags, so that Update follows the new showing from its start.
  fullyShown = 0;
  fadedOut = 0;

  if (indicator != nullptr) {
    indicator->Reset();
    indicator->SetPosition(left + w - 33.0f, top + h - 20.0f);
  }
  if (buttonStrip != nullptr) buttonStrip->SetPosition(left + w - 31.0f, top + 8.0f);

  if (type == 1 || type == 2) {
    const std::uint32_t frames = type == 1 ? 7 : 1;
    StartAlphaFade(frames, 0.0f, 1.0f);
    if (buttonStrip != nullptr) buttonStrip->StartFade(frames, 0.0f, 1.0f);
  }
  fadeType = type;
  return 0;
}

void MessageWindow::FadeIn() {
  StartAlphaFade(7, 0.0f, 1.0f);
  if (buttonStrip != nullptr) buttonStrip->StartFade(7, 0.0f, 1.0f);
}

std::int32_t MessageWindow::ResetAndFadeOut() {
  // Type 1 sets visible, which Draw requires. The fade-out is started after this call because
  // SetRect starts a fade-in of its own.
  SetRect(defaultX, previousTop, static_cast<std::int32_t>(defaultWidth), static_cast<std::int32_t>(previousHeight), 1);
  StartAlphaFade(15, 1.0f, 0.0f);
  return 0;
}

std::int32_t MessageWindow::Update() {
  // Both flags latch and are tested before Square2D::Update, on the alpha as the call finds it.
  // fadedOut needs fullyShown first, so the zero alpha at the start of a fade-in does not count as
  // faded out.
  if (fullyShown == 0 && colour[3] >= 1.0f) fullyShown = 1;
  if (fullyShown == 1 && fadedOut == 0 && colour[3] <= 0.0f) fadedOut = 1;
  Square2D::Update();
  if (frame != nullptr) {
    for (int i = 0; i < 9; ++i) {
      // Overwrites the slices' colour each frame, so a fade started on a slice itself would not
      // last.
      for (int c = 0; c < 4; ++c) frame[i].colour[c] = colour[c];
      frame[i].Update();
    }
  }
  if (buttonStrip != nullptr) {
    for (int n = 0; n < 3; ++n) buttonStrip->buttons[n].Update();
  }
  if (indicator != nullptr) {
    indicator->Update();
    for (int i = 0; i < 3; ++i) indicator->quads[i].Update();
  }
  return 0;
}

HRESULT MessageWindow::Draw() {
  if (visible != 1 || !(colour[3] > 0.0f)) return E_FAIL;
  IDirect3DDevice9* device = renderStateDevice;
  // Init creates the holder, strip and sign along with the frame, so this one test covers them
  // all.
  if (device == nullptr || frame == nullptr) return E_FAIL;
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
  for (int i = 0; i < 9; ++i) frame[i].DrawQuad(*holder);
  // Left clamped for whatever draws next.
  device->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
  // Only the drawing depends on indicatorShown; Update keeps the sign's cycle running while it is
  // hidden.
  if (indicatorShown == 1) {
    for (int i = 0; i < 3; ++i) indicator->quads[i].DrawQuad(*holder);
  }
  for (int n = 0; n < 3; ++n) buttonStrip->buttons[n].DrawQuad(*holder);
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  return 0;
}
