// The one menu sound a screen may start per update: a control requests it
// (pending flag and index) while the update runs, and the end of the update
// starts it, unless that sound is still playing.
#pragma once

#include <cstdint>

class MenuSound;

// Menu sounds (MenuSound::PlaySe): 0 an action, 1 the title's new game,
// 2 the pointer on a newly hovered control, 3 a refusal.
inline constexpr std::int32_t kMenuSoundAction = 0;
inline constexpr std::int32_t kMenuSoundNewGame = 1;
inline constexpr std::int32_t kMenuSoundHover = 2;
inline constexpr std::int32_t kMenuSoundRefusal = 3;

// Starts menu sound `index` of `sound` when `pending` is set and that sound is
// not playing; a request made while it plays is dropped. `pending` is
// cleared either way.
void PlayRequestedMenuSound(MenuSound& sound, std::uint8_t& pending, std::int32_t index);
