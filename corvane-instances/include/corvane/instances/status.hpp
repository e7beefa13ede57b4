// SPDX-License-Identifier: MIT
// The one write of an instance's status, with what changes together with it:
// the game's process id, the installation's step and error, the time it was
// last played. Every status change of the instances table goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::instances {

using base::codec::Clearable;

// A status as the rows store it: the record's statuses and the watcher's own
// "crashed" and "restarting".
using StatusText = std::string_view;

struct StatusChange {
  StatusText status;
  // The change applies only while the row holds one of these statuses (so a
  // late writer never overwrites what a newer action wrote); empty: any.
  std::vector<StatusText> only_from{};
  // Each left alone unless set or cleared.
  Clearable<std::uint32_t> pid{};
  Clearable<std::string> installation_step{};
  Clearable<std::string> installation_error{};
  // `updated_at` (and `last_played` when `played`); empty: now.
  std::string at{};
  bool played = false;
};

// Writes the change to the instance's row; whether the row changed (false when
// there is no such row or its status was not one of `only_from`).
base::Result<bool> change_instance_status(db::Connection& conn, std::string_view id,
                                          const StatusChange& change);

// The same as one job on the blocking pool, for the state writes of work that
// goes on whatever happens: a missing connection or a failed statement
// changes nothing and says nothing.
void change_instance_status_quietly(std::string_view id, const StatusChange& change);

// Values for the change's fields.
template <class T>
Clearable<T> set_to(T value) {
  return {Clearable<T>::State::Set, std::move(value)};
}
template <class T>
Clearable<T> cleared() {
  return {Clearable<T>::State::Cleared, T{}};
}

}  // namespace corvane::instances
