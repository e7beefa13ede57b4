// SPDX-License-Identifier: MIT
#include "corvane/telemetry/events.hpp"

#include <array>

namespace corvane::telemetry {
namespace {

constexpr std::array kEvents = {base::events::event_row<TelemetryOnlineEvent>()};

}  // namespace

std::span<const base::events::EventRow> event_rows() { return kEvents; }

}  // namespace corvane::telemetry
