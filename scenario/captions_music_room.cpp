/*
 * Lays out the music room's track titles in two columns, then recolours and draws them on request.
 * The three methods share the trackTitles array, which the layout creates. Until that has run,
 * highlighting and drawing return without doing anything.
 */
#include "scenario/scenario_scene.h"
#include "text/font_table.h"
#include "text/text_caption.h"

namespace {

constexpr std::uint32_t kFirstTrackTitle = 52;
constexpr int kColumnLength = 13;  // titles 0..12 in the left column
constexpr float kGrey[4] = {0.62f, 0.62f, 0.62f, 1.0f};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

std::int32_t ScenarioScene::LayOutTrackTitles() {
  if (captionLoadState == kLoadStateDone) return 0;
  if (trackTitles == nullptr) trackTitles = new TextCaption[kTrackTitleCount];
  for (int t = 0; t < kTrackTitleCount; ++t) {
    TextCaption& title = trackTitles[t];
    const std::uint8_t* text = ScriptString(kFirstTrackTitle + static_cast<std::uint32_t>(t));
    if (text != nullptr) {
      // Title 12 ends the left column at y 532; title 13 restarts at row 0, so it lands at x 432,
      // y 148.
      const int row = t < kColumnLength ? t : t - kColumnLength;
      title.LayOutText(text, scriptEnd, t < kColumnLength ? 72 : 432, 148 + 32 * row);
    }
    title.SetColour(kGrey);
    title.Update();
  }
  // A title may switch fonts.
  SelectFont(0);
  captionLoadState = kLoadStateDone;
  return 0;
}

std::int32_t ScenarioScene::HighlightTrackTitles(std::int32_t pressed, std::int32_t hovered) {
  if (trackTitles == nullptr) return 0;
  for (int t = 0; t < kTrackTitleCount; ++t) {
    // An index outside the table, such as -1, matches no title and so leaves them all grey.
    trackTitles[t].SetColour(t == pressed || t == hovered ? kWhite : kGrey);
    trackTitles[t].Update();
  }
  return 0;
}

std::int32_t ScenarioScene::DrawTrackTitles() {
  if (trackTitles == nullptr) return 0;
  for (int t = 0; t < kTrackTitleCount; ++t) trackTitles[t].Draw();
  return 0;
}
