// SPDX-License-Identifier: MIT
#include "lib/events.hpp"

namespace corvane::app {

std::span<const std::span<const base::events::EventRow>> event_tables() { return {}; }

}  // namespace corvane::app
