// The request protocol of a step that loads archive entries together, in one
// place: queue all of them or none, keep the requester's load state, poll the
// last request only (the loader serves its ring in order), hand the bytes and
// textures over, and release every request.
//
// The requester keeps its own fields: a load state (kLoadStateNone before
// anything is queued, the last slot while waiting, kLoadStateDone once taken)
// and one slot per entry. The helpers below only read and write those fields,
// so each step keeps the field names and the integer widths it is specified
// with.
//
//   HRESULT Screen::Load() {
//     const LoadEntry entries[] = {{1, 7}, {1, 8}, {5, 10}};
//     return StepLoadBatch(GetLoadQueue(), loadState, slots, entries,
//                          [&](int i, LoadRequest& request) { ... },
//                          LoadHandOver::KeepTextures);
//   }
#pragma once

#include <cstdint>
#include <span>

#include "core/load_queue.h"
#include "platform/platform_types.h"

// One archive entry: archive 1..6 and the entry's index in its table.
struct LoadEntry {
  int archive = 0;
  std::uint32_t entry = 0;
};

// What the release after the hand-over keeps.
enum class LoadHandOver {
  KeepTextures,  // the textures now belong to the requester (LoadQueue::ReleaseData)
  KeepNothing,   // bytes freed and built textures released (LoadQueue::Release)
};

// Queues every entry, or none: nothing is queued unless every entry names an
// entry of its archive and the ring has room for all of them. On success each
// slot goes to `slots[i]` and the last one is returned; otherwise
// kLoadStateNone, and the caller asks again on a later frame.
int QueueLoadEntries(LoadQueue& queue, std::span<const LoadEntry> entries, std::uint8_t* slots);

// Whether a load state names a request that is queued and done: never true
// for kLoadStateNone or kLoadStateDone, which name no request.
inline bool IsLoadStateReady(const LoadQueue& queue, int state) {
  return state >= 0 && state < kLoadQueueSize && !queue.IsPending(state);
}

// Releases `count` requests by their slots, as `handOver` says.
void ReleaseLoadSlots(LoadQueue& queue, const std::uint8_t* slots, std::size_t count, LoadHandOver handOver);

// One call of a loading step over a batch of entries, for a requester whose
// state and slots are fields of its own (any integer type for the state).
// Returns S_OK once the batch has been taken (state kLoadStateDone), at once
// on any later call; E_FAIL while it waits, or while nothing could be queued.
// When the last request is done, `take(i, request)` is called for each entry
// in order, then every request is released as `handOver` says.
template <typename State, typename Take>
HRESULT StepLoadBatch(LoadQueue& queue, State& state, std::uint8_t* slots, std::span<const LoadEntry> entries,
                      Take&& take, LoadHandOver handOver) {
  if (state == kLoadStateDone) return S_OK;
  if (state == kLoadStateNone) {
    const int last = QueueLoadEntries(queue, entries, slots);
    if (last == kLoadStateNone) return E_FAIL;
    state = static_cast<State>(last);
  }
  if (!IsLoadStateReady(queue, static_cast<int>(state))) return E_FAIL;
  for (std::size_t i = 0; i < entries.size(); ++i) take(static_cast<int>(i), queue.Request(slots[i]));
  ReleaseLoadSlots(queue, slots, entries.size(), handOver);
  state = static_cast<State>(kLoadStateDone);
  return S_OK;
}

// The same for a single entry whose request variable is both the state and
// the slot (the stage commands' `...Request` fields: -1 none, else the slot).
// Returns S_OK once taken, after which the variable is kLoadStateNone again.
template <typename Request, typename Take>
HRESULT StepLoadEntry(LoadQueue& queue, Request& request, LoadEntry entry, Take&& take, LoadHandOver handOver) {
  if (request == kLoadStateNone) {
    std::uint8_t slot = 0;
    const int queued = QueueLoadEntries(queue, std::span<const LoadEntry>(&entry, 1), &slot);
    if (queued == kLoadStateNone) return E_FAIL;
    request = static_cast<Request>(queued);
  }
  if (!IsLoadStateReady(queue, static_cast<int>(request))) return E_FAIL;
  const auto slot = static_cast<std::uint8_t>(request);
  take(queue.Request(slot));
  ReleaseLoadSlots(queue, &slot, 1, handOver);
  request = static_cast<Request>(kLoadStateNone);
  return S_OK;
}
