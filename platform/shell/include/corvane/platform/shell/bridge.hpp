// SPDX-License-Identifier: MIT
// The loopback bridge between the interface page and the back end: it serves
// the embedded page, takes command calls as "POST /ipc/<command>" and streams
// events as Server-Sent Events on "GET /events". Every request must carry the
// per-run token and name this bridge as its Host (and Origin, when it sends
// one); anything else is refused with 403 before it reaches the application.
#pragma once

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

struct BridgeOptions {
  std::optional<std::uint16_t> port;  // a free port when empty
  Dispatcher dispatcher;
  const AssetTable* assets = nullptr;
  std::string policy;    // the page's content-security policy before hash sources
  ServiceHost services;  // the shell's own services the page may call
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

  // Sends one event to every open event stream.
  void emit(std::string_view event, const nlohmann::json& payload);

  // Ends the event streams, answers calls still waiting and stops the server.
  void stop();

 private:
  struct Impl;
  explicit Bridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// 64 lowercase hex digits from the system's secure random source.
std::expected<std::string, std::string> make_token();

}  // namespace corvane::platform::shell
