// SPDX-License-Identifier: MIT
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <optional>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

// The row's folder, checked; none when there is no row.
Result<std::optional<fs::path>> recorded_folder(db::Connection& conn, const std::string& id) {
  auto dir = conn.query_value<std::string>("SELECT dir FROM instances WHERE id = ?1", id);
  if (!dir || !*dir) return std::optional<fs::path>{};
  auto folder = owned_instance_folder(**dir);
  if (!folder) return std::unexpected(std::move(folder.error()));
  return std::optional<fs::path>(std::move(*folder));
}

}  // namespace

Status delete_instance(ServerConsole& console, const std::function<void(std::string_view)>& stop_child,
                       std::string_view id_view) {
  const std::string id(id_view);
  base::log::info(kLog, "Deleting instance: {}", id);
  if (auto instance = read_instance_by_id(id)) {
    if (auto idle = db::ensure_not_running(instance->status, "удалением"); !idle) return idle;
  }
  // Refuse a foreign folder before anything is stopped or deleted.
  if (auto checked = db::run_db([&](db::Connection& conn) { return recorded_folder(conn, id); }); !checked) {
    return std::unexpected(std::move(checked.error()));
  }

  const auto cancelled = base::cancel_operations_by_suffix("-" + id);
  if (!cancelled.empty()) base::log::info(kLog, "Удаление {}: погашены операции {}", id, cancelled);
  stop_child(id);

  auto folder = db::run_db([&](db::Connection& conn) -> Result<std::optional<fs::path>> {
    auto recorded = recorded_folder(conn, id);
    if (!recorded) return recorded;
    auto removed =
        db::with_transaction(conn, [&](db::Connection& c) { return delete_instance_rows_in(c, id); });
    if (!removed) return std::unexpected(std::move(removed.error()));
    return recorded;
  });
  if (!folder) return std::unexpected(std::move(folder.error()));
  console.unregister_server(id);

  if (*folder) {
    auto removed = base::rt::run_blocking([path = **folder]() -> Status {
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(path, ec))) return {};
      fs::remove_all(path, ec);
      if (ec) return std::unexpected(LauncherError::from_error_code(ec, path.string()));
      return {};
    });
    if (!removed) {
      base::log::error(kLog, "Failed to remove instance directory: {}", removed.error().display());
      return removed;
    }
    base::log::info(kLog, "Instance directory removed successfully");
  }
  base::log::info(kLog, "Instance deleted from DB: {}", id);
  return {};
}

}  // namespace corvane::instances
