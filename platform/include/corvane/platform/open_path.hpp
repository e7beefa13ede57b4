// SPDX-License-Identifier: MIT
// Handing files and folders to the desktop: the default program of a path,
// the file manager with an item selected, and programs started for the user
// that outlive the launcher.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::platform {

// Starts `argv[0]` (looked up in PATH) with the remaining arguments, detached:
// it is neither waited for nor left behind as a zombie, and it keeps running
// when the launcher exits. Fails with Io when the program can't be started.
base::Status start_detached(const std::vector<std::string>& argv);

// Runs `argv[0]` (looked up in PATH) to its end with its input and output
// discarded; its wait status as waitpid reports it. Io when it can't be started.
base::Result<int> run_and_wait(const std::vector<std::string>& argv);

// Opens a file with its default program, a folder in the file manager (xdg-open).
base::Status open_path(const std::filesystem::path& path);

// Shows the folder holding `path` in the file manager with the item selected,
// through the desktop's file-manager service; where no file manager answers
// that service, the holding folder is opened without a selection. Blocks up to
// a few seconds while the service answers.
base::Status reveal_path(const std::filesystem::path& path);

// "file://" followed by the absolute path with every byte outside the
// unreserved characters and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path);

}  // namespace corvane::platform
