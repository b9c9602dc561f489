// The captions the save and load screen borrows: string 84 over the slots of
// damaged save files.
#include "scenario/scenario_scene.h"
#include "text/text_caption.h"

namespace {

constexpr std::uint32_t kDamagedSaveString = 84;
constexpr int kRecordCount = ScenarioScene::kSlotCaptionCount;

}  // namespace

void ScenarioScene::LayOutSlotCaptions() {
  delete[] slotCaptions;
  slotCaptions = new TextCaption[kSlotCaptionCount];
  const std::uint8_t* text = ScriptString(kDamagedSaveString);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int i = 0; i < kSlotCaptionCount; ++i) {
    TextCaption& caption = slotCaptions[i];
    if (text != nullptr) caption.LayOutText(text, scriptEnd, 74 + 168 * (i % 4), 201 + 144 * (i / 4));
    caption.SetColour(white);
    // The colour reaches the vertices.
    caption.Update();
  }
}

std::int32_t ScenarioScene::DrawSlotCaptions(const std::int32_t broken[], std::uint8_t page) {
  if (slotCaptions == nullptr || broken == nullptr) return 0;
  for (int i = 0; i < kSlotCaptionCount; ++i) {
    const int record = page * 4 + i;
    if (record < kRecordCount && broken[record] != 0) slotCaptions[i].Draw();
  }
  return 0;
}
