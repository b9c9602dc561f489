// scriptstub: writes the placeholder script image of the demo.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "options.h"
#include "script_stub.h"

// Builds the image in memory with BuildScriptStub and writes it to the single path on the command
// line. The options parser collects that path first, and main returns at once if the parser yields
// a status.
int main(int argc, char** argv) {
  std::vector<std::string> files;
  lumo::options::Parser parser("scriptstub",
                               "usage: scriptstub FILE\n"
                               "\n"
                               "Writes a minimal valid script image: nine scripts that each end with ret,\n"
                               "85 empty caption strings and kanji sets without kanji.\n"
                               "\n",
                               {});
  parser.Positionals(&files);
  if (auto status = parser.Parse(argc, argv)) return *status;
  if (files.size() != 1) return parser.Fail("one FILE is needed");
  const std::string& arg = files[0];
  std::vector<std::uint8_t> image = lumo::scriptstub::BuildScriptStub();
  std::ofstream out(arg, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Closing flushes the buffered bytes, so the test below also sees a late write error. A failed
  // open shows there too, since the stream stays in its failed state.
  out.close();
  if (!out) {
    std::fprintf(stderr, "scriptstub: cannot write %s\n", arg.c_str());
    return 1;
  }
  return 0;
}
