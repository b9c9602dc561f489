// The request pattern of the loading stage commands, shared by the
// background, picture and effect commands.
//
// A loading command keeps its request variable (-1 none) across frames. On
// its first run it reads the entry operand and queues the entry when it names
// one; a number that names no entry queues nothing, and the command goes on
// at once with its after-load operands, building nothing. While the request
// is pending the command returns its own opcode. Once the request is done the
// builders take the textures they use (TakeRequestTexture) and the command
// releases the request with ScenarioScene::ReleaseStageRequest, which frees
// the bytes and every texture nobody took.
#pragma once

#include <cstdint>

class IDirect3DTexture9;
class ScenarioScene;

// Whether `entry` names a usable entry of archive `archive` (1..6) in the
// loader's tables: 1 up to the archive's count. Entry 0 is "none", as the
// restore reads every stage field.
bool NamesStageEntry(int archive, std::int32_t entry);

// Queues a named entry: its loader slot, or -1 when the ring has no room now
// (the command asks again on a later frame).
std::int32_t QueueStageEntry(int archive, std::int32_t entry);

// Whether a request variable names a request the loader still serves.
bool IsStageRequestPending(std::int32_t request);

// Texture `index` of the finished request in `slot` (null for a slot outside
// the ring): the request forgets it, so that its release leaves the texture
// to the caller.
IDirect3DTexture9* TakeRequestTexture(std::int32_t slot, int index);

// True when `count` operand bytes follow the read position; otherwise the
// command is cut by the image end: the script is marked faulty and nothing is
// read.
bool HasOperands(ScenarioScene& scene, std::uint32_t count);
