// scc: compiles scenario sources into the script image (DATA1 entry 22) and
// its map, or disassembles an image back into source.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "disassembler.h"
#include "options.h"
#include "scenario_compiler.h"

namespace {

const char kSynopsis[] =
    "usage: scc [options] -o IMAGE SOURCE...\n"
    "       scc --disassemble IMAGE [--map FILE] [-o SOURCE]\n"
    "\n"
    "Compiles scenario sources (UTF-8, the language of tools/README.md) into a\n"
    "script image: chapters 1..7, the settings preview and the 85 caption strings,\n"
    "with kanji sets rasterised from the three fonts. Errors are printed as\n"
    "file:line:col: message; on an error nothing is written (an old IMAGE or map\n"
    "is removed) and the exit status is 1.\n"
    "\n";

struct Arguments {
  std::vector<std::string> sources;
  std::string output;
  std::string map;
  std::string disassemble;
  std::array<std::string, 3> fonts = lumo::scc::DefaultFonts();
};

// The command line. Empty: go on; else the exit status (0 after --help, 2
// after a problem, reported already).
std::optional<int> ParseArguments(int argc, char** argv, Arguments* args) {
  namespace options = lumo::options;
  options::Parser parser(
      "scc", kSynopsis,
      {{"-o", "FILE", "the image to write (with --disassemble: the source; default stdout)",
        options::Store(&args->output)},
       {"--map", "FILE",
        "compiling: also write the map (command offsets and lines,\nlabels, strings, kanji codes); "
        "disassembling: read the kanji\ncodes from it (without it kanji are taken for Shift-JIS)",
        options::Store(&args->map)},
       {"--disassemble", "IMAGE", "write IMAGE back as source", options::Store(&args->disassemble)},
       {"--sans", "PATH", "font file of font 0 (face 0 of a collection); default:\n$LUMO_FONT_SANS or Debian's fonts-noto-cjk",
        options::Store(&args->fonts[0])},
       {"--serif", "PATH", "font file of font 1; default $LUMO_FONT_SERIF or Noto", options::Store(&args->fonts[1])},
       {"--bold", "PATH", "font file of font 2; default $LUMO_FONT_BOLD or Noto", options::Store(&args->fonts[2])}});
  parser.Positionals(&args->sources);
  // Every word that starts with '-' is an option here, "-" and "--" too:
  // a source is never read from stdin, and nothing ends the options.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "-o" || word == "--map" || word == "--disassemble" || word == "--sans" || word == "--serif" ||
        word == "--bold") {
      ++i;
    } else if (word == "--help" || word == "-h") {
      break;
    } else if (word == "-" || word == "--") {
      return parser.Fail("unknown option " + word);
    }
  }
  if (auto status = parser.Parse(argc, argv)) return status;
  if (!args->disassemble.empty()) {
    if (!args->sources.empty()) return parser.Fail("--disassemble takes no sources");
    return std::nullopt;
  }
  if (args->output.empty()) return parser.Fail("-o IMAGE is required");
  if (args->sources.empty()) return parser.Fail("no sources");
  return std::nullopt;
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

// Writes through a temporary file, so that a failed write leaves nothing.
bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

void RemoveOutputs(const Arguments& args) {
  std::error_code ignored;
  std::filesystem::remove(args.output, ignored);
  if (!args.map.empty()) std::filesystem::remove(args.map, ignored);
}

int Compile(const Arguments& args) {
  std::vector<lumo::scc::SourceFile> sources;
  for (const std::string& path : args.sources) {
    lumo::scc::SourceFile file{path, {}};
    if (!ReadFile(path, &file.text)) {
      std::fprintf(stderr, "scc: %s: cannot be read\n", path.c_str());
      RemoveOutputs(args);
      return 1;
    }
    sources.push_back(std::move(file));
  }
  lumo::scc::CompileOptions options;
  options.fonts = args.fonts;
  const lumo::scc::CompileResult result = lumo::scc::CompileScenario(sources, options);
  for (const lumo::scc::Diagnostic& diagnostic : result.diagnostics) {
    std::fprintf(stderr, "%s\n", diagnostic.Format().c_str());
  }
  if (!result.ok) {
    RemoveOutputs(args);
    return 1;
  }
  const std::string map = lumo::scc::WriteScriptMap(result.map);
  if (!WriteFile(args.output, result.image.data(), result.image.size()) ||
      (!args.map.empty() && !WriteFile(args.map, map.data(), map.size()))) {
    std::fprintf(stderr, "scc: cannot write %s\n", args.output.c_str());
    RemoveOutputs(args);
    return 1;
  }
  return 0;
}

int Disassemble(const Arguments& args) {
  std::string image, mapText;
  if (!ReadFile(args.disassemble, &image)) {
    std::fprintf(stderr, "scc: %s: cannot be read\n", args.disassemble.c_str());
    return 1;
  }
  lumo::scc::ScriptMap map;
  if (!args.map.empty()) {
    std::string error;
    if (!ReadFile(args.map, &mapText) || !lumo::scc::ReadScriptMap(mapText, &map, &error)) {
      std::fprintf(stderr, "scc: %s: %s\n", args.map.c_str(), error.empty() ? "cannot be read" : error.c_str());
      return 1;
    }
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
  const lumo::scc::DisassembleResult result = lumo::scc::Disassemble(bytes, args.map.empty() ? nullptr : &map);
  if (!result.ok) {
    std::fprintf(stderr, "scc: %s: %s\n", args.disassemble.c_str(), result.error.c_str());
    return 1;
  }
  for (const std::string& note : result.notes) std::fprintf(stderr, "scc: note: %s\n", note.c_str());
  if (args.output.empty()) {
    std::fwrite(result.source.data(), 1, result.source.size(), stdout);
    return 0;
  }
  if (!WriteFile(args.output, result.source.data(), result.source.size())) {
    std::fprintf(stderr, "scc: cannot write %s\n", args.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(argc, argv, &args)) return *status;
  try {
    return args.disassemble.empty() ? Compile(args) : Disassemble(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scc: %s\n", e.what());
    return 1;
  }
}
