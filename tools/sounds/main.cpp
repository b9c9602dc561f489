// sounds: renders and encodes the demo's music, clips and menu sounds.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ogg_writer.h"
#include "options.h"
#include "sound_bank.h"

namespace {

using lumo::sounds::Pcm;

// Collects the requested sounds as a list of jobs, then renders and encodes them on a pool of
// threads. The option handlers and --all only append jobs, each pairing a path with a function
// that takes that path and the report flag. The workers then draw indices from a shared counter
// and call WriteMusic, WriteClip or WriteMenu, which all end in Write. The list must be complete
// before the threads start, because they read it without a lock.
struct Job {
  std::string path;
  std::function<void(const std::string&, bool)> run;
};

// Shared by the report lines and the error lines, so that output from different threads does not
// mix.
std::mutex reportMutex;

// Derives the length from the frame count: at 44,100 Hz, 66,150 frames give 1500 ms and 90 video
// frames. The cast drops a partial video frame, so 1510 ms also gives 90.
void Report(const std::string& path, const Pcm& pcm) {
  std::lock_guard<std::mutex> lock(reportMutex);
  double ms = pcm.Frames() * 1000.0 / lumo::sounds::kSampleRate;
  std::printf("%s\t%u frames\t%.0f ms\t%d video frames\n", path.c_str(), static_cast<unsigned>(pcm.Frames()), ms,
              static_cast<int>(ms * 60.0 / 1000.0));
}

// Common end of the three writers. The title is put ahead of the other tags; extra is a copy, so
// the caller's list is not changed.
void Write(const std::string& path, const Pcm& pcm, float quality, const std::string& title,
           std::vector<std::pair<std::string, std::string>> extra, bool report) {
  extra.insert(extra.begin(), {"TITLE", title});
  lumo::sounds::WriteFile(path, lumo::sounds::EncodeOggVorbis(pcm, quality, extra));
  if (report) Report(path, pcm);
}

void WriteMusic(int id, const std::string& path, bool report) {
  lumo::sounds::MusicTrack track = lumo::sounds::RenderMusic(id);
  std::vector<std::pair<std::string, std::string>> tags;
  // Only looping tracks carry this tag; for the others the tag list stays empty.
  if (track.loops) tags.push_back({"LOOPSTART", std::to_string(track.loopStart)});
  Write(path, track.pcm, 0.2f, "Lumo demo music " + std::to_string(id), tags, report);
}

// Picks the renderer by entry range. Entry 64 is song index 0 with the title number 1, and entry
// 83 is index 19 with number 20. The last branch takes whatever is left, so callers must keep to
// 1..102 for it to mean the voices 1..63 and 84..99, which are encoded at a lower quality than the
// rest.
void WriteClip(int entry, const std::string& path, bool report) {
  if (entry >= 64 && entry <= 83) {
    Write(path, lumo::sounds::RenderSong(entry - 64), 0.2f, "Lumo demo song " + std::to_string(entry - 63), {},
          report);
  } else if (entry >= 100) {
    Write(path, lumo::sounds::RenderEffect(entry), 0.2f, "Lumo demo effect " + std::to_string(entry), {}, report);
  } else {
    Write(path, lumo::sounds::RenderVoice(entry), 0.1f, "Lumo demo voice " + std::to_string(entry), {}, report);
  }
}

void WriteMenu(int n, const std::string& path, bool report) {
  Write(path, lumo::sounds::RenderMenuSound(n), 0.2f, "Lumo menu sound " + std::to_string(n), {}, report);
}

// The width is passed to the format and pads with zeros: stem "se", n 7 and width 3 give
// "se007.ogg".
std::string Numbered(const std::string& dir, const char* stem, int n, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%0*d.ogg", stem, width, n);
  return dir + "/" + buffer;
}

}  // namespace

int main(int argc, char** argv) {
  std::string allDir;
  std::vector<Job> jobs;
  bool report = false;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // --music, --clip and --menu each add one job; the number must be in range.
  auto oneSound = [&](const char* kind, int low, int high, void (*write)(int, const std::string&, bool)) {
    // The parser runs this handler later, after oneSound has returned, so the parameters are
    // captured by value and only jobs by reference. An empty string means the values were
    // accepted; other text is the error.
    return [&jobs, kind, low, high, write](const std::vector<std::string>& values) {
      long long n = 0;
      if (!lumo::options::ParseInteger(values[0], 10, low, high, &n))
        return std::string(kind) + " " + values[0] + " is out of range (" + std::to_string(low) + ".." +
               std::to_string(high) + ")";
      const int number = static_cast<int>(n);
      // The job keeps its own copies of the number and the function pointer, since it runs long
      // after this handler is done.
      jobs.push_back({values[1], [number, write](const std::string& p, bool r) { write(number, p, r); }});
      return std::string();
    };
  };
  lumo::options::Parser parser(
      "sounds",
      "usage: sounds [--jobs N] --all DIR\n"
      "       sounds --music ID FILE | --clip ENTRY FILE | --menu N FILE\n"
      "\n"
      "Renders the demo's sounds procedurally and writes them as Ogg Vorbis, 44,100 Hz.\n",
      {{"--all", "DIR",
        "writes every sound into DIR:\n"
        "  bgm01.ogg .. bgm13.ogg  music ids 1..13 (archive 5), stereo;\n"
        "                          ids 1..12 loop from their loop start\n"
        "  se001.ogg .. se102.ogg  archive 6 entries: 1..63 and 84..99 voices,\n"
        "                          64..83 music-room songs (stereo), 100..102 effects\n"
        "  menu0.ogg .. menu3.ogg  menu sounds (archive 1 entries 18..21)",
        lumo::options::Store(&allDir)},
       {"--music", "ID FILE", "one music track (1..13)", oneSound("music id", 1, 13, WriteMusic)},
       {"--clip", "ENTRY FILE", "one archive-6 entry (1..102)", oneSound("entry", 1, 102, WriteClip)},
       {"--menu", "N FILE", "one menu sound (0 decide, 1 new game, 2 hover, 3 cancel)",
        oneSound("menu sound", 0, 3, WriteMenu)},
       {"--jobs", "N", "encoder threads for --all (default: the processor count)",
        lumo::options::StoreInt(&threads, INT32_MIN, INT32_MAX)},
       {"--report", "", "prints each sound's length in ms and in 60 Hz frames", lumo::options::Set(&report)}});
  if (auto status = parser.Parse(argc, argv)) return *status;
  // --jobs accepts any int, so 0 and negative values become 1 here. The thread count below relies
  // on it: a negative value converted to size_t would turn huge.
  threads = std::max(1, threads);
  if (!allDir.empty()) {
    // The longest renders first, so the threads finish together.
    for (int id : {10, 13, 1, 4, 9, 6, 2, 3, 7, 11, 8, 5, 12})
      jobs.push_back({Numbered(allDir, "bgm", id, 2), [id](const std::string& p, bool r) { WriteMusic(id, p, r); }});
    // Songs are queued ahead of the other clips, and the next loop skips 64..83 so that no file is
    // written twice. With the 13 tracks and 4 menu sounds, --all adds 119 jobs.
    for (int e = 64; e <= 83; ++e)
      jobs.push_back({Numbered(allDir, "se", e, 3), [e](const std::string& p, bool r) { WriteClip(e, p, r); }});
    for (int e = 1; e <= 102; ++e)
      if (e < 64 || e > 83)
        jobs.push_back({Numbered(allDir, "se", e, 3), [e](const std::string& p, bool r) { WriteClip(e, p, r); }});
    for (int n = 0; n < 4; ++n)
      jobs.push_back({Numbered(allDir, "menu", n, 1), [n](const std::string& p, bool r) { WriteMenu(n, p, r); }});
  }
  if (jobs.empty()) return parser.Fail("nothing to write");
  std::atomic<std::size_t> nextJob{0};
  std::atomic<bool> failed{false};
  auto worker = [&]() {
    // fetch_add hands each index to exactly one thread. A worker stops at the first index past the
    // end, so the counter may finish above jobs.size().
    for (std::size_t j; (j = nextJob.fetch_add(1)) < jobs.size();) {
      // Caught per job, so one failed sound does not stop the others. An exception that left the
      // thread function would terminate the program.
      try {
        jobs[j].run(jobs[j].path, report);
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(reportMutex);
        std::fprintf(stderr, "sounds: %s: %s\n", jobs[j].path.c_str(), e.what());
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  // No more threads than jobs: a single --menu job starts one thread, whatever --jobs says.
  for (int t = 0; t < static_cast<int>(std::min<std::size_t>(threads, jobs.size())); ++t) pool.emplace_back(worker);
  // All threads must be joined before failed is read, and before the locals that worker captures
  // by reference go away.
  for (std::thread& t : pool) t.join();
  return failed ? 1 : 0;
}
