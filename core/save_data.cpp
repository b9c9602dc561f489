#include "core/save_data.h"

#include <algorithm>
#include <cstdio>

#include "core/application_object.h"
#include "core/graphics_device.h"
#include "platform/direct3d9.h"
#include "platform/system.h"
#include "platform/win32_window.h"

std::int32_t textOptionA = 1;
std::int32_t textOptionB = 1;
std::int32_t textOptionC = 0;
std::int32_t bgmLevel = 8;
std::int32_t seLevel = 8;
std::int32_t textWaitLevel = 0;
std::int32_t unlockLevel = 0;
GalleryEntry galleryEntries[kGalleryEntryCount] = {};

SystemData systemData = {};
std::uint16_t crcTable[256] = {};

namespace {

constexpr const char* kDamagedRecord = "システムデータが壊れています。";
constexpr const char* kTemporarySuffix = ".tmp";

std::uint8_t* AsBytes(SystemData& record) { return reinterpret_cast<std::uint8_t*>(&record); }

constexpr std::uint32_t kDirect3DSdkVersion = 32;

// The stored display mode is applied on a new Direct3D object, as every
// switch of the display mode is. Before the application exists there is no
// window to switch.
void ApplyDisplayMode(std::int32_t mode) {
  GraphicsDevice& graphics = GetGraphicsDevice();
  IDirect3D9* replacement = Direct3DCreate9(kDirect3DSdkVersion);
  if (graphics.direct3D != nullptr) graphics.direct3D->Release();
  graphics.direct3D = replacement;
  if (replacement != nullptr && application != nullptr) graphics.SetFullScreen(application->window, mode);
}

// Writes, flushes and closes; false when any of it failed.
bool FinishFile(std::FILE* file, const void* bytes, std::size_t size) {
  bool written = std::fwrite(bytes, 1, size, file) == size;
  written = std::fflush(file) == 0 && written;
  written = SyncFile(file) && written;
  written = std::fclose(file) == 0 && written;
  return written;
}

}  // namespace

void InitCrc16Table() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t a = i << 8;
    for (int bit = 0; bit < 8; ++bit) a = (a & 0x8000) != 0 ? (a << 1) ^ 0x1021 : a << 1;
    crcTable[i] = static_cast<std::uint16_t>(a & 0xFFFF);
  }
}

std::uint16_t ComputeCrc16(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) crc = ((crc << 8) ^ crcTable[((crc >> 8) ^ bytes[i]) & 0xFF]) & 0xFFFF;
  return static_cast<std::uint16_t>(~crc & 0xFFFF);
}

void ScrambleSystemData(SystemData& record) {
  std::uint8_t* bytes = AsBytes(record);
  for (std::size_t i = 0; i < kSystemDataKeyOffset; ++i) bytes[i] ^= record.key[i & 15];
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
  if (read == kSystemDataSize) ScrambleSystemData(systemData);
  if (read != kSystemDataSize || ComputeCrc16(AsBytes(systemData) + 2) != systemData.crc) {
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
  const std::string path = programDirectory + kSystemDataPath;
  const std::string temporary = path + kTemporarySuffix;
  std::FILE* file = OpenFile(temporary, "wb");
  if (file == nullptr) return E_FAIL;

  // The new record is built aside: the image changes only by the read-back
  // of a record that was written whole.
  SystemData record = systemData;
  for (std::uint8_t& byte : record.key) byte = static_cast<std::uint8_t>(Random() % 238 + 17);
  for (std::uint8_t& byte : record.filler) byte = static_cast<std::uint8_t>(Random() & 0xFF);
  // An image read from a damaged record may hold anything here.
  record.reserved = 0;
  record.one = 1;
  record.unlockLevel = unlockLevel;
  record.textOptionA = textOptionA;
  record.textOptionB = textOptionB;
  record.textOptionC = textOptionC;
  record.bgmLevel = bgmLevel;
  record.seLevel = seLevel;
  record.textWaitLevel = textWaitLevel;
  record.displayMode = GetGraphicsDevice().displayMode;
  std::copy(std::begin(galleryEntries), std::end(galleryEntries), record.gallery);
  record.crc = ComputeCrc16(AsBytes(record) + 2);
  ScrambleSystemData(record);

  // The old record is replaced only by a new one written whole.
  if (!FinishFile(file, &record, sizeof record) || !ReplaceFile(temporary, path)) {
    DeleteFile(temporary);
    return E_FAIL;
  }
  LoadSystemData(programDirectory);
  return S_OK;
}
