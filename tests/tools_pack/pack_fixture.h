// Manifests and packed content for the tools' tests: an all-stub manifest
// as editable lines, a baseline with one entry of each kind, and a folder
// with the source files they name.
#pragma once

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "archive_format.h"
#include "manifest.h"
#include "ogg_fixture.h"
#include "packer.h"
#include "support/tiny_png.h"

// Statements by key: "archive <n>" or "<archive> <entry>".
using ManifestLines = std::map<std::string, std::string>;

inline ManifestLines AllStubManifest() {
  const char* keys[kArchiveCount] = {"5b c3 1e a7", "d4 29 8e 63", "3a f1 b5 0d",
                                     "9c 47 e2 18", "71 be 2c f6", "e8 05 93 4a"};
  ManifestLines lines;
  for (int a = 1; a <= kArchiveCount; ++a) {
    lines["archive " + std::to_string(a)] = "archive " + std::to_string(a) + " key " + keys[a - 1] + " xor " +
                                            (a == 2 ? "1024" : "all");
    for (std::uint32_t e = 0; e < kArchiveEntryCounts[a - 1]; ++e) {
      const std::string key = std::to_string(a) + " " + std::to_string(e);
      lines[key] = "entry " + key + " stub";
    }
  }
  return lines;
}

inline std::string ManifestText(const ManifestLines& lines) {
  std::string text = "# test manifest\n";
  for (const auto& [key, line] : lines) {
    if (key.rfind("archive", 0) == 0) text += line + "\n";
  }
  for (const auto& [key, line] : lines) {
    if (key.rfind("archive", 0) != 0) text += line + "  # " + key + "\n";
  }
  return text;
}

// One entry of each kind at a place where it belongs.
inline ManifestLines BaselineManifest() {
  ManifestLines lines = AllStubManifest();
  lines["1 0"] = "entry 1 0 picture p64.png size 64x64";
  lines["1 15"] = "entry 1 15 plain font.bin";
  lines["1 18"] = "entry 1 18 plain tone.ogg";
  lines["2 1"] = "entry 2 1 picture p32.png";
  lines["3 1"] = "entry 3 1 seven body.png face.png face.png face.png face.png face.png face.png size 32x64";
  lines["3 2"] = "entry 3 2 seven body.png - - - - - -";
  lines["4 1"] = "entry 4 1 five p32.png p32.png - - -";
  lines["5 5"] = "entry 5 5 plain tone.ogg";
  lines["6 1"] = "entry 6 1 plain tone.ogg";
  return lines;
}

// The baseline with every source table given, over its entries: the named
// pictures at DATA1 0, the preview's character at DATA3 1, the gallery at
// DATA2 1, the tracks at DATA5 5 and DATA6 1, and two voice clips.
inline ManifestLines BaselineWithSources() {
  ManifestLines lines = BaselineManifest();
  for (int n = 0; n < kContentSourceCount; ++n) {
    const std::string name = kContentSourceNames[n];
    lines["source " + name] = "source " + name + (n == SourcePreviewCharacter ? " 3 1" : " 1 0");
  }
  for (int n = 0; n < kGalleryPictureSourceCount; ++n) {
    lines["gallery " + std::to_string(n)] = "gallery " + std::to_string(n) + " 2 1";
  }
  for (int t = 0; t < kMusicTrackSourceCount; ++t) {
    lines["track " + std::to_string(t)] = "track " + std::to_string(t) + (t % 2 == 0 ? " 5 5" : " 6 1");
  }
  lines["voice 56"] = "voice 56 6 1";
  lines["voice 7125"] = "voice 7125 5 5";
  return lines;
}

class ContentFixture {
 public:
  ContentFixture() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::temp_directory_path() /
           ("lumo-tools-" + std::to_string(getpid()) + "-" + std::string(test->test_suite_name()) + "-" + test->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "in");
    Write("p64.png", tiny_png::Encode(64, 64, 0xFF204060u));
    Write("p32.png", tiny_png::Encode(32, 32, 0x80FFFFFFu));
    Write("body.png", tiny_png::Encode(32, 64, 0xFF808080u));
    Write("face.png", tiny_png::Encode(16, 16, 0xFFFFC0A0u));
    Write("odd.png", tiny_png::Encode(24, 16, 0xFF000000u));
    Write("font.bin", Bytes(81360, 0));
    Write("empty.bin", Bytes());
    Bytes sixteen = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    sixteen.resize(16, 0);
    Write("sixteen.png", sixteen);
    Write("tone.ogg", EncodeTone(4410));
    Bytes junk(3000);
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 31 + 7);
    Write("junk.bin", junk);
  }
  ~ContentFixture() { std::filesystem::remove_all(root); }

  void Write(const std::string& name, const Bytes& bytes) const {
    ASSERT_TRUE(WriteFileBytes((root / "in" / name).string(), bytes));
  }

  // Parses and packs the manifest into root/data; false with `error` set.
  bool Pack(const ManifestLines& lines) {
    Manifest manifest;
    content = PackedContent{};
    return ParseManifest(ManifestText(lines), "m.txt", &manifest, &error) &&
           PackContent(manifest, (root / "in").string(), &content, &error) &&
           WritePackedContent(content, DataDir(), "", "", "m.txt", &error);
  }

  std::string DataDir() const { return (root / "data").string(); }
  std::string ArchivePath(int archive) const {
    return (root / "data" / ("DATA" + std::to_string(archive) + ".BIN")).string();
  }

  std::filesystem::path root;
  PackedContent content;
  std::string error;
};
