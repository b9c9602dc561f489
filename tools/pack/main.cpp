// pack: builds the six content archives from a manifest, and the entry tables
// the engine compiles.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "manifest.h"
#include "packer.h"

namespace {

const char kUsage[] =
    "usage: pack --manifest FILE --out-dir DIR [--input-dir DIR] [--index-out FILE.cpp] [--tables-out FILE]\n"
    "\n"
    "Builds DATA1.BIN..DATA6.BIN in DIR from the content manifest FILE.\n"
    "\n"
    "  --manifest FILE     the content manifest (see tools/README.md)\n"
    "  --input-dir DIR     where the manifest's relative paths start (default: the manifest's folder)\n"
    "  --out-dir DIR       where the archives are written (created when missing)\n"
    "  --index-out FILE    also write the engine's entry tables and keys as C++ source\n"
    "  --tables-out FILE   also write the tables as plain text, for lint\n"
    "  --help              show this text\n";

int ShowUsage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "pack: %s\n\n", problem);
  std::fputs(kUsage, problem != nullptr ? stderr : stdout);
  return problem != nullptr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string manifestPath;
  std::string inputDir;
  std::string outDir;
  std::string indexOut;
  std::string tablesOut;
  bool inputGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") return ShowUsage(nullptr);
    std::string* target = option == "--manifest"     ? &manifestPath
                          : option == "--input-dir"  ? &inputDir
                          : option == "--out-dir"    ? &outDir
                          : option == "--index-out"  ? &indexOut
                          : option == "--tables-out" ? &tablesOut
                                                     : nullptr;
    if (target == nullptr) return ShowUsage(("unknown option " + option).c_str());
    if (i + 1 >= argc) return ShowUsage((option + " needs a value").c_str());
    *target = argv[++i];
    if (target == &inputDir) inputGiven = true;
  }
  if (manifestPath.empty() || outDir.empty()) return ShowUsage("--manifest and --out-dir are required");
  if (!inputGiven) inputDir = std::filesystem::path(manifestPath).parent_path().string();

  Manifest manifest;
  PackedContent content;
  std::string error;
  if (!LoadManifest(manifestPath, &manifest, &error) || !PackContent(manifest, inputDir, &content, &error) ||
      !WritePackedContent(content, outDir, indexOut, tablesOut,
                          std::filesystem::path(manifestPath).filename().string(), &error)) {
    std::fprintf(stderr, "pack: %s\n", error.c_str());
    return 1;
  }
  for (int a = 0; a < kArchiveCount; ++a) {
    std::printf("DATA%d.BIN: %zu entries, %zu bytes\n", a + 1, content.tables[a].entries.size(),
                content.archives[a].size());
  }
  return 0;
}
