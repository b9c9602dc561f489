// pack: builds the six content archives from a manifest, and the entry tables
// the engine compiles.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "manifest.h"
#include "options.h"
#include "packer.h"

// Parses the options, then loads, packs and writes in that order. Returns 0 only when all three
// stages succeed.
int main(int argc, char** argv) {
  std::string manifestPath;
  std::string inputDir;
  std::string outDir;
  std::string indexOut;
  std::string tablesOut;
  // Records that --input-dir was present, since the value of inputDir alone cannot tell an
  // explicit empty folder from an omitted option.
  bool inputGiven = false;
  lumo::options::Parser parser(
      "pack",
      "usage: pack --manifest FILE --out-dir DIR [--input-dir DIR] [--index-out FILE.cpp] [--tables-out FILE]\n"
      "\n"
      "Builds DATA1.BIN..DATA6.BIN in DIR from the content manifest FILE.\n"
      "\n",
      {{"--manifest", "FILE", "the content manifest (see tools/README.md)", lumo::options::Store(&manifestPath)},
       {"--input-dir", "DIR", "where the manifest's relative paths start (default: the manifest's folder)",
        [&](const std::vector<std::string>& values) {
          inputDir = values[0];
          inputGiven = true;
          return std::string();
        }},
       {"--out-dir", "DIR", "where the archives are written (created when missing)", lumo::options::Store(&outDir)},
       {"--index-out", "FILE", "also write the engine's entry tables and keys as C++ source",
        lumo::options::Store(&indexOut)},
       {"--tables-out", "FILE", "also write the tables as plain text, for lint", lumo::options::Store(&tablesOut)}});
  // A status from the parser ends the run here with that exit code, before any file is touched.
  if (auto status = parser.Parse(argc, argv)) return *status;
  if (manifestPath.empty() || outDir.empty()) return parser.Fail("--manifest and --out-dir are required");
  // With --manifest content/list.txt and no --input-dir, relative paths start in "content".
  if (!inputGiven) inputDir = std::filesystem::path(manifestPath).parent_path().string();

  Manifest manifest;
  PackedContent content;
  std::string error;
  // The || chain stops at the first stage that fails, so a bad manifest or a packing error means
  // WritePackedContent is never called, and `error` belongs to the stage that stopped.
  if (!LoadManifest(manifestPath, &manifest, &error) || !PackContent(manifest, inputDir, &content, &error) ||
      !WritePackedContent(content, outDir, indexOut, tablesOut,
                          std::filesystem::path(manifestPath).filename().string(), &error)) {
    std::fprintf(stderr, "pack: %s\n", error.c_str());
    return 1;
  }
  // Archives are indexed from 0 but named from 1: index 0 is reported as DATA1.BIN.
  for (int a = 0; a < kArchiveCount; ++a) {
    std::printf("DATA%d.BIN: %zu entries, %zu bytes\n", a + 1, content.tables[a].entries.size(),
                content.archives[a].size());
  }
  return 0;
}
