// SPDX-License-Identifier: MIT
#include "corvane/instances/file_utils.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/platform/open_path.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::path_to_string_lossy;
using base::Result;
using base::Status;

namespace {

Result<fs::path> canonical_of(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(path)));
  return canonical;
}

// Every component of `folder` equals the corresponding leading one of `path`.
bool starts_with_components(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (const auto& part : folder) {
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

// ".png" has no extension: the dot must not be the name's first character.
std::optional<std::string> lower_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view ext = name.substr(dot + 1);
  if (!base::is_valid_utf8(ext)) return std::nullopt;
  std::string lower(ext);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool is_screenshot_extension(std::string_view ext) {
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "webp";
}

std::uint64_t modified_ms(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1'000'000;
}

Result<std::vector<ScreenshotInfo>> read_screenshot_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec) || ec) return std::vector<ScreenshotInfo>{};
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(folder)));
  std::vector<ScreenshotInfo> shots;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    const auto ext = lower_extension(name);
    if (!ext || !is_screenshot_extension(*ext)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    shots.push_back({.file_name = base::to_utf8_lossy(name),
                     .path = path_to_string_lossy(folder / name),
                     .size = static_cast<std::uint64_t>(st.st_size),
                     .modified = modified_ms(st)});
  }
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(folder)));
  std::stable_sort(shots.begin(), shots.end(),
                   [](const ScreenshotInfo& a, const ScreenshotInfo& b) { return a.modified > b.modified; });
  return shots;
}

Status start_vscode(const VsCodeFinder& find, const ProgramStarter& start, const std::string& target) {
  auto program = find();
  if (!program)
    return std::unexpected(LauncherError::not_found("VS Code not found. Please install VS Code."));
  return start({*program, target});
}

}  // namespace

bool exists_on_disk(const fs::path& path) {
  auto found = base::rt::run_blocking([&] {
    std::error_code ec;
    return fs::exists(path, ec) && !ec;
  });
  return found.value_or(false);
}

Status hand_to_opener(const std::function<std::expected<void, std::string>(const std::string&)>& service,
                      const fs::path& path) {
  auto handed = service(path_to_string_lossy(path));
  if (!handed) return std::unexpected(LauncherError::api_error(std::move(handed.error())));
  return {};
}

Result<fs::path> canonical_inside(const fs::path& target, const fs::path& folder) {
  auto canonical_target = canonical_of(target);
  if (!canonical_target) return canonical_target;
  auto canonical_folder = canonical_of(folder);
  if (!canonical_folder) return canonical_folder;
  if (!starts_with_components(*canonical_target, *canonical_folder)) {
    return std::unexpected(LauncherError::invalid_config("Path is outside instance directory"));
  }
  return canonical_target;
}

Result<fs::path> resolve_instance_file(std::string_view instance_id, std::string_view relative_path) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  if (relative_path.find("..") != std::string_view::npos) {
    return std::unexpected(LauncherError::invalid_config("Invalid file path: path traversal detected"));
  }
  const fs::path folder(instance->dir);
  const fs::path joined = folder / fs::path(relative_path);
  if (!exists_on_disk(joined)) {
    return std::unexpected(LauncherError::not_found("File not found: " + path_to_string_lossy(joined)));
  }
  return canonical_inside(joined, folder);
}

std::optional<std::string> find_vscode() {
  // Any run at all, whatever its exit status, shows that "code" is on the path.
  if (platform::run_and_wait({"code", "--version"})) return std::string("code");
  struct Candidate {
    const char* variable;
    const char* tail;
  };
  static constexpr Candidate kCandidates[] = {
      {"LOCALAPPDATA", "Programs/Microsoft VS Code/Code.exe"},
      {"ProgramFiles", "Microsoft VS Code/Code.exe"},
      {"ProgramFiles(x86)", "Microsoft VS Code/Code.exe"},
      {"LOCALAPPDATA", "Programs/Microsoft VS Code Insiders/Code - Insiders.exe"},
  };
  for (const auto& candidate : kCandidates) {
    const char* value = std::getenv(candidate.variable);
    if (value == nullptr || !base::is_valid_utf8(value)) continue;
    const fs::path path = fs::path(value) / candidate.tail;
    std::error_code ec;
    if (fs::exists(path, ec)) return path.string();
  }
  return std::nullopt;
}

Status open_folder_in_vscode(std::string_view instance_id, const VsCodeFinder& find,
                             const ProgramStarter& start) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  if (!exists_on_disk(instance->dir)) {
    return std::unexpected(LauncherError::not_found("Instance folder not found: " + instance->dir));
  }
  return start_vscode(find, start, instance->dir);
}

Status open_file_in_vscode(std::string_view instance_id, std::string_view relative_path,
                           const VsCodeFinder& find, const ProgramStarter& start) {
  auto target = resolve_instance_file(instance_id, relative_path);
  if (!target) return std::unexpected(std::move(target.error()));
  return start_vscode(find, start, target->string());
}

Status open_file_in_editor(std::string_view instance_id, std::string_view relative_path,
                           const Opener& opener) {
  auto target = resolve_instance_file(instance_id, relative_path);
  if (!target) return std::unexpected(std::move(target.error()));
  return hand_to_opener(opener.open_with_default_app, *target);
}

Status reveal_instance_file(std::string_view instance_id, std::string_view relative_path,
                            const Opener& opener) {
  auto target = resolve_instance_file(instance_id, relative_path);
  if (!target) return std::unexpected(std::move(target.error()));
  return hand_to_opener(opener.reveal_in_file_manager, *target);
}

Result<std::vector<ScreenshotInfo>> list_instance_screenshots(std::string_view instance_id) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  const fs::path folder = fs::path(instance->dir) / "screenshots";
  return base::rt::run_blocking([&] { return read_screenshot_folder(folder); });
}

Status delete_instance_screenshot(std::string_view instance_id, std::string_view file_name) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  if (file_name.find("..") != std::string_view::npos ||
      file_name.find_first_of("/\\") != std::string_view::npos) {
    return std::unexpected(LauncherError::invalid_config("Invalid screenshot name"));
  }
  const fs::path target = fs::path(instance->dir) / "screenshots" / fs::path(file_name);
  if (!exists_on_disk(target)) {
    return std::unexpected(LauncherError::not_found("Screenshot not found: " + std::string(file_name)));
  }
  // unlink, not remove: a name that leads to a folder (the empty name names the
  // screenshot folder itself) must fail, never take the folder away.
  return base::rt::run_blocking([&]() -> Status {
    if (::unlink(target.c_str()) != 0) {
      return std::unexpected(LauncherError::from_errno(errno, path_to_string_lossy(target)));
    }
    return {};
  });
}

}  // namespace corvane::instances
