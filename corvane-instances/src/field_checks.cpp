// SPDX-License-Identifier: MIT
#include "corvane/base/ids.hpp"
#include "corvane/base/utils.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

using base::Status;

namespace {

// Runs the checks in order and answers the first refusal.
template <class... Checks>
Status first_refusal(Checks&&... checks) {
  Status result;
  ((result = result ? checks() : result), ...);
  return result;
}

template <class T, class Check>
Status when_set(const base::codec::Clearable<T>& field, Check check) {
  if (field.state != base::codec::Clearable<T>::State::Set) return {};
  return check(field.value);
}

template <class T, class Check>
Status when_present(const std::optional<T>& field, Check check) {
  if (!field) return {};
  return check(*field);
}

Status loader_version(std::string_view version) {
  if (version.empty()) return {};
  return base::validate_loader_version(version);
}

Status player_name(std::string_view name) { return base::validate_name("Username", name); }

Status java_path(std::string_view path) {
  auto program = base::java_program_path(path);
  if (!program) return std::unexpected(std::move(program.error()));
  return {};
}

}  // namespace

Status check_instance_name(std::string_view name) { return base::validate_name("Instance name", name); }

Status check_version_pair(std::string_view version, const std::optional<std::string>& loader) {
  return first_refusal([&] { return base::validate_version_id(version); },
                       [&] { return when_present(loader, loader_version); });
}

Status check_new_instance(const CreateInstanceRequest& request) {
  return first_refusal([&] { return check_instance_name(request.name); },
                       [&] { return check_version_pair(request.version, request.loader_version); },
                       // A blank player name is not stored at all.
                       [&] {
                         if (!request.username || base::trim_unicode(*request.username).empty())
                           return Status{};
                         return player_name(*request.username);
                       },
                       [&] { return when_present(request.notes, base::validate_notes); });
}

Status check_instance_update(const UpdateInstanceRequest& updates) {
  return first_refusal([&] { return when_present(updates.name, check_instance_name); },
                       [&] { return when_present(updates.version, base::validate_version_id); },
                       [&] { return when_set(updates.loader_version, loader_version); },
                       [&] { return when_set(updates.java_path, java_path); },
                       [&] { return when_set(updates.username, player_name); },
                       [&] { return when_set(updates.notes, base::validate_notes); });
}

}  // namespace corvane::instances
