/*
 * Plays buffers through the waveOut calls into the fixture's sink and checks both the mixed
 * samples and the moment each buffer comes back. A test opens a device with Open, hands it samples
 * with Queue, then calls sink.Pump with the number of frames to play, so progress is counted in
 * frames and not in elapsed time. Returned buffers arrive in CountDone, which finds the test's
 * Done through the instance value given at open. Headers, samples and Done are locals of the test
 * that the device reaches by address, so they have to outlive playback.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound_fixture.h"

namespace {

// Filled by CountDone. The headers are kept in the order they came back, so a test can check the
// order of completion as well as the count.
struct Done {
  int count = 0;
  std::vector<WaveHeader*> headers;
};

// A waveOut callback also receives open and close messages; dropping all but WOM_DONE keeps those
// out of the count. For WOM_DONE the fourth argument is the address of the finished header.
void CountDone(HWAVEOUT, std::uint32_t message, std::uintptr_t instance, std::uintptr_t header, std::uintptr_t) {
  if (message != WOM_DONE) return;
  auto* done = reinterpret_cast<Done*>(instance);
  ++done->count;
  done->headers.push_back(reinterpret_cast<WaveHeader*>(header));
}

WaveFormat Pcm16(std::uint16_t channels, std::uint32_t rate) {
  WaveFormat format;
  format.formatTag = WAVE_FORMAT_PCM;
  format.channels = channels;
  format.samplesPerSec = rate;
  format.bitsPerSample = 16;
  // Bytes per frame: two channels of 16 bits give 4, and at 48000 Hz the line below then gives
  // 192000 bytes per second.
  format.blockAlign = static_cast<std::uint16_t>(channels * 2);
  format.avgBytesPerSec = format.blockAlign * rate;
  return format;
}

// Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value. If opening
// fails, the test is marked failed but goes on with whatever handle it has.
HWAVEOUT Open(const WaveFormat& format, Done* done) {
  HWAVEOUT device = nullptr;
  EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, CountDone, reinterpret_cast<std::uintptr_t>(done),
                        CALLBACK_FUNCTION | WAVE_ALLOWSYNC),
            MMSYSERR_NOERROR);
  return device;
}

// The header points straight into the vector, so the samples must not be resized or destroyed
// while the buffer is queued. The length is in bytes, two per sample. A failed ASSERT here leaves
// just this helper, not the calling test.
void Queue(HWAVEOUT device, WaveHeader* header, std::vector<std::int16_t>& samples) {
  header->data = reinterpret_cast<char*>(samples.data());
  header->bufferLength = static_cast<std::uint32_t>(samples.size() * 2);
  ASSERT_EQ(waveOutPrepareHeader(device, header, sizeof *header), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(device, header, sizeof *header), MMSYSERR_NOERROR);
}

using WaveOutTest = SoundTest;

TEST_F(WaveOutTest, BufferIsDoneWhenItsLastFrameIsPlayedAndPauseHoldsIt) {
  Done done;
  HWAVEOUT device = Open(Pcm16(2, 48000), &done);
  std::vector<std::int16_t> samples(200, 1000);  // 100 frames
  WaveHeader header;
  Queue(device, &header, samples);

  // Stops one frame short of the end: the buffer still belongs to the device, so there is no
  // callback yet, and both unpreparing and closing are refused.
  sink.Pump(99);
  EXPECT_EQ(done.count, 0);
  EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof header), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  sink.Pump(10);
  EXPECT_EQ(done.count, 0);
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  sink.Pump(1);
  EXPECT_EQ(done.count, 1);
  EXPECT_NE(header.flags & WHDR_DONE, 0u);

  WaveTime time;
  ASSERT_EQ(waveOutGetPosition(device, &time, sizeof time), MMSYSERR_NOERROR);
  // 100 frames of 4 bytes. The 10 silent frames mixed during the pause do not move the position.
  EXPECT_EQ(time.bytes, 400u);
  // 99 frames, 10 paused frames of silence, the last frame.
  EXPECT_EQ(sink.Mixed()[2 * 98], 1000);
  // The mix is interleaved stereo, so index 2 * f is the left sample of frame f. Frames 99 to 108
  // are the paused ones, which puts the buffer's last frame at 109.
  EXPECT_EQ(sink.Mixed()[2 * 99], 0);
  EXPECT_EQ(sink.Mixed()[2 * 109], 1000);
  EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBufferAndPositionGoesBackToZero) {
  Done done;
  HWAVEOUT device = Open(Pcm16(1, 48000), &done);
  std::vector<std::int16_t> first(64, 5);
  std::vector<std::int16_t> second(64, 6);
  WaveHeader headers[2];
  Queue(device, &headers[0], first);
  Queue(device, &headers[1], second);
  // Leaves the first buffer partly played and the second untouched, so the reset has to return
  // both kinds, in the order they were queued.
  sink.Pump(10);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(done.count, 2);
  EXPECT_EQ(done.headers, (std::vector<WaveHeader*>{&headers[0], &headers[1]}));
  WaveTime time;
  waveOutGetPosition(device, &time, sizeof time);
  EXPECT_EQ(time.bytes, 0u);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // Once closed, the handle is no longer accepted.
  EXPECT_EQ(waveOutPause(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, VoicesAreConvertedToTheMixAndSummedWithSaturation) {
  Done done;
  HWAVEOUT loud = Open(Pcm16(2, 48000), &done);
  HWAVEOUT mono = Open(Pcm16(1, 24000), &done);  // half the mix rate, one channel
  std::vector<std::int16_t> loudSamples(2 * 8, 30000);
  // Four frames at half the mix rate last eight mix frames, the same as the eight stereo frames of
  // the loud voice, so one Pump finishes both.
  std::vector<std::int16_t> monoSamples = {0, 1000, 2000, 3000};
  WaveHeader loudHeader;
  WaveHeader monoHeader;
  Queue(loud, &loudHeader, loudSamples);
  Queue(mono, &monoHeader, monoSamples);
  sink.Pump(8);
  // The mono voice is interpolated to 0, 500, 1000 and so on up to 3000, holds 3000 for the last
  // frame, and goes to both sides. Added to 30000, the last two frames would reach 33000 and are
  // clamped to 32767.
  const std::vector<std::int16_t> expected = {30000, 30000, 30500, 30500, 31000, 31000, 31500, 31500,
                                              32000, 32000, 32500, 32500, 32767, 32767, 32767, 32767};
  EXPECT_EQ(sink.Mixed(), expected);
  EXPECT_EQ(done.count, 2);
  waveOutClose(loud);
  waveOutClose(mono);
}

// Streams of more than two channels, in the Vorbis order, mixed down to the
// stereo mix: each channel alone in turn must reach the side it stands on
// (the centre and the LFE both sides evenly, a rear channel mostly its own
// side), and full scale on one side's channels together stays full scale.
TEST_F(WaveOutTest, EveryChannelOfAWiderStreamReachesTheMix) {
  enum Place { Left, Centre, Right, RearLeft, RearRight, Both };
  struct Case {
    std::uint16_t channels;
    std::vector<Place> places;
  };
  const Case cases[] = {
      {3, {Left, Centre, Right}},
      {6, {Left, Centre, Right, RearLeft, RearRight, Both}},
  };
  constexpr std::int16_t kLevel = 16000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    sink.ClearMixed();
    Done done;
    HWAVEOUT device = Open(Pcm16(c.channels, 48000), &done);
    // Frame k sounds channel k alone.
    std::vector<std::int16_t> samples(std::size_t{c.channels} * c.channels, 0);
    // Fills the diagonal: with three channels, samples 0, 4 and 8 are set, one in each frame.
    for (std::uint16_t k = 0; k < c.channels; ++k) samples[std::size_t{k} * c.channels + k] = kLevel;
    WaveHeader header;
    Queue(device, &header, samples);
    sink.Pump(c.channels);
    ASSERT_EQ(sink.MixedFrames(), c.channels);
    // Since each channel sounds alone in its frame, the sum over the frames is what a side would
    // receive with every channel at kLevel together.
    int leftSum = 0;
    int rightSum = 0;
    for (std::uint16_t k = 0; k < c.channels; ++k) {
      const int left = sink.Mixed()[2 * k];
      const int right = sink.Mixed()[2 * k + 1];
      leftSum += left;
      rightSum += right;
      switch (c.places[k]) {
        case Left:
          EXPECT_GT(left, 0) << k;
          EXPECT_EQ(right, 0) << k;
          break;
        case Right:
          EXPECT_EQ(left, 0) << k;
          EXPECT_GT(right, 0) << k;
          break;
        case Centre:
        case Both:
          EXPECT_GT(left, 0) << k;
          EXPECT_EQ(left, right) << k;
          break;
        case RearLeft:
          EXPECT_GT(left, right) << k;
          EXPECT_GT(right, 0) << k;
          break;
        case RearRight:
          EXPECT_GT(right, left) << k;
          EXPECT_GT(left, 0) << k;
          break;
      }
    }
    // The tolerance allows one unit of rounding for each channel.
    EXPECT_NEAR(leftSum, kLevel, c.channels);
    EXPECT_NEAR(rightSum, kLevel, c.channels);
    // The centre of three channels keeps the usual -3 dB against a side.
    if (c.channels == 3) {
      // Index 2 is the left sample of frame 1, the centre alone; index 0 is that of frame 0, the
      // left channel alone.
      EXPECT_NEAR(sink.Mixed()[2] / static_cast<double>(sink.Mixed()[0]), 0.7071, 0.001);
    }
    EXPECT_EQ(done.count, 1);
    waveOutClose(device);
  }
}

TEST_F(WaveOutTest, NoDeviceWithoutAnOutput) {
  sink.SetAvailable(false);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  HWAVEOUT device = nullptr;
  const WaveFormat format = Pcm16(2, 48000);
  EXPECT_NE(waveOutOpen(&device, WAVE_MAPPER, &format, nullptr, 0, 0), MMSYSERR_NOERROR);
  // Having no sink at all must give the same count as a sink that is unavailable.
  SetWaveOutSink(nullptr);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
}

}  // namespace
