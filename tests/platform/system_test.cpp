/*
 * Tests the system services under the engine: random numbers, paths and files, semaphores,
 * threads, local time and the headless clock. The thread and semaphore tests run real threads,
 * with waits of up to a minute that a close or a release must cut short. The clock tests use a
 * HeadlessBackend, whose time starts at 0 and moves only when the main thread sleeps or the test
 * advances it.
 */
#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/headless/headless_backend.h"

namespace {

// Seed 1 gives 1 * 214013 + 2531011 = 2745024, and shifted right by 16 bits that is 41, the first
// expected value. The sequences are fixed, so a change to the step or to the 15-bit mask shows at
// once.
TEST(Random, FollowsTheRuntimeGenerator) {
  // state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF
  struct Case {
    std::uint32_t seed;
    int values[5];
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {12345, {7584, 19164, 25795, 22125, 5828}},
  };
  for (const Case& c : cases) {
    SeedRandom(c.seed);
    for (int expected : c.values) EXPECT_EQ(Random(), expected) << "seed " << c.seed;
  }
}

TEST(ProgramDirectory, KeepsTheLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
  };
  // Both kinds of separator end a directory. A backslash inside a folder name, as in a\b, does no
  // harm because a slash follows later, and a path without a separator gives an empty directory.
  const Case cases[] = {
      {"C:\\game.exe", "C:\\"},
      {"C:\\Games\\Lumo\\lumo.exe", "C:\\Games\\Lumo\\"},
      {"/opt/lumo/lumo", "/opt/lumo/"},
      {"/lumo", "/"},
      {"/home/a\\b/lumo", "/home/a\\b/"},
      {"lumo", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramDirectory(c.path), c.directory) << c.path;
}

TEST(ProgramDirectory, OfTheRunningProgramHoldsIt) {
  const std::string module = GetModuleFileName();
  ASSERT_FALSE(module.empty());
  EXPECT_TRUE(std::filesystem::exists(module));
  // The directory keeps its separator, so adding the file name must give back the exact module
  // path.
  EXPECT_EQ(ProgramDirectory(module) + std::filesystem::path(module).filename().string(), module);
}

TEST(Files, BackslashesReachTheSystemAsSlashes) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("lumo-files-" + std::to_string(std::random_device{}()));
  const std::string base = root.string() + "/";
  ASSERT_TRUE(CreateDirectory(base));
  ASSERT_TRUE(CreateDirectory(base + "data"));
  EXPECT_TRUE(CreateDirectory(base + "data")) << "an existing directory counts";

  std::FILE* file = OpenFile(base + "data\\TEMP.DAT", "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("frame", file);
  EXPECT_TRUE(SyncFile(file));
  std::fclose(file);
  EXPECT_TRUE(std::filesystem::exists(root / "data" / "TEMP.DAT"));
  // On a system where a backslash is an ordinary character, an unconverted path would create a
  // file with this literal name in the root folder.
  EXPECT_FALSE(std::filesystem::exists(root / "data\\TEMP.DAT"));

  // The replacement target does not exist yet, so this is a plain move to the new name.
  EXPECT_TRUE(ReplaceFile(base + "data\\TEMP.DAT", base + "data\\KEPT.DAT"));
  EXPECT_TRUE(std::filesystem::exists(root / "data" / "KEPT.DAT"));
  EXPECT_TRUE(DeleteFile(base + "data\\KEPT.DAT"));
  EXPECT_FALSE(DeleteFile(base + "data\\KEPT.DAT")) << "a missing file is reported";
  std::filesystem::remove_all(root);
}

// Starts at 3 of 4, so one release fits and the next is refused without changing the count.
// Releasing 5 at once is refused as a whole: the count stays 0 and is not filled up to 4.
TEST(Semaphore, RefusesReleasesAboveTheMaximum) {
  Semaphore semaphore(3, 4);
  EXPECT_TRUE(semaphore.Release());
  EXPECT_FALSE(semaphore.Release());
  EXPECT_EQ(semaphore.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(semaphore.TryAcquireFor(0));
  EXPECT_FALSE(semaphore.TryAcquireFor(0));
  EXPECT_FALSE(semaphore.Release(5));
  EXPECT_EQ(semaphore.Count(), 0);
}

TEST(Semaphore, CloseFailsWaitsAtOnce) {
  Semaphore semaphore(0, 4);
  // Starts as true, so that the false expected below can only come from the wait itself. The
  // result is the same whether the close comes before or during the wait.
  std::atomic<bool> acquired{true};
  Thread waiter;
  // A wait of a minute that only the close can end before the test's limit.
  ASSERT_TRUE(waiter.Start([&] { acquired = semaphore.TryAcquireFor(60000); }));
  semaphore.Close();
  waiter.Join();
  EXPECT_FALSE(acquired);
  EXPECT_TRUE(semaphore.Closed());
  // Two counts are available here, yet after the close neither can be taken and no release is
  // accepted.
  Semaphore counted(2, 4);
  counted.Close();
  EXPECT_FALSE(counted.TryAcquireFor(0)) << "a closed semaphore gives nothing, counted or not";
  EXPECT_FALSE(counted.Release());
}

TEST(Thread, RunsTheBodyAndJoins) {
  std::atomic<int> runs{0};
  Thread thread;
  EXPECT_FALSE(thread.Started());
  EXPECT_TRUE(thread.WaitFor(0)) << "no thread: nothing to wait for";
  ASSERT_TRUE(thread.Start([&] { ++runs; }, ThreadPriority::Lowest));
  EXPECT_TRUE(thread.Started());
  // The refused second start must not run its body either, which is why the count of runs stays at
  // 1 after the join.
  EXPECT_FALSE(thread.Start([&] { ++runs; })) << "one body per thread";
  thread.Join();
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(runs, 1);
}

// Each priority is a nice value of the thread itself (a process already
// running nicer keeps its own value: raising priority needs rights).
TEST(Thread, PrioritySetsTheThreadsNiceValue) {
  // On Linux the nice value belongs to each thread, so the kernel's thread id is passed instead of
  // the process id.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  const std::pair<ThreadPriority, int> cases[] = {
      {ThreadPriority::Lowest, 19}, {ThreadPriority::BelowNormal, 5}, {ThreadPriority::Normal, 0}};
  for (const auto& [priority, nice] : cases) {
    // -100 lies outside the nice range of -20 to 19, so a body that never ran cannot pass for a
    // valid result.
    std::atomic<int> seen{-100};
    Thread thread;
    ASSERT_TRUE(thread.Start([&] { seen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); },
                             priority));
    thread.Join();
    EXPECT_EQ(NiceValueOf(priority), nice);
    // If the tests already run at nice 10, BelowNormal (5) and Normal (0) both stay at 10, while
    // Lowest still reaches 19.
    EXPECT_EQ(seen.load(), std::max(base, nice)) << nice;
  }
}

TEST(Thread, WaitForEndsWithTheBody) {
  // The gate keeps the body running until the test releases it, so the wait of 0 ms below must
  // find the thread unfinished.
  Semaphore gate(0, 1);
  Thread thread;
  ASSERT_TRUE(thread.Start([&] { gate.TryAcquireFor(60000); }));
  EXPECT_FALSE(thread.WaitFor(0));
  gate.Release();
  EXPECT_TRUE(thread.WaitFor(60000));
  EXPECT_TRUE(thread.Finished());
}

TEST(LocalTime, HasCalendarFields) {
  SystemTime time;
  GetLocalTime(&time);
  EXPECT_GE(time.year, 2024);
  EXPECT_GE(time.month, 1);
  EXPECT_LE(time.month, 12);
  EXPECT_LE(time.dayOfWeek, 6);
  EXPECT_GE(time.day, 1);
  EXPECT_LE(time.day, 31);
  EXPECT_LE(time.hour, 23);
  EXPECT_LE(time.minute, 59);
  // 60 is allowed because a leap second can appear in the calendar fields.
  EXPECT_LE(time.second, 60);
  EXPECT_LE(time.milliseconds, 999);
}

TEST(HeadlessClock, SleepingOnTheMainThreadAdvancesIt) {
  HeadlessBackend backend;
  EXPECT_EQ(timeGetTime(), 0u);
  Sleep(5);
  backend.AdvanceMs(10);
  EXPECT_EQ(timeGetTime(), 15u);
  EXPECT_EQ(GetTickCount64Ms(), 15u);
  // Only the 5 ms passed to Sleep count as slept; the 10 ms advanced by the test move the clock
  // alone.
  EXPECT_EQ(backend.SleptMs(), 5u);
}

TEST(HeadlessClock, WorkerThreadsLeaveItAlone) {
  HeadlessBackend backend;
  Thread worker;
  ASSERT_TRUE(worker.Start([] {
    // These sleeps add up to 300 ms, and none of it may reach the clock that the main thread
    // reads.
    for (int i = 0; i < 3; ++i) Sleep(100);
  }));
  worker.Join();
  EXPECT_EQ(timeGetTime(), 0u);
}

TEST(HeadlessClock, TimeGetTimeWrapsAt32Bits) {
  HeadlessBackend backend;
  // This is 2^32 + 5 ms, so the 32-bit time wraps round to 5 while the 64-bit count keeps the full
  // value.
  backend.AdvanceMs(0x100000005ull);
  EXPECT_EQ(timeGetTime(), 5u);
  EXPECT_EQ(GetTickCount64Ms(), 0x100000005ull);
}

}  // namespace
