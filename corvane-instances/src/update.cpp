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

template <class T>
using Decoded = std::expected<T, std::string>;

// One field, absent when the key is missing (or the array ended); the rest
// through the record codec, so the error texts are the reader's.
template <class T>
Decoded<void> read_optional(const nlohmann::json* value, std::optional<T>& out) {
  if (value == nullptr) return {};
  auto decoded = base::codec::from_value<std::optional<T>>(*value);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  out = std::move(*decoded);
  return {};
}

template <class T>
Decoded<void> read_clearable(const nlohmann::json* value, Clearable<T>& out) {
  if (value == nullptr) return {};
  if (value->is_null()) {
    out.state = Clearable<T>::State::Cleared;
    return {};
  }
  auto decoded = base::codec::from_value<T>(*value);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  out.state = Clearable<T>::State::Set;
  out.value = std::move(*decoded);
  return {};
}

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

std::expected<UpdateInstanceRequest, std::string> decode_update_request(const nlohmann::json& value) {
  constexpr std::size_t kFields = 16;
  if (!value.is_object() && !value.is_array()) {
    auto refused = base::codec::from_value<std::map<std::string, nlohmann::json>>(value);
    return std::unexpected(refused ? std::string("invalid type, expected struct UpdateInstanceRequest")
                                   : refused.error());
  }
  if (value.is_array() && value.size() > kFields) {
    return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
  }
  static constexpr std::string_view kKeys[kFields] = {
      "name",        "version",    "loader",       "loader_version", "java_path",
      "memory_min",  "memory_max", "java_args",    "game_args",      "port",
      "username",    "notes",      "auto_restart", "backup_enabled", "isolated_settings",
      "launch_hooks"};
  // The positions of the fields that may be left out of an array.
  static constexpr bool kArrayDefaulted[kFields] = {false, false, false, true, true,  false, false, true,
                                                    true,  false, true,  true, false, true,  false, false};
  auto at = [&](std::size_t i) -> const nlohmann::json* {
    if (value.is_object()) {
      auto it = value.find(std::string(kKeys[i]));
      return it == value.end() ? nullptr : &*it;
    }
    return i < value.size() ? &value[i] : nullptr;
  };
  if (value.is_array() && value.size() < kFields) {
    std::size_t first = value.size();
    while (kArrayDefaulted[first]) ++first;
    return std::unexpected(
        fmt::format("invalid length {}, expected struct UpdateInstanceRequest with 16 elements", first));
  }
  UpdateInstanceRequest out;
  Decoded<void> ok;
  auto step = [&](auto&& read) {
    if (ok) ok = read();
  };
  step([&] { return read_optional(at(0), out.name); });
  step([&] { return read_optional(at(1), out.version); });
  step([&] { return read_optional(at(2), out.loader); });
  step([&] { return read_clearable(at(3), out.loader_version); });
  step([&] { return read_clearable(at(4), out.java_path); });
  step([&] { return read_optional(at(5), out.memory_min); });
  step([&] { return read_optional(at(6), out.memory_max); });
  step([&] { return read_clearable(at(7), out.java_args); });
  step([&] { return read_clearable(at(8), out.game_args); });
  step([&] { return read_optional(at(9), out.port); });
  step([&] { return read_clearable(at(10), out.username); });
  step([&] { return read_clearable(at(11), out.notes); });
  step([&] { return read_optional(at(12), out.auto_restart); });
  step([&] { return read_clearable(at(13), out.backup_enabled); });
  step([&] { return read_optional(at(14), out.isolated_settings); });
  step([&] { return read_optional(at(15), out.launch_hooks); });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return out;
}

Result<Instance> update_instance(std::string_view id_view, const UpdateInstanceRequest& updates) {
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
