// SPDX-License-Identifier: MIT
// Every event the program sends to the page, as the libraries that own them
// declare them, and the one sink through which they reach the page.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "corvane/base/events.hpp"

namespace corvane::app {

std::span<const std::span<const base::events::EventRow>> event_tables();

// Sends one named event with its payload, as JSON text, to the interface.
using EventEmitter = std::function<void(std::string_view event, std::string payload_json)>;

// The emitter every event goes out through; until it is set (and after it is
// set to an empty function) events are dropped.
void set_app_event_emitter(EventEmitter emit);
// Sends one event built as a JSON value through the application's emitter;
// dropped while none is set.
void emit_app_event(std::string_view event, const nlohmann::json& payload);

// The libraries' event sink: each payload text goes out through the
// application's emitter unchanged.
std::shared_ptr<base::events::EventSink> app_event_sink();

}  // namespace corvane::app
