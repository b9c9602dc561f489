// The gallery: the 52 pictures the scenario unlocks, as a grid of thumbnails
// four wide and three high that scrolls by rows, with a NEW badge on pictures
// not viewed yet; an unlocked picture opens full screen in a viewer with its
// title caption (drawn by the scene manager), previous and next buttons, a
// button that plays the picture's voice clips and a close button. Escape hides
// the viewer's interface.
//
// Pictures: the gallery atlas (texture 0), the two thumbnail atlases
// (textures 1 and 2) and each item's picture, from the entries of
// core/content_sources.h. Atlas coordinates are pixels / 1024; a lit picture
// of a push button is the same rectangle 184 pixels to the right.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"

class Mask;
class Sprite;
class Square2D;
class TextureHolder;

inline constexpr int kGalleryPictureCount = 52;
inline constexpr int kGalleryVisibleCells = 12;  // 4 columns, 3 rows
inline constexpr int kGalleryClipsPerPicture = 3;

// The load requests the gallery waits for: the open item's picture and the
// voice clip playing next; -1 none.
extern std::int32_t galleryPictureRequest;
extern std::int32_t galleryVoiceRequest;

// Top-left pixel of each picture's 160x120 thumbnail: pictures 0..47 in the
// first thumbnail atlas (1024 pixels), 48..51 in the second (512 pixels).
extern const std::int16_t GalleryAtlasPositions[kGalleryPictureCount][2];
// Up to three voice clip ids per picture, 0 = none; every picture has a first.
extern const std::uint16_t GalleryVoiceTable[kGalleryPictureCount][kGalleryClipsPerPicture];

// How the viewer shows picture n: its size and position on screen and the
// width of the texture it comes in (texture coordinates u 0..width /
// textureWidth, v 0..height / 1024).
struct GalleryViewerGeometry {
  float width;
  float height;
  float x;
  float y;
  float textureWidth;
};
GalleryViewerGeometry GalleryViewerGeometryOf(std::int32_t picture);

// Returns the two request globals to -1 (tests).
void ResetGalleryGlobals();

class GalleryScreen {
 public:
  // Viewer states.
  static constexpr std::uint8_t kGrid = 0;
  static constexpr std::uint8_t kOpening = 1;    // the mask goes opaque over 60 frames
  static constexpr std::uint8_t kFadingIn = 2;   // the picture fades in; the caption is laid out
  static constexpr std::uint8_t kViewing = 3;
  static constexpr std::uint8_t kFadingOut = 4;  // the picture fades out over 60 frames
  static constexpr std::uint8_t kBlank = 5;      // 60 blank frames, then the grid fades in
  static constexpr std::uint8_t kSwitching = 6;  // to another picture in the next frame
  static constexpr std::uint8_t kLastRow = 10;   // scrollRow 0..10

  // The constructor values: pointers null, voiceIndex 255, the pressed
  // fields, loadState, hoverId, stateTimer and exitCounter -1, the rest 0.
  GalleryScreen() = default;
  // Deletes every quad, array and the viewer picture, and releases the three
  // textures.
  ~GalleryScreen();
  GalleryScreen(const GalleryScreen&) = delete;
  GalleryScreen& operator=(const GalleryScreen&) = delete;

  // The load step: makes the quads and queues the three atlases (all or
  // none) on its first call, then waits for them and lays the screen out.
  // 0 when done, E_FAIL while it waits.
  HRESULT Load();
  // One frame while the gallery runs. 0.
  HRESULT Update();
  HRESULT Draw();

  HRESULT HandleBackButton();
  HRESULT HandleScrollArrows();
  HRESULT HandleThumbnails();
  HRESULT HandleCloseButton();
  HRESULT HandleVoiceButton();
  HRESULT HandlePrevNext();
  HRESULT UpdateNewBadges();
  HRESULT UpdateThumbnails();
  HRESULT StartMaskFade();
  // Opens picture `item`: called every frame of states 1 and 6 once their
  // timer has counted 60, until the picture is in (state 2).
  HRESULT OpenPicture();
  // The voice sequence, every frame while voicePlaying is 1.
  HRESULT PlayVoices();

  Square2D* background = nullptr;
  Square2D* backButton = nullptr;
  Square2D* voiceButton = nullptr;
  Square2D* closeButton = nullptr;
  Square2D* viewerLabel = nullptr;
  Square2D* prevNextButtons = nullptr;  // [2]: previous, next
  Square2D* scrollArrows = nullptr;     // [2]: up, down
  Square2D* newBadges = nullptr;        // [12], by visible cell 4 * row + column
  Square2D* thumbnails = nullptr;       // [12]
  Square2D* frames = nullptr;           // [12]
  Square2D* pressIcon = nullptr;
  Mask* viewerBars = nullptr;           // [2]: black at alpha 0.5, top and bottom
  TextureHolder* textures = nullptr;    // [3]: the gallery atlas, thumbnail atlases 1 and 2
  Sprite* viewerPicture = nullptr;      // the open picture, kept until the next opening
  std::uint8_t state = kGrid;
  std::int32_t uiHidden = 0;  // 1 while Escape has hidden the viewer's interface
  std::uint8_t item = 0;      // the current picture 0..51
  std::int32_t backPressed = -1;
  std::int32_t voicePressed = -1;
  std::int32_t closePressed = -1;
  std::int32_t arrowPressed = -1;     // 0 up, 1 down
  std::int32_t prevNextPressed = -1;  // 0 previous, 1 next
  std::int32_t cellPressed = -1;      // the visible cell 0..11
  std::int32_t voicePlaying = 0;      // 1 while the voice sequence runs
  std::uint8_t voiceIndex = 255;      // the next clip 0..2
  std::uint8_t voiceGap = 0;          // frames waited between two clips
  std::uint8_t iconShown = 0;         // 1 while the press icon is drawn
  std::int16_t loadState = -1;        // the last atlas request; 99 once loaded
  // Hover ids: cells 0..11, up 12, down 13, back 15, previous 15, next 16,
  // voice 18, close 19.
  std::int16_t hoverId = -1;
  std::uint8_t sePending = 0;
  std::int32_t seIndex = 0;         // 0 action, 2 hover
  std::int16_t stateTimer = -1;     // frames counted in the current viewer step
  std::int16_t exitCounter = -1;    // frames since the back button was released
  std::uint8_t scrollRow = 0;       // first grid row shown; row r shows pictures 4r..4r+11

  std::uint8_t loadSlots[3] = {};  // the three atlas requests

  // A push button's normal picture in the atlas; its lit one lies 184
  // pixels to the right.
  struct ButtonCell {
    float left, top, width, height;
  };

 private:
  // The back, close and voice buttons: hover, press and release of one.
  // True in the update whose release on the button acts; only the left
  // `pressWidth` pixels take a press when it is not -1.
  bool StepPushButton(Square2D& button, const ButtonCell& cell, std::int32_t& pressed, std::int16_t id,
                      std::int32_t pressWidth);
  // Lays every quad out once the atlases are in.
  void LayOut();
  // The hover sound for control `id`, unless a sound is pending or it is the
  // control last hovered.
  void RequestHoverSound(std::int16_t id);
  void RequestActionSound();
  void ClearHover(std::int16_t first, std::int16_t last);
};
