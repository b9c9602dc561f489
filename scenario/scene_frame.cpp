// The scenario scene's frame: the update that runs the script machine and
// steps the stage, and the draw in its fixed layer order.
#include "core/graphics_device.h"
#include "core/scene_state.h"
#include "drawables/character.h"
#include "drawables/division_eff.h"
#include "drawables/effects.h"
#include "drawables/mask.h"
#include "drawables/sprite.h"
#include "platform/direct3d9.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"
#include "scenario/stage_state.h"
#include "sound/sound_sets.h"
#include "text/auto_mode_icon.h"
#include "text/message_text.h"
#include "text/message_window.h"
#include "text/text_caption.h"
#include "text/text_page.h"

namespace {

// The qualified call runs the Square2D update of the icon itself, and the pieces then follow one
// by one. The piece array may be null, in which case only the icon's own quad advances.
void UpdateAutoModeBar(AutoModeIcon& icon) {
  icon.Square2D::Update();
  if (icon.pieces == nullptr) return;
  for (int i = 0; i < AutoModeIcon::kPieceCount; ++i) icon.pieces[i].Update();
}

// The curtain's quad, its three pictures six updates each, its slide.
void StepCurtain(SlideCurtain& curtain) {
  if (curtain.active == 0) return;
  if (curtain.quad != nullptr) curtain.quad->Update();
  // The timer climbs from 0 to 5 over five calls and the sixth resets it and moves to the next
  // picture, so the index runs 0, 1, 2 and back to 0 every eighteen updates.
  if (curtain.textureTimer < 5) {
    ++curtain.textureTimer;
  } else {
    curtain.textureTimer = 0;
    curtain.textureIndex = (curtain.textureIndex + 1) % 3;
  }
  // The slide stops counting at slideLength, while the pictures above keep cycling for as long as
  // the curtain is active.
  if (curtain.slideFrame < curtain.slideLength) ++curtain.slideFrame;
}

void UpdateFlames(FlamePair& pair) {
  if (pair.flames == nullptr) return;
  pair.flames[0].Update();
  pair.flames[1].Update();
}

}  // namespace

// Masks, letterbox, strips, captions and the auto-mode bar: animated in
// every frame with a script, also while the stage block is frozen.
void ScenarioScene::UpdateOverlays() {
  if (letterbox != nullptr) {
    letterbox->bars[0].Update();
    letterbox->bars[1].Update();
  }
  if (colourMask != nullptr) colourMask->Update();
  if (divisionEffect != nullptr) {
    for (int i = 0; i < DivisionEff::kStripCount; ++i) divisionEffect->strips[i].Update();
  }
  if (tintMask != nullptr) tintMask->Update();
  if (actCaption != nullptr) actCaption->Update();
  if (autoModeIcon != nullptr) UpdateAutoModeBar(*autoModeIcon);
}

// Needs messageWindow and messageText to exist, as neither is checked. With handOverCues false a
// pending talk cue stays pending, and a later frame's Update delivers it.
void ScenarioScene::UpdateStage(bool handOverCues) {
  messageWindow->Update();
  messageText->Update();

  // Tested after the text update and before the character updates, so a cue pending by now starts
  // the character's talk ahead of its own step in the same frame.
  if (handOverCues && talkCuePending == 1) {
    const TalkCue cue = ReadTalkCue();
    if (cue.slot >= 0 && cue.slot <= 6) {
      const std::int32_t id = stageState.slotCharacter[cue.slot];
      if (id > 0 && id < kCharacterCount && characters[id] != nullptr) {
        characters[id]->StartTalk(cue.talkType, cue.length, cue.finalFrame);
      }
    }
    // Cleared even when the slot was out of range or held no character, so such a cue is dropped
    // instead of being tried again each frame.
    ClearTalkCue();
  }

  for (Character* character : characters) {
    if (character != nullptr) character->Update();
  }
  for (Sprite* sprite : backgrounds) {
    if (sprite != nullptr) sprite->Update();
  }
  if (bgAnimation != nullptr) bgAnimation->Update();
  for (Sprite* sprite : pictures) {
    if (sprite != nullptr) sprite->Update();
  }
}

// Unlike Update, this runs no command, hands over no cue, and leaves frameCounter and the saved
// script offset untouched.
void ScenarioScene::UpdatePass() {
  UpdateStage(false);
  if (flamePair != nullptr) UpdateFlames(*flamePair);
  if (slideCurtain != nullptr) StepCurtain(*slideCurtain);
  UpdateOverlays();
}

std::int32_t ScenarioScene::Update() {
  ReleaseOrphanedRequests();
  // Without a script only the chapter flow is stepped; stage and overlays stand still, though Draw
  // can still show them.
  if (pc == nullptr) {
    StepChapterEnd();
    return 0;
  }

  if (sceneFadeCounter == -1) {
    // An open history view or scenarioState 2 to 4 holds back the commands only; the stage block
    // below still animates.
    if (historyOpen == 0 && scenarioState != 2 && scenarioState != 3 && scenarioState != 4) RunScript();
    // autoPause freezes the stage block but not the script, which has already had its turn above.
    if (autoPause == 0) {
      UpdateStage(true);
      // The position a save records: the next command, or the running
      // command's start while it still has operands to read. Not once the
      // script has ended in this frame, nor while the settings preview runs
      // its own script.
      if (pc != nullptr && previewPopupState == 0) {
        // With pc 500 bytes into the image the offset is 500; if the running command began at 480
        // and still has operands pending, it is 480.
        stageState.scriptOffset =
            operandsPending ? commandStart : static_cast<std::uint32_t>(pc - scriptBase);
        scriptOffsetShadow = stageState.scriptOffset;
      }
      if (flamePair != nullptr) UpdateFlames(*flamePair);
      if (slideCurtain != nullptr) StepCurtain(*slideCurtain);
      // Stands still while autoPause is set or sceneFadeCounter is not -1, so anything timed by it
      // pauses together with the stage.
      ++frameCounter;
    }
  }

  UpdateOverlays();
  GetGameSound();
  // Scrolling comes before the refresh so that the lines are laid out for this frame's scroll
  // position.
  ScrollHistory();
  RefreshHistory();
  StepChapterEnd();
  return 0;
}

std::int32_t ScenarioScene::Draw() {
  DrawStage(false);
  return 0;
}

std::int32_t ScenarioScene::DrawForThumbnail() {
  DrawStage(true);
  return 0;
}

void ScenarioScene::DrawStage(bool thumbnail) {
  IDirect3DDevice9* device = renderStateDevice;

  // Backgrounds, then characters, as one ordered list.
  Square2D* list[2 + 2 * 7 + kCharacterCount];
  // The list cannot overflow its 456 entries: at most 2 backgrounds, plus either 14 crossfade
  // entries or 440 characters.
  int count = 0;
  // A valid old index puts the old background underneath and the current one over it; if both
  // indices are equal it is listed once. Otherwise the two go in array order.
  if (oldBackground >= 0 && oldBackground <= 1) {
    if (backgrounds[oldBackground] != nullptr) list[count++] = backgrounds[oldBackground];
    if (currentBackground >= 0 && currentBackground <= 1 && backgrounds[currentBackground] != nullptr &&
        currentBackground != oldBackground) {
      list[count++] = backgrounds[currentBackground];
    }
  } else {
    for (Sprite* sprite : backgrounds) {
      if (sprite != nullptr) list[count++] = sprite;
    }
  }
  if (characterCrossfade == 1) {
    // Per slot the larger id first, so a cross-fade partner is drawn in the
    // same order whichever way it goes. A slot whose new id names no
    // character (one its command could not load) still shows the old one
    // fading out.
    auto names = [](std::int32_t id) { return id > 0 && id < kCharacterCount; };
    for (int slot = 0; slot < 7; ++slot) {
      const std::int32_t id = stageState.slotCharacter[slot];
      if (id == 0) continue;
      std::int32_t old = oldSlotCharacters[slot];
      // An old id that is out of range or equal to the new one becomes 0, which keeps a character
      // from being drawn twice in its slot.
      if (!names(old) || old == id) old = 0;
      const std::int32_t fresh = names(id) ? id : 0;
      // Going from 12 to 30 or from 30 to 12 both give first 30, second 12. If the new id is
      // invalid, fresh is 0 and the old 12 comes first with nothing after it.
      const std::int32_t first = old > fresh ? old : fresh;
      const std::int32_t second = old > fresh ? fresh : old;
      if (first != 0 && characters[first] != nullptr) list[count++] = characters[first];
      if (second != 0 && characters[second] != nullptr) list[count++] = characters[second];
    }
  } else {
    // Outside a crossfade the order is by character id, not by stage slot, so higher ids cover
    // lower ones.
    for (Character* character : characters) {
      if (character != nullptr) list[count++] = character;
    }
  }

  device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
  device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);
  device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
  device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  for (int i = 0; i < count; ++i) list[i]->Draw();

  if (divisionEffect != nullptr) divisionEffect->Draw();
  if (bgAnimation != nullptr) bgAnimation->Draw();
  // Same rule as for the backgrounds: the old picture lies under the current one during a change.
  if (oldPicture >= 0 && oldPicture <= 1) {
    if (pictures[oldPicture] != nullptr) pictures[oldPicture]->Draw();
    if (currentPicture >= 0 && currentPicture <= 1 && currentPicture != oldPicture &&
        pictures[currentPicture] != nullptr) {
      pictures[currentPicture]->Draw();
    }
  } else {
    for (Sprite* sprite : pictures) {
      if (sprite != nullptr) sprite->Draw();
    }
  }

  // The flames are added onto the picture behind them, so they only brighten it. The destination
  // factor goes back to inverse source alpha right after, since the layers that follow need
  // ordinary transparency.
  device->SetRenderState(RenderState::DestBlend, Blend::One);
  SetTextureBlend(1);
  if (flamePair != nullptr) flamePair->Draw();
  device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
  SetTextureBlend(1);

  if (letterbox != nullptr) {
    letterbox->bars[0].Draw();
    letterbox->bars[1].Draw();
  }
  if (tintMask != nullptr) tintMask->Draw();
  // State 1 hides just the frame, and the text further down is still drawn; state 2 hides both.
  if (windowState != 1 && windowState != 2) messageWindow->Draw();
  if (!thumbnail) {
    if (colourMask != nullptr) colourMask->Draw();
    if (autoModeIcon != nullptr) autoModeIcon->Draw();
  }
  // Drawn after the colour cover, so the text stays readable on top of it. The text waits until
  // the window is fully shown and gives way to the history lines while that view is open.
  if (messageWindow->fullyShown != 0 && windowState != 2 && historyOpen == 0) messageText->page->Draw();
  if (!thumbnail && historyOpen != 0 && historyCaptions != nullptr) {
    for (int i = 0; i < kHistoryLines; ++i) historyCaptions[i].Draw();
  }
  // The shock effect and the curtain come last and so cover everything else, in thumbnails too.
  if (shockEffect != nullptr) shockEffect->Draw();
  if (slideCurtain != nullptr && slideCurtain->active != 0 && slideCurtain->quad != nullptr &&
      slideCurtain->holders != nullptr) {
    slideCurtain->quad->DrawQuad(slideCurtain->holders[slideCurtain->textureIndex % 3]);
  }

  // Blending is left off and texture stage 0 at modulated colour with alpha from its first
  // argument, so later drawing does not inherit the stage's blending.
  device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
  device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
}
