// SPDX-License-Identifier: MIT
#include "handle/events.hpp"

#include <array>
#include <mutex>

#include "corvane/download/events.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/server/events.hpp"
#include "corvane/telemetry/events.hpp"
#include "corvane/updates/events.hpp"

namespace corvane::app {
namespace {

std::mutex g_emitter_mutex;
std::shared_ptr<const EventEmitter> g_emitter;

std::shared_ptr<const EventEmitter> current_emitter() {
  std::lock_guard lock(g_emitter_mutex);
  return g_emitter;
}

// Payload texts go to the page as the libraries wrote them: no value tree in
// between, so every event is written once.
class AppEventSink final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    if (auto emit = current_emitter(); emit && *emit) (*emit)(name, std::move(payload_json));
  }
};

}  // namespace

std::span<const std::span<const base::events::EventRow>> event_tables() {
  static const std::array tables = {download::event_rows(), instances::event_rows(), server::event_rows(),
                                    telemetry::event_rows(), updates::event_rows()};
  return tables;
}

void set_app_event_emitter(EventEmitter emit) {
  auto shared = emit ? std::make_shared<const EventEmitter>(std::move(emit)) : nullptr;
  std::lock_guard lock(g_emitter_mutex);
  g_emitter = std::move(shared);
}

void emit_app_event(std::string_view event, const nlohmann::json& payload) {
  // A text that is not UTF-8 is written with replacement characters rather
  // than lost.
  app_event_sink()->send(event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::shared_ptr<base::events::EventSink> app_event_sink() {
  static const auto sink = std::make_shared<AppEventSink>();
  return sink;
}

}  // namespace corvane::app
