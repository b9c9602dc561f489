#include "core/load_batch.h"

namespace {
bool NamesAnEntry(const LoadQueue& queue, const LoadEntry& entry) {
  if (queue.archivePaths == nullptr || entry.archive < 1 || entry.archive > kArchiveCount) return false;
  return entry.entry < queue.tables.entryCounts[entry.archive - 1];
}
}  // namespace

int QueueLoadEntries(LoadQueue& queue, std::span<const LoadEntry> entries, std::uint8_t* slots) {
  if (entries.empty()) return kLoadStateNone;
  // Checked before the first request goes out: a queued request belongs to
  // the worker and cannot be taken back.
  for (const LoadEntry& entry : entries) {
    if (!NamesAnEntry(queue, entry)) return kLoadStateNone;
  }
  if (!queue.HasRoomFor(static_cast<int>(entries.size()))) return kLoadStateNone;
  int last = kLoadStateNone;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    last = queue.EnqueueEntry(entries[i].archive, entries[i].entry);
    // HasRoomFor promised every slot; a refusal here means the ring was
    // changed under us, which only the main thread does.
    if (last < 0) return kLoadStateNone;
    slots[i] = static_cast<std::uint8_t>(last);
  }
  return last;
}

void ReleaseLoadSlots(LoadQueue& queue, const std::uint8_t* slots, std::size_t count, LoadHandOver handOver) {
  for (std::size_t i = 0; i < count; ++i) {
    if (handOver == LoadHandOver::KeepTextures) {
      queue.ReleaseData(slots[i]);
    } else {
      queue.Release(slots[i]);
    }
  }
}
