// The game's message window and auto-mode bar, reachable by the boot step,
// which initialises them with their atlases. Each is made on first use and
// lives until DestroyGameTextObjects (the scene manager's teardown). Main
// thread only.
#pragma once

class AutoModeIcon;
class MessageWindow;

MessageWindow& GetGameMessageWindow();
AutoModeIcon& GetGameAutoModeIcon();
// Destroys both (each releases its atlas).
void DestroyGameTextObjects();
