// SPDX-License-Identifier: MIT
#include "lib/events.hpp"

#include <array>
#include <mutex>

#include "corvane/base/log.hpp"
#include "corvane/download/events.hpp"
#include "corvane/instances/events.hpp"

namespace corvane::app {
namespace {

constexpr std::string_view kEventsLogTarget = "corvane_lib::events";

std::mutex g_emitter_mutex;
EventEmitter g_emitter;

void send(const EventEmitter& emit, std::string_view event, const nlohmann::json& payload) {
  if (!emit) return;
  try {
    emit(event, payload);
  } catch (const std::exception& e) {
    base::log::debug(kEventsLogTarget, "Event {} was not sent: {}", event, e.what());
  }
}

// The application's emitter (and the bridge behind it) takes a JSON value; the
// libraries' payload texts are read back into one.
class AppEventSink final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    auto payload = nlohmann::json::parse(payload_json, nullptr, false);
    if (!payload.is_discarded()) emit_app_event(name, payload);
  }
};

}  // namespace

std::span<const std::span<const base::events::EventRow>> event_tables() {
  static const std::array<std::span<const base::events::EventRow>, 2> tables = {download::event_rows(),
                                                                                instances::event_rows()};
  return tables;
}

void set_app_event_emitter(EventEmitter emit) {
  std::lock_guard lock(g_emitter_mutex);
  g_emitter = std::move(emit);
}

void emit_app_event(std::string_view event, const nlohmann::json& payload) {
  EventEmitter emit;
  {
    std::lock_guard lock(g_emitter_mutex);
    emit = g_emitter;
  }
  send(emit, event, payload);
}

std::shared_ptr<base::events::EventSink> app_event_sink() {
  static const auto sink = std::make_shared<AppEventSink>();
  return sink;
}

}  // namespace corvane::app
