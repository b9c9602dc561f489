/*
 * Serves polled keyboard and mouse state from the backend, gated by a process-wide focus flag and
 * a running count of focus losses. Acquire stores the current count in the device, and
 * GetDeviceState compares it with the live one, so a device learns of a loss without being
 * notified. After a loss the caller must acquire again before reads succeed.
 */
#include "platform/dinput8.h"

#include <atomic>
#include <cstring>

#include "platform/backend.h"
#include "platform/input_focus.h"

namespace {
std::atomic<bool> inputFocus{true};
std::atomic<std::uint32_t> inputFocusLosses{0};
}  // namespace

void SetInputFocus(bool focused) {
  // Only a change from focused to unfocused counts, so repeated calls with false add one loss, not
  // several.
  if (!focused && inputFocus.load()) inputFocusLosses.fetch_add(1);
  inputFocus.store(focused);
}

bool HasInputFocus() { return inputFocus.load(); }

std::uint32_t InputFocusLosses() { return inputFocusLosses.load(); }

void ResetInputFocus() {
  inputFocus.store(true);
  inputFocusLosses.store(0);
}

HRESULT IDirectInputDevice8A::SetDataFormat(InputDeviceKind format) { return format == kind_ ? S_OK : E_INVALIDARG; }

// Keyboard and mouse can only be shared and read while the window is in the
// foreground; any other level is refused and changes nothing.
HRESULT IDirectInputDevice8A::SetCooperativeLevel(HWND /*window*/, std::uint32_t flags) {
  return flags == (kCoopNonExclusive | kCoopForeground) ? S_OK : E_INVALIDARG;
}

HRESULT IDirectInputDevice8A::SetAxisModeRelative() { return kind_ == InputDeviceKind::Mouse ? S_OK : E_INVALIDARG; }

HRESULT IDirectInputDevice8A::Acquire() {
  if (!HasInputFocus()) return DIERR_OTHERAPPHASPRIO;
  // Acquiring again with no loss in between leaves lastX_ and lastY_ alone, so movement not yet
  // read is kept.
  if (acquired_ && focusLossesAtAcquire_ == InputFocusLosses()) return S_OK;
  acquired_ = true;
  focusLossesAtAcquire_ = InputFocusLosses();
  if (kind_ == InputDeviceKind::Mouse) {
    // Movement from before the acquire is not reported.
    const MouseSnapshot mouse = GetBackend().ReadMouse();
    lastX_ = mouse.x;
    lastY_ = mouse.y;
  }
  return S_OK;
}

HRESULT IDirectInputDevice8A::Unacquire() {
  acquired_ = false;
  return S_OK;
}

HRESULT IDirectInputDevice8A::GetDeviceState(std::uint32_t size, void* data) {
  const std::uint32_t expected = kind_ == InputDeviceKind::Keyboard ? 256u : sizeof(MouseState);
  if (data == nullptr || size != expected) return E_INVALIDARG;
  if (!acquired_) return DIERR_NOTACQUIRED;
  // Comparing counts rather than the current flag also catches focus that was lost and regained
  // between two reads.
  if (focusLossesAtAcquire_ != InputFocusLosses()) {
    acquired_ = false;
    return DIERR_INPUTLOST;
  }
  if (kind_ == InputDeviceKind::Keyboard) {
    GetBackend().ReadKeyboard(static_cast<std::uint8_t*>(data));
    return S_OK;
  }
  const MouseSnapshot mouse = GetBackend().ReadMouse();
  MouseState state;
  // With lastX_ at 100 and the pointer at 130 this gives 30; a second read without movement gives
  // 0.
  state.x = mouse.x - lastX_;
  state.y = mouse.y - lastY_;
  state.z = mouse.wheel;
  state.buttons[0] = mouse.left ? 0x80 : 0;
  state.buttons[1] = mouse.right ? 0x80 : 0;
  lastX_ = mouse.x;
  lastY_ = mouse.y;
  std::memcpy(data, &state, sizeof state);
  return S_OK;
}

std::uint32_t IDirectInputDevice8A::Release() {
  // There is no reference count: the first Release destroys the device, whose pointer is then
  // invalid.
  delete this;
  return 0;
}

HRESULT IDirectInput8A::CreateDevice(InputDeviceKind kind, IDirectInputDevice8A** device) {
  if (device == nullptr) return E_INVALIDARG;
  *device = new IDirectInputDevice8A(kind);
  return S_OK;
}

std::uint32_t IDirectInput8A::Release() {
  delete this;
  return 0;
}

HRESULT DirectInput8Create(HINSTANCE /*instance*/, std::uint32_t /*version*/, IDirectInput8A** input) {
  if (input == nullptr) return E_INVALIDARG;
  *input = new IDirectInput8A();
  return S_OK;
}

// Needs no device or focus; x and y must not be null.
void GetCursorClientPos(HWND /*window*/, std::int32_t* x, std::int32_t* y) {
  const PointerPosition pointer = GetBackend().ReadPointer();
  *x = pointer.x;
  *y = pointer.y;
}
