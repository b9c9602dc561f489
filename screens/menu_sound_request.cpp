/*
 * Ends a screen's update by turning its sound request into at most one started sound, dropping
 * requests with an unusable index.
 */
#include "screens/menu_sound_request.h"

#include "sound/sound_sets.h"
#include "sound/vorbis_driver.h"

void PlayRequestedMenuSound(MenuSound& sound, std::uint8_t& pending, std::int32_t index) {
  if (pending == 0) return;
  pending = 0;
  if (index < 0 || index >= MenuSound::kSeCount || sound.seDrivers == nullptr) return;
  if (sound.seDrivers[index].IsPlaying() != 0) return;
  sound.PlaySe(index);
}
