/*
 * Builds the array that maps an opcode number to the function that runs it. Handlers chain through
 * the same numbers: CmdBg at 21 returns 67, which is CmdBgLoad, and that returns 40,
 * CmdBgCrossfadeWait, when it starts a cross-fade. An index here and the number a handler returns
 * must therefore agree.
 */
#include "scenario/commands.h"

namespace {

constexpr std::array<CommandHandler, opcodes::kOpcodeCount> BuildCommandTable() {
  std::array<CommandHandler, opcodes::kOpcodeCount> t{};
  // Runs before the assignments, which overwrite it. The value-initialised array holds null
  // pointers, so without this loop the gaps, such as 10..12 and 87, would stay null.
  for (auto& handler : t) handler = CmdNop;
  t[0] = CmdRet;
  t[2] = CmdYield;
  t[3] = CmdMsgwin;
  t[4] = CmdEnd;
  t[5] = CmdEndWait;
  t[6] = CmdText;
  t[7] = CmdTextWait;
  t[8] = CmdLet;
  t[9] = CmdJump;
  t[13] = CmdWait;
  t[15] = CmdMaskFade;
  t[16] = CmdYield;
  t[21] = CmdBg;
  t[28] = CmdChScale;
  t[29] = CmdSkip11;
  t[30] = CmdChRotate;
  t[31] = CmdChClear;
  t[32] = CmdSe;
  t[33] = CmdMsgSize;
  t[34] = CmdBgFadeIn;
  t[35] = CmdBgFadeInWait;
  t[36] = CmdBgFadeOut;
  t[37] = CmdBgFadeOutWait;
  t[38] = CmdFade;
  t[39] = CmdFadeWait;
  t[40] = CmdBgCrossfadeWait;
  t[41] = CmdBgMove;
  t[42] = CmdBgMoveWait;
  t[43] = CmdChFade;
  t[44] = CmdChFadeWait;
  t[45] = CmdChTalk;
  t[46] = CmdChEyes;
  t[47] = CmdChShow;
  t[48] = CmdChShowWait;
  t[49] = CmdBgm;
  t[50] = CmdBgmStop;
  t[51] = CmdChZoom;
  t[52] = CmdChZoom;
  // One handler for 51 and 52; it can tell them apart by its opcode argument.
  t[53] = CmdBgScale;
  t[54] = CmdBgZoom;
  t[55] = CmdSkip1;
  t[56] = CmdChapEnd;
  t[57] = CmdChapEndSecond;
  t[58] = CmdEyecatch;
  t[59] = CmdEyecatchSwap;
  t[60] = CmdDivIn;
  t[61] = CmdDivInWait;
  t[62] = CmdMsgHide;
  t[63] = CmdDivOut;
  t[64] = CmdDivOutWait;
  t[65] = CmdDivFade;
  t[66] = CmdDivFadeWait;
  t[67] = CmdBgLoad;
  t[68] = CmdBgAnim;
  t[69] = CmdBgAnimOff;
  t[70] = CmdPic;
  t[71] = CmdPicCrossfadeWait;
  t[72] = CmdPicFade;
  t[73] = CmdPicFadeWait;
  t[74] = CmdPicDel;
  t[75] = CmdCfgSave;
  t[76] = CmdCfgLoad;
  t[77] = CmdUnlock;
  t[78] = CmdAct;
  t[79] = CmdShock;
  t[80] = CmdShockWait;
  t[81] = CmdTint;
  t[82] = CmdTintOff;
  t[83] = CmdTintFade;
  t[84] = CmdTintFadeWait;
  t[85] = CmdChkpt;
  t[86] = CmdEyecatchOut;
  t[88] = CmdStageMove;
  t[89] = CmdStageMoveWait;
  t[90] = CmdChMove;
  t[91] = CmdChMoveSecond;
  t[92] = CmdLboxIn;
  t[93] = CmdLboxInSecond;
  t[94] = CmdLboxFade;
  t[95] = CmdLboxFadeSecond;
  t[96] = CmdLboxOut;
  t[97] = CmdLboxOutSecond;
  t[98] = CmdLboxOff;
  return t;
}

}  // namespace

// The extern declaration in commands.h gives this const array external linkage; without it the
// name would be local to this source.
const std::array<CommandHandler, opcodes::kOpcodeCount> CommandTable = BuildCommandTable();
