// paint: draws the demo's pictures procedurally and writes them as PNG or JPEG.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image_file.h"
#include "options.h"
#include "paint_common.h"

namespace {

// The drawing itself happens here, on the calling thread, so the canvas lives only until its file
// is written. Exceptions from drawing or writing pass to the caller.
void Write(const lumo::paint::Picture& picture, const std::string& path) {
  lumo::draw::Canvas canvas = picture.draw();
  if (picture.format == lumo::paint::Format::Png)
    lumo::draw::WritePng(path, canvas, lumo::draw::PngKind::Rgba, 3);
  else
    lumo::draw::WriteJpeg(path, canvas, 85);
}

}  // namespace

int main(int argc, char** argv) {
  // Registering only stores names and drawing functions, so --list costs no drawing.
  std::vector<lumo::paint::Picture> pictures;
  lumo::paint::AddUiPictures(pictures);
  lumo::paint::AddScenePictures(pictures);
  lumo::paint::AddCharacterPictures(pictures);
  lumo::paint::AddEffectPictures(pictures);

  std::string allDir, oneName, oneFile;
  bool list = false;
  // hardware_concurrency may return 0 when the count is unknown.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  lumo::options::Parser parser(
      "paint",
      "usage: paint [--jobs N] --all DIR\n"
      "       paint --one NAME FILE\n"
      "       paint --list\n"
      "\n"
      "Draws the demo game's pictures (atlases, logo, title, backgrounds, characters,\n"
      "effects) from shapes, gradients and text; nothing is read from disk but the fonts.\n",
      {{"--all", "DIR", "writes every picture into DIR as NAME.png or NAME.jpg", lumo::options::Store(&allDir)},
       {"--one", "NAME FILE", "writes one picture (see --list) to FILE",
        [&](const std::vector<std::string>& values) {
          oneName = values[0];
          oneFile = values[1];
          return std::string();
        }},
       {"--list", "", "prints every picture's file name", lumo::options::Set(&list)},
       {"--jobs", "N", "drawing threads for --all (default: the processor count)",
        lumo::options::StoreInt(&threads, INT32_MIN, INT32_MAX)}},
      "Fonts: $LUMO_FONT_SANS, $LUMO_FONT_SERIF and $LUMO_FONT_BOLD override the\n"
      "Noto CJK files of Debian's fonts-noto-cjk.\n");
  if (auto status = parser.Parse(argc, argv)) return *status;
  // The parser accepts any int; a value of 0 would start no worker and draw nothing.
  threads = std::max(1, threads);
  if (list) {
    for (const auto& p : pictures) std::printf("%s\n", p.FileName().c_str());
    return 0;
  }
  try {
    if (!oneName.empty()) {
      // An unknown name ends with status 2, while a failure during drawing or writing ends with 1.
      auto it = std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) { return p.name == oneName; });
      if (it == pictures.end()) {
        std::fprintf(stderr, "paint: no picture named %s (see --list)\n", oneName.c_str());
        return 2;
      }
      Write(*it, oneFile);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paint: %s\n", e.what());
    return 1;
  }
  // --one and --all can be given together. Without a directory the run ends here, successfully if
  // --one has already been done.
  if (allDir.empty()) {
    if (oneName.empty()) return parser.Fail("nothing to draw");
    return 0;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex errors;
  auto worker = [&]() {
    // fetch_add gives every index to exactly one worker, and a worker stops at its first index
    // past the end.
    for (std::size_t j; (j = next.fetch_add(1)) < pictures.size();) {
      try {
        Write(pictures[j], allDir + "/" + pictures[j].FileName());
      } catch (const std::exception& e) {
        // Catching inside the loop lets the other pictures go on; an exception leaving a thread
        // would end the whole program. The lock keeps messages from mixing.
        std::lock_guard<std::mutex> lock(errors);
        std::fprintf(stderr, "paint: %s: %s\n", pictures[j].name.c_str(), e.what());
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  // More threads than pictures would have nothing to do.
  for (int t = 0; t < static_cast<int>(std::min<std::size_t>(threads, pictures.size())); ++t) pool.emplace_back(worker);
  // The workers use main's locals by reference, so they must all finish before the result is read
  // and main returns.
  for (std::thread& t : pool) t.join();
  return failed ? 1 : 0;
}
