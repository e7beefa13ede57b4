// SPDX-License-Identifier: MIT
#pragma once

#include "corvane/base/events.hpp"

namespace corvane::updates {

// The sink `init` was given; null before.
base::events::EventSink* event_sink();

}  // namespace corvane::updates
