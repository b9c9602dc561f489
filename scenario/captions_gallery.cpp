/*
 * Creates the gallery's caption on the first call and reuses it afterwards.
 */
#include "scenario/scenario_scene.h"
#include "text/text_caption.h"

std::int32_t ScenarioScene::CreateGalleryCaption() {
  if (galleryCaption == nullptr) galleryCaption = new TextCaption;
  return 0;
}
