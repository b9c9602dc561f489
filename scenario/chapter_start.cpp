// The start of a chapter, and the restore of a saved position: the replay up
// to the saved command, the load of the saved stage and its rebuild.
#include "core/archive_index.h"
#include "core/load_batch.h"
#include "drawables/division_eff.h"
#include "drawables/effects.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "scenario/chapter_flow.h"
#include "scenario/commands.h"
#include "scenario/scenario_scene.h"
#include "scenario/stage_state.h"
#include "sound/sound_sets.h"
#include "text/message_text.h"
#include "text/message_window.h"
#include "text/text_caption.h"
#include "text/text_page.h"

namespace {

constexpr std::int32_t kCharacterEntries = 44;  // DATA3 holds ids 0..43
constexpr std::int32_t kFlameEntry = 16;

// Whether a saved entry number names an entry of its archive (entry 0 is
// "none" everywhere).
bool NamesEntry(const LoadQueue& queue, int archive, std::int32_t entry) {
  return entry > 0 && static_cast<std::uint32_t>(entry) < queue.tables.entryCounts[archive - 1];
}

bool NamesCharacter(const LoadQueue& queue, std::int32_t id) {
  return id < kCharacterEntries && NamesEntry(queue, 3, id);
}

// A texture that a builder took no longer belongs to the request, whose
// remaining textures are released with it.
void ForgetTexture(LoadRequest& request, const IDirect3DTexture9* texture) {
  if (texture == nullptr) return;
  for (IDirect3DTexture9*& t : request.textures) {
    if (t == texture) t = nullptr;
  }
}

const IDirect3DTexture9* TextureOf(const Sprite* sprite) {
  return sprite != nullptr && sprite->holder != nullptr ? sprite->holder->texture : nullptr;
}

}  // namespace

WindowRect SavedWindowRect(const MessageWindow& window, std::int32_t lines, std::int32_t mode) {
  const float x = window.defaultX;
  const float y0 = window.defaultY;
  const auto w0 = static_cast<std::int32_t>(window.defaultWidth);
  const auto h0 = static_cast<std::int32_t>(window.defaultHeight);
  std::int32_t h = 0;
  if (lines == 3) {
    h = h0;
  } else if (lines > 3) {
    h = h0 + 32 * (lines - 3);
  }
  float y = 0.0f;
  if (mode != 0) {
    y = static_cast<float>(mode);
  } else if (lines == 3) {
    y = y0;
  } else if (lines > 3) {
    y = y0 - static_cast<float>(32 * (lines - 3));
  }
  return WindowRect{x, y, w0, h};
}

void ScenarioScene::BeginChapter() {
  Reset();
  historyCaptions = new TextCaption[kHistoryLines];
  GetGameSound().StopAll();
  waitCounter = 0;
  pendingOpcode = -1;
  // Only chapters 1..kChapterCount are started; entry 8 is the preview.
  const bool chapter = HasScript() && chapterIndex >= 1 && chapterIndex <= kChapterCount;
  pc = chapter ? scriptBase + EntryOffset(chapterIndex) : nullptr;
}

HRESULT ScenarioScene::StartChapter() {
  if (stageState.scriptOffset == 0) {
    BeginChapter();
    for (std::int32_t& id : stageState.slotCharacter) id = 0;
    for (std::int32_t& id : oldSlotCharacters) id = 0;
    currentBackground = 0;
    stageState.screenFade = -1;
    stageState.backgroundX = 0;
    stageState.layoutPattern = 0;
    stageState.windowLines = 3;
    stageState.windowMode = 0;
    stageState.backgroundEffect = 0;
    UpdatePass();
    return S_OK;
  }

  if (restoreStep == -1) {
    // The reset puts the window back at three lines; the saved layout is
    // what the rebuild lays the window out with.
    const std::int32_t lines = stageState.windowLines;
    const std::int32_t mode = stageState.windowMode;
    BeginChapter();
    stageState.windowLines = lines;
    stageState.windowMode = mode;
    restoreRuns = pc != nullptr;
    replayStop = 0;
    replayZoomScaled = false;
    restoreStep = 0;
  }
  if (restoreStep == 0) {
    // Within one call, from the chapter's entry to the saved command.
    if (pc != nullptr) RunScript();
    restoreStep = 1;
    return E_FAIL;
  }
  return StepRebuild();
}

HRESULT ScenarioScene::StepRebuild() {
  LoadQueue& queue = GetLoadQueue();
  if (stageRequestsState == -1) {
    // The saved stage's entries, in the order of the rebuild; a number that
    // names no entry of its archive queues and builds nothing.
    rebuildCount = 0;
    auto add = [this](int archive, std::int32_t entry, std::int32_t& slot) {
      rebuildEntries[rebuildCount] = LoadEntry{archive, static_cast<std::uint32_t>(entry)};
      rebuildTargets[rebuildCount] = &slot;
      ++rebuildCount;
    };
    if (NamesEntry(queue, 5, stageState.music)) add(5, stageState.music, stageRebuildSlots.music);
    if (NamesEntry(queue, 2, stageState.background)) add(2, stageState.background, stageRebuildSlots.background);
    if (NamesEntry(queue, 4, stageState.backgroundEffect)) {
      add(4, stageState.backgroundEffect, stageRebuildSlots.backgroundEffect);
    }
    for (int s = 1; s <= 6; ++s) {
      const std::int32_t id = stageState.slotCharacter[s];
      if (NamesCharacter(queue, id)) add(3, id, stageRebuildSlots.characters[s]);
    }
    if (NamesEntry(queue, 4, stageState.picture)) add(4, stageState.picture, stageRebuildSlots.picture);

    if (rebuildCount > 0) {
      // All of them or none: the ring must have room for every request.
      const int last = QueueLoadEntries(queue, std::span<const LoadEntry>(rebuildEntries, rebuildCount), rebuildSlots);
      if (last == kLoadStateNone) return E_FAIL;
      for (std::int32_t i = 0; i < rebuildCount; ++i) *rebuildTargets[i] = rebuildSlots[i];
      stageRequestsState = last;
    }
  }

  if (rebuildCount > 0) {
    // The last request is polled; the loader serves the ring in order.
    const HRESULT taken = StepLoadBatch(
        queue, stageRequestsState, rebuildSlots, std::span<const LoadEntry>(rebuildEntries, rebuildCount),
        [this](int entry, LoadRequest&) {
          if (entry == 0) RebuildStage();
        },
        LoadHandOver::KeepNothing);
    if (taken != 0) return E_FAIL;
    for (std::int32_t i = 0; i < rebuildCount; ++i) *rebuildTargets[i] = -1;
    rebuildCount = 0;
  } else {
    RebuildStage();
  }

  waitCounter = 0;
  // The boundary the replay stopped at: the saved command's start.
  pc = restoreRuns ? scriptBase + replayStop : nullptr;
  pendingOpcode = -1;
  restoreStep = -1;
  stageRequestsState = -1;
  UpdatePass();
  return S_OK;
}

void ScenarioScene::RebuildStage() {
  LoadQueue& queue = GetLoadQueue();

  if (stageState.screenFade != -1) {
    FadeScreen(stageState.screenFade, 0, 1);
  } else if (colourMask != nullptr) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    colourMask->StartColourFade(black, clear, 800.0f, 600.0f, 0.0f, 0.0f, 1);
  }
  if (divisionEffect != nullptr) divisionEffect->StartIn(stageState.layoutPattern, 1);
  if (stageState.tint != 0) TintScreen(stageState.tint);
  ShowActCaption();

  if (stageRebuildSlots.music >= 0) {
    LoadRequest& request = queue.Request(stageRebuildSlots.music);
    GetGameSound().PlayBgm(stageState.music, request.data, request.size, stageState.musicVolume, 2000);
  }

  if (stageRebuildSlots.background >= 0) {
    const auto x = stageState.backgroundX;
    const auto y = stageState.backgroundY;
    // A plain scale is built as `bg` builds one at that zoom (a `bgscale`
    // grows the quad about its centre by the same total); a zoom about a
    // point is laid over the picture at 100. Which of the two the zoom is,
    // the replay saw on its way to the saved command.
    const bool scaled = replayZoomScaled;
    ShowBackground(stageRebuildSlots.background, x, y, scaled ? stageState.backgroundZoom : 100);
    Sprite* current = currentBackground >= 0 && currentBackground <= 1 ? backgrounds[currentBackground] : nullptr;
    if (current != nullptr) {
      if (!scaled && stageState.backgroundZoom != 100) {
        current->StartZoomAt(stageState.backgroundZoom, 1, static_cast<float>(x), static_cast<float>(y));
      }
      if (stageState.layoutPattern != 0) current->StartAlphaFade(1, 1.0f, kDimmedBackgroundAlpha);
    }
    ForgetTexture(queue.Request(stageRebuildSlots.background), TextureOf(current));
  }

  if (stageRebuildSlots.backgroundEffect >= 0) {
    LoadRequest& request = queue.Request(stageRebuildSlots.backgroundEffect);
    if (stageState.backgroundEffect == kFlameEntry) {
      CreateFlames(stageRebuildSlots.backgroundEffect);
      if (flamePair != nullptr && flamePair->holder != nullptr) ForgetTexture(request, flamePair->holder->texture);
    } else {
      CreateBgAnimation(stageRebuildSlots.backgroundEffect);
      if (bgAnimation != nullptr && bgAnimation->sprites != nullptr) {
        ForgetTexture(request, TextureOf(&bgAnimation->sprites[0]));
        ForgetTexture(request, TextureOf(&bgAnimation->sprites[1]));
      }
    }
  }

  // The builder releases each slot it builds; saved ids that name no
  // character build nothing.
  std::int32_t ids[7] = {};
  for (int s = 1; s <= 6; ++s) {
    if (stageRebuildSlots.characters[s] >= 0) ids[s] = stageState.slotCharacter[s];
  }
  ShowCharacters(stageRebuildSlots.characters, ids);

  if (stageRebuildSlots.picture >= 0) {
    ShowPicture(stageRebuildSlots.picture);
    const Sprite* current = currentPicture >= 0 && currentPicture <= 1 ? pictures[currentPicture] : nullptr;
    ForgetTexture(queue.Request(stageRebuildSlots.picture), TextureOf(current));
  }

  const WindowRect rect = SavedWindowRect(*messageWindow, stageState.windowLines, stageState.windowMode);
  messageWindow->SetRect(rect.x, rect.y, rect.width, rect.height, 0);
  messageText->page->originX = rect.x + 18.0f;
  messageText->page->originY = rect.y + 16.0f;

  if (letterbox != nullptr) {
    letterbox->SlideIn(1, static_cast<float>(stageState.letterboxTop), static_cast<float>(stageState.letterboxBottom));
  }
}
