// mksave's save-file commands: `save` writes a save file from field values,
// `print-save` shows one, `truncate` shortens any file.
#pragma once

#include <string>
#include <vector>

namespace mksave {

int WriteSaveCommand(const std::vector<std::string>& args, const std::string& help);
int PrintSaveCommand(const std::vector<std::string>& args, const std::string& help);
int TruncateCommand(const std::vector<std::string>& args, const std::string& help);

// The option rows of the three commands, for the tool's help.
std::string SaveCommandRows();

}  // namespace mksave
