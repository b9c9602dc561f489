/*
 * Plays short generated streams through the game's and the menu's sound sets and checks slot
 * choice, loop settings, volumes, fades, byte copies and the joining of decoding threads. Streams
 * advance only while a test mixes them through the fixture's sink, so volumes that change during
 * playback are awaited with PumpUntil or WaitUntil rather than read at once. Each fixture test
 * shuts its sets down inside ExpectReturns, which turns a thread that never ends into a failure
 * instead of a hang. The effect level and the load queue outlive a single test, so the tests that
 * change them put them back.
 */
#include "sound/sound_sets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive_index.h"
#include "core/load_queue.h"
#include "core/save_data.h"
#include "ogg_maker.h"
#include "sound_bank.h"
#include "sound_fixture.h"

namespace {

std::uint32_t Size(const std::vector<std::uint8_t>& ogg) { return static_cast<std::uint32_t>(ogg.size()); }

// Compares only the first ogg.size() bytes, so the copy must be at least that long; a null copy
// counts as different.
bool SameBytes(const std::uint8_t* copy, const std::vector<std::uint8_t>& ogg) {
  return copy != nullptr && std::memcmp(copy, ogg.data(), ogg.size()) == 0;
}

using SoundSetsTest = SoundTest;

TEST(LevelVolumeTest, TensOfTheVolumeTimesTheLevel) {
  struct Case {
    std::int32_t volume;
    std::int32_t level;
    float expected;
  };
  // The volume is cut to whole tens before it is multiplied: 75 at level 8 gives 7 * 8 / 100 =
  // 0.56, not 0.60, and 9 gives 0 even at level 10. Nothing is capped at 1, as 255 at level 10
  // gives 25 * 10 / 100 = 2.5.
  const Case cases[] = {{80, 8, 0.64f}, {75, 8, 0.56f}, {100, 10, 1.0f}, {100, 0, 0.0f}, {9, 10, 0.0f}, {255, 10, 2.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(LevelVolume(c.volume, c.level), c.expected) << c.volume << "/" << c.level;
}

TEST_F(SoundSetsTest, MusicIdsUpTo12LoopFromTheirTableSample) {
  EXPECT_EQ(BgmLoopTable[10], 1269944u);
  // The demo's tracks are written with their loop body starting at these samples.
  for (std::uint32_t id = 0; id < kBgmLoopTableSize; ++id) {
    EXPECT_EQ(lumo::sounds::kBgmLoopStarts[id], BgmLoopTable[id]) << id;
  }
  const auto ogg = MakeOgg(48000);
  MenuSound menu;
  // The clip has 48000 frames, far fewer than the loop sample, so only the driver's settings are
  // compared here, not the looped sound.
  menu.PlayBgm(10, ogg.data(), Size(ogg), 60, 1);
  EXPECT_EQ(menu.bgmDrivers[0].GetLoopMode(), 1);
  EXPECT_EQ(menu.bgmDrivers[0].LoopStart(), 1269944u);
  EXPECT_EQ(menu.bgmDrivers[0].IsPlaying(), 1);
  EXPECT_EQ(menu.bgmVolume[0], 60);

  // A new track on the playing driver: the old one is ended and joined first.
  menu.PlayBgm(13, ogg.data(), Size(ogg), 100, 1);
  EXPECT_EQ(menu.bgmDrivers[0].GetLoopMode(), 0);
  // A negative id has no table entry either and must leave looping off, like 13.
  menu.PlayBgm(-1, ogg.data(), Size(ogg), 100, 1);
  EXPECT_EQ(menu.bgmDrivers[0].GetLoopMode(), 0);
  ExpectReturns([&] { menu.StopMusic(); });
  EXPECT_EQ(menu.bgmData[0], nullptr);
  ExpectReturns([&] { menu.Shutdown(); });
}

TEST_F(SoundSetsTest, MenuSoundIndicesOutside0To3AreRefused) {
  MenuSound menu;
  // The second value is the lowest 32-bit integer, written as a subtraction because 2147483648
  // does not fit an int.
  for (std::int32_t n : {-1, -2147483647 - 1, 4, 100}) EXPECT_EQ(menu.PlaySe(n), E_FAIL) << n;
  EXPECT_EQ(menu.PlaySe(3), S_OK);  // not preloaded: nothing to restart, nothing plays
  EXPECT_EQ(menu.seDrivers[3].IsPlaying(), 0);
  ExpectReturns([&] { menu.Shutdown(); });
}

TEST_F(SoundSetsTest, AFifthEffectIsDroppedWhileFourPlay) {
  std::vector<std::vector<std::uint8_t>> clips;
  // Amplitudes from 0.1 to 0.35 make each clip's bytes differ, so SameBytes can tell which clip a
  // slot holds.
  for (int i = 0; i < 6; ++i) clips.push_back(MakeOgg(96000, 0.1f + 0.05f * i));
  // Effects are heard at the effect level, not the music's (8).
  const std::int32_t level = seLevel;
  // The effect level is a global shared with other tests, hence the saved value put back below.
  seLevel = 3;
  GameSound game;
  // Five requests meet four drivers: clips 0 to 3 take the slots of the same number, and clip 4
  // must not replace any of them.
  for (int i = 0; i < 5; ++i) game.PlaySe(clips[i].data(), Size(clips[i]));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(game.seDrivers[i].IsPlaying(), 1) << i;
    EXPECT_TRUE(SameBytes(game.seData[i], clips[i])) << i;
    EXPECT_EQ(game.seVolume[i], 100);
  }
  ASSERT_TRUE(PumpUntil([&] { return game.seDrivers[3].GetVolume() == LevelVolume(100, 3); }));
  // A new level reaches the effects still playing.
  seLevel = 6;
  game.ApplyVolumeLevels();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(PumpUntil([&] { return game.seDrivers[i].GetVolume() == LevelVolume(100, 6); })) << i;
  }
  seLevel = level;
  // A paused effect counts as free.
  game.seDrivers[2].Pause();
  // Slot 2 is the only one not playing, so clip 5 has to land there and replace its copy.
  game.PlaySe(clips[5].data(), Size(clips[5]));
  EXPECT_TRUE(SameBytes(game.seData[2], clips[5]));
  EXPECT_EQ(game.seDrivers[2].IsPlaying(), 1);
  ExpectReturns([&] { game.StopAllSe(); });
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(game.seDrivers[i].HasDecodeThread()) << i;
  EXPECT_NE(game.seData[0], nullptr);  // the copies stay
  ExpectReturns([&] { game.Shutdown(); });
}

// Both sets: the game's at 100 with the music level 8, the menu's at 80 percent.
TEST_F(SoundSetsTest, CrossfadeFadesTheOldTrackOutAndTheNewOneIn) {
  const auto oldTrack = MakeOgg(240000);
  const auto newTrack = MakeOgg(240000, 0.3f);
  // 100 at level 8 is 10 * 8 / 100 = 0.8, and the menu's 80 is heard as 0.8 too. The menu's volume
  // is therefore not scaled by the level, which would give 0.64, and one expected value serves
  // both sets.
  const float heard = LevelVolume(100, 8);
  auto crossfade = [&](auto& set, std::int32_t volume, auto stop) {
    set.PlayBgm(13, oldTrack.data(), Size(oldTrack), volume, 0);
    VorbisDriver& oldDriver = set.bgmDrivers[0];
    VorbisDriver& newDriver = set.bgmDrivers[1];
    // The old track must first reach its full volume; otherwise a lower reading further down would
    // not prove that the fade-out has begun.
    ASSERT_TRUE(PumpUntil([&] { return oldDriver.GetVolume() == heard; }));

    set.CrossfadeBgm(10, newTrack.data(), Size(newTrack), volume, 2000);
    EXPECT_EQ(set.currentBgm, 1);
    // The stored volume becomes 0 at once, while the driver's own volume is still on its way down.
    EXPECT_EQ(set.bgmVolume[0], 0);
    // The new track loops from its id's table sample.
    EXPECT_EQ(newDriver.GetLoopMode(), 1);
    EXPECT_EQ(newDriver.LoopStart(), 1269944u);
    // Both are part-way through the 2 s: the old track once it has decoded a
    // buffer more, the new one with its four buffers decoded ahead.
    ASSERT_TRUE(PumpUntil([&] { return oldDriver.GetVolume() < heard; }));
    EXPECT_GT(oldDriver.GetVolume(), 0.0f);
    // WaitUntil mixes nothing, so the new driver cannot run ahead to the end of its fade: four
    // buffers of 0.32 s make 1.28 s of the 2 s, about 0.64 of the way to 0.8.
    ASSERT_TRUE(WaitUntil([&] { return newDriver.GetVolume() > 0.0f; }));
    EXPECT_LT(newDriver.GetVolume(), heard);
    ASSERT_TRUE(PumpUntil([&] { return oldDriver.GetVolume() == 0.0f && newDriver.GetVolume() == heard; }));
    // The old track goes on silently until a later stop ends it.
    EXPECT_EQ(oldDriver.IsPlaying(), 1);
    EXPECT_EQ(newDriver.IsPlaying(), 1);
    ExpectReturns(stop);
    EXPECT_EQ(oldDriver.IsPlaying(), 0);
    EXPECT_EQ(newDriver.IsPlaying(), 0);
    EXPECT_EQ(set.bgmData[0], nullptr);
    EXPECT_EQ(set.bgmData[1], nullptr);
    ExpectReturns([&] { set.Shutdown(); });
  };
  {
    SCOPED_TRACE("game");
    GameSound game;
    crossfade(game, 100, [&] { game.StopAll(); });
  }
  {
    SCOPED_TRACE("menu");
    MenuSound menu;
    crossfade(menu, 80, [&] { menu.StopMusic(); });
  }
}

TEST_F(SoundSetsTest, StopMusicEndsAPausedTrackAndTheVoice) {
  const auto track = MakeOgg(240000);
  const auto voice = MakeOgg(96000);
  MenuSound menu;
  menu.PlayBgm(2, track.data(), Size(track), 100, 10);
  menu.PlayVoice(voice.data(), Size(voice));
  EXPECT_EQ(menu.voiceVolume, 100);
  EXPECT_EQ(menu.voiceDriver->IsPlaying(), 1);
  // A voice asked while one plays is dropped: the first goes on.
  menu.PlayVoice(track.data(), Size(track));
  EXPECT_TRUE(SameBytes(menu.voiceData, voice));
  // Mixes 100 ms first, so that the pause catches a track already under way.
  PumpUntil([&] { return sink.MixedFrames() >= 4800; });
  menu.bgmDrivers[0].Pause();
  ExpectReturns([&] { menu.StopMusic(); });
  EXPECT_FALSE(menu.bgmDrivers[0].HasDecodeThread());
  EXPECT_FALSE(menu.voiceDriver->HasDecodeThread());
  EXPECT_EQ(menu.voiceData, nullptr);
  ExpectReturns([&] { menu.Shutdown(); });
}

TEST_F(SoundSetsTest, ShutdownJoinsEveryThread) {
  const auto clip = MakeOgg(96000);
  MenuSound menu;
  GameSound game;
  // Gathers threads in different states: effects held paused, one effect restarted, music and a
  // voice playing, and below a paused game effect. Shutdown has to end them all.
  for (int n = 0; n < MenuSound::kSeCount; ++n) menu.HoldSe(n, clip.data(), Size(clip));
  menu.PlaySe(2);
  menu.PlayBgm(1, clip.data(), Size(clip), 100, 100);
  menu.PlayVoice(clip.data(), Size(clip));
  game.PlayBgm(3, clip.data(), Size(clip), 80, 100);
  game.PlaySe(clip.data(), Size(clip));
  game.seDrivers[0].Pause();  // as the history view pauses a clip
  ExpectReturns([&] {
    game.Shutdown();
    menu.Shutdown();
  });
  // Shutdown also clears the driver pointers, so the drivers cannot be queried after it.
  EXPECT_EQ(game.seDrivers, nullptr);
  EXPECT_EQ(menu.seDrivers, nullptr);
  EXPECT_EQ(menu.voiceDriver, nullptr);
  EXPECT_EQ(menu.seData[0], nullptr);
}

// The boot step queues the first archive's entries 18..21 through the loader
// (served here by hand, one request per pass) and holds each menu sound.
TEST_F(SoundSetsTest, PreloadHoldsTheFourMenuSoundsFromTheFirstArchive) {
  constexpr std::uint32_t kEntries = 23;
  const std::uint8_t keys[kArchiveCount][kArchiveKeyLength] = {{0x11, 0x22, 0x33, 0x44}};
  std::vector<std::vector<std::uint8_t>> clips;
  std::vector<std::uint8_t> archive;
  ArchiveIndex index[kEntries + 1];
  for (std::uint32_t entry = 0; entry < kEntries; ++entry) {
    std::vector<std::uint8_t> bytes(16, 0);
    if (entry >= 18 && entry <= 21) {
      // Entries 18 to 21 get 4800, 7200, 9600 and 12000 frames, so a clip held in the wrong slot
      // shows up.
      clips.push_back(MakeOgg(2400 * (entry - 16)));
      bytes = clips.back();
    }
    // The offset is taken before the entry's bytes are appended: entry 1 starts at 16, entry 18 at
    // 18 * 16 = 288.
    index[entry] = ArchiveIndex{static_cast<std::uint32_t>(archive.size()), static_cast<std::uint32_t>(bytes.size())};
    // The key starts over at each entry's first byte, whatever the entry's offset in the archive.
    for (std::size_t i = 0; i < bytes.size(); ++i) archive.push_back(bytes[i] ^ keys[0][i % kArchiveKeyLength]);
  }
  index[kEntries] = ArchiveIndex{0xFFFFFFFFu, 0xFFFFFFFFu};
  const std::string path = testing::TempDir() + "DATA1.BIN";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(archive.data(), 1, archive.size(), file);
  std::fclose(file);

  const ArchiveIndex* const indexes[kArchiveCount] = {index, index, index, index, index, index};
  const std::uint32_t counts[kArchiveCount] = {kEntries, 0, 0, 0, 0, 0};
  const std::uint32_t xorCounts[kArchiveCount] = {};
  const std::string paths[kArchiveCount] = {path, "", "", "", "", ""};
  LoadQueue& queue = GetLoadQueue();
  queue.Clear();
  // The queue is shared by the whole process and now points at this function's local arrays, so it
  // must be reset before they go out of scope.
  queue.archivePaths = paths;
  queue.tables = ArchiveTables{indexes, counts, keys, xorCounts};

  MenuSound menu;
  // E_FAIL here means not finished yet. This first call queues all four requests, and preloadState
  // then holds the last one's slot.
  EXPECT_EQ(menu.PreloadSe(), E_FAIL);
  const int lastSlot = menu.preloadState;
  EXPECT_EQ(lastSlot, menu.preloadSlots[3]);
  for (int pass = 0; pass < 4; ++pass) {
    // Asked before each request is served: even on the last pass three are loaded and one is still
    // waiting, so S_OK comes only after the fourth ProcessNext.
    EXPECT_EQ(menu.PreloadSe(), E_FAIL) << pass;
    queue.ProcessNext();
  }
  EXPECT_EQ(menu.PreloadSe(), S_OK);
  EXPECT_EQ(menu.preloadState, kLoadStateDone);
  for (int n = 0; n < MenuSound::kSeCount; ++n) {
    EXPECT_TRUE(SameBytes(menu.seData[n], clips[n])) << n;
    EXPECT_EQ(menu.seDrivers[n].State(), DriverPaused) << n;
    EXPECT_EQ(menu.seDrivers[n].GetLoopMode(), 2) << n;
    // The requests no longer hold the loaded bytes; the menu's own copies, compared above, remain.
    EXPECT_EQ(queue.Request(menu.preloadSlots[n]).data, nullptr) << n;
  }
  EXPECT_EQ(menu.PreloadSe(), S_OK);

  menu.PlaySe(2);
  EXPECT_EQ(menu.seDrivers[2].IsPlaying(), 1);
  // Mode 2 pauses the effect at its end without the virtual clock being moved, so mixing alone
  // brings it back to its held state.
  ASSERT_TRUE(PumpUntil([&] { return menu.seDrivers[2].State() == DriverPaused; }));
  ExpectReturns([&] { menu.Shutdown(); });
  queue.Clear();
  queue.archivePaths = nullptr;
  queue.tables = BuiltInArchiveTables();
  std::remove(path.c_str());
}

}  // namespace
