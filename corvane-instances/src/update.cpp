// SPDX-License-Identifier: MIT
#include <fmt/format.h>

#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

using base::LauncherError;
using base::Result;
using base::Status;

namespace {

using SqlValue = std::variant<std::nullptr_t, std::string, std::int64_t>;
using Assignment = std::pair<std::string_view, SqlValue>;

// True when the hooks text names no pre-launch, wrapper or post-exit command
// and no environment entry (an empty or unreadable text included), so the
// instance goes back to the global hooks.
bool describes_no_hook(const std::string& text) {
  auto parsed = base::codec::from_json<nlohmann::json>(text);
  if (!parsed || !parsed->is_object()) return true;
  for (const char* key : {"pre_launch", "wrapper", "post_exit"}) {
    auto it = parsed->find(key);
    if (it != parsed->end() && it->is_string()) return false;
  }
  auto env = parsed->find("env");
  return env == parsed->end() || !env->is_object() || env->empty();
}

template <class T>
void add_clearable(std::vector<Assignment>& out, std::string_view column, const Clearable<T>& field) {
  using State = typename Clearable<T>::State;
  if (field.state == State::Cleared) out.emplace_back(column, nullptr);
  if (field.state == State::Set) {
    if constexpr (std::is_same_v<T, bool>) {
      out.emplace_back(column, std::int64_t{field.value ? 1 : 0});
    } else {
      out.emplace_back(column, field.value);
    }
  }
}

template <class T>
void add_optional(std::vector<Assignment>& out, std::string_view column, const std::optional<T>& field) {
  if (!field) return;
  if constexpr (std::is_same_v<T, bool>) {
    out.emplace_back(column, std::int64_t{*field ? 1 : 0});
  } else {
    out.emplace_back(column, *field);
  }
}

}  // namespace

Result<Instance> update_instance(std::string_view id_view, const UpdateInstanceRequest& updates) {
  if (auto checked = check_instance_update(updates); !checked)
    return std::unexpected(std::move(checked.error()));
  const std::string id(id_view);
  std::vector<Assignment> pairs;
  add_optional(pairs, "name", updates.name);
  add_optional(pairs, "version", updates.version);
  add_optional(pairs, "loader", updates.loader);
  add_clearable(pairs, "loader_version", updates.loader_version);
  add_clearable(pairs, "java_path", updates.java_path);
  add_clearable(pairs, "java_args", updates.java_args);
  add_clearable(pairs, "game_args", updates.game_args);
  add_clearable(pairs, "username", updates.username);
  add_clearable(pairs, "notes", updates.notes);
  add_optional(pairs, "memory_min", updates.memory_min);
  add_optional(pairs, "memory_max", updates.memory_max);
  add_optional(pairs, "port", updates.port);
  add_optional(pairs, "auto_restart", updates.auto_restart);
  add_clearable(pairs, "backup_enabled", updates.backup_enabled);
  add_optional(pairs, "isolated_settings", updates.isolated_settings);
  if (updates.launch_hooks) {
    pairs.emplace_back("launch_hooks", describes_no_hook(*updates.launch_hooks)
                                           ? SqlValue(nullptr)
                                           : SqlValue(*updates.launch_hooks));
  }
  pairs.emplace_back("updated_at", now_text());

  // The column names are this function's own constants; every value is bound.
  std::string sql = "UPDATE instances SET ";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    sql += fmt::format("{}{} = ?{}", i == 0 ? "" : ", ", pairs[i].first, i + 1);
  }
  sql += fmt::format(" WHERE id = ?{}", pairs.size() + 1);

  auto written = db::run_db([&](db::Connection& conn) -> Status {
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::unexpected(std::move(stmt.error()));
    int index = 1;
    for (const auto& [column, value] : pairs) {
      auto bound = std::visit([&](const auto& v) { return stmt->bind(index, v); }, value);
      if (!bound) return bound;
      ++index;
    }
    if (auto bound = stmt->bind(index, id); !bound) return bound;
    return stmt->run();
  });
  if (!written) return std::unexpected(std::move(written.error()));
  return read_instance_by_id(id);
}

}  // namespace corvane::instances
