// The settings screen's part of the scenario scene: the two caption lines
// that describe the text option in view, and the sample-text popup, in which
// the preview character speaks script entry 8 in a small window.
//
// The preview runs on the scene's own script machine, which in the game holds
// the game's reading position: a settings scene keeps the game's machine when
// it is entered and gives it back when it is left, so the game goes on where
// it stood however many samples were played in between.
#include "core/content_sources.h"
#include "core/graphics_device.h"
#include "core/load_batch.h"
#include "core/load_queue.h"
#include "core/scene_state.h"
#include "drawables/character.h"
#include "platform/direct3d9.h"
#include "scenario/chapter_flow.h"
#include "scenario/scenario_scene.h"
#include "text/message_text.h"
#include "text/message_window.h"
#include "text/talk_cue.h"
#include "text/text_caption.h"
#include "text/text_page.h"

namespace {

// The preview character: the id that gives 256 x 256 face pieces for a
// 512-pixel texture, and its bust, the top-left 192 x 285 of that texture.
constexpr std::int32_t kPreviewCharacterId = 440;
constexpr float kCharacterWidth = 192.0f;
constexpr float kCharacterHeight = 285.0f;
constexpr float kCharacterX = 467.0f;
constexpr float kCharacterY = 112.0f;
constexpr float kCharacterTextureSize = 512.0f;
constexpr float kCharacterU = 0.375f;        // 192 / 512
constexpr float kCharacterV = 0.556640625f;  // 285 / 512

// The preview window on the popup panel.
constexpr std::int32_t kWindowWidth = 418;
constexpr std::int32_t kWindowHeight = 90;
constexpr float kWindowX = 357.0f;
constexpr float kWindowY = 294.0f;

// The character fades in over this many frames before the script starts.
constexpr std::uint32_t kFadeFrames = 60;

// The caption lines under the controls.
constexpr std::int32_t kCaptionX = 40;
constexpr std::int32_t kCaptionY = 488;
constexpr std::int32_t kCaptionLineStep = 64;

// The caption strings of text options 1..4: the first string and the lines.
struct OptionLines {
  std::uint32_t firstString;
  int lines;
};
constexpr OptionLines kOptionLines[4] = {{77, 2}, {79, 2}, {81, 1}, {82, 2}};

LoadEntry EntryOf(ContentSource source) {
  const ContentEntry& entry = contentSources[source];
  return LoadEntry{entry.archive, entry.entry};
}

template <typename T>
void DeleteOnce(T*& object) {
  delete object;
  object = nullptr;
}

}  // namespace

HRESULT ScenarioScene::LoadConfigPreview() {
  if (captionLoadState == kLoadStateDone) return S_OK;
  if (captionLoadState == kLoadStateNone) {
    // First the game's machine, as a new page clears the talk cue. Every
    // visit builds its own objects; a step that could not queue yet starts
    // them over, as nothing has been laid out on them.
    KeepGameMachine();
    DeleteOnce(previewCharacter);
    DeleteOnce(previewMessageText);
    DeleteOnce(previewWindow);
    previewWindow = new MessageWindow;
    previewMessageText = new MessageText;
    previewCharacter = new Character;
  }

  // The window picture (the message window's atlas, asked for again), then
  // the character's seven pieces; both queued together or neither.
  const LoadEntry entries[2] = {EntryOf(SourcePreviewWindow), EntryOf(SourcePreviewCharacter)};
  return StepLoadBatch(
      GetLoadQueue(), captionLoadState, previewSlots, entries,
      [this](int index, LoadRequest& request) {
        if (index == 0) {
          previewWindow->Init(request.textures[0], kWindowWidth, kWindowHeight, kWindowX, kWindowY);
          previewWindow->SetRect(kWindowX, kWindowY, kWindowWidth, kWindowHeight, 1);
          return;
        }
        previewCharacter->SetTexU(0.0f, kCharacterU);
        previewCharacter->SetTexV(0.0f, kCharacterV);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        previewCharacter->Init(white, kPreviewCharacterId, request.textures, kCharacterWidth, kCharacterHeight,
                               kCharacterX, kCharacterY, 0.0f, kCharacterTextureSize);
      },
      LoadHandOver::KeepTextures);
}

std::int32_t ScenarioScene::ShowOptionCaptions(std::int32_t option) {
  delete[] optionCaptions;
  optionCaptions = new TextCaption[2];
  if (option < 1 || option > 4) return 0;
  const OptionLines& lines = kOptionLines[option - 1];
  for (int i = 0; i < lines.lines; ++i) {
    const std::uint8_t* text = ScriptString(lines.firstString + static_cast<std::uint32_t>(i));
    if (text == nullptr) continue;
    TextCaption& caption = optionCaptions[i];
    caption.LayOutText(text, scriptEnd, kCaptionX, kCaptionY + kCaptionLineStep * i);
    caption.Update();
  }
  return 0;
}

std::int32_t ScenarioScene::UpdateConfigPreview() {
  auto runScript = [this] {
    RunScript();
    // A preview script that stops without its `end` (a damaged image, or an
    // entry that only returns) ends the sample as `end` would, so that the
    // screen gets its controls back.
    if (pc == nullptr && previewPopupState == 3) {
      ResetMessageWindow();
      previewPopupState = 4;
      if (previewCharacter != nullptr) previewCharacter->StartAlphaFade(kFadeFrames, 1.0f, 0.0f);
    }
  };

  switch (previewPopupState) {
    case 1:
      waitCounter = 0;
      pendingOpcode = -1;
      pc = scriptBase != nullptr ? scriptBase + EntryOffset(kPreviewEntry) : nullptr;
      frameCounter = 0;
      waitLength = kFadeFrames;
      ResetMessageWindow();
      if (previewCharacter != nullptr) previewCharacter->StartAlphaFade(kFadeFrames, 0.0f, 1.0f);
      previewPopupState = 2;
      break;
    case 2:
      if (frameCounter < waitLength) break;
      if (previewMessageText != nullptr) previewMessageText->ResetPieces();
      if (previewWindow != nullptr) {
        previewWindow->SetRect(previewWindow->defaultX, previewWindow->defaultY,
                               static_cast<std::int32_t>(previewWindow->defaultWidth),
                               static_cast<std::int32_t>(previewWindow->defaultHeight), 1);
      }
      frameCounter = 0;
      previewPopupState = 3;
      runScript();
      break;
    case 3:
      runScript();
      break;
    default:
      break;
  }

  if (previewPopupState != 0) {
    // The sample's cues are the preview character's, whichever slot they name.
    if (talkCuePending == 1) {
      const TalkCue cue = ReadTalkCue();
      if (previewCharacter != nullptr) previewCharacter->StartTalk(cue.talkType, cue.length, cue.finalFrame);
      ClearTalkCue();
    }
    if (previewCharacter != nullptr) previewCharacter->Update();
    if (previewMessageText != nullptr) previewMessageText->Update();
    if (previewWindow != nullptr) previewWindow->Update();
  }
  ++frameCounter;
  return 0;
}

std::int32_t ScenarioScene::DrawConfigPreview() {
  IDirect3DDevice9* device = renderStateDevice;
  if (previewPopupState != 0 && device != nullptr) {
    device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    SetTextureBlend(1);
    device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
    device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Linear);
    if (previewCharacter != nullptr) previewCharacter->Draw();
    if (previewWindow != nullptr && windowState != 1 && windowState != 2) previewWindow->Draw();
    if (previewMessageText != nullptr && windowState != 2) previewMessageText->page->Draw();
    device->SetRenderState(RenderState::AlphaBlendEnable, 0u);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  }
  if (optionCaptions != nullptr) {
    optionCaptions[0].Draw();
    optionCaptions[1].Draw();
  }
  return 0;
}

std::int32_t ScenarioScene::DestroyConfigPreview() {
  DeleteOnce(previewCharacter);
  DeleteOnce(previewMessageText);
  DeleteOnce(previewWindow);
  delete[] optionCaptions;
  optionCaptions = nullptr;
  RestoreGameMachine();
  return 0;
}

void ScenarioScene::KeepGameMachine() {
  if (machineKept) return;
  StageCommandRequests& r = stageRequests;
  keptMachine = KeptScriptMachine{pc,          pendingOpcode, waitCounter,    frameCounter,  waitLength,
                                  windowState, callDepth,     frameIndex,     commandStart,  operandsPending,
                                  r.musicRequest, r.musicEntry, r.clipRequest, r.clipOperand, talkCue,
                                  talkCuePending};
  r.musicRequest = -1;
  r.musicEntry = 0;
  r.clipRequest = -1;
  r.clipOperand = 0;
  keptMachine.talkCue = talkCue;
  keptMachine.talkCuePending = talkCuePending;
  ClearTalkCue();
  machineKept = true;
}

void ScenarioScene::RestoreGameMachine() {
  if (!machineKept) return;
  StageCommandRequests& r = stageRequests;
  ReleaseStageRequest(r.musicRequest);
  ReleaseStageRequest(r.clipRequest);
  const KeptScriptMachine& k = keptMachine;
  pc = k.pc;
  pendingOpcode = k.pendingOpcode;
  waitCounter = k.waitCounter;
  frameCounter = k.frameCounter;
  waitLength = k.waitLength;
  windowState = k.windowState;
  callDepth = k.callDepth;
  frameIndex = k.frameIndex;
  commandStart = k.commandStart;
  operandsPending = k.operandsPending;
  r.musicRequest = k.musicRequest;
  r.musicEntry = k.musicEntry;
  r.clipRequest = k.clipRequest;
  r.clipOperand = k.clipOperand;
  talkCue = k.talkCue;
  talkCuePending = k.talkCuePending;
  machineKept = false;
}
