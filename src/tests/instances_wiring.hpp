// SPDX-License-Identifier: MIT
// The instances library wired as the start-up wires it: the application's
// roles and the program's child registry (the one this test program has
// registered already, or one of its own).
#pragma once

#include "handle/app_handle.hpp"
#include "hosts/roles.hpp"

namespace corvane::app::testing {

inline ChildMap& connected_child_map() {
  static ChildMap& registry = [] -> ChildMap& {
    if (ChildMap* managed = managed_child_map()) {
      connect_instances(*managed);
      return *managed;
    }
    static ChildMap own;
    manage_child_map(&own);
    connect_instances(own);
    return own;
  }();
  return registry;
}

}  // namespace corvane::app::testing
