// SPDX-License-Identifier: MIT
// The sink the server events go through, as the application handed it over.
#pragma once

#include <memory>
#include <string_view>

#include "corvane/server/events.hpp"

namespace corvane::server {

// None until the application handed one over.
std::shared_ptr<base::events::EventSink> event_sink();

// Sends the event of the server `id`; dropped while there is no sink.
template <class E>
void send_event(std::string_view id, const typename E::payload_type& payload) {
  if (auto sink = event_sink()) base::events::emit<E>(*sink, id, payload);
}

}  // namespace corvane::server
