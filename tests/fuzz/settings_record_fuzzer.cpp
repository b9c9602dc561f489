// libFuzzer target: the settings record "save/system.dat" as the program
// reads it at start-up (LoadSystemData: the check, the range of each setting,
// the display mode), as it is and with its CRC made to hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/application_object.h"
#include "core/record_codec.h"
#include "core/save_data.h"
#include "platform/headless/headless_backend.h"

namespace {

HeadlessBackend* backend = nullptr;

const std::string& Setup() {
  static std::string directory;
  if (!directory.empty()) return directory;
  backend = new HeadlessBackend;
  CreateApplication(nullptr);
  InitCrc16Table();
  directory =
      (std::filesystem::temp_directory_path() / ("lumo-fuzz-settings-" + std::to_string(getpid()))).string() + "/";
  std::filesystem::create_directories(directory + "save");
  return directory;
}

void ReadAtStartUp(const std::string& directory, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen((directory + kSystemDataPath).c_str(), "wb");
  if (file == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  LoadSystemData(directory);
  backend->ClearMessageBoxes();
  ResetSettings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& directory = Setup();
  ReadAtStartUp(directory, data, size);
  if (size >= kRecordBlockSize) {
    std::string repaired(reinterpret_cast<const char*>(data), size);
    auto* block = reinterpret_cast<std::uint8_t*>(repaired.data());
    ScrambleRecordBlock(block);
    SealRecordBlock(block, crcTable);
    ReadAtStartUp(directory, block, size);
  }
  return 0;
}
