/*
 * Checks how a Character builds and animates its body with optional mouth and eye sprites. Init
 * takes seven textures, the body's size and position, an id and the texture size; from these it
 * decides which face parts exist and how large they are. After that the Start calls set an
 * animation going and each Update moves it on by one frame, which is why the tests count updates.
 * The blink draws on the shared random generator, so tests that need an exact blink either seed
 * that generator or set the timer by hand.
 */
#include "drawables/character.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "content_layout.h"
#include "platform/direct3d9.h"
#include "platform/system.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

// The seven textures of a character: the body always, the mouth and the eye
// frames when asked for.
std::vector<IDirect3DTexture9*> MakeTextures(bool mouths, bool eyes) {
  // Index 0 is the body, 1 to 3 the mouths and 4 to 6 the eyes; entries not asked for stay null.
  std::vector<IDirect3DTexture9*> t(Character::kTextureCount, nullptr);
  t[0] = new IDirect3DTexture9(4, 4);
  for (int i = 1; i <= 3; ++i) {
    if (mouths) t[i] = new IDirect3DTexture9(4, 4);
    if (eyes) t[i + 3] = new IDirect3DTexture9(4, 4);
  }
  return t;
}

TEST(Character, FacePartSizeDependsOnTextureSizeAndId) {
  const struct {
    float textureSize;
    std::int32_t id;
    float side;  // 0: the body's size and texture rectangle
  } cases[] = {{512, 7, 256}, {512, 10, 0}, {1024, 22, 0}, {1024, 23, 512}, {2048, 7, 0}, {2048, 4, 0},
               // compared as an integer; no integer at all takes the body's size
               {512.75f, 7, 256}, {std::numeric_limits<float>::quiet_NaN(), 7, 0}, {1e30f, 7, 0}};
  // Where a row gives a side, it is half the texture size (512 gives 256, 1024 gives 512) and the
  // part shows its texture up to 1.0. The other rows expect the body's 300 by 400 and its texture
  // rectangle.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.textureSize << " id " << c.id);
    Character ch;
    // Set before Init, which passes the rectangle on to body-sized parts. Neither limit is 1.0, so
    // vertex 3 tells the two rules apart.
    ch.SetTexU(0.0f, 0.375f);
    ch.SetTexV(0.0f, 0.5f);
    auto textures = MakeTextures(true, true);
    ch.Init(kWhite, c.id, textures.data(), 300, 400, 20, 30, 0, c.textureSize);
    ASSERT_NE(ch.mouths, nullptr);
    ASSERT_NE(ch.eyes, nullptr);
    for (const Sprite* parts : {ch.mouths, ch.eyes}) {
      for (int i = 0; i < 3; ++i) {
        const Sprite& part = parts[i];
        EXPECT_EQ(part.size[0], c.side == 0 ? 300.0f : c.side);
        EXPECT_EQ(part.size[1], c.side == 0 ? 400.0f : c.side);
        EXPECT_EQ(part.position[0], 20.0f);
        EXPECT_EQ(part.vertices[3].u, c.side == 0 ? 0.375f : 1.0f);
        EXPECT_EQ(part.vertices[3].v, c.side == 0 ? 0.5f : 1.0f);
      }
    }
    EXPECT_EQ(ch.eyeFrame, 2);
    // Random() % 70 gives 0 to 69, so the timer starts below 70 and the interval lies between 200
    // and 269; no blink can be due at once.
    EXPECT_LT(ch.blinkTimer, 70u);
    EXPECT_GE(ch.blinkInterval, 200u);
    EXPECT_LT(ch.blinkInterval, 270u);
  }
}

// The blink's start and interval come from the program's generator, the one
// seeded at start-up, so that a seed gives the same blinking on any machine.
TEST(Character, BlinkTimesComeFromTheSeededGenerator) {
  SeedRandom(12345);
  // The two draws must be made in the order Init makes them, timer before interval. Any further
  // draw ahead of them in Init would shift both values and fail the test.
  const std::uint32_t timer = static_cast<std::uint32_t>(Random() % 70);
  const std::uint32_t interval = static_cast<std::uint32_t>(200 + Random() % 70);
  // Seeding again rewinds the generator, so Init receives the same two numbers.
  SeedRandom(12345);
  Character ch;
  auto textures = MakeTextures(true, true);
  ch.Init(kWhite, 7, textures.data(), 256, 256, 0, 0, 0, 512);
  EXPECT_EQ(ch.blinkTimer, timer);
  EXPECT_EQ(ch.blinkInterval, interval);
}

// The content tools draw each character's face pictures at the size the
// engine gives its face parts: the two face rules must not drift apart.
TEST(Character, FacePartsMatchTheContentToolsFaceRule) {
  // The loop begins at id 1; entry 0 of the metrics table is not checked.
  for (std::int32_t id = 1; id < lumo::layout::kCharacterCount; ++id) {
    SCOPED_TRACE(testing::Message() << "id " << id);
    const lumo::layout::CharacterMetrics& m = lumo::layout::kCharacterMetrics[id];
    Character ch;
    // Mouths alone are enough here, since the size test above holds eyes and mouths to the same
    // rule.
    auto textures = MakeTextures(true, false);
    ch.Init(kWhite, id, textures.data(), static_cast<float>(m.bodyWidth), static_cast<float>(m.bodyHeight), 0, 0, 0,
            static_cast<float>(m.textureWidth));
    ASSERT_NE(ch.mouths, nullptr);
    if (lumo::layout::FaceRuleOf(id) == lumo::layout::FaceRule::BodySized) {
      EXPECT_EQ(ch.mouths[0].size[0], static_cast<float>(m.bodyWidth));
      EXPECT_EQ(ch.mouths[0].size[1], static_cast<float>(m.bodyHeight));
    } else {
      int w = 0;
      int h = 0;
      lumo::layout::FaceRuleSize(id, &w, &h);
      EXPECT_EQ(ch.mouths[0].size[0], static_cast<float>(w));
      EXPECT_EQ(ch.mouths[0].size[1], static_cast<float>(h));
    }
  }
}

TEST(Character, MissingFaceTexturesLeaveThePartsOut) {
  Character bare;
  auto textures = MakeTextures(false, false);
  bare.Init(kWhite, 7, textures.data(), 100, 100, 0, 0, 0, 512);
  EXPECT_EQ(bare.mouths, nullptr);
  EXPECT_EQ(bare.eyes, nullptr);
  bare.Update();  // parts skipped

  Character eyesOnly;
  textures = MakeTextures(false, true);
  eyesOnly.Init(kWhite, 7, textures.data(), 100, 100, 0, 0, 0, 512);
  EXPECT_EQ(eyesOnly.mouths, nullptr);
  ASSERT_NE(eyesOnly.eyes, nullptr);
  EXPECT_EQ(eyesOnly.eyes[0].size[0], 256.0f);
  // Without mouths the eyes still go with the body.
  eyesOnly.StartMove(1, 0, 0, 30, 0);
  eyesOnly.Update();
  EXPECT_EQ(eyesOnly.eyes[2].position[0], 30.0f);
  // Vertices lie half a pixel before the position, the Direct3D 9 offset that lines texels up with
  // pixels: 30 becomes 29.5.
  EXPECT_EQ(eyesOnly.eyes[2].vertices[0].x, 29.5f);
}

TEST(Character, TalkCyclesTheMouthThenShowsTheFinalFrame) {
  const struct {
    std::int32_t type, length, finalFrame;
    // Pairs of update number and expected mouth, in ascending order because the loop below can
    // only run forward.
    std::vector<std::pair<int, int>> frameAtUpdate;
  } cases[] = {
      {0, 100, 0, {{1, 0}, {7, 0}, {8, 2}, {15, 2}, {16, 1}, {24, 0}, {32, 2}, {40, 1}, {48, 0}, {56, 1}, {64, 2},
                   {72, 0}, {80, 2}, {88, 0}, {96, 1}, {99, 1}, {100, 0}, {150, 0}}},
      {3, 20, 1, {{1, 0}, {7, 0}, {8, 2}, {19, 2}, {20, 1}, {30, 1}}},
      {2, 200, 1, {{8, 1}, {16, 2}, {24, 2}, {32, 2}, {40, 1}, {48, 2}, {56, 1}, {64, 1}, {72, 1}, {80, 2}, {88, 1},
                   {96, 2}, {104, 2}, {112, 1}}},
      // Final frames beyond the three mouths are held to the nearest one.
      {0, 10, 7, {{10, 2}}},
      {0, 10, -3, {{10, 0}}},
  };
  // The mouth changes on multiples of eight updates until the length is reached, then the final
  // frame stays. With type 0 and length 100, updates 1 to 7 show 0, update 8 shows 2, update 99
  // still shows 1, and update 100 settles on 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.length << " final " << c.finalFrame);
    Character ch;
    auto textures = MakeTextures(true, false);
    ch.Init(kWhite, 7, textures.data(), 100, 100, 0, 0, 0, 512);
    ch.StartTalk(c.type, c.length, c.finalFrame);
    int update = 0;
    for (const auto& [at, frame] : c.frameAtUpdate) {
      while (update < at) {
        ch.Update();
        ++update;
      }
      EXPECT_EQ(ch.mouthFrame, frame) << "update " << at;
      // The frame is an index into three mouths, so leaving 0 to 2 would read outside them.
      EXPECT_GE(ch.mouthFrame, 0);
      EXPECT_LE(ch.mouthFrame, 2);
    }
  }
}

TEST(Character, BlinkHoldsOpenThenHalfThenClosed) {
  Character ch;
  auto textures = MakeTextures(false, true);
  ch.Init(kWhite, 7, textures.data(), 100, 100, 0, 0, 0, 512);
  // Makes the blink due now instead of after 200 updates or more.
  ch.blinkTimer = ch.blinkInterval;
  std::vector<int> frames;
  for (int k = 0; k < 18; ++k) {
    ch.Update();
    frames.push_back(ch.eyeFrame);
  }
  // Eye 2 is open, 1 half open and 0 closed. Updates 1 to 7 stay open, 8 and 9 are half open, 10
  // to 17 closed, and the 18th opens the eye, clears the timer and draws a new interval.
  const std::vector<int> expected = {2, 2, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(ch.blinkTimer, 0u);
  EXPECT_GE(ch.blinkInterval, 200u);
  EXPECT_LT(ch.blinkInterval, 270u);

  // With eyesClosed set, a blink that is due must not run. Thirty updates outlast the 18 of a
  // whole blink, so an eye that opened at its end would be noticed.
  ch.eyesClosed = 1;
  ch.eyeFrame = 0;
  ch.blinkTimer = ch.blinkInterval;
  for (int k = 0; k < 30; ++k) ch.Update();
  EXPECT_EQ(ch.eyeFrame, 0);
}

TEST(Character, GroupAnimationsMoveEveryPart) {
  Character ch;
  auto textures = MakeTextures(true, true);
  // Id 10 with a 512 texture gives body-sized parts, which lets the corners be compared for exact
  // equality.
  ch.Init(kWhite, 10, textures.data(), 100, 100, 0, 0, 0, 512);
  ch.StartMove(2, 0, 0, 40, 20);
  ch.StartAlphaFade(2, 1, 0);
  ch.StartScale(100, 120, 2);
  ch.StartZoom(130, 2, 50, 100);
  ch.StartRotate(0, -6, 2);
  // Every animation above lasts two frames, so two updates bring all of them to their end values.
  ch.Update();
  ch.Update();
  EXPECT_FLOAT_EQ(ch.angle, -6.0f);
  // Body-sized face parts are scaled, zoomed and turned exactly as the body.
  for (const Square2D* part : {static_cast<const Square2D*>(&ch), static_cast<const Square2D*>(&ch.mouths[2]),
                               static_cast<const Square2D*>(&ch.eyes[1])}) {
    // Eye 1 is not on show, as Init leaves eyeFrame at 2. Hidden parts must follow too, or the
    // face would jump when the frame changes.
    EXPECT_EQ(part->position[0], 40.0f);
    EXPECT_EQ(part->position[1], 20.0f);
    EXPECT_EQ(part->colour[3], 0.0f);
    EXPECT_EQ(part->angle, ch.angle);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(part->corners[i][0], ch.corners[i][0]) << i;
      EXPECT_EQ(part->corners[i][1], ch.corners[i][1]) << i;
    }
  }
}

}  // namespace
