// The scenario fixture on the built demo archives, for the loading stage
// commands: frames run until a condition holds (the loader works in real
// time beside the virtual frames), the chapter's black cover lifted, and
// golden frames kept under tests/data/scenario/background/.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "drawables/golden_image.h"
#include "drawables/mask.h"
#include "scenario_fixture.h"
#include "support/wait_limit.h"

class StageFixture : public ScenarioFixture {
 protected:
  void SetUp() override {
    ScenarioFixture::SetUp();
    UseDemoArchives();
  }

  // Starts chapter 1 of `image` and takes the black cover away at once.
  void StartUncovered(const std::vector<std::uint8_t>& image) {
    Load(image);
    StartChapter(1);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    scene->colourMask->StartColourFade(black, clear, 800.0f, 600.0f, 0.0f, 0.0f, 1);
  }

  // Frames until `done` holds (checked before each frame); false after the
  // thread wait limit of real time. Returns the frames run.
  int RunUntil(const std::function<bool()>& done, bool* reached = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;
    int frames = 0;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        if (reached != nullptr) *reached = false;
        ADD_FAILURE() << "the condition never held";
        return frames;
      }
      RunFrame();
      ++frames;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (reached != nullptr) *reached = true;
    return frames;
  }

  // Frames until the `yield` at image offset `offset` has ended a frame.
  int RunPastYield(std::uint32_t offset) {
    return RunUntil([&] { return scene->pc != nullptr && Offset() == offset + 1 && scene->pendingOpcode < 0; });
  }
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(scene->pc - scene->scriptBase); }

  // The drawn frame, every fourth pixel of every fourth row (200x150), against
  // tests/data/scenario/background/<name>.png.
  std::string CompareFrame(const std::string& name) {
    const std::vector<std::uint32_t>& frame = DrawFrame();
    GoldenImage image;
    image.width = 200;
    image.height = 150;
    for (int y = 0; y < 600; y += 4) {
      for (int x = 0; x < 800; x += 4) image.pixels.push_back(frame[y * 800 + x] | 0xFF000000u);
    }
    return CompareWithGolden(image, "../scenario/background/" + name);
  }
};
