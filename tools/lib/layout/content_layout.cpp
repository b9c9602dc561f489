/*
 * Tells, from an archive number and an entry number, which textures belong there and what size
 * each must have. ExpectedPlace picks the rule by archive and builds it with Single or Effect, or
 * texture by texture for characters, whose face sizes come through FaceRuleSize from the body
 * width in kCharacterMetrics. Nothing is stored between calls, and a place outside the handled
 * ranges yields a default PlaceRule, whose known is false.
 */
#include "content_layout.h"

#include <algorithm>
#include <initializer_list>

namespace lumo::layout {

// The id indexes kCharacterMetrics unchecked, so it must lie in 0..kCharacterCount - 1. Only
// widths 512 and 1024 can give a fixed face size: with a 512 wide body, id 6 would give Small,
// while id 3 is listed and gives BodySized.
FaceRule FaceRuleOf(int id) {
  const int s = kCharacterMetrics[id].textureWidth;
  const auto in = [id](std::initializer_list<int> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  if (s == 512 && !in({1, 2, 3, 10, 12, 15, 42, 43})) return FaceRule::Small;
  if (s == 1024 && !in({4, 5, 9, 22})) return FaceRule::Large;
  return FaceRule::BodySized;
}

void FaceRuleSize(int id, int* width, int* height) {
  switch (FaceRuleOf(id)) {
    case FaceRule::Small: *width = *height = 256; return;
    case FaceRule::Large: *width = *height = 512; return;
    case FaceRule::BodySized: break;
  }
  *width = kCharacterMetrics[id].textureWidth;
  *height = kCharacterMetrics[id].textureHeight;
}

namespace {

PlaceRule Single(int width, int height) {
  PlaceRule rule;
  rule.known = true;
  rule.textureCount = 1;
  rule.textures[0] = TextureRule{TextureUse::Required, width, height, false};
  return rule;
}

// An effect entry whose first `used` textures are pictures of one size.
PlaceRule Effect(int used, int width, int height) {
  // All five textures count, yet those from `used` on keep the default Unused: Effect(2, 1024,
  // 1024) wants pictures in textures 0 and 1 and empty pieces in 2..4.
  PlaceRule rule;
  rule.known = true;
  rule.textureCount = 5;
  for (int t = 0; t < used; ++t) rule.textures[t] = TextureRule{TextureUse::Required, width, height, false};
  return rule;
}

}  // namespace

PlaceRule ExpectedPlace(int archive, int entry) {
  switch (archive) {
    case 1: {
      // Message window, right-click menu, auto-mode bar, ruby sheet, cursor
      // sheet, wait icon, logo, title, title menu, then the screen atlases.
      constexpr int kSides[15][2] = {{256, 256},   {512, 512},   {256, 256},   {256, 256}, {128, 128},
                                     {64, 32},     {1024, 1024}, {1024, 1024}, {512, 512}, {1024, 1024},
                                     {1024, 1024}, {1024, 1024}, {1024, 1024}, {512, 512}, {1024, 1024}};
      if (entry < 0 || entry > 14) return {};
      return Single(kSides[entry][0], kSides[entry][1]);
    }
    case 2:
      if (entry < 1 || entry > 29) return {};
      if (entry == 21) return Single(2048, 1024);  // 1189 wide
      if (entry == 29) return Single(256, 256);    // the default save thumbnail
      return Single(1024, 1024);
    case 3: {
      // This test must come before the metrics are read, here and in FaceRuleSize, as neither read
      // checks its index.
      if (entry < 1 || entry >= kCharacterCount) return {};
      PlaceRule rule;
      rule.known = true;
      rule.textureCount = 7;
      const CharacterMetrics& m = kCharacterMetrics[entry];
      rule.textures[0] = TextureRule{TextureUse::Required, m.textureWidth, m.textureHeight, false};
      int w = 0;
      int h = 0;
      FaceRuleSize(entry, &w, &h);
      for (int t = 1; t < 7; ++t) rule.textures[t] = TextureRule{TextureUse::Optional, w, h, false};
      return rule;
    }
    case 4:
      if (entry >= 1 && entry <= 10) return Effect(1, 256, 128);  // inset picture
      if (entry == 15) return Effect(3, 1024, 1024);               // eye-catch curtain
      if (entry == 16) {                                           // flames, drawn over 2048 x 1024 bands
        // Width 0 leaves the size open, so just the 2:1 shape set below is required.
        PlaceRule rule = Effect(1, 0, 0);
        rule.textures[0].twiceAsWide = true;
        return rule;
      }
      if ((entry >= 11 && entry <= 14) || (entry >= 17 && entry <= 24)) return Effect(2, 1024, 1024);
      if (entry >= 25 && entry <= 33) return Effect(5, 1024, 1024);  // shock frames
      return {};
    default: return {};
  }
}

}  // namespace lumo::layout
