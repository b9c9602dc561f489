// The fixture of the sound tests: the headless backend (a virtual clock that
// only the test moves; decoding threads sleep 1 ms of real time per pass) and
// a pumped wave-out sink at the streams' own rate, so the mix can be read
// back sample for sample.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/wave_out_pumped.h"
#include "platform/wave_out.h"
#include "support/wait_limit.h"

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() { SetWaveOutSink(&sink); }
  ~SoundTest() override { SetWaveOutSink(nullptr); }

  // Mixes what every running voice has queued (never a gap) until done()
  // holds; false when it does not within the bound.
  template <typename Done>
  bool PumpExactUntil(Done done) {
    return Until(done, [this] { sink.PumpReady(4096); });
  }
  // Mixes 1024 frames at a time whatever is queued (several voices, some idle).
  template <typename Done>
  bool PumpUntil(Done done) {
    return Until(done, [this] { sink.Pump(1024); });
  }
  template <typename Done>
  bool WaitUntil(Done done) {
    return Until(done, [] {});
  }

  // The first frames samples of the mix.
  std::vector<std::int16_t> MixedPrefix(std::size_t samples) const {
    const auto& mixed = sink.Mixed();
    return std::vector<std::int16_t>(mixed.begin(), mixed.begin() + static_cast<std::ptrdiff_t>(samples));
  }

  HeadlessBackend backend;
  PumpedWaveOutSink sink{48000};

 private:
  template <typename Done, typename Step>
  static bool Until(Done done, Step step) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
};

// Runs a call that joins threads; a call that has not returned after the
// bound fails the test and ends the program, since its thread would never end.
inline void ExpectReturns(const std::function<void()>& call) {
  auto task = std::make_shared<std::packaged_task<void()>>(call);
  std::future<void> done = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (done.wait_for(test_support::kThreadWaitLimit) != std::future_status::ready) {
    ADD_FAILURE() << "the call did not return";
    std::_Exit(1);
  }
}
