// scriptstub: writes the placeholder script image of the demo.
#include <cstdio>
#include <fstream>
#include <string>

#include "script_stub.h"

int main(int argc, char** argv) {
  std::string arg = argc == 2 ? argv[1] : "";
  if (arg.empty() || arg == "--help" || arg == "-h") {
    std::fputs(
        "usage: scriptstub FILE\n"
        "\n"
        "Writes a minimal valid script image: nine scripts that each end with ret,\n"
        "85 empty caption strings and kanji sets without kanji.\n",
        arg.empty() ? stderr : stdout);
    return arg.empty() ? 2 : 0;
  }
  std::vector<std::uint8_t> image = lumo::scriptstub::BuildScriptStub();
  std::ofstream out(arg, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "scriptstub: cannot write %s\n", arg.c_str());
    return 1;
  }
  return 0;
}
