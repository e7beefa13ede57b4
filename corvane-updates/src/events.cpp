// SPDX-License-Identifier: MIT
#include "corvane/updates/events.hpp"

#include <array>
#include <atomic>

#include "sink.hpp"

namespace corvane::updates {
namespace {

std::atomic<base::events::EventSink*> g_sink{nullptr};

constexpr std::array kEvents = {base::events::event_row<InboxChangedEvent>(),
                                base::events::event_row<LaunchRequestEvent>()};

}  // namespace

void init(base::events::EventSink* sink) { g_sink.store(sink); }

base::events::EventSink* event_sink() { return g_sink.load(); }

std::span<const base::events::EventRow> event_rows() { return kEvents; }

}  // namespace corvane::updates
