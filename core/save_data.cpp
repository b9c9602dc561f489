#include "core/save_data.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "core/durable_write.h"
#include "core/graphics_device.h"
#include "platform/direct3d9.h"
#include "platform/system.h"
#include "platform/win32_window.h"

std::int32_t textOptionA = kDefaultTextOptionA;
std::int32_t textOptionB = kDefaultTextOptionB;
std::int32_t textOptionC = kDefaultTextOptionC;
std::int32_t bgmLevel = kDefaultBgmLevel;
std::int32_t seLevel = kDefaultSeLevel;
std::int32_t textWaitLevel = kDefaultTextWaitLevel;
std::int32_t unlockLevel = kDefaultUnlockLevel;
GalleryEntry galleryEntries[kGalleryEntryCount] = {};

SystemData systemData = {};
std::uint16_t crcTable[kCrc16TableSize] = {};

namespace {

const void* heldSettingsOwner = nullptr;
HeldSettingsSource heldSettingsSource;

}  // namespace

PlayerSettings LiveSettings() { return {textOptionA, textOptionB, textOptionC, bgmLevel, seLevel, textWaitLevel}; }

void ApplySettings(const PlayerSettings& settings) {
  textOptionA = settings.textOptionA;
  textOptionB = settings.textOptionB;
  textOptionC = settings.textOptionC;
  bgmLevel = settings.bgmLevel;
  seLevel = settings.seLevel;
  textWaitLevel = settings.textWaitLevel;
}

void InstallHeldSettingsSource(const void* owner, HeldSettingsSource source) {
  heldSettingsOwner = owner;
  heldSettingsSource = std::move(source);
}

void RemoveHeldSettingsSource(const void* owner) {
  if (owner != heldSettingsOwner) return;
  heldSettingsOwner = nullptr;
  heldSettingsSource = nullptr;
}

void ResetSettings() {
  textOptionA = kDefaultTextOptionA;
  textOptionB = kDefaultTextOptionB;
  textOptionC = kDefaultTextOptionC;
  bgmLevel = kDefaultBgmLevel;
  seLevel = kDefaultSeLevel;
  textWaitLevel = kDefaultTextWaitLevel;
  unlockLevel = kDefaultUnlockLevel;
  std::fill(std::begin(galleryEntries), std::end(galleryEntries), GalleryEntry{});
  systemData = SystemData{};
}

namespace {

constexpr const char* kDamagedRecord = "システムデータが壊れています。";

constexpr std::uint32_t kDirect3DSdkVersion = 32;

// The stored display mode is applied on a new Direct3D object, as every
// switch of the display mode is. Before the device has its window there is
// no window to switch.
void ApplyDisplayMode(std::int32_t mode) {
  GraphicsDevice& graphics = GetGraphicsDevice();
  IDirect3D9* replacement = Direct3DCreate9(kDirect3DSdkVersion);
  if (graphics.direct3D != nullptr) graphics.direct3D->Release();
  graphics.direct3D = replacement;
  if (replacement != nullptr && graphics.window != nullptr) graphics.SetFullScreen(graphics.window, mode);
}

}  // namespace

void InitCrc16Table() { BuildCrc16Table(crcTable); }

std::uint16_t ComputeCrc16(const std::uint8_t* bytes, std::size_t length) {
  return ComputeCrc16(crcTable, bytes, length);
}

bool IsValidVolumeLevel(std::int32_t level) { return level >= 0 && level <= 10; }

bool IsValidTextWaitLevel(std::int32_t level) {
  // The right-click menu's seven slider positions, slowest first.
  constexpr std::int32_t kSliderValues[] = {6, 2, 1, 0, -1, -2, -3};
  return std::find(std::begin(kSliderValues), std::end(kSliderValues), level) != std::end(kSliderValues);
}

bool IsValidDisplayMode(std::int32_t mode) { return mode == 0 || mode == 1; }

HRESULT LoadSystemData(const std::string& programDirectory) {
  std::FILE* file = OpenFile(programDirectory + kSystemDataPath, "rb");
  if (file == nullptr) return E_FAIL;
  const std::size_t read = std::fread(&systemData, 1, kSystemDataSize, file);
  std::fclose(file);

  // A short record is as damaged as one whose check fails.
  if (read != kSystemDataSize || !OpenSystemData(systemData, crcTable)) {
    MessageBoxA(nullptr, kDamagedRecord, "ERROR");
    return S_OK;
  }

  // A field outside what the program can set keeps the value in force.
  if (IsValidTextWaitLevel(systemData.textWaitLevel)) textWaitLevel = systemData.textWaitLevel;
  if (IsValidVolumeLevel(systemData.seLevel)) seLevel = systemData.seLevel;
  if (IsValidVolumeLevel(systemData.bgmLevel)) bgmLevel = systemData.bgmLevel;
  textOptionA = systemData.textOptionA;
  textOptionB = systemData.textOptionB;
  textOptionC = systemData.textOptionC;
  if (IsValidDisplayMode(systemData.displayMode)) ApplyDisplayMode(systemData.displayMode);
  unlockLevel = systemData.unlockLevel;
  std::copy(std::begin(systemData.gallery), std::end(systemData.gallery), galleryEntries);
  return S_OK;
}

HRESULT SaveSystemData(const std::string& programDirectory) {
  // A new installation has no save folder yet.
  CreateDirectory(programDirectory + "save");
  // The new record is built aside: the image changes only by the read-back
  // of a record that was written whole.
  SystemData record = systemData;
  const PlayerSettings live = LiveSettings();
  PlayerSettings stored = live;
  const bool held = heldSettingsSource && heldSettingsSource(stored);
  record.unlockLevel = unlockLevel;
  record.textOptionA = stored.textOptionA;
  record.textOptionB = stored.textOptionB;
  record.textOptionC = stored.textOptionC;
  record.bgmLevel = stored.bgmLevel;
  record.seLevel = stored.seLevel;
  record.textWaitLevel = stored.textWaitLevel;
  record.displayMode = GetGraphicsDevice().displayMode;
  std::copy(std::begin(galleryEntries), std::end(galleryEntries), record.gallery);
  EncodeSystemData(record, crcTable, Random);

  // The old record is replaced only by a new one written whole.
  if (WriteFileDurably(programDirectory + kSystemDataPath, {{&record, sizeof record}}) != S_OK) return E_FAIL;
  LoadSystemData(programDirectory);
  // The read-back applied the player's values; the forced ones stay in force
  // while they are held.
  if (held) ApplySettings(live);
  return S_OK;
}
