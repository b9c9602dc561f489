// The music room: 25 tracks in two columns, each with an icon and its title
// (captions of the scenario scene, laid out, coloured and drawn by it); a
// release on a track plays it on the menu sound set, a play/stop button stops
// and restarts the selected track, and a back button returns to the title.
//
// Layout, screen pixels (the atlas is 1024x1024, UV = pixels / 1024): back
// button 184x36 at (603, 32), atlas (0, 600), lit (184, 600); press icon
// 36x36 at (603, 32), atlas (368, 600); play/stop button 64x64 at (368, 72),
// atlas columns x 800 normal, 864 lit, 928 pressed, row y 0 the picture while
// a track plays, y 64 while none plays; track icon t 36x36 at (42, 142 + 32t)
// for t 0..12 and (402, 142 + 32(t - 13)) for 13..24, atlas row y 600 with
// x 368 selected or playing, 404 normal, 440 lit; each track's hit rectangle,
// where its title stands, 256x32 at (72 | 432, 148 + 32 row).
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

class Square2D;
class TextureHolder;

inline constexpr int kMusicTrackCount = 25;

// The load slot of the track to start; -1 none.
extern std::int16_t musicTrackSlot;
// The music id of each track (given to MenuSound::PlayBgm, which loops ids
// with a loop point) and its volume in percent.
extern const std::int8_t MusicTrackIds[kMusicTrackCount];
extern const std::int8_t MusicTrackVolumes[kMusicTrackCount];

// Returns musicTrackSlot to -1 (tests).
void ResetMusicRoomGlobals();

class MusicRoomScreen {
 public:
  static constexpr std::int16_t kBackButtonId = 25;  // hover id of the back button
  static constexpr std::int16_t kExitFrames = 60;

  // Pointers null; the pressed, hover, selection, load and exit fields -1,
  // the flags and the sound request 0.
  MusicRoomScreen() = default;
  // Deletes the quads and the atlas holder with its texture.
  ~MusicRoomScreen();
  MusicRoomScreen(const MusicRoomScreen&) = delete;
  MusicRoomScreen& operator=(const MusicRoomScreen&) = delete;

  // The load step: makes the quads and queues the atlas on its first call,
  // then waits for it and lays the screen out. 0 when done, E_FAIL while it
  // waits.
  HRESULT Load();
  // Input, the track start, the menu sound and the exit. 0.
  HRESULT Update();
  HRESULT HandleBackButton();
  HRESULT HandlePlayButton();
  HRESULT HandleTrackList();
  // Queues the stream of `track` while musicTrackSlot is -1, and plays it
  // once its bytes are in. 0.
  HRESULT StartTrack(std::int32_t track);
  HRESULT Draw();

  Square2D* background = nullptr;
  Square2D* backButton = nullptr;
  Square2D* playButton = nullptr;
  Square2D* trackIcons = nullptr;  // [kMusicTrackCount]
  Square2D* pressIcon = nullptr;
  TextureHolder* texture = nullptr;  // the atlas
  std::int32_t backPressed = -1;     // 1 pressed
  std::int32_t playPressed = -1;     // 1 pressed
  std::int32_t pressedTrack = -1;    // the track of the running press, else the selection
  std::int32_t hoverTrack = -1;      // the track under the pointer
  std::int32_t previousTrack = -1;   // pressedTrack before the running press
  std::int32_t trackPressActive = 0;  // 1 while a press on a track runs
  std::int16_t selectedTrack = -1;
  std::int32_t startPending = 0;  // 1 when the selected track is to be started
  std::int16_t loadState = -1;    // the atlas request; 99 once loaded
  std::int32_t playing = 0;       // 1 while the screen shows the selected track as playing
  float trackRects[kMusicTrackCount][4] = {};  // width, height, x, y
  std::int16_t exitCounter = -1;  // frames since the back button was released
  std::int16_t hoverId = -1;      // tracks 0..24, the back button 25
  std::uint8_t sePending = 0;
  std::int32_t seIndex = 0;  // 0 action, 2 hover

  std::uint8_t loadSlots[1] = {};  // the atlas request

 private:
  // The play/stop button's picture: column 0 normal, 1 lit, 2 pressed; the
  // row of a playing track or of none.
  void ShowPlayButton(int column, bool trackPlays);
  // Track icon t's cell: 0 selected or playing, 1 normal, 2 lit.
  void ShowIcon(int t, int cell);
  void RequestHoverSound(std::int16_t id);
};
