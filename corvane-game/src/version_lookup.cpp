// SPDX-License-Identifier: MIT
#include "corvane/game/version_lookup.hpp"

#include <fmt/format.h>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "version_io.hpp"

namespace corvane::game {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;

namespace {

// The two lookups differ only in how they look the file up and in the text for
// a missing parent.
template <class Locate>
Result<VersionJson> load_with(std::string_view id, Locate&& locate, bool explain_missing_parent) {
  auto path = locate(id);
  if (!path) return std::unexpected(std::move(path.error()));
  auto record = read_version_file(*path);
  if (!record || !record->inherits_from) return record;

  const std::string parent_id = *record->inherits_from;
  auto parent_path = base::version_json_path(parent_id);
  if (!parent_path) return std::unexpected(std::move(parent_path.error()));
  log::info(kLogTarget, "Version {} inherits from {}", id, parent_id);
  if (!detail::path_exists(*parent_path)) {
    return std::unexpected(LauncherError::invalid_config(
        explain_missing_parent
            ? fmt::format("Parent version {} not found. Install vanilla {} first.", parent_id, parent_id)
            : fmt::format("Parent version {} not found", parent_id)));
  }
  auto parent = read_version_file(*parent_path);
  if (!parent) return std::unexpected(std::move(parent.error()));
  return VersionJson::merge_parent(std::move(*record), std::move(*parent));
}

}  // namespace

Result<fs::path> locate_version_json(std::string_view id) {
  // Checked before the instance folders are searched: the id names the
  // folder and file there too.
  auto shared = base::version_json_path(id);
  if (!shared) return shared;
  if (detail::path_exists(*shared)) return shared;

  const std::string file_name = std::string(id) + ".json";
  std::error_code ec;
  for (fs::directory_iterator it(base::instances_dir(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    fs::path candidate = it->path() / "versions" / std::string(id) / file_name;
    if (detail::path_exists(candidate)) {
      log::info(kLogTarget, "Found version JSON in instance: {}", candidate.string());
      return candidate;
    }
  }
  return std::unexpected(LauncherError::invalid_config(fmt::format("Version {} JSON not found", id)));
}

Result<VersionJson> read_version_file(const fs::path& path) {
  auto text = detail::read_utf8_file(path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto record = VersionJson::from_json_slice(*text);
  if (!record) return std::unexpected(LauncherError::json(std::move(record.error())));
  record->retain_safe_libraries();
  return std::move(*record);
}

Result<VersionJson> load_version_json(std::string_view id) {
  return load_with(id, locate_version_json, false);
}

Result<VersionJson> load_version_json_async(std::string_view id) {
  auto locate = [](std::string_view version) {
    const std::string owned(version);
    return detail::run_blocking_io([&owned] { return locate_version_json(owned); });
  };
  return load_with(id, locate, true);
}

}  // namespace corvane::game
