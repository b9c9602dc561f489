// How long a test waits, in real time, for work of the program's own threads
// (the loader, which runs at the lowest priority, and the decoders) before it
// gives up. A loaded machine, a sanitizer build or another suite running
// beside this one can starve those threads for many seconds: this is a limit
// for a poll, never a measure of speed.
#pragma once

#include <chrono>

namespace test_support {

inline constexpr std::chrono::seconds kThreadWaitLimit{120};

}  // namespace test_support
