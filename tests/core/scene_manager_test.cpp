#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/load_queue.h"
#include "drawables/mask.h"
#include "engine_fixture.h"
#include "sound/sound_sets.h"
#include "support/wait_limit.h"
#include "text/letter.h"

namespace {

// Calls into the stand-in screens of these tests.
struct ScreenLog {
  int creates[kSceneCount] = {};
  int loads[kSceneCount] = {};
  int updates[kSceneCount] = {};
  int loadsBeforeReady = 0;  // load calls that fail before the screen is ready
};
ScreenLog screenLog;

void CountCreate(SceneManager&) { ++screenLog.creates[currentScene]; }
void CountUpdate(SceneManager&) { ++screenLog.updates[currentScene]; }

// Ready on the call after loadsBeforeReady failed ones; then the running
// value of each entering scene (7 keeps its number until its fade ends).
HRESULT LoadWhenReady(SceneManager&) {
  const int calls = ++screenLog.loads[currentScene];
  if (calls <= screenLog.loadsBeforeReady) return E_FAIL;
  switch (currentScene) {
    case SceneEnterGallery: currentScene = SceneGallery; break;
    case SceneEnterMusicRoom: currentScene = SceneMusicRoom; break;
    default: break;  // SceneEnterGame stays 7 until its fade ends
  }
  return S_OK;
}

HRESULT NeverReady(SceneManager&) {
  ++screenLog.loads[currentScene];
  return E_FAIL;
}

class SceneManagerTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    screenLog = ScreenLog{};
    manager = new SceneManager();
    for (int scene : {SceneEnterGallery, SceneEnterMusicRoom, SceneEnterGame}) {
      manager->rows[scene].create = CountCreate;
      manager->rows[scene].load = LoadWhenReady;
    }
    for (int scene : {SceneGame, SceneGallery, SceneMusicRoom, SceneTitle, SceneGameResumed}) {
      manager->rows[scene].update = CountUpdate;
    }
    // The title runs, its transition finished.
    currentScene = lastScene = SceneTitle;
    sceneReady = 1;
  }
  void TearDown() override {
    delete manager;
    EngineFixture::TearDown();
  }

  // Updates until the transition has finished; the number of frames it took.
  int FramesUntilReady(int limit = 200) {
    for (int frame = 1; frame <= limit; ++frame) {
      manager->Update();
      if (sceneReady == 1) return frame;
    }
    return -1;
  }

  SceneManager* manager = nullptr;
};

TEST_F(SceneManagerTest, EnteringSceneFadesInOverSixtyFramesAfterItsLoad) {
  struct Case {
    int entering, running, loadsBeforeReady;
  };
  const Case cases[] = {
      {SceneEnterGallery, SceneGallery, 0},
      {SceneEnterGallery, SceneGallery, 3},
      {SceneEnterGame, SceneGame, 2},  // 7 stays 7 through its fade
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entering);
    screenLog = ScreenLog{};
    screenLog.loadsBeforeReady = c.loadsBeforeReady;
    currentScene = lastScene = SceneTitle;
    sceneReady = 1;

    currentScene = c.entering;
    std::vector<int> counters;
    for (int frame = 0; frame < c.loadsBeforeReady + 60; ++frame) {
      manager->Update();
      ASSERT_EQ(sceneReady, 0);
      if (frame >= c.loadsBeforeReady) counters.push_back(sceneFadeCounter);
    }
    EXPECT_EQ(counters.front(), 1);
    EXPECT_EQ(counters.back(), 60);
    EXPECT_EQ(currentScene, c.entering == SceneEnterGame ? SceneEnterGame : c.running);
    EXPECT_EQ(screenLog.updates[c.running], 0);

    manager->Update();  // the 60th call after the one that started the fade
    EXPECT_EQ(sceneReady, 1);
    EXPECT_EQ(currentScene, c.running);
    EXPECT_EQ(lastScene, c.running);
    EXPECT_EQ(sceneFadeCounter, -1);
    EXPECT_EQ(screenLog.creates[c.entering], 1);
    EXPECT_EQ(screenLog.loads[c.entering], c.loadsBeforeReady + 1);
    EXPECT_EQ(screenLog.updates[c.running], 1);  // the running screen updates in the finishing frame
    EXPECT_EQ(fadeMask.colour[3], 0.0f);
  }
}

TEST_F(SceneManagerTest, ReturnToTheGameRunsInTheFrameItIsNoticed) {
  currentScene = lastScene = SceneConfigFromGame;
  currentScene = SceneGameResumed;
  manager->Update();
  EXPECT_EQ(sceneReady, 1);
  EXPECT_EQ(lastScene, SceneGameResumed);
  EXPECT_EQ(sceneFadeCounter, -1);
  EXPECT_EQ(screenLog.updates[SceneGameResumed], 1);
  EXPECT_NEAR(fadeMask.colour[3], 0.95f, 1e-6f);

  // The mask goes from opaque to half over 10 frames while the game runs.
  for (int frame = 1; frame < 10; ++frame) manager->Update();
  EXPECT_NEAR(fadeMask.colour[3], 0.5f, 1e-5f);
  EXPECT_EQ(screenLog.updates[SceneGameResumed], 10);
}

TEST_F(SceneManagerTest, NumberWrittenDuringTransitionIsTakenUpByTheRunningPhase) {
  manager->rows[SceneEnterGallery].load = NeverReady;
  currentScene = SceneEnterGallery;
  manager->Update();
  manager->Update();
  ASSERT_EQ(manager->phase, 1);

  currentScene = SceneEnterMusicRoom;
  EXPECT_EQ(FramesUntilReady(), 61);
  EXPECT_EQ(currentScene, SceneMusicRoom);
  EXPECT_EQ(screenLog.creates[SceneEnterGallery], 1);
  EXPECT_EQ(screenLog.creates[SceneEnterMusicRoom], 0);  // phase 1 went on with the new number
  EXPECT_EQ(screenLog.loads[SceneEnterMusicRoom], 1);
}

TEST_F(SceneManagerTest, LoadThatNeverSucceedsKeepsTheTransitionWaiting) {
  currentScene = 99;
  EXPECT_EQ(FramesUntilReady(100), -1);
  EXPECT_EQ(manager->phase, 1);
  EXPECT_EQ(sceneFadeCounter, -1);
}

TEST_F(SceneManagerTest, ThumbnailRequestIsCapturedAndPresentedInTheSameFrame) {
  currentScene = lastScene = SceneGame;
  currentScene = SceneRequestThumbnail;
  const std::uint64_t presented = backend.PresentCount();
  manager->Update();
  EXPECT_EQ(currentScene, SceneCaptureThumbnail);
  manager->Draw();
  EXPECT_EQ(currentScene, SceneEnterSaveLoadFromGame);
  EXPECT_EQ(backend.PresentCount(), presented + 1);
}

TEST_F(SceneManagerTest, LateFrameIsUpdatedButNotDrawn) {
  FramePacer& pacer = GetFramePacer();
  pacer.start = static_cast<double>(GetTickCount64Ms());
  pacer.count = 0;
  const std::uint64_t presented = backend.PresentCount();

  manager->Tick();
  EXPECT_EQ(screenLog.updates[SceneTitle], 1);
  EXPECT_EQ(backend.PresentCount(), presented + 1);

  backend.AdvanceMs(40);
  manager->Tick();
  EXPECT_EQ(pacer.drawFlag, 0);
  EXPECT_EQ(screenLog.updates[SceneTitle], 2);
  EXPECT_EQ(backend.PresentCount(), presented + 1);
}

// The whole boot on the demo content, with the application's own loader
// thread: it completes once the menu sounds are in, and the first frame
// after it is under an opaque black mask.
TEST_F(EngineFixture, FirstFrameAfterTheBootIsOpaqueBlack) {
  ASSERT_TRUE(BuildProgramPaths(std::string(LUMO_GAME_DIR) + "/lumo", &application->exeDir, &application->archivePath));
  SceneManager manager;
  LoadQueue& queue = GetLoadQueue();
  const auto deadline = std::chrono::steady_clock::now() + test_support::kThreadWaitLimit;

  // The fonts and the script come first, then the pictures are queued.
  while (bootLoadState == -1) {
    ASSERT_EQ(manager.LoadBootResources(), E_FAIL);
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the script never arrived";
    std::this_thread::yield();
  }
  while (queue.IsPending(bootLoadState)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the boot pictures never arrived";
    std::this_thread::yield();
  }
  // Entries 1, 4 and 5 belong to the mouse cursor; without one the test
  // releases them.
  IDirect3DTexture9* cursorTextures[3] = {};
  const int cursorEntries[3] = {1, 4, 5};
  for (int i = 0; i < 3; ++i) cursorTextures[i] = queue.Request(bootSlots[cursorEntries[i]]).textures[0];

  while (manager.LoadBootResources() != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the menu sounds never arrived";
    std::this_thread::yield();
  }
  EXPECT_EQ(bootLoadState, 99);
  EXPECT_EQ(queue.running.load(), 1);

  manager.Update();
  for (const QuadVertex& vertex : fadeMask.vertices) EXPECT_EQ(vertex.diffuse, 0xFF000000u);
  EXPECT_EQ(fadeMask.size[0], 800.0f);
  EXPECT_EQ(fadeMask.size[1], 600.0f);
  EXPECT_EQ(currentScene, SceneEnterLogo);

  if (manager.cursor == nullptr) {
    for (IDirect3DTexture9* texture : cursorTextures) {
      if (texture != nullptr) texture->Release();
    }
  }
  ReleaseRubyTexture();
  GetMenuSound().preloadState = -1;
}

}  // namespace
