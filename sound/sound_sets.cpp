#include "sound/sound_sets.h"

#include <cstring>

#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/save_data.h"
#include "platform/system.h"

const std::uint32_t BgmLoopTable[kBgmLoopTableSize] = {
    0, 397312, 251828, 321536, 416831, 0, 389550, 275370, 164352, 400896, 1269944, 336896, 0,
};

namespace {

std::int32_t BgmLevel() { return bgmLevel; }
std::int32_t SeLevel() { return seLevel; }

std::uint8_t* CopyStream(const std::uint8_t* data, std::uint32_t size) {
  if (data == nullptr || size == 0) return nullptr;
  auto* copy = new std::uint8_t[size];
  std::memcpy(copy, data, size);
  return copy;
}

void FreeCopy(std::uint8_t*& copy) {
  delete[] copy;
  copy = nullptr;
}

// Before a driver takes a new stream: a playing one is ended at its next
// fill, a paused or held one is asked to stop; either way its thread is
// joined, so the old copy is no longer read when it is freed.
void EndBeforeReopen(VorbisDriver& driver) {
  if (driver.IsPlaying() != 0) {
    EndStreamAndJoin(driver);
  } else {
    RequestStopAndJoin(driver);
  }
}

// Opens a music stream on driver: played before its loop mode is set, the
// loop point from BgmLoopTable for ids 0..12.
void StartMusic(VorbisDriver& driver, std::int32_t id, const std::uint8_t* copy, std::uint32_t size) {
  driver.OpenMemory(copy, 0, size);
  driver.Play();
  if (static_cast<std::uint32_t>(id) < kBgmLoopTableSize) {
    driver.SetLoopMode(1);
    driver.SetLoopStart(BgmLoopTable[id]);
  } else {
    driver.SetLoopMode(0);
  }
}

// Ends what driver plays, frees its old copy and starts music id on a fresh
// copy of data; the caller fades it in. volume is kept in volumeSlot.
void ReopenMusic(VorbisDriver& driver, std::uint8_t*& copy, std::uint8_t& volumeSlot, std::int32_t id,
                 const std::uint8_t* data, std::uint32_t size, std::int32_t volume) {
  EndBeforeReopen(driver);
  FreeCopy(copy);
  volumeSlot = static_cast<std::uint8_t>(volume);
  copy = CopyStream(data, size);
  StartMusic(driver, id, copy, size);
}

// Keeps volume in volumeSlot and fades driver from where it stands to
// LevelVolume(volume, bgmLevel) over ms; the stream goes on.
void FadeMusicTo(VorbisDriver& driver, std::uint8_t& volumeSlot, std::int32_t volume, std::int32_t ms) {
  volumeSlot = static_cast<std::uint8_t>(volume);
  driver.Fade(driver.GetVolume(), LevelVolume(volumeSlot, BgmLevel()), ms);
}

}  // namespace

float LevelVolume(std::int32_t volume, std::int32_t level) {
  return static_cast<float>((volume / 10) * level) / 100.0f;
}

void EndStreamAndJoin(VorbisDriver& driver) {
  driver.loopMode.store(0);
  driver.endWait.store(0);
  driver.startTime.store(timeGetTime());
  if (driver.decodeThread) {
    driver.decodeThread->Join();
    driver.decodeThread.reset();
  }
}

void RequestStopAndJoin(VorbisDriver& driver) {
  driver.endWait.store(0);
  driver.startTime.store(timeGetTime());
  driver.driverState.store(DriverStopRequested, std::memory_order_release);
  if (driver.decodeThread) {
    driver.decodeThread->Join();
    driver.decodeThread.reset();
  }
}

namespace {

// Stops and joins driver, frees its old copy and plays a fresh copy of data
// from its top.
void PlayClip(VorbisDriver& driver, std::uint8_t*& copy, const std::uint8_t* data, std::uint32_t size) {
  RequestStopAndJoin(driver);
  FreeCopy(copy);
  copy = CopyStream(data, size);
  driver.OpenMemory(copy, 0, size);
  driver.Play();
}

}  // namespace

// --- MenuSound ----------------------------------------------------------------------

MenuSound::MenuSound()
    : bgmDrivers(new VorbisDriver[2]), voiceDriver(new VorbisDriver), seDrivers(new VorbisDriver[kSeCount]) {}

// A set that has been shut down is made anew on its next use (a program
// that builds a second application object after the first).
MenuSound& GetMenuSound() {
  static MenuSound* instance = nullptr;
  if (instance == nullptr || instance->seDrivers == nullptr) {
    delete instance;
    instance = new MenuSound;
  }
  return *instance;
}

HRESULT MenuSound::PreloadSe() {
  // All four or none: a refused queue asks again on the next pass.
  static constexpr LoadEntry kSeEntries[kSeCount] = {
      {1, kFirstSeEntry}, {1, kFirstSeEntry + 1}, {1, kFirstSeEntry + 2}, {1, kFirstSeEntry + 3}};
  return StepLoadBatch(
      GetLoadQueue(), preloadState, preloadSlots, kSeEntries,
      [this](int n, LoadRequest& request) { HoldSe(n, request.data, request.size); }, LoadHandOver::KeepNothing);
}

void MenuSound::HoldSe(std::int32_t n, const std::uint8_t* data, std::uint32_t size) {
  if (n < 0 || n >= kSeCount || seDrivers == nullptr) return;
  VorbisDriver& driver = seDrivers[n];
  if (driver.IsPlaying() != 0 || seData[n] != nullptr) return;
  seData[n] = CopyStream(data, size);
  driver.OpenMemory(seData[n], 0, size);
  driver.SetLoopMode(2);
}

HRESULT MenuSound::PlaySe(std::int32_t n) {
  if (n < 0 || n >= kSeCount || seDrivers == nullptr) return E_FAIL;
  seDrivers[n].RestartFromTop();
  return S_OK;
}

HRESULT MenuSound::PlayBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                           std::int32_t ms) {
  VorbisDriver& driver = bgmDrivers[currentBgm];
  ReopenMusic(driver, bgmData[currentBgm], bgmVolume[currentBgm], id, data, size, volume);
  driver.Fade(0.0f, static_cast<float>(volume) / 100.0f, ms);
  return S_OK;
}

HRESULT MenuSound::CrossfadeBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                            std::int32_t ms) {
  FadeBgm(0, ms, 0);
  currentBgm ^= 1;
  return PlayBgm(id, data, size, volume, ms);
}

HRESULT MenuSound::FadeBgm(std::int32_t volume, std::int32_t ms, std::int32_t /*fadeOut*/) {
  FadeMusicTo(bgmDrivers[currentBgm], bgmVolume[currentBgm], volume, ms);
  return S_OK;
}

HRESULT MenuSound::PlayVoice(const std::uint8_t* data, std::uint32_t size) {
  if (voiceDriver->IsPlaying() != 0) return S_OK;
  PlayClip(*voiceDriver, voiceData, data, size);
  voiceVolume = 100;
  return S_OK;
}

HRESULT MenuSound::StopMusic() {
  EndStreamAndJoin(*voiceDriver);
  for (int i = 0; i < 2; ++i) {
    VorbisDriver& driver = bgmDrivers[i];
    driver.Play();
    driver.SetVolume(0.0f);
    EndStreamAndJoin(driver);
  }
  FreeCopy(bgmData[0]);
  FreeCopy(bgmData[1]);
  FreeCopy(voiceData);
  return S_OK;
}

HRESULT MenuSound::Shutdown() {
  if (voiceDriver != nullptr) RequestStopAndJoin(*voiceDriver);
  if (seDrivers != nullptr) {
    for (int i = 0; i < kSeCount; ++i) RequestStopAndJoin(seDrivers[i]);
  }
  if (bgmDrivers != nullptr) {
    for (int i = 0; i < 2; ++i) RequestStopAndJoin(bgmDrivers[i]);
  }
  delete voiceDriver;
  voiceDriver = nullptr;
  delete[] bgmDrivers;
  bgmDrivers = nullptr;
  delete[] seDrivers;
  seDrivers = nullptr;
  for (std::uint8_t*& copy : seData) FreeCopy(copy);
  FreeCopy(bgmData[0]);
  FreeCopy(bgmData[1]);
  FreeCopy(voiceData);
  return S_OK;
}

// --- GameSound ----------------------------------------------------------------------

GameSound::GameSound() : bgmDrivers(new VorbisDriver[2]), seDrivers(new VorbisDriver[kSeCount]) {}

GameSound& GetGameSound() {
  static GameSound* instance = nullptr;
  if (instance == nullptr || instance->seDrivers == nullptr) {
    delete instance;
    instance = new GameSound;
  }
  return *instance;
}

HRESULT GameSound::PlayBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                           std::int32_t ms) {
  VorbisDriver& driver = bgmDrivers[currentBgm];
  ReopenMusic(driver, bgmData[currentBgm], bgmVolume[currentBgm], id, data, size, volume);
  driver.Fade(0.0f, LevelVolume(bgmVolume[currentBgm], BgmLevel()), ms);
  return S_OK;
}

HRESULT GameSound::CrossfadeBgm(std::int32_t id, const std::uint8_t* data, std::uint32_t size, std::int32_t volume,
                            std::int32_t ms) {
  FadeBgm(0, ms, 0);
  currentBgm ^= 1;
  return PlayBgm(id, data, size, volume, ms);
}

HRESULT GameSound::FadeBgm(std::int32_t volume, std::int32_t ms, std::int32_t /*fadeOut*/) {
  FadeMusicTo(bgmDrivers[currentBgm], bgmVolume[currentBgm], volume, ms);
  return S_OK;
}

HRESULT GameSound::PlaySe(const std::uint8_t* data, std::uint32_t size) {
  for (int i = 0; i < kSeCount; ++i) {
    VorbisDriver& driver = seDrivers[i];
    if (driver.IsPlaying() != 0) continue;
    PlayClip(driver, seData[i], data, size);
    seVolume[i] = 100;
    driver.Fade(0.0f, LevelVolume(100, SeLevel()), 1);
    return S_OK;
  }
  return S_OK;
}

HRESULT GameSound::StopAllSe() {
  for (int i = 0; i < kSeCount; ++i) RequestStopAndJoin(seDrivers[i]);
  return S_OK;
}

HRESULT GameSound::StopAll() {
  for (int i = 0; i < kSeCount; ++i) RequestStopAndJoin(seDrivers[i]);
  for (int i = 0; i < 2; ++i) RequestStopAndJoin(bgmDrivers[i]);
  for (std::uint8_t*& copy : seData) FreeCopy(copy);
  FreeCopy(bgmData[0]);
  FreeCopy(bgmData[1]);
  return S_OK;
}

HRESULT GameSound::ApplyVolumeLevels() {
  bgmDrivers[currentBgm].SetVolume(LevelVolume(bgmVolume[currentBgm], BgmLevel()));
  for (int i = 0; i < kSeCount; ++i) {
    if (seDrivers[i].HasDecodeThread()) seDrivers[i].Fade(0.0f, LevelVolume(seVolume[i], SeLevel()), 1);
  }
  return S_OK;
}

HRESULT GameSound::Shutdown() {
  if (seDrivers != nullptr) {
    for (int i = 0; i < kSeCount; ++i) RequestStopAndJoin(seDrivers[i]);
  }
  if (bgmDrivers != nullptr) {
    for (int i = 0; i < 2; ++i) RequestStopAndJoin(bgmDrivers[i]);
  }
  delete[] seDrivers;
  seDrivers = nullptr;
  delete[] bgmDrivers;
  bgmDrivers = nullptr;
  for (std::uint8_t*& copy : seData) FreeCopy(copy);
  FreeCopy(bgmData[0]);
  FreeCopy(bgmData[1]);
  return S_OK;
}
