// sounds: renders and encodes the demo's music, clips and menu sounds.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ogg_writer.h"
#include "sound_bank.h"

namespace {

const char kUsage[] =
    "usage: sounds [--jobs N] --all DIR\n"
    "       sounds --music ID FILE | --clip ENTRY FILE | --menu N FILE\n"
    "\n"
    "Renders the demo's sounds procedurally and writes them as Ogg Vorbis, 44,100 Hz.\n"
    "  --all DIR          writes every sound into DIR:\n"
    "                       bgm01.ogg .. bgm13.ogg  music ids 1..13 (archive 5), stereo;\n"
    "                                               ids 1..12 loop from their loop start\n"
    "                       se001.ogg .. se102.ogg  archive 6 entries: 1..63 and 84..99 voices,\n"
    "                                               64..83 music-room songs (stereo), 100..102 effects\n"
    "                       menu0.ogg .. menu3.ogg  menu sounds (archive 1 entries 18..21)\n"
    "  --music ID FILE    one music track (1..13)\n"
    "  --clip ENTRY FILE  one archive-6 entry (1..102)\n"
    "  --menu N FILE      one menu sound (0 decide, 1 new game, 2 hover, 3 cancel)\n"
    "  --jobs N           encoder threads for --all (default: the processor count)\n"
    "  --report           prints each sound's length in ms and in 60 Hz frames\n"
    "  --help             this text\n";

using lumo::sounds::Pcm;

struct Job {
  std::string path;
  std::function<void(const std::string&, bool)> run;
};

std::mutex reportMutex;

void Report(const std::string& path, const Pcm& pcm) {
  std::lock_guard<std::mutex> lock(reportMutex);
  double ms = pcm.Frames() * 1000.0 / lumo::sounds::kSampleRate;
  std::printf("%s\t%u frames\t%.0f ms\t%d video frames\n", path.c_str(), static_cast<unsigned>(pcm.Frames()), ms,
              static_cast<int>(ms * 60.0 / 1000.0));
}

void Write(const std::string& path, const Pcm& pcm, float quality, const std::string& title,
           std::vector<std::pair<std::string, std::string>> extra, bool report) {
  extra.insert(extra.begin(), {"TITLE", title});
  lumo::sounds::WriteFile(path, lumo::sounds::EncodeOggVorbis(pcm, quality, extra));
  if (report) Report(path, pcm);
}

void WriteMusic(int id, const std::string& path, bool report) {
  lumo::sounds::MusicTrack track = lumo::sounds::RenderMusic(id);
  std::vector<std::pair<std::string, std::string>> tags;
  if (track.loops) tags.push_back({"LOOPSTART", std::to_string(track.loopStart)});
  Write(path, track.pcm, 0.2f, "Lumo demo music " + std::to_string(id), tags, report);
}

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
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto need = [&](int n) {
      if (i + n >= argc) {
        std::fprintf(stderr, "sounds: %s needs %d value(s)\n%s", a.c_str(), n, kUsage);
        std::exit(2);
      }
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--report") {
      report = true;
    } else if (a == "--jobs") {
      need(1);
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (a == "--all") {
      need(1);
      allDir = argv[++i];
    } else if (a == "--music" || a == "--clip" || a == "--menu") {
      need(2);
      int n = std::atoi(argv[++i]);
      std::string path = argv[++i];
      bool ok = (a == "--music" && n >= 1 && n <= 13) || (a == "--clip" && n >= 1 && n <= 102) ||
                (a == "--menu" && n >= 0 && n <= 3);
      if (!ok) {
        std::fprintf(stderr, "sounds: %s %d is out of range\n", a.c_str(), n);
        return 2;
      }
      if (a == "--music") jobs.push_back({path, [n](const std::string& p, bool r) { WriteMusic(n, p, r); }});
      if (a == "--clip") jobs.push_back({path, [n](const std::string& p, bool r) { WriteClip(n, p, r); }});
      if (a == "--menu") jobs.push_back({path, [n](const std::string& p, bool r) { WriteMenu(n, p, r); }});
    } else {
      std::fprintf(stderr, "sounds: unknown argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (!allDir.empty()) {
    // The longest renders first, so the threads finish together.
    for (int id : {10, 13, 1, 4, 9, 6, 2, 3, 7, 11, 8, 5, 12})
      jobs.push_back({Numbered(allDir, "bgm", id, 2), [id](const std::string& p, bool r) { WriteMusic(id, p, r); }});
    for (int e = 64; e <= 83; ++e)
      jobs.push_back({Numbered(allDir, "se", e, 3), [e](const std::string& p, bool r) { WriteClip(e, p, r); }});
    for (int e = 1; e <= 102; ++e)
      if (e < 64 || e > 83)
        jobs.push_back({Numbered(allDir, "se", e, 3), [e](const std::string& p, bool r) { WriteClip(e, p, r); }});
    for (int n = 0; n < 4; ++n)
      jobs.push_back({Numbered(allDir, "menu", n, 1), [n](const std::string& p, bool r) { WriteMenu(n, p, r); }});
  }
  if (jobs.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::atomic<std::size_t> nextJob{0};
  std::atomic<bool> failed{false};
  auto worker = [&]() {
    for (std::size_t j; (j = nextJob.fetch_add(1)) < jobs.size();) {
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
  for (unsigned t = 0; t < std::min<std::size_t>(threads, jobs.size()); ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  return failed ? 1 : 0;
}
