// The two sets of stream drivers all sound goes through: MenuSound for the
// system screens (title and music-room tracks, gallery voices, the four menu
// sounds held open from the boot on) and GameSound for the script's music and
// clips, with the settings' levels applied. Each set keeps its own copy of
// every stream it plays, so the loader's buffer can go as soon as a sound
// has started. All operations run on the main thread.
#pragma once

#include <cstdint>

#include "platform/platform_types.h"
#include "sound/vorbis_driver.h"

// Loop-start sample of music ids 0..12; any other id plays once.
inline constexpr std::uint32_t kBgmLoopTableSize = 13;
extern const std::uint32_t BgmLoopTable[kBgmLoopTableSize];

// floor(volume / 10) * level / 100: volume a stored byte (0..255), level a
// settings level (0..10). LevelVolume(75, 8) = 0.56.
float LevelVolume(std::int32_t volume, std::int32_t level);

// The two stop forms. EndStreamAndJoin ends a playing stream at its next fill
// (loop mode 0, no end wait); RequestStopAndJoin ends the thread in any
// state. Both wait for the decoding thread to close the driver; a driver
// without one is only marked.
void EndStreamAndJoin(VorbisDriver& driver);
void RequestStopAndJoin(VorbisDriver& driver);

class MenuSound {
 public:
  static constexpr int kSeCount = 4;
  // Menu sound n is entry kFirstSeEntry + n of the first archive.
  static constexpr int kFirstSeEntry = 18;

  MenuSound();
  MenuSound(const MenuSound&) = delete;
  MenuSound& operator=(const MenuSound&) = delete;

  // Boot step, called once per idle pass until it returns 0: queues the four
  // menu sounds, then holds each open ready for PlaySe.
  HRESULT PreloadSe();
  // Opens menu sound n on a copy of data and holds it at its top.
  void HoldSe(std::int32_t n, const std::uint8_t* data, std::uint32_t size);
  // Restarts menu sound n (0..3) from its top; E_FAIL for any other n.
  HRESULT PlaySe(std::int32_t n);
  // volume is a percentage: the fade-in goes to volume / 100 over ms.
  HRESULT PlayBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                  std::int32_t ms);
  // Fades the current music out over ms and fades music id in on the other
  // driver, which becomes the current one; the id (the stage's music, the
  // caller's to give) picks the loop point as for PlayBgm.
  HRESULT CrossfadeBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                       std::int32_t ms);
  // Fades the current music to LevelVolume(volume, bgmLevel); the stream goes on.
  HRESULT FadeBgm(std::int32_t volume, std::int32_t ms, std::int32_t fadeOut);
  HRESULT PlayVoice(const std::uint8_t* data, std::uint32_t size);
  HRESULT StopMusic();
  // Joins every decoding thread, then deletes the drivers and the copies.
  HRESULT Shutdown();

  VorbisDriver* bgmDrivers = nullptr;  // [2], one current, the other for a cross-fade
  VorbisDriver* voiceDriver = nullptr;
  VorbisDriver* seDrivers = nullptr;   // [kSeCount]
  std::uint8_t* seData[kSeCount] = {};
  std::uint8_t* bgmData[2] = {};
  std::uint8_t* voiceData = nullptr;
  std::uint8_t bgmVolume[2] = {};
  std::uint8_t voiceVolume = 0;
  std::int32_t currentBgm = 0;
  std::int32_t preloadState = -1;
  std::uint8_t preloadSlots[kSeCount] = {};
};

class GameSound {
 public:
  static constexpr int kSeCount = 4;

  GameSound();
  GameSound(const GameSound&) = delete;
  GameSound& operator=(const GameSound&) = delete;

  // volume is 0..100; the fade-in goes to LevelVolume(volume, bgmLevel).
  HRESULT PlayBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                  std::int32_t ms);
  // As MenuSound::CrossfadeBgm, the new track fading in to LevelVolume(volume, bgmLevel).
  HRESULT CrossfadeBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                       std::int32_t ms);
  HRESULT FadeBgm(std::int32_t volume, std::int32_t ms, std::int32_t fadeOut);
  // The first effect driver that is not playing takes the clip; with all four
  // busy the clip is dropped.
  HRESULT PlaySe(const std::uint8_t* data, std::uint32_t size);
  HRESULT StopAllSe();
  HRESULT StopAll();
  HRESULT ApplyVolumeLevels();
  HRESULT Shutdown();

  VorbisDriver* bgmDrivers = nullptr;  // [2]
  VorbisDriver* seDrivers = nullptr;   // [kSeCount]
  std::uint8_t* bgmData[2] = {};
  std::uint8_t* seData[kSeCount] = {};
  std::uint8_t bgmVolume[2] = {};
  std::uint8_t seVolume[kSeCount] = {};
  std::int32_t currentBgm = 0;
};

// The one instance of each set, made on first use and never destroyed: the
// application calls Shutdown.
MenuSound& GetMenuSound();
GameSound& GetGameSound();
