#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ogg_maker.h"
#include "platform/headless/headless_backend.h"
#include "platform/sdl/wave_out_sdl.h"
#include "sound/sound_sets.h"
#include "sound_fixture.h"
#include "support/wait_limit.h"

namespace {

TEST(SdlWaveOutTest, PlaysAMenuSoundAndALoopingTrackAndShutsDown) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HeadlessBackend backend;
  InstallSdlWaveOutSink();
  ASSERT_EQ(waveOutGetNumDevs(), 1u);

  const auto clip = MakeOgg(4800);    // 100 ms
  const auto track = MakeOgg(24000);  // 500 ms, looped
  MenuSound& menu = GetMenuSound();
  menu.HoldSe(0, clip.data(), static_cast<std::uint32_t>(clip.size()));
  menu.PlayBgm(1, track.data(), static_cast<std::uint32_t>(track.size()), 100, 10);
  menu.bgmDrivers[0].SetLoopStart(12000);
  ASSERT_EQ(menu.PlaySe(0), S_OK);

  // The device plays in real time: the menu sound comes back to its held
  // state once decoded, while the track loops on.
  const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
  while (menu.seDrivers[0].State() != DriverPaused && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(menu.seDrivers[0].State(), DriverPaused);
  EXPECT_EQ(menu.bgmDrivers[0].IsPlaying(), 1);
  // The device has played the track past its end: it went on from its loop start.
  VorbisDriver& music = menu.bgmDrivers[0];
  const float length = music.GetLength();
  while (music.GetPosition() < length + 100.0f && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(music.GetPosition(), length + 100.0f);
  EXPECT_EQ(music.IsPlaying(), 1);

  ExpectReturns([] {
    GetGameSound().Shutdown();
    GetMenuSound().Shutdown();
  });
}

}  // namespace
