// SPDX-License-Identifier: MIT
#include "lib/events.hpp"

#include <array>

#include "corvane/telemetry/events.hpp"
#include "corvane/updates/events.hpp"

namespace corvane::app {

std::span<const std::span<const base::events::EventRow>> event_tables() {
  static const std::array tables = {telemetry::event_rows(), updates::event_rows()};
  return tables;
}

}  // namespace corvane::app
