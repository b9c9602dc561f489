#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/wave_out_pumped.h"
#include "platform/wave_out.h"
#include "screens/menu_sound_request.h"
#include "sound/ogg_maker.h"
#include "sound/sound_sets.h"
#include "sound/vorbis_driver.h"
#include "support/wait_limit.h"

namespace {

class MenuSoundRequestTest : public ::testing::Test {
 protected:
  // The set is made once the sink is in: its drivers look for an output
  // when they are built.
  MenuSoundRequestTest() {
    SetWaveOutSink(&sink);
    sound = std::make_unique<MenuSound>();
  }
  ~MenuSoundRequestTest() override {
    sound->Shutdown();
    sound.reset();
    SetWaveOutSink(nullptr);
  }

  // Mixes what the voices have queued until done() holds (within the thread
  // wait limit).
  template <typename Done>
  bool MixUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sink.PumpReady(4096);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  HeadlessBackend backend;
  PumpedWaveOutSink sink{48000};
  std::unique_ptr<MenuSound> sound;
};

// A request made while its sound still plays is dropped, not restarted; once
// the sound has ended the next request plays it from its top.
TEST_F(MenuSoundRequestTest, RequestWhileTheSoundPlaysIsDropped) {
  // Longer than the driver's buffers hold, so that the stream is still being
  // decoded when the second request comes.
  constexpr long kFrames = 96000;
  const std::vector<std::uint8_t> clip = MakeOgg(kFrames);
  MenuSound& menu = *sound;
  menu.HoldSe(kMenuSoundHover, clip.data(), static_cast<std::uint32_t>(clip.size()));
  VorbisDriver& driver = menu.seDrivers[kMenuSoundHover];

  std::uint8_t pending = 1;
  PlayRequestedMenuSound(menu, pending, kMenuSoundHover);
  EXPECT_EQ(pending, 0);
  ASSERT_EQ(driver.IsPlaying(), 1);
  ASSERT_TRUE(MixUntil([&] { return sink.MixedFrames() >= kFrames / 4; }));

  pending = 1;
  PlayRequestedMenuSound(menu, pending, kMenuSoundHover);
  EXPECT_EQ(pending, 0);
  // Held at its end once decoded; then the queued rest drains.
  ASSERT_TRUE(MixUntil([&] { return driver.State() == DriverPaused; }));
  int idlePumps = 0;
  ASSERT_TRUE(MixUntil([&] { return (sink.PumpReady(4096) == 0 ? ++idlePumps : idlePumps = 0) >= 50; }));
  // A restart would have mixed the first quarter again.
  EXPECT_LT(sink.MixedFrames(), static_cast<std::size_t>(kFrames + kFrames / 4));
  EXPECT_GE(sink.MixedFrames(), static_cast<std::size_t>(kFrames));

  pending = 1;
  PlayRequestedMenuSound(menu, pending, kMenuSoundHover);
  EXPECT_EQ(driver.IsPlaying(), 1);

  // Nothing pending, or a sound the set does not have: nothing to start.
  pending = 1;
  PlayRequestedMenuSound(menu, pending, 4);
  EXPECT_EQ(pending, 0);
}

}  // namespace
