/*
 * Encodes interleaved PCM as an Ogg Vorbis stream in memory and writes byte buffers to disk.
 * Samples pass through the Vorbis analysis state as blocks and packets, and libogg collects the
 * packets into pages that are appended to the result. The library objects are set up in dependency
 * order and cleared in reverse.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace lumo::sounds {

std::vector<std::uint8_t> EncodeOggVorbis(const Pcm& pcm, const OggSettings& settings) {
  std::vector<std::uint8_t> out;
  // Copies at once, as a page's pointers refer to libogg's own storage, which later calls reuse.
  auto append = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, settings.quality) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("libvorbisenc refused the stream settings");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  for (const std::string& text : settings.comments) vorbis_comment_add(&comment, text.c_str());

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // A fixed serial number keeps the demo content reproducible.
  ogg_stream_init(&stream, 0x4C756D6F);

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Flushing here closes the header pages, so that audio begins on a fresh page as the format
  // requires.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) append(page);

  const std::size_t frames = pcm.Frames();
  const std::size_t chunk = 4096;
  std::size_t done = 0;
  bool eos = false;
  while (!eos) {
    // For 10000 frames n is 4096, 4096, 1808 and then 0; writing 0 frames tells the encoder that
    // the input has ended. An empty clip goes straight to that last step.
    std::size_t n = std::min(chunk, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < pcm.channels; ++c) buffer[c][i] = pcm.samples[(done + i) * pcm.channels + c];
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
          append(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    // The final blocks have been drained by now; the flush below writes whatever packets still
    // wait for a page.
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page) != 0) append(page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<std::uint8_t> EncodeOggVorbis(const Pcm& pcm, float quality,
                                          const std::vector<std::pair<std::string, std::string>>& comments) {
  OggSettings settings;
  settings.quality = quality;
  for (const auto& [key, value] : comments) settings.comments.push_back(key + "=" + value);
  return EncodeOggVorbis(pcm, settings);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Checked after close, so a failed open, write or final flush is reported here.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace lumo::sounds
