// The scene's draw through the software device: the fixed layer order, and
// the thumbnail without the colour cover.
#include "drawables/character.h"
#include "drawables/division_eff.h"
#include "golden_image.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "scenario_fixture.h"
#include "scenario/stage_state.h"

namespace {

using script_test::ScriptBuilder;

class StageDrawTest : public ScenarioFixture {
 protected:
  IDirect3DTexture9* Plain(int w, int h, Color colour) {
    IDirect3DTexture9* texture = nullptr;
    GetGraphicsDevice().device->CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    Color* texels = texture->MutableTexels();
    for (int i = 0; i < w * h; ++i) texels[i] = colour;
    return texture;
  }
  Sprite* PlainSprite(float w, float h, float x, float y, Color colour) {
    const float white[4] = {1, 1, 1, 1};
    auto* sprite = new Sprite;
    sprite->Init(white, 100, Plain(64, 64, colour), w, h, x, y, 0.0f);
    return sprite;
  }

  // A stage whose layers overlap: a blue background, a green character
  // under the division strips of pattern 6, a red inset picture, the
  // letterbox bars at y 40 and 560 and a half-transparent tint.
  void BuildStage() {
    ScriptBuilder b;
    b.Begin(1).Yield().Yield().Yield();
    Load(b.Build());
    StartChapter(1);
    scene->windowState = 1;  // the frame, which has no atlas here, is not drawn
    scene->backgrounds[0] = PlainSprite(800, 600, 0, 0, 0xFF2040A0u);
    auto* character = new Character;
    IDirect3DTexture9* textures[Character::kTextureCount] = {Plain(64, 64, 0xFF30B040u)};
    const float white[4] = {1, 1, 1, 1};
    character->Init(white, 5, textures, 300, 300, 120, 120, 0.0f, 64.0f);
    scene->characters[5] = character;
    scene->pictures[0] = PlainSprite(256, 128, 300, 240, 0xFFD02020u);
    scene->divisionEffect->StartIn(6, 1);
    scene->letterbox->SlideIn(1, 40.0f, 560.0f);
    const float tintFrom[4] = {0.0f, 0.29f, 0.5f, 0.4f};
    scene->tintMask->StartColourFade(tintFrom, tintFrom, 800, 600, 0, 0, 1);
    const float clear[4] = {0, 0, 0, 0};
    const float black[4] = {0, 0, 0, 1};
    scene->colourMask->StartColourFade(clear, black, 800, 600, 0, 0, 1);
    RunFrames(2);
  }
};

TEST_F(StageDrawTest, LayersInTheirFixedOrder) {
  BuildStage();
  // The thumbnail leaves out the black cover: the stage itself.
  const std::vector<std::uint32_t>& thumbnail = DrawFrame(true);
  EXPECT_EQ(CompareWithGolden(CropFrame(thumbnail.data(), 0, 0, 800, 600), "../scenario/stage_layers"), "");
  // The game's draw covers it all in black.
  const std::vector<std::uint32_t>& frame = DrawFrame();
  for (int y = 0; y < 600; y += 37) {
    for (int x = 0; x < 800; x += 41) EXPECT_EQ(frame[y * 800 + x] & 0xFFFFFFu, 0u) << x << "," << y;
  }
}


// A character cross-fade draws per slot both partners, the larger id first,
// so the smaller one is on top whichever way the slot changes; a slot whose
// new id names no character still shows the old one, and a character that
// no slot names is not drawn.
TEST_F(StageDrawTest, CrossFadeDrawsBothPartnersLargerIdFirst) {
  ScriptBuilder b;
  b.Begin(1).Yield().Yield();
  Load(b.Build());
  StartChapter(1);
  scene->windowState = 1;
  const float clear[4] = {0, 0, 0, 0};
  scene->colourMask->StartColourFade(clear, clear, 800, 600, 0, 0, 1);
  const struct {
    std::int32_t id;
    Color colour;
  } cast[] = {{7, 0xFF30B040u}, {12, 0xFFD02020u}, {20, 0xFF2040A0u}};
  const float white[4] = {1, 1, 1, 1};
  for (const auto& c : cast) {
    auto* character = new Character;
    IDirect3DTexture9* textures[Character::kTextureCount] = {Plain(64, 64, c.colour)};
    character->Init(white, c.id, textures, 200, 200, 300, 200, 0.0f, 64.0f);
    scene->characters[c.id] = character;
  }
  RunFrame();
  scene->characterCrossfade = 1;
  const struct {
    std::int32_t now, before;
    Color shown;  // at the centre, where all three overlap
  } cases[] = {
      {7, 12, 0xFF30B040u}, {12, 7, 0xFF30B040u}, {440, 12, 0xFFD02020u},
      {-3, 12, 0xFFD02020u}, {12, 440, 0xFFD02020u}, {0, 12, 0xFF000000u},
  };
  for (const auto& c : cases) {
    stageState.slotCharacter[2] = c.now;
    scene->oldSlotCharacters[2] = c.before;
    const std::vector<std::uint32_t>& frame = DrawFrame();
    EXPECT_EQ(frame[300 * 800 + 400], c.shown) << c.now << " after " << c.before;
  }
  stageState.slotCharacter[2] = 0;
  scene->oldSlotCharacters[2] = 0;
}

}  // namespace
