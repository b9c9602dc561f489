// scc: compiles scenario sources into the script image (DATA1 entry 22) and
// its map, or disassembles an image back into source.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disassembler.h"
#include "scenario_compiler.h"

namespace {

// Turns a command line into one of two runs: sources to image, or image to source. ParseArguments
// fills one Arguments value, and main picks Compile or Disassemble by whether its disassemble path
// is empty. Both runs load whole files into memory with ReadFile, hand them to the lumo::scc
// library and write results with WriteFile. Messages go to stderr. The exit status is 0 on
// success, 1 when the work fails and 2 when the command line is wrong.
const char kUsage[] =
    "usage: scc [options] -o IMAGE SOURCE...\n"
    "       scc --disassemble IMAGE [--map FILE] [-o SOURCE]\n"
    "\n"
    "Compiles scenario sources (UTF-8, the language of tools/README.md) into a\n"
    "script image: chapters 1..7, the settings preview and the 85 caption strings,\n"
    "with kanji sets rasterised from the three fonts. Errors are printed as\n"
    "file:line:col: message; on an error nothing is written (an old IMAGE or map\n"
    "is removed) and the exit status is 1.\n"
    "\n"
    "  -o FILE            the image to write (with --disassemble: the source; default stdout)\n"
    "  --map FILE         compiling: also write the map (command offsets and lines,\n"
    "                     labels, strings, kanji codes); disassembling: read the kanji\n"
    "                     codes from it (without it kanji are taken for Shift-JIS)\n"
    "  --disassemble IMAGE  write IMAGE back as source\n"
    "  --sans PATH, --serif PATH, --bold PATH\n"
    "                     font files of fonts 0, 1, 2 (face 0 of a collection);\n"
    "                     default: $LUMO_FONT_SANS/SERIF/BOLD or Debian's fonts-noto-cjk\n"
    "  --help             this text\n";

// An empty path means the option was not given, and the code after parsing relies on that to
// choose the mode, skip the map or write to stdout.
struct Arguments {
  std::vector<std::string> sources;
  std::string output;
  std::string map;
  std::string disassemble;
  // Indexed by font number: 0 sans, 1 serif, 2 bold. The defaults are filled in first, so a font
  // option replaces just its own slot.
  std::array<std::string, 3> fonts = lumo::scc::DefaultFonts();
  bool help = false;
};

// The command line; an empty string when it is sound, else the problem.
std::string ParseArguments(int argc, char** argv, Arguments* args) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value and advances the loop's i, so the value is not parsed
    // again as an option or a source. It returns false when the option is the last argument.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--help" || a == "-h") {
      args->help = true;
    } else if (a == "-o") {
      ok = value(&args->output);
    } else if (a == "--map") {
      ok = value(&args->map);
    } else if (a == "--disassemble") {
      ok = value(&args->disassemble);
    } else if (a == "--sans" || a == "--serif" || a == "--bold") {
      // --sans gives index 0, --serif 1, and the remaining case, --bold, 2.
      ok = value(&args->fonts[a == "--sans" ? 0 : a == "--serif" ? 1 : 2]);
    } else if (!a.empty() && a[0] == '-') {
      // This test comes after the known options, so whatever still starts with a dash is rejected,
      // a lone "-" included.
      return "unknown option " + a;
    } else {
      args->sources.push_back(a);
    }
    if (!ok) return a + " needs a value";
  }
  // Help skips the checks on paths below, but an unknown option or a missing value has already
  // returned from inside the loop.
  if (args->help) return "";
  // Must come before the next two checks, because disassembling needs neither an output path nor
  // sources.
  if (!args->disassemble.empty()) return args->sources.empty() ? "" : "--disassemble takes no sources";
  if (args->output.empty()) return "-o IMAGE is required";
  if (args->sources.empty()) return "no sources";
  return "";
}

// Binary mode keeps the bytes exactly as stored, which images need. An empty file sets the fail
// state on buffer, not on in, so it counts as read and gives an empty text.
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
  // The temporary file sits beside the target, so the rename stays within one directory.
  const std::string temporary = path + ".tmp";
  {
    // The inner block closes the stream before the rename, so the buffered bytes have been handed
    // over by then.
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

// Keeps a failed compile from leaving an older image or map that could pass for the new one. The
// error_code overloads do not throw on a file system error, and a file that does not exist is no
// problem.
void RemoveOutputs(const Arguments& args) {
  std::error_code ignored;
  std::filesystem::remove(args.output, ignored);
  if (!args.map.empty()) std::filesystem::remove(args.map, ignored);
}

// Nothing is written until all sources have been read and compiled; each failure handled here goes
// through RemoveOutputs before returning 1.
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
  // Printed before result.ok is tested, so diagnostics of a successful compile are shown too.
  for (const lumo::scc::Diagnostic& diagnostic : result.diagnostics) {
    std::fprintf(stderr, "%s\n", diagnostic.Format().c_str());
  }
  if (!result.ok) {
    RemoveOutputs(args);
    return 1;
  }
  const std::string map = lumo::scc::WriteScriptMap(result.map);
  // The image is written first and the map after it, only if one was asked for. If the map fails,
  // RemoveOutputs also takes away the image just written, so the two stay a pair.
  if (!WriteFile(args.output, result.image.data(), result.image.size()) ||
      (!args.map.empty() && !WriteFile(args.map, map.data(), map.size()))) {
    std::fprintf(stderr, "scc: cannot write %s\n", args.output.c_str());
    RemoveOutputs(args);
    return 1;
  }
  return 0;
}

// Unlike Compile, a failure here leaves an existing output file alone.
int Disassemble(const Arguments& args) {
  std::string image, mapText;
  if (!ReadFile(args.disassemble, &image)) {
    std::fprintf(stderr, "scc: %s: cannot be read\n", args.disassemble.c_str());
    return 1;
  }
  lumo::scc::ScriptMap map;
  if (!args.map.empty()) {
    std::string error;
    // When ReadFile fails, error is still empty, and the message falls back to "cannot be read"; a
    // map that fails to parse can supply its own text.
    if (!ReadFile(args.map, &mapText) || !lumo::scc::ReadScriptMap(mapText, &map, &error)) {
      std::fprintf(stderr, "scc: %s: %s\n", args.map.c_str(), error.empty() ? "cannot be read" : error.c_str());
      return 1;
    }
  }
  // The span only views the bytes of image, so image must stay alive and unchanged while it is in
  // use.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
  // A null map tells the library that none was given, as opposed to one that is empty.
  const lumo::scc::DisassembleResult result = lumo::scc::Disassemble(bytes, args.map.empty() ? nullptr : &map);
  if (!result.ok) {
    std::fprintf(stderr, "scc: %s: %s\n", args.disassemble.c_str(), result.error.c_str());
    return 1;
  }
  // Notes go to stderr so that stdout carries nothing but the source when no output path is given.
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
  const std::string problem = ParseArguments(argc, argv, &args);
  if (args.help && problem.empty()) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "scc: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
  }
  // Exceptions from either run, such as those the library may throw, end as a message and status 1
  // instead of terminating the program.
  try {
    return args.disassemble.empty() ? Compile(args) : Disassemble(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scc: %s\n", e.what());
    return 1;
  }
}
