// The commands that only touch state: the checkpoint, the forced settings of
// a scripted sequence and their restore, the gallery unlock and the act
// progress with its caption.
#include <cstddef>

#include "core/save_data.h"
#include "scenario/chapter_flow.h"
#include "scenario/commands.h"
#include "scenario/stage_state.h"
#include "text/text_caption.h"

namespace {

// Full-width forms in Shift-JIS.
constexpr std::uint8_t kActLabel[] = {0x82, 0x60, 0x82, 0x62, 0x82, 0x73};  // ＡＣＴ
constexpr std::uint8_t kWideSpace[] = {0x81, 0x40};
constexpr std::uint8_t kWidePercent[] = {0x81, 0x93};

// The settings `cfgsave` holds, in the order of savedSettings.
constexpr std::int32_t PlayerSettings::*kSavedFields[6] = {
    &PlayerSettings::textOptionA, &PlayerSettings::textWaitLevel, &PlayerSettings::bgmLevel,
    &PlayerSettings::seLevel,     &PlayerSettings::textOptionC,   &PlayerSettings::textOptionB,
};
// What `cfgsave` forces: auto mode, clips on and hiding the window, levels 8
// and no extra wait.
constexpr PlayerSettings kForcedSettings{1, 1, 0, 8, 8, 0};

// Room for the label, ten chapter digits, the space, three progress digits,
// the percent sign and the terminator.
static_assert(kActCaptionSize == sizeof(kActLabel) + 2 * 10 + sizeof(kWideSpace) + 2 * 3 + sizeof(kWidePercent) + 1);

struct CaptionWriter {
  std::uint8_t* out;
  std::uint32_t length = 0;

  void Append(const std::uint8_t* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[length++] = text[i];
  }
  // Decimal digits, each as its full-width form 0x824F..0x8258.
  void AppendNumber(std::uint32_t value) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) {
      out[length++] = 0x82;
      out[length++] = static_cast<std::uint8_t>(digits[--count] + 0x1F);
    }
  }
};

}  // namespace

std::int16_t CmdChkpt(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const StageState& s = stageState;
  Checkpoint& c = checkpoint;
  // The command after this one: where a resume from the checkpoint starts.
  c.scriptOffset = static_cast<std::uint32_t>(scene.pc - scene.scriptBase);
  for (int slot = 0; slot < 7; ++slot) c.slotCharacter[slot] = s.slotCharacter[slot];
  c.background = s.background;
  c.layoutPattern = s.layoutPattern;
  c.valid = 1;  // a checkpoint keeps no screen cover
  c.windowLines = s.windowLines;
  c.windowMode = s.windowMode;
  c.backgroundEffect = s.backgroundEffect;
  c.music = s.music;
  c.musicVolume = s.musicVolume;
  c.picture = s.picture;
  c.pictureX = s.pictureX;
  c.pictureY = s.pictureY;
  c.backgroundZoom = s.backgroundZoom;
  c.backgroundX = s.backgroundX;
  c.backgroundY = s.backgroundY;
  c.actProgress = s.actProgress;
  c.tint = s.tint;
  c.letterboxTop = s.letterboxTop;
  c.letterboxBottom = s.letterboxBottom;
  return ScenarioScene::kRunNext;
}

// Holds the player's settings and forces those of a scripted sequence. The
// forced values are never written to the settings record: while they are
// held, the record stores the held ones (HeldPlayerSettings). A second
// cfgsave while the first is outstanding keeps the player's values held (with
// what the player changed meanwhile) and forces the values again: holding the
// forced ones would lose the player's settings for good.
std::int16_t CmdCfgSave(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  if (scene.settingsSaved == 1) {
    scene.TakePlayerChanges();
  } else {
    const PlayerSettings live = LiveSettings();
    for (int i = 0; i < 6; ++i) scene.savedSettings[i] = live.*kSavedFields[i];
    scene.settingsSaved = 1;
  }
  ApplySettings(kForcedSettings);
  scene.stretchSettings = kForcedSettings;
  return ScenarioScene::kRunNext;
}

std::int16_t CmdCfgLoad(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  scene.RestoreSettings();
  return ScenarioScene::kRunNext;
}

// Only settings a cfgsave still holds are put back: without one the saved
// values are stale (or zeros) and would overwrite the player's choice.
std::int32_t ScenarioScene::RestoreSettings() {
  PlayerSettings held{};
  if (!HeldPlayerSettings(held)) return 0;
  ApplySettings(held);
  settingsSaved = 0;
  return 0;
}

bool ScenarioScene::HeldPlayerSettings(PlayerSettings& held) {
  if (settingsSaved != 1) return false;
  TakePlayerChanges();
  for (int i = 0; i < 6; ++i) held.*kSavedFields[i] = savedSettings[i];
  return true;
}

void ScenarioScene::TakePlayerChanges() {
  if (settingsSaved != 1) return;
  const PlayerSettings live = LiveSettings();
  for (int i = 0; i < 6; ++i) {
    if (live.*kSavedFields[i] != stretchSettings.*kSavedFields[i]) savedSettings[i] = live.*kSavedFields[i];
  }
  stretchSettings = live;
}

// An index outside the gallery changes nothing; an entry already unlocked
// keeps its viewed mark.
std::int16_t CmdUnlock(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::uint8_t index = scene.ReadU8();
  if (scene.scriptFault || index >= kGalleryEntryCount) return ScenarioScene::kRunNext;
  GalleryEntry& entry = galleryEntries[index];
  if (entry.unlocked == 0) {
    entry.isNew = 1;
    entry.unlocked = 1;
  }
  return ScenarioScene::kRunNext;
}

std::int16_t CmdAct(std::uint8_t /*opcode*/, ScenarioScene& scene) {
  const std::uint8_t progress = scene.ReadU8();
  if (scene.scriptFault) return ScenarioScene::kRunNext;
  stageState.actProgress = progress;
  scene.ShowActCaption();
  return ScenarioScene::kRunNext;
}

std::uint32_t ActCaptionText(std::int32_t chapter, std::uint8_t progress, std::uint8_t (&out)[kActCaptionSize]) {
  CaptionWriter text{out};
  text.Append(kActLabel, sizeof(kActLabel));
  text.AppendNumber(static_cast<std::uint32_t>(chapter));
  text.Append(kWideSpace, sizeof(kWideSpace));
  text.AppendNumber(progress);
  text.Append(kWidePercent, sizeof(kWidePercent));
  out[text.length] = 0x00;
  return text.length;
}

// Laid out at (16, 15). The letters keep their alpha: the caption shows and
// hides with the auto-mode bar.
std::int32_t ScenarioScene::ShowActCaption() {
  if (actCaption == nullptr) return 0;
  std::uint8_t text[kActCaptionSize];
  const std::uint32_t length = ActCaptionText(chapterIndex, stageState.actProgress, text);
  actCaption->LayOutText(text, text + length + 1, 16, 15);
  return 0;
}
