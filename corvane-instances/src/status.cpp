// SPDX-License-Identifier: MIT
#include "corvane/instances/status.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::instances {
namespace {

// One fixed statement for every change: a column left alone keeps its own
// value, and the allowed statuses come as one JSON array parameter.
constexpr std::string_view kChangeStatus =
    "UPDATE instances SET status = ?2, updated_at = ?3, "
    "pid = CASE ?4 WHEN 0 THEN pid ELSE ?5 END, "
    "installation_step = CASE ?6 WHEN 0 THEN installation_step ELSE ?7 END, "
    "installation_error = CASE ?8 WHEN 0 THEN installation_error ELSE ?9 END, "
    "last_played = CASE ?10 WHEN 0 THEN last_played ELSE ?3 END "
    "WHERE id = ?1 AND (?11 IS NULL OR status IN (SELECT value FROM json_each(?11)))";

template <class T>
bool touched(const Clearable<T>& field) {
  return field.state != Clearable<T>::State::Absent;
}

template <class T>
std::optional<T> new_value(const Clearable<T>& field) {
  if (field.state == Clearable<T>::State::Set) return field.value;
  return std::nullopt;
}

}  // namespace

base::Result<bool> change_instance_status(db::Connection& conn, std::string_view id,
                                          const StatusChange& change) {
  const std::string at = change.at.empty() ? base::rfc3339_utc(std::chrono::system_clock::now()) : change.at;
  std::optional<std::string> allowed;
  if (!change.only_from.empty()) {
    nlohmann::json list = nlohmann::json::array();
    for (StatusText status : change.only_from) list.push_back(std::string(status));
    allowed = list.dump();
  }
  auto changed = conn.execute(kChangeStatus, id, change.status, at, touched(change.pid),
                              new_value(change.pid), touched(change.installation_step),
                              new_value(change.installation_step), touched(change.installation_error),
                              new_value(change.installation_error), change.played, allowed);
  if (!changed) return std::unexpected(std::move(changed.error()));
  return *changed > 0;
}

void change_instance_status_quietly(std::string_view id, const StatusChange& change) {
  (void)base::rt::run_blocking([&]() -> base::Status {
    if (auto conn = db::get_pooled_conn()) (void)change_instance_status(**conn, id, change);
    return {};
  });
}

}  // namespace corvane::instances
