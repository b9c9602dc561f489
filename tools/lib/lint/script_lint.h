// The script checks of lint: the script image (DATA1 entry 22) decoded the
// way the engine reads it. Every script runs linearly from its entry to its
// last command with table opcodes and operands in range; jumps go forward to
// commands of the same script; texts keep to the grammar and limits of the
// pages and captions; every kanji code has a non-blank glyph in all three
// kanji sets; entries named by commands exist in their archives. Warnings:
// the stage tracking of each chapter (commands on empty slots, messages
// taller than the window), talk cues that are never published, captions
// longer than their place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "content_tables.h"

struct ScriptIssue {
  bool warning = false;
  std::string message;  // where ("chapter 2 at 1234: ...", "string 5 (gallery 5): ...") and what
};

// `tables` (may be null) are the content tables the image is packed with.
std::vector<ScriptIssue> LintScript(std::span<const std::uint8_t> image, const ContentTables* tables);
