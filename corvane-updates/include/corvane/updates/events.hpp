// SPDX-License-Identifier: MIT
// The events of the inbox and of the launch requests, and the sink they go
// through.
#pragma once

#include <span>

#include "corvane/base/events.hpp"
#include "corvane/updates/inbox.hpp"
#include "corvane/updates/launch_request.hpp"

namespace corvane::updates {

using InboxChangedEvent = base::events::Event<"inbox-changed", InboxChange>;
using LaunchRequestEvent = base::events::Event<"launch-request", LaunchRequest>;

// The application hands its sink over once it is set up. Until then (and
// after `init(nullptr)`) the inbox announces nothing and launch requests wait
// for the page's collection.
void init(base::events::EventSink* sink);

std::span<const base::events::EventRow> event_rows();

}  // namespace corvane::updates
