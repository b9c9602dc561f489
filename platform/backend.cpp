/*
 * Shares one backend pointer between threads without owning it: release pairs with acquire, so
 * whoever sees the pointer also sees what was written before SetBackend.
 */
#include "platform/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<Backend*> installedBackend{nullptr};
}

Backend& GetBackend() {
  Backend* backend = installedBackend.load(std::memory_order_acquire);
  if (backend == nullptr) {
    std::fputs("lumo: no platform backend installed\n", stderr);
    std::abort();
  }
  return *backend;
}

void SetBackend(Backend* backend) { installedBackend.store(backend, std::memory_order_release); }

Backend* InstalledBackend() { return installedBackend.load(std::memory_order_acquire); }
