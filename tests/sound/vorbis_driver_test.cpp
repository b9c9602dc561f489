#include "sound/vorbis_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ogg_maker.h"
#include "sound/sound_sets.h"
#include "sound_fixture.h"

namespace {

// A stream whose decoder reports a gap at every page and loses nearly every
// packet: reads keep failing until the end of the stream.
std::vector<std::uint8_t> GappedOgg() {
  // Noise at the highest quality makes packets longer than 255 bytes. Such packets span several of
  // the cut pages, and as a page is missing between any two, they cannot be put together again.
  OggSpec spec;
  spec.frames = 24000;
  spec.noise = true;
  spec.quality = 1.0f;
  return WithGapsEverywhere(MakeOgg(spec));
}

bool Open(VorbisDriver& driver, const std::vector<std::uint8_t>& ogg) {
  // The driver reads from the vector's own bytes, so the vector has to stay alive and unchanged
  // until the stream has ended.
  return driver.OpenMemory(ogg.data(), 0, static_cast<std::uint32_t>(ogg.size()));
}

// Takes pointers so that a long part is not copied into the list and may appear more than once.
std::vector<std::int16_t> Concat(std::initializer_list<const std::vector<std::int16_t>*> parts) {
  std::vector<std::int16_t> all;
  for (const auto* part : parts) all.insert(all.end(), part->begin(), part->end());
  return all;
}

std::int16_t Scaled(float volume, std::int16_t sample) {
  // The cast cuts toward zero: 0.5 times -3 is -1.5 and gives -1. The fade test compares exact
  // values, so rounding here would make it fail.
  return static_cast<std::int16_t>(static_cast<std::int32_t>(volume * static_cast<float>(sample)));
}

using VorbisDriverTest = SoundTest;

TEST_F(VorbisDriverTest, PlayOnceEndsAfterItsLengthPlus500Ms) {
  const auto ogg = MakeOgg(24000);  // 500 ms
  const auto decoded = DecodeOgg(ogg);
  VorbisDriver driver;
  backend.AdvanceMs(1000);
  ASSERT_TRUE(Open(driver, ogg));
  EXPECT_FLOAT_EQ(driver.GetLength(), 500.0f);
  ASSERT_TRUE(driver.Play());

  ASSERT_TRUE(PumpExactUntil([&] { return sink.Mixed().size() >= decoded.size(); }));
  EXPECT_EQ(MixedPrefix(decoded.size()), decoded);
  backend.AdvanceMs(999);
  // The thread waits at the end, passes of 1 ms: given time to look, it goes on waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(driver.IsPlaying(), 1);

  backend.AdvanceMs(1);
  ASSERT_TRUE(WaitUntil([&] { return driver.State() == DriverClosed; }));
  EXPECT_EQ(driver.IsPlaying(), 0);
  EXPECT_FALSE(driver.HasDecodeThread());
  ExpectReturns([&] { EndStreamAndJoin(driver); });
}

TEST_F(VorbisDriverTest, LoopModeOneGoesOnFromItsLoopSample) {
  const auto ogg = MakeOgg(30000);
  const long loopStart = 12000;
  const auto whole = DecodeOgg(ogg);
  const auto body = DecodeOgg(ogg, loopStart);
  // The first pass plays everything and later passes only the part from the loop sample on. In
  // interleaved samples that is 60000 + 36000 + 36000, with the joins at 60000 and 96000.
  const auto expected = Concat({&whole, &body, &body});
  VorbisDriver driver;
  ASSERT_TRUE(Open(driver, ogg));
  driver.SetLoopMode(1);
  driver.SetLoopStart(loopStart);
  driver.Play();

  ASSERT_TRUE(PumpExactUntil([&] { return sink.Mixed().size() >= expected.size(); }));
  const auto mixed = MixedPrefix(expected.size());
  // Around each loop point, then everything.
  for (std::size_t point : {whole.size(), whole.size() + body.size()}) {
    // Looks at 400 samples on either side of a join, which is 200 stereo frames, so a failure
    // names the loop point before the full comparison below prints everything.
    EXPECT_TRUE(std::equal(mixed.begin() + static_cast<std::ptrdiff_t>(point - 400),
                           mixed.begin() + static_cast<std::ptrdiff_t>(point + 400),
                           expected.begin() + static_cast<std::ptrdiff_t>(point - 400)))
        << "at sample " << point;
  }
  EXPECT_EQ(mixed, expected);
  EXPECT_EQ(driver.IsPlaying(), 1);
  // A looping stream does not end by itself, so it has to be stopped.
  ExpectReturns([&] { RequestStopAndJoin(driver); });
  EXPECT_EQ(driver.State(), DriverClosed);
}

TEST_F(VorbisDriverTest, HoldModePausesAtTheEndReadyToRestartFromTheTop) {
  const auto ogg = MakeOgg(9000);
  const auto decoded = DecodeOgg(ogg);
  MenuSound menu;
  menu.HoldSe(1, ogg.data(), static_cast<std::uint32_t>(ogg.size()));
  VorbisDriver& driver = menu.seDrivers[1];
  EXPECT_EQ(driver.State(), DriverPaused);

  for (int round = 0; round < 2; ++round) {
    // Emptied each round so that the prefix compared below starts with this round's first sample.
    // Without it the second round would compare the first round's samples again.
    sink.ClearMixed();
    ASSERT_EQ(menu.PlaySe(1), S_OK);
    EXPECT_EQ(driver.IsPlaying(), 1);
    // Waits for both the pause and the full length, because MixedPrefix needs that many samples to
    // be there.
    ASSERT_TRUE(PumpExactUntil([&] { return driver.State() == DriverPaused && sink.Mixed().size() >= decoded.size(); }));
    EXPECT_EQ(MixedPrefix(decoded.size()), decoded) << "round " << round;
    EXPECT_EQ(driver.IsPlaying(), 0);
    // Holding keeps the thread alive, unlike the end of a play-once stream, which closes the
    // driver.
    EXPECT_TRUE(driver.HasDecodeThread());
  }
  ExpectReturns([&] { menu.Shutdown(); });
}

TEST_F(VorbisDriverTest, FadesReachTheirTarget) {
  const auto ogg = MakeOgg(24000);
  const auto decoded = DecodeOgg(ogg);
  {
    // A fade of length 0: the first sample at the start volume, every later one at the target.
    VorbisDriver driver;
    ASSERT_TRUE(Open(driver, ogg));
    ASSERT_TRUE(driver.Fade(0.5f, 0.2f, 0));
    driver.Play();
    ASSERT_TRUE(PumpExactUntil([&] { return sink.Mixed().size() >= decoded.size(); }));
    const auto mixed = MixedPrefix(decoded.size());
    EXPECT_EQ(mixed[0], Scaled(0.5f, decoded[0]));
    for (std::size_t i = 1; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], Scaled(0.2f, decoded[i])) << i;
    EXPECT_FLOAT_EQ(driver.GetVolume(), 0.2f);
    ExpectReturns([&] { RequestStopAndJoin(driver); });
  }
  {
    // Rising over 250 ms of a 500 ms stream: silent at first, full from the middle on.
    sink.ClearMixed();
    VorbisDriver driver;
    ASSERT_TRUE(Open(driver, ogg));
    ASSERT_TRUE(driver.Fade(0.0f, 1.0f, 250));
    driver.Play();
    ASSERT_TRUE(PumpExactUntil([&] { return sink.Mixed().size() >= decoded.size(); }));
    const auto mixed = MixedPrefix(decoded.size());
    EXPECT_EQ(mixed[0], 0);
    // Half way through (125 ms, sample 12000 of both channels) at half the volume.
    double mixedSum = 0.0;
    double decodedSum = 0.0;
    for (std::size_t i = 11000; i < 13000; ++i) {
      mixedSum += std::abs(mixed[i]);
      decodedSum += std::abs(decoded[i]);
    }
    EXPECT_NEAR(mixedSum / decodedSum, 0.5, 0.02);
    EXPECT_EQ(std::vector<std::int16_t>(mixed.begin() + 26000, mixed.end()),
              std::vector<std::int16_t>(decoded.begin() + 26000, decoded.end()));
    EXPECT_FLOAT_EQ(driver.GetVolume(), 1.0f);
    ExpectReturns([&] { RequestStopAndJoin(driver); });
  }
  {
    // A pause during a fade puts its end by time off: 10 s paused inside a
    // 3 s fade-in, and the fade goes on from where it stood when resumed.
    const auto track = MakeOgg(48000 * 8);
    VorbisDriver driver;
    ASSERT_TRUE(Open(driver, track));
    ASSERT_TRUE(driver.Fade(0.0f, 1.0f, 3000));
    driver.Play();
    // Four buffers of 0.32 s are decoded ahead, and the thread waits for one to be played.
    ASSERT_TRUE(WaitUntil([&] { return driver.GetVolume() >= 0.42f; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    driver.Pause();
    const float paused = driver.GetVolume();
    EXPECT_LT(paused, 0.5f);
    backend.AdvanceMs(10000);
    driver.Play();
    ASSERT_TRUE(PumpUntil([&] { return driver.GetVolume() > paused; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LT(driver.GetVolume(), 1.0f);
    ExpectReturns([&] { RequestStopAndJoin(driver); });
  }
}

TEST_F(VorbisDriverTest, RefusedSettingsChangeNothing) {
  VorbisDriver driver;
  // Gives the driver a known volume of 0.3 before anything is open, so that a refused call which
  // still changed the volume would show.
  ASSERT_TRUE(driver.Fade(0.3f, 0.3f, 0));
  struct Case {
    const char* name;
    std::function<bool(VorbisDriver&)> call;
    bool accepted;
  };
  // Each call breaks one limit: a volume above 1 or below 0, a negative fade length or a negative
  // loop mode.
  const Case cases[] = {
      {"SetVolume(1.5)", [](VorbisDriver& d) { return d.SetVolume(1.5f); }, false},
      {"Fade(0, 1.1, 10)", [](VorbisDriver& d) { return d.Fade(0.0f, 1.1f, 10); }, false},
      {"Fade(-0.1, 0.5, 10)", [](VorbisDriver& d) { return d.Fade(-0.1f, 0.5f, 10); }, false},
      {"Fade(0, 1, -1)", [](VorbisDriver& d) { return d.Fade(0.0f, 1.0f, -1); }, false},
      {"SetLoopMode(-1)", [](VorbisDriver& d) { return d.SetLoopMode(-1); }, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(driver), c.accepted) << c.name;
    EXPECT_FLOAT_EQ(driver.GetVolume(), 0.3f) << c.name;
    EXPECT_EQ(driver.GetLoopMode(), 0) << c.name;
  }
  // The lower limit itself is accepted; only values beyond it are refused.
  EXPECT_TRUE(driver.SetVolume(0.0f));
  EXPECT_FLOAT_EQ(driver.GetVolume(), 0.0f);
}

TEST_F(VorbisDriverTest, IsPlayingOnlyWhilePlaying) {
  const auto ogg = MakeOgg(96000);
  const auto decoded = DecodeOgg(ogg);
  VorbisDriver driver;
  EXPECT_EQ(driver.IsPlaying(), 0);
  ASSERT_TRUE(Open(driver, ogg));
  EXPECT_EQ(driver.IsPlaying(), 0);  // open, not yet played
  driver.Play();
  EXPECT_EQ(driver.IsPlaying(), 1);
  EXPECT_FALSE(Open(driver, ogg));  // a playing driver keeps its stream
  EXPECT_EQ(driver.IsPlaying(), 1);
  ASSERT_TRUE(WaitUntil([] { return WaveOutFramesReady() >= 9600; }));
  driver.Pause();
  EXPECT_EQ(driver.IsPlaying(), 0);
  // What is queued waits silently for the Play.
  sink.Pump(4800);
  EXPECT_EQ(sink.Mixed(), std::vector<std::int16_t>(9600, 0));
  sink.ClearMixed();
  driver.Play();
  EXPECT_EQ(driver.IsPlaying(), 1);
  sink.Pump(4800);
  EXPECT_EQ(sink.Mixed(), std::vector<std::int16_t>(decoded.begin(), decoded.begin() + 9600));
  ExpectReturns([&] { EndStreamAndJoin(driver); });
  EXPECT_EQ(driver.IsPlaying(), 0);
}

TEST_F(VorbisDriverTest, WithoutASoundCardNothingOpens) {
  // Has to come before the driver is made, since HasDevice is asked before any open.
  sink.SetAvailable(false);
  const auto ogg = MakeOgg(4800);
  VorbisDriver driver;
  EXPECT_FALSE(driver.HasDevice());
  EXPECT_FALSE(Open(driver, ogg));
  EXPECT_FALSE(driver.Close());
  const auto boxes = backend.MessageBoxes();
  // One message box in all, although an open and a close were tried as well.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "サウンドカードがありません。");
  EXPECT_EQ(boxes[0].caption, "ERROR");
}

// Streams that cannot go on as their mode asks: each stop form still ends
// the thread, and none of them decodes for ever.
TEST_F(VorbisDriverTest, BrokenStreamsNeverHoldUpAStop) {
  const auto good = MakeOgg(9000);
  const auto empty = MakeOgg(0);
  // 5000 equal bytes hold no Ogg page header, so the open fails and the case follows the
  // not-opened path below.
  const std::vector<std::uint8_t> notOgg(5000, 0x5A);
  const auto gapped = GappedOgg();
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* stream;
    LoopMode mode;
    std::uint32_t loopStart;
    bool pause;
  };
  const Case cases[] = {
      {"loop point past the end", &good, 1, 1u << 30, false},
      {"empty stream looping", &empty, 1, 0, false},
      {"not a stream", &notOgg, 1, 0, false},
      {"decoder gaps everywhere", &gapped, 1, 0, false},
      {"paused stream", &good, 1, 0, true},
  };
  using StopForm = void (*)(VorbisDriver&);
  const std::pair<const char*, StopForm> stops[] = {{"EndStreamAndJoin", EndStreamAndJoin},
                                                    {"RequestStopAndJoin", RequestStopAndJoin}};
  for (const Case& c : cases) {
    for (const auto& [stopName, stop] : stops) {
      SCOPED_TRACE(std::string(c.name) + " / " + stopName);
      // Every pair of stream and stop form gets a new driver, so nothing is left over from the
      // previous stop.
      VorbisDriver driver;
      const bool opened = Open(driver, *c.stream);
      EXPECT_EQ(opened, c.stream != &notOgg);
      driver.SetLoopMode(c.mode);
      driver.SetLoopStart(c.loopStart);
      EXPECT_EQ(driver.Play(), opened);
      if (!opened) {
        // Nothing is decoded, and the thread ends by itself.
        EXPECT_EQ(driver.IsPlaying(), 0);
        EXPECT_TRUE(WaitUntil([&] { return !driver.HasDecodeThread(); }));
      }
      if (c.pause) driver.Pause();
      // 12000 frames are more than one pass of the 9000-frame stream, so the stop comes after the
      // loop point was due. Pumping goes on whether or not the stream has anything queued.
      PumpUntil([&] { return sink.MixedFrames() >= 12000; });
      sink.ClearMixed();
      ExpectReturns([&] { stop(driver); });
      EXPECT_FALSE(driver.HasDecodeThread());
      EXPECT_EQ(driver.IsPlaying(), 0);
    }
  }
}

TEST_F(VorbisDriverTest, BrokenLoopEndsLikeAPlayOnceStream) {
  const auto good = MakeOgg(9000);
  const auto gapped = GappedOgg();
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* stream;
    std::uint32_t loopStart;
  };
  const Case cases[] = {{"loop point past the end", &good, 1u << 30}, {"decoder gaps everywhere", &gapped, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VorbisDriver driver;
    ASSERT_TRUE(Open(driver, *c.stream));
    driver.SetLoopMode(1);
    driver.SetLoopStart(c.loopStart);
    driver.Play();
    PumpUntil([&] { return sink.MixedFrames() >= 9000; });
    sink.ClearMixed();
    // This is the end time of a play-once stream, its length plus 500 ms. A loop that cannot go on
    // must close by then instead of trying again for ever.
    backend.AdvanceMs(static_cast<std::uint64_t>(driver.GetLength()) + 500);
    ASSERT_TRUE(PumpUntil([&] { return driver.State() == DriverClosed; }));
    EXPECT_FALSE(driver.HasDecodeThread());
    ExpectReturns([&] { EndStreamAndJoin(driver); });
  }
}

TEST_F(VorbisDriverTest, ReopeningAPausedOrHeldDriverEndsTheOldStreamFirst) {
  const auto second = MakeOgg(9000, 0.25f);
  const auto decoded = DecodeOgg(second);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "paused");
    // The held stream is short so that it soon reaches its end, where mode 2 pauses it. The paused
    // one lasts two seconds, so that it is still in mid-stream when Pause is called. The pointer
    // lets the bytes be freed while the driver lives on.
    auto first = std::make_unique<std::vector<std::uint8_t>>(MakeOgg(held ? 4800 : 96000));
    VorbisDriver driver;
    ASSERT_TRUE(Open(driver, *first));
    if (held) driver.SetLoopMode(2);
    driver.Play();
    if (held) {
      ASSERT_TRUE(PumpUntil([&] { return driver.State() == DriverPaused; }));
    } else {
      PumpUntil([&] { return sink.MixedFrames() >= 4800; });
      driver.Pause();
    }

    bool reopened = false;
    // Opening over the old stream joins its thread, so it runs under the time bound; the result
    // comes back through reopened.
    ExpectReturns([&] { reopened = Open(driver, second); });
    ASSERT_TRUE(reopened);
    first.reset();  // the old stream's thread is gone: nothing reads these bytes any more
    sink.ClearMixed();
    driver.Play();
    ASSERT_TRUE(PumpExactUntil([&] { return sink.Mixed().size() >= decoded.size(); }));
    // The amplitudes of the two streams differ, so any sample left over from the first one would
    // break the match.
    EXPECT_EQ(MixedPrefix(decoded.size()), decoded);
    ExpectReturns([&] { RequestStopAndJoin(driver); });
  }
}

// The decoding thread closes the driver at the end of each short stream
// while the owner opens the next one at once.
TEST_F(VorbisDriverTest, ReopeningWhileTheThreadClosesIsSafe) {
  const auto ogg = MakeOgg(480);
  VorbisDriver driver;
  for (int round = 0; round < 20; ++round) {
    // Retried, because a driver that is still playing refuses to open; the attempt succeeds once
    // the old stream has closed.
    ASSERT_TRUE(PumpUntil([&] { return Open(driver, ogg); })) << round;
    driver.Play();
    backend.AdvanceMs(10000);  // the end wait is over as soon as the stream is decoded
    // Odd rounds wait until the driver has stopped playing. Even rounds go on at once, so the next
    // open meets a thread that is still decoding or closing.
    PumpUntil([&] { return driver.State() != DriverPlaying || round % 2 == 0; });
  }
  ExpectReturns([&] { RequestStopAndJoin(driver); });
  EXPECT_FALSE(driver.HasDecodeThread());
}

// The owner resumes a stream while its thread closes it at its end: the
// driver ends closed, never playing without a thread.
TEST_F(VorbisDriverTest, PlayWhileTheThreadClosesLeavesTheDriverClosed) {
  const auto ogg = MakeOgg(480);
  VorbisDriver driver;
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(Open(driver, ogg)) << round;
    driver.Play();
    // Repeats until the thread has gone, so that over the rounds some Play calls fall into the
    // moment of closing. The 1000 ms steps exceed the 10 ms stream plus the 500 ms wait.
    while (driver.HasDecodeThread()) {
      driver.Play();  // puts the end wait off again: the clock moves past it after each call
      backend.AdvanceMs(1000);
      sink.Pump(256);
    }
    ExpectReturns([&] { EndStreamAndJoin(driver); });
    ASSERT_EQ(driver.IsPlaying(), 0) << round;
    // Once closed there is no stream to resume, so Play must refuse instead of marking the driver
    // as playing.
    EXPECT_FALSE(driver.Play()) << round;
  }
}

// A file stream plays as a memory stream does; a file that cannot be opened
// or decoded leaves the driver able to open the next one; a paused stream
// can be opened over, the old stream ending first.
TEST_F(VorbisDriverTest, FileStreamPlaysAfterFailedOpensAndReopensOverAPausedOne) {
  const auto ogg = MakeOgg(9000);
  const auto decoded = DecodeOgg(ogg);
  const std::string path = testing::TempDir() + "file_stream.ogg";
  const std::string noOgg = testing::TempDir() + "file_stream.txt";
  for (const auto& [name, bytes] : {std::pair{path, ogg}, std::pair{noOgg, std::vector<std::uint8_t>(4096, 'x')}}) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  VorbisDriver driver;
  EXPECT_FALSE(driver.OpenFile((path + ".missing").c_str()));
  EXPECT_FALSE(driver.OpenFile(noOgg.c_str()));
  EXPECT_FALSE(driver.HasDecodeThread());
  for (int round = 0; round < 2; ++round) {
    sink.ClearMixed();
    // In the second round this opens over the stream that the first round left paused.
    ASSERT_TRUE(driver.OpenFile(path.c_str())) << round;
    driver.Play();
    ASSERT_TRUE(PumpExactUntil([&] { return sink.Mixed().size() >= decoded.size(); })) << round;
    EXPECT_EQ(MixedPrefix(decoded.size()), decoded) << round;
    driver.Pause();
  }
  ExpectReturns([&] { RequestStopAndJoin(driver); });
  // After RequestStopAndJoin even the good file is refused, whereas the failed opens above left
  // the driver usable.
  EXPECT_FALSE(driver.OpenFile(path.c_str()));  // the closed driver holds no count any more
  std::remove(path.c_str());
  std::remove(noOgg.c_str());
}

TEST(MemoryStreamTest, SeeksStayInsideTheStream) {
  const std::uint8_t bytes[10] = {};
  MemoryStream stream{bytes, 0, 10};
  struct Case {
    ogg_int64_t offset;
    int origin;
    int result;
    std::uint32_t position;
  };
  // Targets outside the stream are clamped: 14 becomes 10 and -3 becomes 0. The offset 2^32 + 2
  // would turn into 2 if cut to 32 bits, so it has to be clamped first. SEEK_END counts backward
  // from the end, unlike fseek: 3 gives 10 - 3 = 7, and 12 gives 0. The unknown origin 7 fails and
  // leaves the position alone.
  const Case cases[] = {
      {4, SEEK_SET, 0, 4},  {14, SEEK_SET, 0, 10}, {-3, SEEK_SET, 0, 0}, {(ogg_int64_t{1} << 32) + 2, SEEK_SET, 0, 10},
      {3, SEEK_END, 0, 7},  {0, SEEK_END, 0, 10},  {12, SEEK_END, 0, 0}, {0, SEEK_CUR, 0, 0},
      {1, 7, -1, 0},
  };
  for (const Case& c : cases) {
    stream.position = 0;
    EXPECT_EQ(MemoryStream::Seek(&stream, c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
    EXPECT_EQ(stream.position, c.position) << c.offset << "/" << c.origin;
  }
  std::uint8_t out[4];
  stream.position = 8;
  // From position 8 of 10 only two of the four bytes are left; the next read returns 0, which
  // marks the end.
  EXPECT_EQ(MemoryStream::Read(out, 1, 4, &stream), 2u);
  EXPECT_EQ(MemoryStream::Read(out, 1, 4, &stream), 0u);
  EXPECT_EQ(MemoryStream::Tell(&stream), 10);
}

TEST_F(VorbisDriverTest, CommentValuesStopAtTheirComment) {
  const auto ogg = MakeOgg(4800, 0.5f, {"TITLE=Night Road", "LOOP", "ARTIST=Lumo"});
  VorbisDriver driver;
  ASSERT_TRUE(Open(driver, ogg));
  ASSERT_NE(driver.GetCommentValue("TITLE", 0), nullptr);
  EXPECT_STREQ(driver.GetCommentValue("TITLE", 0), "Night Road");
  EXPECT_STREQ(driver.GetCommentValue("LOOP", 0), "");  // the comment is the key alone
  // The second argument is 7 although there is a single ARTIST comment, and the value is still
  // found.
  EXPECT_STREQ(driver.GetCommentValue("ARTIST", 7), "Lumo");
  // A missing key gives null, which sets it apart from the empty string of a key without a value.
  EXPECT_EQ(driver.GetCommentValue("ALBUM", 0), nullptr);
  EXPECT_EQ(driver.GetComment()->comments, 3);
  ExpectReturns([&] { RequestStopAndJoin(driver); });
}

TEST(CreateVoxTest, MakesADriverThatReleasesItself) {
  Vox* vox = CreateVox();
  ASSERT_NE(vox, nullptr);
  EXPECT_EQ(vox->IsPlaying(), 0);
  // The driver disposes of itself here, so vox must not be used or deleted afterwards.
  EXPECT_TRUE(vox->Release());
}

}  // namespace
