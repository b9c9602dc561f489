// The settings screen: the music and sound-effect levels on two sliders, the
// three text options in two groups (four option cells, two mode rows), the
// defaults button, the button that opens the sample-text popup and the close
// button. The screen writes the settings globals (core/save_data.h) directly;
// the game's sound hears new levels when the popup opens and when the screen
// closes. The popup itself and the caption lines under the controls belong to
// the scenario scene (ScenarioScene::UpdateConfigPreview and its kin), which
// the scene manager steps after this screen in every frame.
//
// Controls act on release; a press arms a control and shows the press icon
// at its top-left corner (at the text label's for the text groups, at the
// slider label's for a knob). Main thread only.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

class Square2D;
class TextureHolder;

class ConfigScreen {
 public:
  // Volume levels run from 0 to 10.
  static constexpr int kLevelCount = 11;

  ConfigScreen() = default;
  // Deletes every quad and releases and deletes the atlas.
  ~ConfigScreen();
  ConfigScreen(const ConfigScreen&) = delete;
  ConfigScreen& operator=(const ConfigScreen&) = delete;

  // Once per frame of the load phase: queues the settings atlas on the first
  // call, waits for it, then lays every control out from the settings. 0
  // once done (loadState 99), E_FAIL while it waits.
  HRESULT Load();
  // One frame: the controls (unless the screen is closing or the popup
  // runs), the popup panel's fade-out after the sample, the quads, the one
  // menu sound of the frame and the exit. 0.
  HRESULT Update();
  // The background, then every control over it. 0.
  HRESULT Draw();

  // The handlers Update calls, in its order.
  void HandleDefaultsButton();
  void HandlePopupButton();
  void HandleCloseButton();
  void HandleVolumeSliders();
  void HandleTextOptionGroup();
  void HandleTextModeGroup();

  // The option 1..4 the settings stand for, and the option cell it lights.
  static std::int32_t CurrentOption();
  static std::int32_t CurrentCell();

  // --- fields ---
  Square2D* background = nullptr;
  Square2D* volumeKnobs = nullptr;  // [2]: 0 SE, 1 BGM
  Square2D* closeButton = nullptr;
  Square2D* defaultsButton = nullptr;
  Square2D* popupButton = nullptr;
  Square2D* optionRows = nullptr;  // [2]
  Square2D* popupPanel = nullptr;
  Square2D* modeRows = nullptr;  // [2]
  Square2D* bgmLabel = nullptr;
  Square2D* seLabel = nullptr;
  Square2D* textLabel = nullptr;
  Square2D* levelScale = nullptr;
  Square2D* pressIcon = nullptr;
  std::int32_t closePressed = -1;  // -1 idle, 1 pressed
  std::int32_t defaultsPressed = -1;
  std::int32_t popupPressed = -1;
  std::int32_t optionState = -1;  // -1 idle, -2 a cell hovered, 0..3 the cell pressed
  std::int32_t dragSlider = -1;   // -1 none, 0 the SE knob, 1 the BGM knob
  std::int32_t modeState = -1;    // -1 idle, -2 a row hovered, 0..1 the row pressed
  // The option whose captions show; stored positive when it changes and
  // negated at the start of the next update, so that it is positive in the
  // one frame in which the captions are laid out again.
  std::int32_t previewOption = 0;
  std::int16_t panelCounter = 0;  // frames of the popup panel's fade-out
  std::int32_t iconShown = 0;
  std::int16_t loadState = -1;    // the atlas request: -1 none, the slot while waiting, 99 loaded
  std::int16_t hoverId = -1;      // the control last hovered
  std::uint8_t sePending = 0;     // a menu sound is requested this frame
  std::int32_t seIndex = 0;       // 0 an action, 2 a hover
  float optionCells[4][4] = {};   // hit rectangles of the option cells: w, h, x, y
  TextureHolder* texture = nullptr;
  std::int32_t exitCounter = -1;  // -1 running, else frames since the close
  float bgmKnobPositions[kLevelCount][2] = {};
  float seKnobPositions[kLevelCount][2] = {};

  // The loader slot of the atlas request while it loads.
  std::uint8_t loadSlot[1] = {};

 private:
  // A hover sound for control `id`, unless one is pending or it is the
  // control last hovered.
  void RequestHover(std::int16_t id);
  void RequestAction();
  // The press icon at the top-left corner of `quad`, shown.
  void ShowPressIcon(const Square2D& quad);
  // Both option rows without a lit cell, then cell `cell` lit in its row.
  void LightOptionCell(std::int32_t cell);
  // The option shown becomes `option` when it is not already.
  void ShowOption(std::int32_t option);
  // A knob at its position for `level`, clamped to 0..10.
  void PlaceKnob(int knob, std::int32_t level);
  void LayOut();
};
