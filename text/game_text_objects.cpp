/*
 * Creates the message window and the auto-mode bar when first asked for, and destroys both
 * together.
 */
#include "text/game_text_objects.h"

#include "text/auto_mode_icon.h"
#include "text/message_window.h"

namespace {
MessageWindow* gameMessageWindow = nullptr;
AutoModeIcon* gameAutoModeIcon = nullptr;
}  // namespace

MessageWindow& GetGameMessageWindow() {
  if (gameMessageWindow == nullptr) gameMessageWindow = new MessageWindow;
  return *gameMessageWindow;
}

AutoModeIcon& GetGameAutoModeIcon() {
  if (gameAutoModeIcon == nullptr) gameAutoModeIcon = new AutoModeIcon;
  return *gameAutoModeIcon;
}

void DestroyGameTextObjects() {
  delete gameMessageWindow;
  // Nulled so that a later Get call makes a new object instead of returning a deleted one.
  gameMessageWindow = nullptr;
  delete gameAutoModeIcon;
  gameAutoModeIcon = nullptr;
}
