// What the engine expects of each archive entry that holds pictures: the size
// of every texture it builds from the entry and, for character (DATA3) and
// effect (DATA4) entries, which pieces it uses and which must be empty.
//
// The sizes follow from how the engine draws each place: texture coordinates
// assume these exact sides, so a picture of another size would be shown
// stretched or cut. The places the engine leaves open are this content's
// choices (tools/README.md): DATA1 9..14 the screen atlases, DATA2 29 the
// default save thumbnail, DATA4 1..10 inset pictures, 11..14 and 17..24
// background-animation pairs.
#pragma once

#include <array>

#include "scenario/character_layout.h"

namespace lumo::layout {

inline constexpr int kCharacterCount = kCharacterMetricsCount;  // DATA3 entries; entry 0 holds no character

// A standing character's body picture (texture 0) and the figure at its
// top-left, in whole pixels.
struct CharacterMetrics {
  int textureWidth, textureHeight;
  int bodyWidth, bodyHeight;
};

// The engine's own table (scenario/character_layout.h), so that the pictures
// are drawn to the sizes the stage places.
constexpr std::array<CharacterMetrics, kCharacterCount> CharacterMetricsFromEngine() {
  std::array<CharacterMetrics, kCharacterCount> table{};
  for (int id = 0; id < kCharacterCount; ++id) {
    const CharacterMetricsRecord& m = ::CharacterMetrics[id];
    table[id] = CharacterMetrics{static_cast<int>(m.textureWidth), static_cast<int>(m.textureHeight),
                                 static_cast<int>(m.bodyWidth), static_cast<int>(m.bodyHeight)};
  }
  return table;
}
inline constexpr std::array<CharacterMetrics, kCharacterCount> kCharacterMetrics = CharacterMetricsFromEngine();

// The engine's rule for the size of a character's face pictures (mouth and
// eye frames, textures 1..6), from the body texture's width: 256 x 256 or
// 512 x 512 over the body's top-left, or the body's own picture size.
enum class FaceRule { Small, Large, BodySized };
FaceRule FaceRuleOf(int id);
void FaceRuleSize(int id, int* width, int* height);

// How the engine uses one texture of an entry.
enum class TextureUse {
  Unused,    // the piece must be empty (16 zero bytes); for single pictures: no such texture
  Required,  // a picture the engine draws
  Optional,  // a picture or an empty piece (a character's face frames)
};

struct TextureRule {
  TextureUse use = TextureUse::Unused;
  int width = 0;  // 0: any power-of-two size
  int height = 0;
  bool twiceAsWide = false;  // any size whose width is twice its height
};

struct PlaceRule {
  bool known = false;  // false: nothing is expected here (no picture, or outside the archive)
  int textureCount = 0;
  TextureRule textures[7];
};

// The rule for entry `entry` of archive `archive` (1..6). Entry 0 of DATA2..6
// (a stub) and every entry that holds no picture give known == false.
PlaceRule ExpectedPlace(int archive, int entry);

}  // namespace lumo::layout
