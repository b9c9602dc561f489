// libFuzzer target: a save file as the save screen reads it (header, check,
// range checks, thumbnail decode), then the load of a slot that was read as
// used. Each input is read twice: as it is, and with the CRC of its header
// made to hold, so that the range checks and the picture decoder see every
// input rather than only those whose 16-bit check happens to match.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/application_object.h"
#include "core/record_codec.h"
#include "core/save_record.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"
#include "scenario/chapter_flow.h"
#include "scenario/stage_state.h"
#include "screens/save_load_screen.h"

namespace {

// One application (for the device the thumbnails are made on) and one
// program directory for the whole run.
const std::string& Setup() {
  static std::string directory;
  if (!directory.empty()) return directory;
  new HeadlessBackend;
  CreateApplication(nullptr);
  directory = (std::filesystem::temp_directory_path() / ("lumo-fuzz-save-" + std::to_string(getpid()))).string() + "/";
  std::filesystem::create_directories(directory + "save");
  return directory;
}

void ReadAsTheScreenDoes(const std::string& directory, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen((directory + SaveFilePath(0)).c_str(), "wb");
  if (file == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  SaveRecordLimits limits;
  limits.scriptSize = 4096;
  SaveLoadScreen screen(directory, limits);
  if (screen.ReadSaveFile(0) != S_OK) return;
  for (std::int32_t action : {1, 2}) {
    screen.selectedSlot = 0;
    screen.slotAction = action;
    screen.LoadGame();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& directory = Setup();
  ReadAsTheScreenDoes(directory, data, size);
  if (size >= kSaveHeaderSize) {
    std::string repaired(reinterpret_cast<const char*>(data), size);
    auto* block = reinterpret_cast<std::uint8_t*>(repaired.data());
    std::uint16_t table[kCrc16TableSize];
    BuildCrc16Table(table);
    ScrambleRecordBlock(block);
    SealRecordBlock(block, table);
    ReadAsTheScreenDoes(directory, block, size);
  }
  chapterIndex = 1;
  stageState = StageState{};
  checkpoint = Checkpoint{};
  return 0;
}
