/*
 * Renders music tracks and checks them in two ways: the samples themselves for a smooth loop, and
 * the encoded stream for its length and format. For the second check the Vorbis library reads the
 * stream from memory through the callbacks here, which share one Memory as their read position.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include "ogg_writer.h"
#include "sound_bank.h"

namespace {

using namespace lumo::sounds;

// The largest step between neighbouring frames of one channel over [from, to).
float LargestStep(const Pcm& pcm, std::size_t from, std::size_t to, int channel) {
  float largest = 0.0f;
  // Samples are interleaved in pairs, so frame i of a channel is at i * 2 + channel. Starting at
  // from + 1 keeps the first step inside the range; fewer than two frames give 0.
  for (std::size_t i = from + 1; i < to; ++i)
    largest = std::max(largest, std::fabs(pcm.samples[i * 2 + channel] - pcm.samples[(i - 1) * 2 + channel]));
  return largest;
}

TEST(SoundBank, MusicLoopsFromItsTableSampleWithoutASeam) {
  for (int id : {5, 8, 10}) {
    MusicTrack track = RenderMusic(id);
    ASSERT_EQ(track.pcm.channels, 2);
    EXPECT_TRUE(track.loops);
    EXPECT_EQ(track.loopStart, kBgmLoopStarts[id]) << id;
    const std::size_t frames = track.pcm.Frames();
    // At least eight seconds must follow the loop start, which also keeps the frame indexes below
    // in range.
    ASSERT_GT(frames, track.loopStart + 8u * kSampleRate) << id;
    // Playing on from the last frame into the loop start is no larger a step
    // than the body holds anyway.
    for (int c = 0; c < 2; ++c) {
      float seam = std::fabs(track.pcm.samples[track.loopStart * 2 + c] - track.pcm.samples[(frames - 1) * 2 + c]);
      EXPECT_LE(seam, LargestStep(track.pcm, track.loopStart, frames, c)) << id;
    }
  }
  EXPECT_FALSE(RenderMusic(13).loops);
}

struct Memory {
  // Not owned: the bytes must outlive the open stream.
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

std::size_t Read(void* out, std::size_t size, std::size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  // Cuts the request to what is left, so a read at the end returns 0, which the library takes as
  // end of stream.
  std::size_t n = std::min(size * count, m->bytes->size() - m->at);
  std::memcpy(out, m->bytes->data() + m->at, n);
  m->at += n;
  return size ? n / size : 0;
}

int Seek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at) : static_cast<ogg_int64_t>(m->bytes->size());
  m->at = static_cast<std::size_t>(base + offset);
  return 0;
}

long Tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

TEST(SoundBank, EncodedStreamKeepsEveryFrame) {
  MusicTrack track = RenderMusic(8);
  std::vector<std::uint8_t> ogg = EncodeOggVorbis(track.pcm, 0.2f, {{"LOOPSTART", "164352"}});
  Memory memory{&ogg};
  OggVorbis_File file;
  // There is no close callback, as the vector owns the bytes; ov_clear frees only the decoder's
  // state.
  ov_callbacks callbacks{Read, Seek, nullptr, Tell};
  ASSERT_EQ(ov_open_callbacks(&memory, &file, nullptr, 0, callbacks), 0);
  EXPECT_EQ(ov_info(&file, -1)->rate, kSampleRate);
  EXPECT_EQ(ov_info(&file, -1)->channels, 2);
  // With -1 the library gives the total over the whole stream. The coding is lossy, but the number
  // of frames must not change.
  EXPECT_EQ(ov_pcm_total(&file, -1), static_cast<ogg_int64_t>(track.pcm.Frames()));
  ov_clear(&file);
}

}  // namespace
