// SPDX-License-Identifier: MIT
// The events of the usage statistics.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "corvane/base/events.hpp"

namespace corvane::telemetry {

// The number of users online the maker's service reported last; null once it
// stopped reporting one.
struct TelemetryOnline {
  std::optional<std::uint32_t> online;
};
CORVANE_RECORD(TelemetryOnline, "TelemetryOnline", field(&TelemetryOnline::online, "online"))
using TelemetryOnlineEvent = base::events::Event<"telemetry-online", TelemetryOnline>;

std::span<const base::events::EventRow> event_rows();

}  // namespace corvane::telemetry
