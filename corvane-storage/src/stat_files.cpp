// SPDX-License-Identifier: MIT
#include "corvane/storage/stat_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "corvane/base/paths.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;

Result<std::vector<fs::path>> stat_allowed_roots() {
  auto dirs = db::run_db([](db::Connection& conn) {
    return conn.query_all("SELECT dir FROM instances",
                          [](const db::Row& row) { return row.get<std::string>(0); });
  });
  if (!dirs) return std::unexpected(std::move(dirs.error()));
  std::vector<fs::path> roots{base::base_dir()};
  for (auto& dir : *dirs) {
    // Only absolute folders can name a root; anything else would be taken
    // relative to the working folder.
    if (fs::path(dir).is_absolute()) roots.emplace_back(std::move(dir));
  }
  return roots;
}

namespace {

// Links in the existing part of the path resolved, the rest normalised.
std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code ec;
  auto out = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  return out;
}

}  // namespace

Result<std::vector<std::uint64_t>> stat_files_batch(const std::vector<std::string>& paths) {
  std::vector<std::uint64_t> sizes;
  if (paths.empty()) return sizes;
  auto roots = stat_allowed_roots();
  if (!roots) return std::unexpected(std::move(roots.error()));
  std::vector<fs::path> resolved_roots;
  for (const auto& root : *roots) {
    if (auto r = resolved(root)) resolved_roots.push_back(std::move(*r));
  }
  for (const auto& text : paths) {
    const fs::path path(text);
    const auto target = path.is_absolute() ? resolved(path) : std::nullopt;
    const bool allowed =
        target && std::any_of(resolved_roots.begin(), resolved_roots.end(),
                              [&](const fs::path& root) { return base::is_within(*target, root); });
    if (!allowed) {
      return std::unexpected(
          LauncherError::invalid_config(fmt::format("Path is outside the launcher's folders: {}", text)));
    }
  }
  sizes.reserve(paths.size());
  for (const auto& text : paths) {
    struct stat st {};
    sizes.push_back(::stat(text.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
  }
  return sizes;
}

}  // namespace corvane::storage
