// SPDX-License-Identifier: MIT
// The loopback bridge between the interface page and the back end: it serves
// the embedded page, takes command calls as "POST /ipc/<command>" and streams
// events as Server-Sent Events on "GET /events". Every request must carry the
// per-run token and name this bridge as its Host (and Origin, when it sends
// one); anything else is refused with 403 as soon as its head is in, before it
// reaches the application or any of its body is read.
//
// All connections are served by one event loop on a thread the bridge owns; a
// connection or an event stream costs memory, never a thread. Calls run on the
// runtime's pools and their answers are written back by the loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/command/call.hpp"
#include "corvane/platform/shell/assets.hpp"
#include "corvane/platform/shell/services.hpp"

namespace corvane::platform::shell {

// How long and how much the bridge waits for and keeps per connection.
struct BridgeLimits {
  // From a connection's accept (or the first byte of a later request on a kept
  // connection) to the blank line that ends the request head; bytes that
  // trickle in do not extend it.
  std::chrono::milliseconds header_deadline{3000};
  // A kept connection with no request under way is closed after this.
  std::chrono::milliseconds keep_alive_idle{5000};
  // An upload with no new bytes for this long is dropped.
  std::chrono::milliseconds body_idle{15000};
  // A response the client does not take within this is dropped.
  std::chrono::milliseconds write_deadline{30000};
  std::size_t max_head_bytes = 64 * 1024;
  // Larger bodies are refused with 413 before any of their bytes is read.
  std::size_t max_body_bytes = 64 * 1024 * 1024;
  // An event stream further behind than this (bytes written to it that its
  // reader has not taken) is closed; the page opens a new one.
  std::size_t stream_backlog_bytes = 4 * 1024 * 1024;
  // Connections that have not yet shown an authorised request head; when one
  // more arrives, the oldest of them is closed.
  std::size_t max_unauthorised = 512;
  // An idle event stream gets a comment line after about this long.
  std::chrono::milliseconds stream_keep_alive{15000};
};

struct BridgeOptions {
  std::optional<std::uint16_t> port;  // a free port when empty
  Dispatcher dispatcher;
  const AssetTable* assets = nullptr;
  std::string policy;    // the page's content-security policy before hash sources
  ServiceHost services;  // the shell's own services the page may call
  BridgeLimits limits{};
};

class Bridge {
 public:
  // Binds 127.0.0.1 and starts accepting; the error text says why it could not.
  static std::expected<std::unique_ptr<Bridge>, std::string> start(BridgeOptions options);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  std::uint16_t port() const;
  const std::string& token() const;
  // "http://127.0.0.1:<port>/?token=<token>", the address the page is opened at.
  std::string address() const;

  // Sends one event, its payload given as JSON text, to every open event
  // stream. Any thread may call it at any rate: it only queues the event, and
  // the loop writes the events that arrived together in one write per stream.
  void emit(std::string_view event, std::string payload_json);
  // JSON text in the other string forms; without these a literal would be
  // ambiguous and a string_view would silently become a JSON string value.
  void emit(std::string_view event, std::string_view payload_json) { emit(event, std::string(payload_json)); }
  void emit(std::string_view event, const char* payload_json) { emit(event, std::string(payload_json)); }
  // A payload held as a value tree. Without this overload the JSON library's
  // implicit conversion would take such a value for text (and throw).
  void emit(std::string_view event, const nlohmann::json& payload) { emit(event, payload.dump()); }

  // Closes every connection and event stream, answers calls still waiting
  // with "The program is shutting down", and waits for calls that are inside
  // the dispatcher or a service to leave it. Idempotent.
  void stop();

 private:
  struct Impl;
  explicit Bridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// 64 lowercase hex digits from the system's secure random source.
std::expected<std::string, std::string> make_token();

}  // namespace corvane::platform::shell
