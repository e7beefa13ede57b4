// SPDX-License-Identifier: MIT
#include "corvane/storage/java_cleanup.hpp"

#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <tuple>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/storage/storage.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;

namespace {

// Steps a statement to its end, handing each row to `take`; a row that fails
// to convert is skipped.
template <class F>
base::Status for_each_row(db::Statement& stmt, F&& take) {
  for (;;) {
    auto has_row = stmt.step();
    if (!has_row) return std::unexpected(std::move(has_row.error()));
    if (!*has_row) return {};
    take(stmt.row());
  }
}

struct JavaRows {
  std::vector<std::pair<std::string, std::string>> runtimes;   // (version, folder text)
  std::vector<std::pair<std::string, std::string>> instances;  // (name, game version)
};

Result<JavaRows> read_java_rows(db::Connection& conn) {
  JavaRows rows;
  auto versions = conn.prepare("SELECT DISTINCT version FROM java_installations WHERE is_auto_installed = 1");
  if (!versions) return std::unexpected(std::move(versions.error()));
  auto listed = for_each_row(*versions, [&](const db::Row& row) {
    auto version = row.get<std::string>(0);
    if (!version) return;
    if (auto dir = java_version_dir(*version)) {
      rows.runtimes.emplace_back(std::move(*version), base::path_to_string_lossy(*dir));
    }
  });
  if (!listed) return std::unexpected(std::move(listed.error()));
  auto instances = conn.prepare("SELECT id, name, version FROM instances");
  if (!instances) return std::unexpected(std::move(instances.error()));
  listed = for_each_row(*instances, [&](const db::Row& row) {
    std::string id, name, game_version;
    if (row.read(id, name, game_version))
      rows.instances.emplace_back(std::move(name), std::move(game_version));
  });
  if (!listed) return std::unexpected(std::move(listed.error()));
  return rows;
}

// The digits as a 32-bit number; 0 when the value does not fit.
std::uint32_t major_of(std::string_view digits) {
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

}  // namespace

Result<std::vector<JavaVersionUsage>> list_java_usage(const RequiredJavaMajor& required_java_major) {
  return base::rt::run_blocking([&]() -> Result<std::vector<JavaVersionUsage>> {
    auto rows = [] {
      auto conn = db::get_pooled_conn();
      return conn ? read_java_rows(**conn) : Result<JavaRows>(std::unexpected(std::move(conn.error())));
    }();
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::map<std::uint32_t, std::vector<std::string>> users;
    for (const auto& [name, game_version] : rows->instances)
      users[required_java_major(game_version)].push_back(name);
    std::vector<JavaVersionUsage> usage;
    for (const auto& [version, path] : rows->runtimes) {
      JavaVersionUsage entry{version, path, dir_size(path), false, {}};
      if (auto found = users.find(major_of(version)); found != users.end())
        entry.used_by_instances = found->second;
      entry.is_used = !entry.used_by_instances.empty();
      usage.push_back(std::move(entry));
    }
    std::stable_sort(usage.begin(), usage.end(), [](const JavaVersionUsage& a, const JavaVersionUsage& b) {
      return std::tuple(a.is_used, b.size) < std::tuple(b.is_used, a.size);
    });
    return usage;
  });
}

Result<std::uint64_t> delete_java_version(const std::string& version,
                                          const RequiredJavaMajor& required_java_major) {
  auto usage = list_java_usage(required_java_major);
  if (!usage) return std::unexpected(std::move(usage.error()));
  const auto entry = std::find_if(usage->begin(), usage->end(),
                                  [&](const JavaVersionUsage& u) { return u.version == version; });
  const auto not_found = [&] {
    return std::unexpected(
        LauncherError::not_found(fmt::format("Java version {} not found", base::capped_echo(version))));
  };
  if (entry == usage->end()) return not_found();
  if (entry->is_used) {
    return std::unexpected(LauncherError::invalid_config(fmt::format(
        "Java version {} is used by instances: {}", version, fmt::join(entry->used_by_instances, ", "))));
  }
  const auto dir = java_version_dir(version);
  if (!dir) return not_found();
  return base::rt::run_blocking([&]() -> Result<std::uint64_t> {
    {
      auto conn = db::get_pooled_conn();
      if (!conn) return std::unexpected(std::move(conn.error()));
      auto deleted = (*conn)->execute(
          "DELETE FROM java_installations WHERE version = ?1 AND is_auto_installed = 1", version);
      if (!deleted) return std::unexpected(std::move(deleted.error()));
    }
    std::error_code ec;
    if (!fs::exists(*dir, ec) || ec) return entry->size;
    fs::remove_all(*dir, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, entry->path));
    base::log::info(kPathsLog, "Deleted Java {}: {} ({} bytes)", version, entry->path, entry->size);
    return entry->size;
  });
}

Result<SharedResourcesBreakdown> get_shared_resources_breakdown(
    const RequiredJavaMajor& required_java_major) {
  auto usage = list_java_usage(required_java_major);
  if (!usage) return std::unexpected(std::move(usage.error()));
  SharedResourcesBreakdown out{
      .java_versions = std::move(*usage),
      .shared = base::rt::run_blocking(measure_shared_folders).value_or(SharedFolderMeasures{})};
  for (const auto& entry : out.java_versions) {
    if (!entry.is_used) out.total_unused_size += entry.size;
  }
  return out;
}

Result<std::uint64_t> cleanup_all_unused_java(const RequiredJavaMajor& required_java_major) {
  auto usage = list_java_usage(required_java_major);
  if (!usage) return std::unexpected(std::move(usage.error()));
  std::uint64_t total = 0;
  for (const auto& entry : *usage) {
    if (entry.is_used) continue;
    auto deleted = delete_java_version(entry.version, required_java_major);
    if (deleted) {
      total += *deleted;
    } else {
      base::log::warn(kPathsLog, "Failed to cleanup Java {}: {}", entry.version, deleted.error().display());
    }
  }
  return total;
}

Result<SharedResourcesBreakdown> get_shared_resources_breakdown_command() {
  return get_shared_resources_breakdown(game::required_java_major);
}

Result<std::uint64_t> cleanup_java_version_command(std::string version) {
  return cleanup_java_version(version, game::required_java_major);
}

Result<std::uint64_t> cleanup_all_unused_java_command() {
  return cleanup_all_unused_java(game::required_java_major);
}

}  // namespace corvane::storage
