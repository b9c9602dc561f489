// The save files of the save and load screen: writing a slot, reading all or
// one, and restoring a saved game into the live state. The format is
// core/save_record.h; the snapshots are the scenario's (scenario/stage_state.h).
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/durable_write.h"
#include "core/graphics_device.h"
#include "core/save_data.h"
#include "platform/d3dx9.h"
#include "platform/system.h"
#include "scenario/chapter_flow.h"
#include "scenario/stage_state.h"
#include "screens/save_load_screen.h"
#include "screens/save_thumbnail.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole content of a file, or false when it is missing or cannot be read
// to its end (a failed seek or tell, a short read).
bool ReadWholeFile(std::FILE* file, long from, Bytes* bytes) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < from || std::fseek(file, from, SEEK_SET) != 0) return false;
  bytes->resize(static_cast<std::size_t>(size - from));
  return bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
}

}  // namespace

void SaveLoadScreen::InitCrc16Table() { BuildCrc16Table(crcTable); }

std::uint16_t SaveLoadScreen::ComputeCrc16(const std::uint8_t* bytes, std::size_t length) const {
  return ::ComputeCrc16(crcTable, bytes, length);
}

HRESULT SaveLoadScreen::WriteSaveFile(std::int32_t slot) {
  if (slot < 0 || slot >= kSlotCount || programDirectory.empty()) return E_FAIL;

  // The new header is built aside; records[slot] changes only by the
  // read-back of a file that was written whole.
  SaveSlotRecord record{};
  record.chapterIndex = chapterIndex;
  WriteStageSnapshot(stageState, record.current);
  WriteStageSnapshot(checkpoint, record.checkpoint);
  GetLocalTime(&record.saveTime);
  EncodeSaveSlotRecord(record, crcTable, Random);

  // The screenshot of this visit, read whole before the save file is
  // touched; without a readable one, the default thumbnail.
  Bytes screenshot;
  const std::uint8_t* thumbnail = defaultThumbnail;
  std::size_t thumbnailSize = defaultThumbnail != nullptr ? static_cast<std::size_t>(defaultThumbnailSize) : 0;
  if (std::FILE* file = OpenFile(programDirectory + kScreenshotPath, "rb")) {
    if (ReadWholeFile(file, 0, &screenshot)) {
      thumbnail = screenshot.data();
      thumbnailSize = screenshot.size();
    }
    std::fclose(file);
  }

  // A new installation has no save folder yet.
  CreateDirectory(programDirectory + "save");
  if (WriteFileDurably(programDirectory + SaveFilePath(slot),
                       {{&record, sizeof record}, {thumbnail, thumbnailSize}}) != S_OK) {
    return E_FAIL;
  }
  broken[slot] = 0;
  // The settings record follows a save only once the save is safely written.
  SaveSystemData(programDirectory);
  ReadSaveFile(slot);
  CountActiveTabs();
  return S_OK;
}

void SaveLoadScreen::DropThumbnail(std::int32_t slot) {
  if (thumbnails[slot] == nullptr) return;
  thumbnails[slot]->Release();
  delete thumbnails[slot];
  thumbnails[slot] = nullptr;
}

HRESULT SaveLoadScreen::ReadSlot(std::int32_t slot) {
  if (programDirectory.empty()) return E_FAIL;
  std::FILE* file = OpenFile(programDirectory + SaveFilePath(slot), "rb");
  if (file == nullptr) return E_FAIL;  // no file: an empty slot

  // A header that is short, fails its check or names what the program does
  // not have makes the slot broken; nothing else is read from the file.
  SaveSlotRecord& record = records[slot];
  const bool whole = std::fread(&record, 1, sizeof record, file) == sizeof record;
  Bytes picture;
  const bool good = whole && OpenSaveSlotRecord(record, crcTable) && FindSaveRecordFault(record, limits).empty() &&
                    ReadWholeFile(file, static_cast<long>(kSaveHeaderSize), &picture);
  std::fclose(file);
  if (!good) {
    broken[slot] = 1;
    return E_FAIL;
  }

  // A picture that does not decode leaves a used slot without a texture.
  thumbnails[slot] = new TextureHolder;
  if (!picture.empty() && thumbnailDevice != nullptr) {
    D3DXCreateTextureFromFileInMemory(thumbnailDevice, picture.data(), static_cast<std::uint32_t>(picture.size()),
                                      &thumbnails[slot]->texture);
  }
  return S_OK;
}

HRESULT SaveLoadScreen::ReadAllSaveFiles() {
  for (std::int32_t slot = 0; slot < kSlotCount; ++slot) ReadSlot(slot);
  return S_OK;
}

HRESULT SaveLoadScreen::ReadSaveFile(std::int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return E_FAIL;
  DropThumbnail(slot);
  return ReadSlot(slot);
}

void SaveLoadScreen::RestoreCheckpoint(const SaveSlotRecord& record) {
  ReadStageSnapshot(record.checkpoint, checkpoint);
}

std::int32_t SaveLoadScreen::LoadGame() {
  const int index = page * 4 + selectedSlot;
  // Only a used slot's record has passed its checks.
  if (selectedSlot < 0 || index >= kSlotCount || thumbnails[index] == nullptr || broken[index] != 0) return 0;
  const SaveSlotRecord& record = records[index];
  chapterIndex = record.chapterIndex;
  RestoreCheckpoint(record);
  if (slotAction == 1) {
    ReadStageSnapshot(record.current, stageState);
  } else if (slotAction == 2) {
    // The game resumes at the checkpoint. A checkpoint keeps no screen
    // cover: the word in the cover's place is its valid flag, which would
    // otherwise restore a black cover over the rest of the chapter.
    ReadStageSnapshot(record.checkpoint, stageState);
    stageState.screenFade = -1;
  }
  return 0;
}
