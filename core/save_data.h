// The player's settings and the gallery's unlock records: plain globals while
// the program runs, persisted in the 1024-byte settings record
// "save/system.dat" under the program directory (its layout and coding in
// core/system_record.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/system_record.h"
#include "platform/platform_types.h"

// --- settings globals (their initial values are the defaults) ---------------
// 1: auto mode and the act caption; 0: pages advance on a click.
extern std::int32_t textOptionA;
// 0: the script's sound clips are skipped.
extern std::int32_t textOptionB;
// 0: a clip numbered 0..99 also hides the message window.
extern std::int32_t textOptionC;
extern std::int32_t bgmLevel;       // music volume level 0..10
extern std::int32_t seLevel;        // sound-effect volume level 0..10
extern std::int32_t textWaitLevel;  // added to every timed line wait: 6, 2, 1, 0, -1, -2, -3
extern std::int32_t unlockLevel;    // carried through the record; nothing else changes it
extern GalleryEntry galleryEntries[kGalleryEntryCount];

// The record image: descrambled after a read (also when its check failed).
extern SystemData systemData;
extern std::uint16_t crcTable[kCrc16TableSize];

// Returns the settings globals to their defaults and clears the record image.
// crcTable, built once, stays.
void ResetSettings();

// The six settings a scripted stretch may force for a while in place of the
// player's own (the scenario's `cfgsave`).
struct PlayerSettings {
  std::int32_t textOptionA;
  std::int32_t textOptionB;
  std::int32_t textOptionC;
  std::int32_t bgmLevel;
  std::int32_t seLevel;
  std::int32_t textWaitLevel;
  bool operator==(const PlayerSettings&) const = default;
};
// The six as they are in force, and putting six in force.
PlayerSettings LiveSettings();
void ApplySettings(const PlayerSettings& settings);

// While forced settings are in force, the record stores the player's own in
// their place. The layer that forces them installs a source that fills in the
// player's values and returns true while it holds them aside, false when the
// live values are the player's. One source at a time; a removal by another
// owner than the one that installed it changes nothing.
using HeldSettingsSource = std::function<bool(PlayerSettings& held)>;
void InstallHeldSettingsSource(const void* owner, HeldSettingsSource source);
void RemoveHeldSettingsSource(const void* owner);

// The relative path of the record under the program directory.
inline constexpr const char* kSystemDataPath = "save/system.dat";

// Builds crcTable (polynomial 0x1021, most significant bit first).
void InitCrc16Table();
// CRC-16/GENIBUS of `length` bytes (the record's 1022 covered bytes by
// default) with crcTable.
std::uint16_t ComputeCrc16(const std::uint8_t* bytes, std::size_t length = kCrcCoveredSize);

// Settings values the program accepts from a record.
bool IsValidVolumeLevel(std::int32_t level);
bool IsValidTextWaitLevel(std::int32_t level);
bool IsValidDisplayMode(std::int32_t mode);

// Reads `programDirectory` + "save/system.dat" into systemData and applies it.
// E_FAIL when there is no file (the defaults stay). A record that is short or
// fails its check shows "システムデータが壊れています。" and applies nothing
// (returns 0). A field out of range keeps its current value. The stored
// display mode is switched on the graphics device's window; before the
// device has one there is nothing to switch.
HRESULT LoadSystemData(const std::string& programDirectory);
// Writes the current settings as a new record (new key and filler) and reads
// it back; while a held-settings source holds the player's six settings
// aside, the record stores those, and the read-back leaves the six in force
// as they were. The record is written through WriteFileDurably
// (core/durable_write.h), so that a failed write leaves the old record whole;
// the "save" folder is created when it is missing. E_FAIL when the record
// could not be written, with nothing changed.
HRESULT SaveSystemData(const std::string& programDirectory);
