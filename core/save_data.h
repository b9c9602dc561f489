// The player's settings and the gallery's unlock records: plain globals while
// the program runs, persisted in the 1024-byte settings record
// "save/system.dat" under the program directory (its layout and coding in
// core/system_record.h).
#pragma once

#include <cstddef>
#include <cstdint>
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
// it back. The record is written through WriteFileDurably
// (core/durable_write.h), so that a failed write leaves the old record whole;
// the "save" folder is created when it is missing. E_FAIL when the record
// could not be written, with nothing changed.
HRESULT SaveSystemData(const std::string& programDirectory);
