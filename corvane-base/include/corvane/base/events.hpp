// SPDX-License-Identifier: MIT
// Events to the page: every event is declared once with its name and its
// payload type, and sent through the one sink the application hands down.
//
//   using DownloadProgressEvent = Event<"download-progress", DownloadProgress>;
//   emit<DownloadProgressEvent>(sink, progress);
//
// Events whose name ends in a key ("server-log:<instance id>") are declared
// with the name's fixed part:
//
//   using ServerLogEvent = KeyedEvent<"server-log:", ServerLogLine>;
//   emit<ServerLogEvent>(sink, instance_id, line);
//
// The payload is written once, by the record codec, as compact JSON text.
#pragma once

#include <string>
#include <string_view>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/codec/typescript.hpp"
#include "corvane/base/fixed_string.hpp"

namespace corvane::base::events {

// Where events go. Sending never waits for the page; an event the page can't
// take is lost, and the work that sent it goes on.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void send(std::string_view name, std::string payload_json) = 0;
};

template <FixedString Name, class Payload>
struct Event {
  using payload_type = Payload;
  static constexpr std::string_view name() { return Name.view(); }
  static constexpr bool keyed = false;
};

template <FixedString Prefix, class Payload>
struct KeyedEvent {
  using payload_type = Payload;
  static constexpr std::string_view name() { return Prefix.view(); }
  static constexpr bool keyed = true;
};

// Logs a payload the writer refused (a path that is no UTF-8); nothing is sent then.
void report_unwritable(std::string_view name, const std::string& error);

template <class E>
void emit(EventSink& sink, const typename E::payload_type& payload) {
  static_assert(!E::keyed, "this event's name needs its key");
  auto text = codec::try_to_json(payload);
  if (!text) return report_unwritable(E::name(), text.error());
  sink.send(E::name(), std::move(*text));
}

template <class E>
void emit(EventSink& sink, std::string_view key, const typename E::payload_type& payload) {
  static_assert(E::keyed, "this event's name has no key");
  auto text = codec::try_to_json(payload);
  if (!text) return report_unwritable(E::name(), text.error());
  std::string name(E::name());
  name += key;
  sink.send(name, std::move(*text));
}

// An event as the page's type generator sees it.
struct EventRow {
  std::string_view name;
  bool keyed;
  std::string (*payload)(codec::TsSchema&);
};

template <class E>
constexpr EventRow event_row() {
  return EventRow{E::name(), E::keyed, [](codec::TsSchema& schema) {
                    return schema.type_of<typename E::payload_type>(codec::Direction::Written);
                  }};
}

// A sink that drops everything: for work that runs without the page.
class NullSink final : public EventSink {
 public:
  void send(std::string_view, std::string) override {}
};

}  // namespace corvane::base::events
