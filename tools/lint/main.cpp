// lint: validates a built data directory (DATA1.BIN..DATA6.BIN) against the
// content tables that pack wrote with it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "content_lint.h"
#include "options.h"

// Runs from the options through the table dump and the optional index to the content checks. A
// table file that cannot be read or parsed ends the run with 2, because there is nothing to check
// against; after that the result is 1 if an error was counted and 0 otherwise.
int main(int argc, char** argv) {
  std::string dataDir;
  std::string tablesPath;
  std::string indexPath;
  LintOptions options;
  bool quiet = false;
  lumo::options::Parser parser(
      "lint",
      "usage: lint --data-dir DIR --tables FILE [--index FILE.cpp] [--no-stubs] [--quiet]\n"
      "\n"
      "Checks DATA1.BIN..DATA6.BIN in DIR against the tables pack wrote (--tables-out):\n"
      "entry counts, alignment and padding, no empty entry, stubs, the kind of each\n"
      "entry at its place, pictures (decode, power-of-two sides, the sizes the manifest\n"
      "gives and the engine draws each place with), seven- and five-piece entries (the\n"
      "pieces the engine uses there, empty pieces), Ogg Vorbis streams, music longer\n"
      "than its loop start, font glyph sets. Exits 1 when there is an error.\n"
      "\n",
      {{"--data-dir", "DIR", "the data directory", lumo::options::Store(&dataDir)},
       {"--tables", "FILE", "the table dump written by pack", lumo::options::Store(&tablesPath)},
       {"--index", "FILE", "also check that the engine's generated index holds the same tables",
        lumo::options::Store(&indexPath)},
       {"--no-stubs", "", "a stub anywhere but entry 0 of DATA2..DATA6 is an error",
        lumo::options::Set(&options.allowStubs, false)},
       {"--quiet", "", "print errors and warnings only, no summary", lumo::options::Set(&quiet)}});
  if (auto status = parser.Parse(argc, argv)) return *status;
  // Both strings start empty, so an empty one means that its option was not given or had no text.
  if (dataDir.empty() || tablesPath.empty()) return parser.Fail("--data-dir and --tables are required");

  std::ifstream in(tablesPath);
  if (!in) {
    std::fprintf(stderr, "lint: %s: cannot be read\n", tablesPath.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  ContentTables tables;
  std::string error;
  if (!ParseTableDump(text.str(), &tables, &error)) {
    std::fprintf(stderr, "lint: %s: %s\n", tablesPath.c_str(), error.c_str());
    return 2;
  }

  int errors = 0;
  int warnings = 0;
  if (!indexPath.empty()) {
    std::ifstream indexIn(indexPath);
    std::stringstream source;
    source << indexIn.rdbuf();
    // An index that cannot be opened is counted like one that differs, and the content checks
    // still run.
    if (!indexIn || !IndexSourceMatches(source.str(), tables)) {
      std::fprintf(stderr, "error: %s does not hold the tables of %s\n", indexPath.c_str(), tablesPath.c_str());
      ++errors;
    }
  }
  // Issues go to stderr and the summary to stdout, so the two can be redirected separately. A
  // severity other than Error counts as a warning.
  for (const LintIssue& issue : LintContent(dataDir, tables, options)) {
    std::fprintf(stderr, "%s\n", FormatIssue(issue).c_str());
    (issue.severity == LintSeverity::Error ? errors : warnings) += 1;
  }
  if (!quiet) {
    int entries = 0;
    int stubs = 0;
    // The totals are those of the table dump, not a count of what the data files hold.
    for (const TableArchive& archive : tables) {
      for (const TableEntry& entry : archive.entries) {
        ++entries;
        // The comparison adds 1 for a stub and 0 for another kind.
        stubs += entry.kind == EntryKind::Stub;
      }
    }
    std::printf("lint: %d entries (%d stubs) in %s: %d error(s), %d warning(s)\n", entries, stubs, dataDir.c_str(),
                errors, warnings);
  }
  // Warnings alone leave the exit code at 0.
  return errors > 0 ? 1 : 0;
}
