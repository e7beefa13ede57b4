// SPDX-License-Identifier: MIT
#include "oauth_listener.hpp"

#include <fmt/format.h>

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <functional>

#include "corvane/base/utils.hpp"

namespace corvane::accounts {
namespace {

using asio::ip::tcp;

constexpr std::size_t kReadPiece = 1024;
constexpr std::size_t kMaxRequestBytes = 16384;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  if (!base::is_valid_utf8(out)) return std::string(text);
  return out;
}

std::string http_reply(std::uint16_t status, std::string_view reason, std::string_view body) {
  return fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: "
      "close\r\nCache-Control: no-store\r\n\r\n{}",
      status, reason, body.size(), body);
}

// The request target: the second word of the request line.
std::optional<std::string> request_target(const std::string& raw) {
  const std::string text = base::to_utf8_lossy(raw);
  std::string_view line = std::string_view(text).substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  const auto words = base::split_unicode_whitespace(line);
  if (words.size() < 2) return std::nullopt;
  return std::string(words[1]);
}

}  // namespace

std::map<std::string, std::string> parse_query_string(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view key = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    out[percent_decode(key)] = percent_decode(value);
  }
  return out;
}

std::string oauth_result_page(bool success) {
  const std::string_view title = success ? "Вход выполнен" : "Вход не выполнен";
  const std::string_view heading =
      success ? "Вход через Microsoft выполнен" : "Вход через Microsoft не выполнен";
  const std::string_view colour = success ? "#4ade80" : "#f87171";
  return fmt::format(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{}</title><style>"
      "body{{background:#111318;color:#e5e7eb;font-family:sans-serif;display:flex;align-items:center;"
      "justify-content:center;height:100vh;margin:0}}"
      ".card{{text-align:center;padding:2rem;max-width:28rem}}"
      "h1{{color:{};font-size:1.25rem;margin:0 0 .5rem}}"
      "p{{color:#9ca3af;font-size:.95rem}}"
      "</style></head><body><div class=\"card\"><h1>{}</h1><p>Можно закрыть эту вкладку и вернуться в "
      "Corvane.</p></div></body></html>",
      title, colour, heading);
}

struct OAuthListener::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
};

OAuthListener::OAuthListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OAuthListener::OAuthListener(OAuthListener&&) noexcept = default;
OAuthListener& OAuthListener::operator=(OAuthListener&&) noexcept = default;
OAuthListener::~OAuthListener() = default;

std::expected<OAuthListener, std::string> OAuthListener::open() {
  auto impl = std::make_unique<Impl>();
  asio::error_code ec;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  impl->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) impl->acceptor.local_endpoint(ec);
  if (ec) return std::unexpected(ec.message());
  return OAuthListener(std::move(impl));
}

std::uint16_t OAuthListener::port() const {
  asio::error_code ec;
  return impl_->acceptor.local_endpoint(ec).port();
}

namespace {

// One connection: its request is read, judged and answered, then it is closed.
struct Exchange {
  explicit Exchange(asio::io_context& io) : socket(io) {}
  tcp::socket socket;
  std::string request;
  std::array<char, kReadPiece> piece{};
  std::string reply;
};

}  // namespace

std::expected<std::optional<OAuthCallback>, std::string> OAuthListener::wait_for_oauth_callback(
    std::chrono::milliseconds limit) {
  asio::io_context& io = impl_->io;
  tcp::acceptor& acceptor = impl_->acceptor;
  std::optional<std::expected<std::optional<OAuthCallback>, std::string>> outcome;
  std::shared_ptr<Exchange> current;
  asio::steady_timer timer(io, limit);

  auto finish = [&](std::expected<std::optional<OAuthCallback>, std::string> result) {
    if (outcome) return;
    outcome = std::move(result);
    timer.cancel();
    asio::error_code ignored;
    acceptor.close(ignored);
    if (current) current->socket.close(ignored);
  };

  std::function<void()> accept_next;
  std::function<void()> read_more;

  auto answer = [&] {
    const std::optional<std::string> target = request_target(current->request);
    std::optional<std::map<std::string, std::string>> query;
    if (target && target->starts_with("/callback")) {
      const std::size_t mark = target->find('?');
      query = parse_query_string(mark == std::string::npos ? std::string_view()
                                                           : std::string_view(*target).substr(mark + 1));
      current->reply = http_reply(200, "OK", oauth_result_page(!query->contains("error")));
    } else {
      current->reply = http_reply(404, "Not Found", "");
    }
    asio::async_write(current->socket, asio::buffer(current->reply),
                      [&, query = std::move(query)](const asio::error_code&, std::size_t) {
                        if (outcome) return;
                        // Whether the browser got the page does not change the outcome.
                        asio::error_code ignored;
                        current->socket.shutdown(tcp::socket::shutdown_send, ignored);
                        current->socket.close(ignored);
                        if (!query) return accept_next();
                        auto take = [&](const char* key) -> std::optional<std::string> {
                          auto it = query->find(key);
                          if (it == query->end()) return std::nullopt;
                          return it->second;
                        };
                        finish(std::optional<OAuthCallback>(OAuthCallback{
                            take("code"), take("state"), take("error"), take("error_description")}));
                      });
  };

  read_more = [&] {
    current->socket.async_read_some(
        asio::buffer(current->piece), [&](const asio::error_code& ec, std::size_t n) {
          if (outcome) return;
          current->request.append(current->piece.data(), n);
          // A read failure is not reported: what arrived is judged.
          if (ec || n == 0 || current->request.find("\r\n\r\n") != std::string::npos ||
              current->request.size() >= kMaxRequestBytes) {
            return answer();
          }
          read_more();
        });
  };

  accept_next = [&] {
    current = std::make_shared<Exchange>(io);
    acceptor.async_accept(current->socket, [&](const asio::error_code& ec) {
      if (outcome) return;
      if (ec) return finish(std::unexpected(ec.message()));
      read_more();
    });
  };

  timer.async_wait([&](const asio::error_code& ec) {
    if (!ec) finish(std::optional<OAuthCallback>());
  });
  accept_next();
  io.run();
  io.restart();
  asio::error_code ignored;
  acceptor.close(ignored);
  return std::move(*outcome);
}

}  // namespace corvane::accounts
