// SPDX-License-Identifier: MIT
// Reaching an instance's files from outside the launcher: path checks that
// keep every request inside the instance folder, opening files and folders in
// VS Code or through the desktop, and the instance's screenshots.
//
// The desktop itself is reached only through the `Opener` the caller hands in.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"

namespace corvane::instances {

// The desktop's two services for files: open with the default program (a
// folder opens in the file manager), and show an item selected in the file
// manager. Each answers success or a message text.
struct Opener {
  std::function<std::expected<void, std::string>(const std::string&)> open_with_default_app;
  std::function<std::expected<void, std::string>(const std::string&)> reveal_in_file_manager;
};

// Starts a program with the given arguments without waiting for it.
using ProgramStarter = std::function<base::Status(const std::vector<std::string>& argv)>;

struct ScreenshotInfo {
  std::string file_name;
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;  // milliseconds since 1970, 0 for earlier times
};
CORVANE_RECORD(ScreenshotInfo, "ScreenshotInfo", field(&ScreenshotInfo::file_name, "fileName"),
               field(&ScreenshotInfo::path, "path"), field(&ScreenshotInfo::size, "size"),
               field(&ScreenshotInfo::modified, "modified"))

// Whether the path exists (links followed), asked on the blocking pool; a
// failing question counts as "does not exist".
bool exists_on_disk(const std::filesystem::path& path);

// Hands a path, as text, to one of the opener's services; a refusal becomes
// ApiError with the opener's message.
base::Status hand_to_opener(
    const std::function<std::expected<void, std::string>(const std::string&)>& service,
    const std::filesystem::path& path);

// The canonical form of the existing `target` when it lies inside `folder`,
// compared component by component after both are canonicalised: Io when
// either can't be, InvalidConfig "Path is outside instance directory" otherwise.
base::Result<std::filesystem::path> canonical_inside(const std::filesystem::path& target,
                                                     const std::filesystem::path& folder);

// An existing file or folder of the instance named by a relative path, as its
// canonical path. Any ".." in the text is refused outright.
base::Result<std::filesystem::path> resolve_instance_file(std::string_view instance_id,
                                                          std::string_view relative_path);

// The VS Code program: "code" when it can be run from the search path, else
// the first installed copy found in the usual Windows install folders; none
// when there is no VS Code.
std::optional<std::string> find_vscode();

// Command bodies. The VS Code lookup is passed in so callers (and tests) pick
// how it is found and started.
using VsCodeFinder = std::function<std::optional<std::string>()>;

base::Status open_folder_in_vscode(std::string_view instance_id, const VsCodeFinder& find,
                                   const ProgramStarter& start);
base::Status open_file_in_vscode(std::string_view instance_id, std::string_view relative_path,
                                 const VsCodeFinder& find, const ProgramStarter& start);
base::Status open_file_in_editor(std::string_view instance_id, std::string_view relative_path,
                                 const Opener& opener);
base::Status reveal_instance_file(std::string_view instance_id, std::string_view relative_path,
                                  const Opener& opener);
// Newest first; empty when the instance has no screenshot folder.
base::Result<std::vector<ScreenshotInfo>> list_instance_screenshots(std::string_view instance_id);
base::Status delete_instance_screenshot(std::string_view instance_id, std::string_view file_name);

}  // namespace corvane::instances
