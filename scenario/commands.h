// The handlers of the command table, one per opcode (commands that share a
// handler tell their opcodes apart by the argument), grouped by the file
// that defines them. A handler reads its operands at the scene's pc with the
// scene's bounded readers and returns ScenarioScene::kRunNext (-2),
// kEndFrame (-1) or the opcode to run next frame without fetching.
#pragma once

#include <array>
#include <cstdint>

#include "scenario/opcode_table.h"
#include "scenario/scenario_scene.h"

using CommandHandler = ScenarioScene::Handler;

// The alpha of the background while the division strips stand (a layout
// pattern other than 0), as `divin` dims it and a restore rebuilds it.
inline constexpr float kDimmedBackgroundAlpha = 0.5f;

// The 99 handlers, indexed by opcode.
extern const std::array<CommandHandler, opcodes::kOpcodeCount> CommandTable;

// commands_flow.cpp: the script machine itself.
std::int16_t CmdRet(std::uint8_t opcode, ScenarioScene& scene);    // 0
// BuildCommandTable puts this handler at each index it does not assign. Giving one of these
// numbers a handler of its own takes an assignment there.
std::int16_t CmdNop(std::uint8_t opcode, ScenarioScene& scene);    // 1, 10..12, 14, 17..20, 22..27, 87
std::int16_t CmdYield(std::uint8_t opcode, ScenarioScene& scene);  // 2, 16
std::int16_t CmdLet(std::uint8_t opcode, ScenarioScene& scene);    // 8
std::int16_t CmdJump(std::uint8_t opcode, ScenarioScene& scene);   // 9
std::int16_t CmdWait(std::uint8_t opcode, ScenarioScene& scene);   // 13
std::int16_t CmdSkip11(std::uint8_t opcode, ScenarioScene& scene); // 29
std::int16_t CmdSkip1(std::uint8_t opcode, ScenarioScene& scene);  // 55

// commands_state.cpp: stage state, checkpoint, settings, unlock, act.
std::int16_t CmdCfgSave(std::uint8_t opcode, ScenarioScene& scene);  // 75
std::int16_t CmdCfgLoad(std::uint8_t opcode, ScenarioScene& scene);  // 76
std::int16_t CmdUnlock(std::uint8_t opcode, ScenarioScene& scene);   // 77
std::int16_t CmdAct(std::uint8_t opcode, ScenarioScene& scene);      // 78
std::int16_t CmdChkpt(std::uint8_t opcode, ScenarioScene& scene);    // 85

// commands_text.cpp: text and the message window.
std::int16_t CmdMsgwin(std::uint8_t opcode, ScenarioScene& scene);         // 3
std::int16_t CmdEnd(std::uint8_t opcode, ScenarioScene& scene);            // 4
std::int16_t CmdEndWait(std::uint8_t opcode, ScenarioScene& scene);        // 5
std::int16_t CmdText(std::uint8_t opcode, ScenarioScene& scene);           // 6
std::int16_t CmdTextWait(std::uint8_t opcode, ScenarioScene& scene);       // 7
std::int16_t CmdMsgSize(std::uint8_t opcode, ScenarioScene& scene);        // 33
std::int16_t CmdChapEnd(std::uint8_t opcode, ScenarioScene& scene);        // 56
std::int16_t CmdChapEndSecond(std::uint8_t opcode, ScenarioScene& scene);  // 57
std::int16_t CmdMsgHide(std::uint8_t opcode, ScenarioScene& scene);        // 62

// commands_background.cpp: backgrounds and inset pictures.
std::int16_t CmdBg(std::uint8_t opcode, ScenarioScene& scene);                  // 21
// Fades the current background from alpha 0 to 1 over a 16-bit frame count and returns 35. With no
// background the wait still lasts the full count. Too few operand bytes fault the script before
// the fade or the wait is touched.
std::int16_t CmdBgFadeIn(std::uint8_t opcode, ScenarioScene& scene);            // 34
// Relies on 34 having set waitLength and zeroed frameCounter; it does not advance the counter
// itself. For a 30-frame fade it returns 35 while the counter is 0..29 and runs on at 30. A length
// of 0 ends on the first call.
std::int16_t CmdBgFadeInWait(std::uint8_t opcode, ScenarioScene& scene);        // 35
// Clears stageState.background only when there is a sprite to fade, and does so at the start of
// the fade, not at its end.
std::int16_t CmdBgFadeOut(std::uint8_t opcode, ScenarioScene& scene);           // 36
std::int16_t CmdBgFadeOutWait(std::uint8_t opcode, ScenarioScene& scene);       // 37
// Frees the slot that CmdBgLoad left fading. Starting from slot 0, the load sets oldBackground to
// 0 and currentBackground to 1; at the end of the wait sprite 0 is deleted, oldBackground becomes
// -1 and backgroundCrossfade returns to 0. While that flag is set, ShowBackground does not delete
// the current sprite first.
std::int16_t CmdBgCrossfadeWait(std::uint8_t opcode, ScenarioScene& scene);     // 40
// Starts from the sprite's present position. The target goes into stageState at once, so during
// the move the recorded position is already the final one.
std::int16_t CmdBgMove(std::uint8_t opcode, ScenarioScene& scene);              // 41
std::int16_t CmdBgMoveWait(std::uint8_t opcode, ScenarioScene& scene);          // 42
// Changes the recorded zoom but not the recorded position, unlike 54, which sets both.
std::int16_t CmdBgScale(std::uint8_t opcode, ScenarioScene& scene);             // 53
std::int16_t CmdBgZoom(std::uint8_t opcode, ScenarioScene& scene);              // 54
// Runs in two phases across frames. A request of -1 means the entry is still to be read; any other
// value skips that read on the next call. The first phase checks for all 10 bytes: 2 for the
// entry, 6 for zoom, x and y, and 2 for cross-fade and speed. The second phase relies on that
// check and reads the last 8 unchecked.
std::int16_t CmdBgLoad(std::uint8_t opcode, ScenarioScene& scene);              // 67
// Works in the same two phases as 67, on pictureRequest, with 6 operand bytes: 1 + 2 + 2 + 1. An
// entry of 0 or below queues nothing; without a cross-fade under way the current picture is then
// deleted and none takes its place.
std::int16_t CmdPic(std::uint8_t opcode, ScenarioScene& scene);                 // 70
std::int16_t CmdPicCrossfadeWait(std::uint8_t opcode, ScenarioScene& scene);    // 71
// Leaves stageState.picture as it is in both directions, whereas the background fade-out clears
// its entry.
std::int16_t CmdPicFade(std::uint8_t opcode, ScenarioScene& scene);             // 72
std::int16_t CmdPicFadeWait(std::uint8_t opcode, ScenarioScene& scene);         // 73
// Takes effect at once and makes slot 0 current again, whichever slot held the picture.
std::int16_t CmdPicDel(std::uint8_t opcode, ScenarioScene& scene);              // 74
// Characters end at the home of their slot, wherever they stood before. With the background at
// (-100, 0), character 2 at its home in slot 1 of pattern 0 stands at (-15, 139), since 200 - 215
// = -15 and 600 - 461 = 139. It starts at (-115, 139) and moves back to (-15, 139).
std::int16_t CmdStageMove(std::uint8_t opcode, ScenarioScene& scene);           // 88
std::int16_t CmdStageMoveWait(std::uint8_t opcode, ScenarioScene& scene);       // 89

// commands_character.cpp: the stage characters.
std::int16_t CmdChScale(std::uint8_t opcode, ScenarioScene& scene);      // 28
std::int16_t CmdChRotate(std::uint8_t opcode, ScenarioScene& scene);     // 30
std::int16_t CmdChClear(std::uint8_t opcode, ScenarioScene& scene);      // 31
std::int16_t CmdChFade(std::uint8_t opcode, ScenarioScene& scene);       // 43
std::int16_t CmdChFadeWait(std::uint8_t opcode, ScenarioScene& scene);   // 44
std::int16_t CmdChTalk(std::uint8_t opcode, ScenarioScene& scene);       // 45
std::int16_t CmdChEyes(std::uint8_t opcode, ScenarioScene& scene);       // 46
std::int16_t CmdChShow(std::uint8_t opcode, ScenarioScene& scene);       // 47
std::int16_t CmdChShowWait(std::uint8_t opcode, ScenarioScene& scene);   // 48
std::int16_t CmdChZoom(std::uint8_t opcode, ScenarioScene& scene);       // 51, 52
std::int16_t CmdChMove(std::uint8_t opcode, ScenarioScene& scene);       // 90
std::int16_t CmdChMoveSecond(std::uint8_t opcode, ScenarioScene& scene); // 91

// commands_sound.cpp: clips and music.
std::int16_t CmdSe(std::uint8_t opcode, ScenarioScene& scene);       // 32
std::int16_t CmdBgm(std::uint8_t opcode, ScenarioScene& scene);      // 49
std::int16_t CmdBgmStop(std::uint8_t opcode, ScenarioScene& scene);  // 50

// commands_screen.cpp: fades, tint, division and letterbox.
std::int16_t CmdMaskFade(std::uint8_t opcode, ScenarioScene& scene);         // 15
std::int16_t CmdFade(std::uint8_t opcode, ScenarioScene& scene);             // 38
std::int16_t CmdFadeWait(std::uint8_t opcode, ScenarioScene& scene);         // 39
std::int16_t CmdDivIn(std::uint8_t opcode, ScenarioScene& scene);            // 60
std::int16_t CmdDivInWait(std::uint8_t opcode, ScenarioScene& scene);        // 61
std::int16_t CmdDivOut(std::uint8_t opcode, ScenarioScene& scene);           // 63
std::int16_t CmdDivOutWait(std::uint8_t opcode, ScenarioScene& scene);       // 64
std::int16_t CmdDivFade(std::uint8_t opcode, ScenarioScene& scene);          // 65
std::int16_t CmdDivFadeWait(std::uint8_t opcode, ScenarioScene& scene);      // 66
std::int16_t CmdTint(std::uint8_t opcode, ScenarioScene& scene);             // 81
std::int16_t CmdTintOff(std::uint8_t opcode, ScenarioScene& scene);          // 82
std::int16_t CmdTintFade(std::uint8_t opcode, ScenarioScene& scene);         // 83
std::int16_t CmdTintFadeWait(std::uint8_t opcode, ScenarioScene& scene);     // 84
std::int16_t CmdLboxIn(std::uint8_t opcode, ScenarioScene& scene);           // 92
std::int16_t CmdLboxInSecond(std::uint8_t opcode, ScenarioScene& scene);     // 93
std::int16_t CmdLboxFade(std::uint8_t opcode, ScenarioScene& scene);         // 94
std::int16_t CmdLboxFadeSecond(std::uint8_t opcode, ScenarioScene& scene);   // 95
std::int16_t CmdLboxOut(std::uint8_t opcode, ScenarioScene& scene);          // 96
std::int16_t CmdLboxOutSecond(std::uint8_t opcode, ScenarioScene& scene);    // 97
// Holds the highest index of the table. An opcode above 98 needs a larger kOpcodeCount, or its
// assignment in BuildCommandTable would fall outside the array.
std::int16_t CmdLboxOff(std::uint8_t opcode, ScenarioScene& scene);          // 98

// commands_effect.cpp: background animation, eye-catch and shock.
std::int16_t CmdEyecatch(std::uint8_t opcode, ScenarioScene& scene);      // 58
std::int16_t CmdEyecatchSwap(std::uint8_t opcode, ScenarioScene& scene);  // 59
std::int16_t CmdBgAnim(std::uint8_t opcode, ScenarioScene& scene);        // 68
std::int16_t CmdBgAnimOff(std::uint8_t opcode, ScenarioScene& scene);     // 69
std::int16_t CmdShock(std::uint8_t opcode, ScenarioScene& scene);         // 79
std::int16_t CmdShockWait(std::uint8_t opcode, ScenarioScene& scene);     // 80
std::int16_t CmdEyecatchOut(std::uint8_t opcode, ScenarioScene& scene);   // 86
