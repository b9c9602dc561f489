/*
 * Plays the tracks of a two-column list: a click on a row selects and starts it, a play/stop
 * button appears once a track is selected, and the back button fades out to the title. The
 * handlers do not start a stream themselves; they set startPending, and from the next update
 * StartTrack runs in their place until the stream is loaded and handed to the sound set. Button
 * and icon pictures are cells of one atlas, and the play button's current cell is read back as
 * state. Releasing the back button on itself freezes the controls while exitCounter runs.
 */
#include "screens/music_room_screen.h"

#include "core/content_sources.h"
#include "core/graphics_device.h"
#include "core/load_batch.h"
#include "core/mouse_input.h"
#include "core/scene_state.h"
#include "drawables/mask.h"
#include "drawables/square2d.h"
#include "drawables/texture_holder.h"
#include "platform/direct3d9.h"
#include "screens/menu_sound_request.h"
#include "screens/screen_controls.h"
#include "sound/sound_sets.h"

std::int16_t musicTrackSlot = -1;

const std::int8_t MusicTrackIds[kMusicTrackCount] = {26, 17, 3,  6,  9,  27, 43, 10, 38, 34, 28, 29, 16,
                                                     12, 21, 37, 14, 35, 32, 19, 22, 15, 56, 58, 59};
// Parallel to MusicTrackIds and indexed by track like musicTrackSources, so a change in the list
// order has to be made in all three.
const std::int8_t MusicTrackVolumes[kMusicTrackCount] = {100, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80,
                                                         80,  80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80};

void ResetMusicRoomGlobals() { musicTrackSlot = -1; }

namespace {

constexpr float kAtlas = 1024.0f;
constexpr int kColumnLength = 13;  // tracks 0..12 in the left column
constexpr std::int32_t kFadeInMs = 1;

bool Down(std::int32_t state) { return state == ButtonPressed || state == ButtonHeld; }

void ShowCell(Square2D& quad, float left, float top, float width, float height) {
  quad.SetTexU(left / kAtlas, (left + width) / kAtlas);
  quad.SetTexV(top / kAtlas, (top + height) / kAtlas);
}

float TrackColumnX(int t, float left, float right) { return t < kColumnLength ? left : right; }
// Track 15 is row 2 of the right column, which puts its icon at y 142 + 64 = 206.
float TrackRow(int t) { return static_cast<float>(t < kColumnLength ? t : t - kColumnLength); }

// The play/stop button's row: y 0 while a track plays, y 64 while none does.
bool ShowsPlayingRow(const Square2D& button) { return button.vTop < 32.0f / kAtlas; }
// The inverse of ShowPlayButton's column: a left edge at pixel 928 gives (928 - 800) / 64 = 2.
// Adding 0.5 rounds to the nearest column, since the cast would cut a float just under 2 down to
// 1.
int ColumnOf(const Square2D& button) { return static_cast<int>((button.uLeft * kAtlas - 800.0f) / 64.0f + 0.5f); }

// The rectangle is width, height, x, y, and both edges count as inside. Rows are 32 high and 32
// apart, so y 180 lies in both track 0 and track 1; HandleTrackList takes the first match.
bool PointerInTrack(const float rect[4]) {
  const MouseInput& mouse = GetMouseInput();
  const auto w = static_cast<std::int32_t>(rect[0]);
  const auto h = static_cast<std::int32_t>(rect[1]);
  const auto x = static_cast<std::int32_t>(rect[2]);
  const auto y = static_cast<std::int32_t>(rect[3]);
  return x <= mouse.x && mouse.x <= x + w && y <= mouse.y && mouse.y <= y + h;
}

}  // namespace

MusicRoomScreen::~MusicRoomScreen() {
  DeleteQuad(background);
  DeleteQuad(backButton);
  DeleteQuad(playButton);
  DeleteQuad(pressIcon);
  delete[] trackIcons;
  trackIcons = nullptr;
  if (texture != nullptr) {
    texture->Release();
    delete texture;
    texture = nullptr;
  }
}

// Columns 0, 1 and 2 are the normal, hovered and pressed pictures; the row tells playing from
// stopped.
void MusicRoomScreen::ShowPlayButton(int column, bool trackPlays) {
  ShowCell(*playButton, 800.0f + 64.0f * static_cast<float>(column), trackPlays ? 0.0f : 64.0f, 64, 64);
}

// Cell 0 marks the pressed or playing track, 1 is the plain icon and 2 the hovered one.
void MusicRoomScreen::ShowIcon(int t, int cell) {
  ShowCell(trackIcons[t], 368.0f + 36.0f * static_cast<float>(cell), 600, 36, 36);
}

// hoverId changes only when the request is taken, so a hover met while another sound is pending is
// tried again in the next update.
void MusicRoomScreen::RequestHoverSound(std::int16_t id) {
  if (sePending != 0 || hoverId == id) return;
  sePending = 1;
  seIndex = kMenuSoundHover;
  hoverId = id;
}

HRESULT MusicRoomScreen::Load() {
  if (loadState == kLoadStateDone) return S_OK;
  if (background == nullptr) {
    background = new Square2D;
    backButton = new Square2D;
    playButton = new Square2D;
    texture = new TextureHolder;
    pressIcon = new Square2D;
    trackIcons = new Square2D[kMusicTrackCount];
  }
  const ContentEntry atlas = contentSources[SourceMusicRoomAtlas];
  const LoadEntry entries[1] = {{atlas.archive, atlas.entry}};
  const HRESULT loaded = StepLoadBatch(
      GetLoadQueue(), loadState, loadSlots, entries,
      [this](int, LoadRequest& request) { texture->texture = request.textures[0]; }, LoadHandOver::KeepTextures);
  if (loaded != S_OK) return E_FAIL;

  background->SetRect(0, 0, 800, 600);
  ShowCell(*background, 0, 0, 800, 600);
  backButton->SetRect(603, 32, 184, 36);
  ShowCell(*backButton, 0, 600, 184, 36);
  pressIcon->SetRect(603, 32, 36, 36);
  ShowCell(*pressIcon, 368, 600, 36, 36);
  playButton->SetRect(368, 72, 64, 64);
  ShowPlayButton(0, false);
  for (int t = 0; t < kMusicTrackCount; ++t) {
    trackIcons[t].SetRect(TrackColumnX(t, 42, 402), 142.0f + 32.0f * TrackRow(t), 36, 36);
    ShowIcon(t, 1);
    trackIcons[t].Update();
    // The clickable area starts 30 pixels right of the icon's left edge: track 14 takes x 432 to
    // 688 and y 180 to 212.
    const float rect[4] = {256.0f, 32.0f, TrackColumnX(t, 72, 432), 148.0f + 32.0f * TrackRow(t)};
    for (int k = 0; k < 4; ++k) trackRects[t][k] = rect[k];
  }
  for (Square2D* quad : {background, backButton, pressIcon, playButton}) quad->Update();
  return S_OK;
}

HRESULT MusicRoomScreen::Update() {
  if (background == nullptr) return S_OK;
  if (exitCounter == -1) {
    if (startPending == 0) {
      HandleBackButton();
      if (selectedTrack != -1) HandlePlayButton();
      // Asked again because the play button may just have requested a start.
      if (startPending == 0) HandleTrackList();
      // A track that ended by itself has closed its driver: none plays now.
      const MenuSound& sound = GetMenuSound();
      // startPending is tested once more because a release in this very update sets playing to 1
      // before StartTrack has opened a driver, which would look like a track that has ended.
      if (selectedTrack != -1 && startPending == 0 && playing == 1 && sound.bgmDrivers != nullptr &&
          !sound.bgmDrivers[sound.currentBgm].HasDecodeThread()) {
        ShowPlayButton(ColumnOf(*playButton), false);
        ShowIcon(selectedTrack, 1);
        playing = 0;
      }
    } else {
      // Runs once per update until it clears startPending; the back button, play button and list
      // take no input meanwhile.
      StartTrack(selectedTrack);
    }
  }
  playButton->Update();
  backButton->Update();
  for (int t = 0; t < kMusicTrackCount; ++t) trackIcons[t].Update();
  PlayRequestedMenuSound(GetMenuSound(), sePending, seIndex);
  // The update that takes the release already counts 1. The scene changes in the update after the
  // count reaches kExitFrames, and the music is stopped only then, so it plays on through the
  // fade.
  if (exitCounter != -1) {
    if (exitCounter < kExitFrames) {
      ++exitCounter;
    } else {
      GetMenuSound().StopMusic();
      currentScene = SceneEnterTitle;
    }
  }
  return S_OK;
}

HRESULT MusicRoomScreen::HandleBackButton() {
  const std::int32_t left = GetMouseInput().leftButton;
  const bool on = IsPointerOn(*backButton, GetMouseInput().x, GetMouseInput().y);
  if (backPressed == 1) {
    if (Down(left)) return S_OK;
    if (on) {
      // The button stays pressed, so its icon stays drawn through the fade.
      exitCounter = 0;
      fadeMask.StartAlphaFade(kExitFrames, 0.0f, 1.0f);
      sePending = 1;
      seIndex = kMenuSoundAction;
    } else {
      backPressed = -1;
      ShowCell(*backButton, 0, 600, 184, 36);
    }
    return S_OK;
  }
  if (!on) {
    ShowCell(*backButton, 0, 600, 184, 36);
    // Forgetting the hover lets the sound play again when the pointer returns.
    if (hoverId == kBackButtonId) hoverId = -1;
  } else if (left == ButtonPressed) {
    backPressed = 1;
  } else if (left != ButtonHeld) {
    ShowCell(*backButton, 184, 600, 184, 36);
    RequestHoverSound(kBackButtonId);
  }
  return S_OK;
}

HRESULT MusicRoomScreen::HandlePlayButton() {
  const std::int32_t left = GetMouseInput().leftButton;
  const bool on = IsPointerOn(*playButton, GetMouseInput().x, GetMouseInput().y);
  if (playPressed == 1) {
    if (Down(left)) return S_OK;
    if (on) {
      if (playing == 0) {
        playing = 1;
        startPending = 1;
      } else {
        playing = 0;
        GetMenuSound().StopMusic();
      }
    } else {
      // Released outside: undoes the swap made at the press and goes back to the pictures of the
      // unchanged state.
      ShowPlayButton(0, playing == 1);
      ShowIcon(selectedTrack, playing == 1 ? 0 : 1);
    }
    playPressed = -1;
    return S_OK;
  }
  if (!on) {
    // Only the column changes; the row is read back from the button so that its playing or stopped
    // picture survives.
    ShowPlayButton(0, ShowsPlayingRow(*playButton));
  } else if (left == ButtonPressed) {
    // Pressed: the pictures of the state the release will bring.
    playPressed = 1;
    ShowPlayButton(2, playing == 0);
    ShowIcon(selectedTrack, playing == 0 ? 0 : 1);
  } else if (left != ButtonHeld) {
    ShowPlayButton(1, ShowsPlayingRow(*playButton));
  }
  return S_OK;
}

HRESULT MusicRoomScreen::HandleTrackList() {
  const std::int32_t left = GetMouseInput().leftButton;
  if (trackPressActive == 1) {
    if (Down(left)) return S_OK;
    if (PointerInTrack(trackRects[pressedTrack])) {
      selectedTrack = static_cast<std::int16_t>(pressedTrack);
      startPending = 1;
      if (playing == 0) {
        playing = 1;
        ShowPlayButton(ColumnOf(*playButton), true);
      }
    } else {
      // A cancelled press gives back the earlier pressedTrack and the mark on the playing track,
      // which the press had removed.
      pressedTrack = previousTrack;
      if (selectedTrack != -1 && playing == 1) ShowIcon(selectedTrack, 0);
    }
    trackPressActive = 0;
    return S_OK;
  }
  bool found = false;
  for (int t = 0; t < kMusicTrackCount; ++t) {
    // The selected track takes neither hover nor press.
    if (t == selectedTrack) continue;
    if (found || !PointerInTrack(trackRects[t])) {
      ShowIcon(t, 1);
      continue;
    }
    found = true;
    if (left == ButtonPressed) {
      if (pressedTrack != -1) previousTrack = pressedTrack;
      if (selectedTrack != -1) ShowIcon(selectedTrack, 1);
      pressedTrack = t;
      trackPressActive = 1;
      ShowIcon(t, 0);
    } else if (left != ButtonHeld) {
      hoverTrack = t;
      ShowIcon(t, 2);
      RequestHoverSound(static_cast<std::int16_t>(t));
    }
  }
  if (!found) {
    hoverTrack = -1;
    // The back button's id is left alone: HandleBackButton ran earlier in this update, and
    // clearing its id would let the hover sound be requested again every update.
    if (hoverId != kBackButtonId) hoverId = -1;
  }
  return S_OK;
}

HRESULT MusicRoomScreen::StartTrack(std::int32_t track) {
  if (track < 0 || track >= kMusicTrackCount) {
    // Without this the flag would stay set and Update would ignore the controls from then on.
    startPending = 0;
    return S_OK;
  }
  const ContentEntry source = musicTrackSources[track];
  if (source.archive == 0) {
    // No stream holds the track: nothing plays.
    startPending = 0;
    return S_OK;
  }
  const HRESULT started = StepLoadEntry(
      GetLoadQueue(), musicTrackSlot, LoadEntry{source.archive, source.entry},
      [track](LoadRequest& request) {
        // The set ends the music that plays, the title's too; the track fades
        // in to its own volume, without the music level.
        GetMenuSound().PlayBgm(MusicTrackIds[track], request.data, request.size, MusicTrackVolumes[track], kFadeInMs);
      },
      LoadHandOver::KeepNothing);
  if (started == S_OK) startPending = 0;
  return S_OK;
}

HRESULT MusicRoomScreen::Draw() {
  if (background == nullptr || texture == nullptr) return S_OK;
  IDirect3DDevice9* device = renderStateDevice;
  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
  background->DrawQuad(*texture);
  // With no track selected there is nothing to play or stop; Update skips the button's handler on
  // the same condition.
  if (selectedTrack != -1) playButton->DrawQuad(*texture);
  backButton->DrawQuad(*texture);
  for (int t = 0; t < kMusicTrackCount; ++t) trackIcons[t].DrawQuad(*texture);
  if (backPressed == 1) pressIcon->DrawQuad(*texture);
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  return S_OK;
}
