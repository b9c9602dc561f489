/*
 * Builds test streams in three steps that can be used apart. A spec is turned into interleaved
 * float PCM and passed to the encoder, a finished stream can be cut into damaged pages with
 * libogg, and a stream can be decoded to 16-bit samples with libvorbisfile reading from memory
 * through callbacks. The output is repeatable, because the tones and the noise depend on nothing
 * but the spec.
 */
#include "ogg_maker.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ogg_writer.h"

namespace {

// Copies header and body into out, so the page may point at buffers that are reused right after
// the call.
void AppendPage(const ogg_page& page, std::vector<std::uint8_t>* out) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

struct Reader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t position = 0;
};

std::size_t ReadBytes(void* out, std::size_t size, std::size_t count, void* source) {
  auto* reader = static_cast<Reader*>(source);
  // Clamped to what is left, so a read at the end returns 0, which vorbisfile takes as the end of
  // the stream.
  std::size_t n = std::min(size * count, reader->bytes->size() - reader->position);
  std::memcpy(out, reader->bytes->data() + reader->position, n);
  reader->position += n;
  return n;
}

int SeekBytes(void* source, ogg_int64_t offset, int origin) {
  auto* reader = static_cast<Reader*>(source);
  const std::int64_t base = origin == SEEK_SET ? 0
                            : origin == SEEK_CUR ? static_cast<std::int64_t>(reader->position)
                                                 : static_cast<std::int64_t>(reader->bytes->size());
  const std::int64_t target = base + offset;
  // A target equal to the size is allowed, since vorbisfile seeks to the end to learn the length.
  // Keeping position at or below the size also stops the subtraction in ReadBytes from wrapping.
  if (target < 0 || target > static_cast<std::int64_t>(reader->bytes->size())) return -1;
  reader->position = static_cast<std::size_t>(target);
  return 0;
}

long TellBytes(void* source) { return static_cast<long>(static_cast<Reader*>(source)->position); }

}  // namespace

std::vector<std::uint8_t> MakeOgg(const OggSpec& spec) {
  lumo::sounds::Pcm pcm;
  pcm.channels = spec.channels;
  pcm.rate = spec.rate;
  // A negative frame count becomes an empty stream; cast unclamped, it would ask for a huge
  // buffer.
  pcm.samples.resize(static_cast<std::size_t>(std::max(0L, spec.frames)) * static_cast<std::size_t>(spec.channels));
  std::uint32_t noise = 12345;
  for (long i = 0; i < spec.frames; ++i) {
    const double t = static_cast<double>(i) / spec.rate;
    for (int c = 0; c < spec.channels; ++c) {
      float& sample = pcm.samples[static_cast<std::size_t>(i * spec.channels + c)];
      if (spec.noise) {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits run from 0 to 16777215, so the quotient is in 0..2 and the sample in
        // -1..1 before the amplitude. 24 bits fit a float exactly.
        sample = spec.amplitude * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
      } else {
        // Channel 0 carries 440 Hz and channel 1 660 Hz, so the two sides of a stereo stream
        // differ.
        sample = spec.amplitude * static_cast<float>(std::sin(2.0 * M_PI * (440.0 + 220.0 * c) * t));
      }
    }
  }
  lumo::sounds::OggSettings settings;
  settings.quality = spec.quality;
  settings.comments = spec.comments;
  return lumo::sounds::EncodeOggVorbis(pcm, settings);
}

std::vector<std::uint8_t> MakeOgg(long frames, float amplitude, std::vector<std::string> comments) {
  OggSpec spec;
  spec.frames = frames;
  spec.amplitude = amplitude;
  spec.comments = std::move(comments);
  return MakeOgg(spec);
}

std::vector<std::uint8_t> WithGapsEverywhere(const std::vector<std::uint8_t>& ogg) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* in = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
  std::memcpy(in, ogg.data(), ogg.size());
  ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
  std::vector<std::uint8_t> out;
  long sequence = 0;
  bool continued = false;
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (ogg_page_granulepos(&page) == 0) {  // the header pages stay as they are
      AppendPage(page, &out);
      sequence = ogg_page_pageno(&page) + 1;
      continue;
    }
    const int segments = page.header[26];
    const unsigned char* body = page.body;
    for (int s = 0; s < segments; ++s) {
      const int length = page.header[27 + s];
      const bool last = s == segments - 1;
      unsigned char header[28];
      std::memcpy(header, page.header, 27);
      // A lacing value of 255 means that the packet goes on. A 600-byte packet has segments 255,
      // 255 and 90, so its second and third pages carry the continued flag 0x01. The end-of-stream
      // flag 0x04 stays with the last segment only.
      header[5] = static_cast<unsigned char>((continued ? 0x01 : 0) | (last ? page.header[5] & 0x04 : 0));
      // Only the page that ends the original page's last packet keeps its granule position.
      const ogg_int64_t granule = last && length < 255 ? ogg_page_granulepos(&page) : -1;
      // Stored little-endian. A granule of -1 becomes eight 0xFF bytes, the Ogg mark for a page on
      // which no packet ends.
      for (int b = 0; b < 8; ++b) header[6 + b] = static_cast<unsigned char>(static_cast<std::uint64_t>(granule) >> (8 * b));
      sequence += 2;  // one page missing before every page
      for (int b = 0; b < 4; ++b) header[18 + b] = static_cast<unsigned char>(sequence >> (8 * b));
      header[26] = 1;
      header[27] = static_cast<unsigned char>(length);
      ogg_page one;
      one.header = header;
      one.header_len = 28;
      one.body = const_cast<unsigned char*>(body);
      one.body_len = length;
      // Must come after the last header change, because the checksum covers header and body and
      // libogg drops a page whose checksum does not match.
      ogg_page_checksum_set(&one);
      AppendPage(one, &out);
      body += length;
      continued = length == 255;
    }
  }
  ogg_sync_clear(&sync);
  return out;
}

std::vector<std::int16_t> DecodeOgg(const std::vector<std::uint8_t>& ogg, long fromFrame) {
  Reader reader{&ogg};
  OggVorbis_File file;
  // There is no close callback, so ov_clear leaves the caller's bytes alone.
  const ov_callbacks callbacks = {ReadBytes, SeekBytes, nullptr, TellBytes};
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) < 0) throw std::runtime_error("decoder");
  if (fromFrame > 0) ov_pcm_seek(&file, fromFrame);
  std::vector<std::int16_t> samples;
  char buffer[4096];
  int link = 0;
  for (;;) {
    // The arguments ask for little-endian, 2-byte, signed samples. Both the end (0) and a decoding
    // error (negative) stop the loop, so a damaged stream yields only the samples before its first
    // error.
    const long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &link);
    if (n <= 0) break;
    const std::size_t at = samples.size();
    samples.resize(at + static_cast<std::size_t>(n) / 2);
    std::memcpy(samples.data() + at, buffer, static_cast<std::size_t>(n));
  }
  ov_clear(&file);
  return samples;
}
