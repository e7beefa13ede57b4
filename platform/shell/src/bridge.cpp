// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/bridge.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/platform/shell/config.hpp"
#include "corvane/platform/shell/permissions.hpp"
#include "corvane/platform/shell/services.hpp"

namespace corvane::platform::shell {
namespace {

namespace log = base::log;
constexpr std::string_view kLogTarget = "corvane_shell::bridge";
constexpr std::string_view kCookie = "corvane_token";
// An idle event stream gets a comment line this often, so a listener that went
// away is noticed and its thread freed.
constexpr auto kKeepAlive = std::chrono::seconds(15);

std::string json_string(std::string_view text) { return nlohmann::json(text).dump(); }

bool same_secret(std::string_view given, std::string_view token) {
  return given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

std::string_view cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    std::string_view part = header.substr(0, end);
    while (part.starts_with(' ')) part.remove_prefix(1);
    if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
      return part.substr(name.size() + 1);
    }
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return {};
}

// One open event stream.
struct Listener {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> queue;
  bool closed = false;
};

// One command call waiting for its answer.
struct Pending {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<Answer> answer;
  bool abandoned = false;

  void settle(std::optional<Answer> a) {
    {
      std::lock_guard lock(mutex);
      if (answer || abandoned) return;
      if (a)
        answer = std::move(a);
      else
        abandoned = true;
    }
    cv.notify_all();
  }
};

// Travels with the call's responder: when the call is released without an
// answer, the waiting request learns it instead of waiting forever.
struct AbandonGuard {
  std::shared_ptr<Pending> pending;
  ~AbandonGuard() { pending->settle(std::nullopt); }
};

}  // namespace

struct Bridge::Impl {
  BridgeOptions options;
  httplib::Server server;
  std::string token;
  std::uint16_t port = 0;
  std::thread thread;

  std::mutex mutex;
  std::list<std::shared_ptr<Listener>> listeners;
  std::list<std::shared_ptr<Pending>> pending;
  bool stopping = false;

  bool allowed_host(const httplib::Request& req, std::string& origin_out) const {
    const std::string host = req.get_header_value("Host");
    if (host != fmt::format("127.0.0.1:{}", port) && host != fmt::format("localhost:{}", port)) return false;
    origin_out = "http://" + host;
    return !req.has_header("Origin") || req.get_header_value("Origin") == origin_out;
  }

  bool authorised(const httplib::Request& req) const {
    const std::string auth = req.get_header_value("Authorization");
    if (auth.starts_with("Bearer ") && same_secret(std::string_view(auth).substr(7), token)) return true;
    if (same_secret(cookie_value(req.get_header_value("Cookie"), kCookie), token)) return true;
    // Only the first load of the page carries the token in its address.
    return req.method == "GET" && req.has_param("token") &&
           same_secret(req.get_param_value("token"), token) && !req.path.starts_with("/ipc/") &&
           req.path != "/events";
  }

  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res) const {
    std::string origin;
    if (!allowed_host(req, origin) || !authorised(req)) {
      log::warn(kLogTarget, "Refused {} {}", req.method, req.path);
      res.status = 403;
      res.set_content("Forbidden", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void handle_call(const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    Arguments args;
    if (req.get_header_value("Content-Type").starts_with("application/octet-stream")) {
      args = BytesPayload{req.body};
    } else if (req.body.empty()) {
      args = nlohmann::json(nullptr);
    } else {
      auto parsed = nlohmann::json::parse(req.body, nullptr, false);
      if (parsed.is_discarded()) {
        res.status = 400;
        res.set_content(json_string(fmt::format("the arguments of command {} are not valid JSON", name)),
                        "application/json");
        return;
      }
      args = std::move(parsed);
    }
    if (name.starts_with(kServicePrefix)) {
      // The guard has already refused pages of any other origin.
      std::optional<Answer> answer;
      if (!service_command_allowed(name, kMainWindow, true)) {
        answer = Answer{false, json_string(fmt::format("Command {} not allowed by ACL", name))};
      } else {
        const auto* json = std::get_if<nlohmann::json>(&args);
        answer = answer_service(options.services, name, json ? *json : nlohmann::json());
      }
      if (!answer) answer = Answer{false, json_string(fmt::format("Command {} not found", name))};
      res.status = answer->ok ? 200 : 400;
      res.set_content(answer->json, "application/json");
      return;
    }

    auto waiting = std::make_shared<Pending>();
    {
      std::lock_guard lock(mutex);
      if (stopping) {
        res.status = 503;
        return;
      }
      pending.push_back(waiting);
    }
    auto guard = std::make_shared<AbandonGuard>(waiting);
    auto channel = std::make_shared<AnswerChannel>(
        [guard](Answer answer) { guard->pending->settle(std::move(answer)); });
    CommandCall call{name, std::move(args), std::string(kMainWindow), std::move(channel)};
    guard.reset();

    const bool handled = options.dispatcher && options.dispatcher(std::move(call));
    Answer answer;
    if (!handled) {
      answer = Answer{false, json_string(fmt::format("Command {} not found", name))};
    } else {
      std::unique_lock lock(waiting->mutex);
      waiting->cv.wait(lock, [&] { return waiting->answer || waiting->abandoned; });
      answer = waiting->answer
                   ? *waiting->answer
                   : Answer{false, json_string(fmt::format("Command {} ended without an answer", name))};
    }
    {
      std::lock_guard lock(mutex);
      pending.remove(waiting);
    }
    res.status = answer.ok ? 200 : 400;
    res.set_content(answer.json, "application/json");
  }

  void handle_events(httplib::Response& res) {
    auto listener = std::make_shared<Listener>();
    {
      std::lock_guard lock(mutex);
      if (stopping) {
        res.status = 503;
        return;
      }
      listener->queue.emplace_back(": connected\n\n");
      listeners.push_back(listener);
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [listener](std::size_t, httplib::DataSink& sink) {
          std::unique_lock lock(listener->mutex);
          if (!listener->cv.wait_for(lock, kKeepAlive,
                                     [&] { return listener->closed || !listener->queue.empty(); })) {
            listener->queue.emplace_back(": keep-alive\n\n");
          }
          if (listener->closed) {
            sink.done();
            return true;
          }
          std::deque<std::string> batch;
          batch.swap(listener->queue);
          lock.unlock();
          for (const auto& message : batch) {
            if (!sink.write(message.data(), message.size())) return false;
          }
          return true;
        },
        [this, listener](bool) {
          std::lock_guard lock(mutex);
          listeners.remove(listener);
        });
  }

  void handle_asset(const httplib::Request& req, httplib::Response& res) {
    if (!options.assets) {
      res.status = 404;
      res.set_content("The interface page is not built into this program", "text/plain");
      return;
    }
    // The raw target, so percent escapes are decoded once, by our rules.
    std::string_view target = req.target;
    target = target.substr(0, target.find('?'));
    const bool brotli = req.get_header_value("Accept-Encoding").find("br") != std::string::npos;
    auto served = resolve_asset(*options.assets, target, options.policy, !brotli);
    if (!served) {
      res.status = 404;
      res.set_content("The interface page is not built into this program", "text/plain");
      return;
    }
    if (served->content_security_policy) {
      res.set_header("Content-Security-Policy", *served->content_security_policy);
    }
    if (req.has_param("token") && same_secret(req.get_param_value("token"), token)) {
      res.set_header("Set-Cookie", fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", kCookie, token));
    }
    res.set_header("Vary", "Accept-Encoding");
    const std::string media_type(served->media_type);
    if (brotli) {
      res.set_header("Content-Encoding", "br");
      // A sized provider, because the server would compress a plain body again.
      const auto bytes = served->entry->compressed;
      res.set_content_provider(
          bytes.size(), media_type, [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(reinterpret_cast<const char*>(bytes.data()) + offset, length);
          });
    } else {
      res.set_content(std::move(*served->plain), media_type);
    }
  }

  void emit(std::string_view event, const nlohmann::json& payload) {
    const std::string message = fmt::format("event: {}\ndata: {}\n\n", event, payload.dump());
    std::lock_guard lock(mutex);
    for (const auto& listener : listeners) {
      {
        std::lock_guard inner(listener->mutex);
        listener->queue.push_back(message);
      }
      listener->cv.notify_one();
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      stopping = true;
      for (const auto& listener : listeners) {
        {
          std::lock_guard inner(listener->mutex);
          listener->closed = true;
        }
        listener->cv.notify_all();
      }
      for (const auto& waiting : pending) {
        waiting->settle(Answer{false, json_string("The program is shutting down")});
      }
    }
    server.stop();
    if (thread.joinable()) thread.join();
  }
};

Bridge::Bridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Bridge::~Bridge() { stop(); }

std::expected<std::unique_ptr<Bridge>, std::string> Bridge::start(BridgeOptions options) {
  auto token = make_token();
  if (!token) return std::unexpected(token.error());
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->token = std::move(*token);
  Impl* self = impl.get();
  // The page's own events (through the event service) go to every page, like
  // the back end's.
  impl->options.services.emit = [self](std::string_view event, const nlohmann::json& payload) {
    self->emit(event, payload);
  };

  auto& server = impl->server;
  server.set_pre_routing_handler(
      [self](const httplib::Request& req, httplib::Response& res) { return self->guard(req, res); });
  server.Get("/events",
             [self](const httplib::Request&, httplib::Response& res) { self->handle_events(res); });
  server.Post(R"(/ipc/(.+))",
              [self](const httplib::Request& req, httplib::Response& res) { self->handle_call(req, res); });
  server.Get(".*",
             [self](const httplib::Request& req, httplib::Response& res) { self->handle_asset(req, res); });
  server.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          log::error(kLogTarget, "Request {} {} failed: {}", req.method, req.path, e.what());
        } catch (...) {
          log::error(kLogTarget, "Request {} {} failed", req.method, req.path);
        }
        res.status = 500;
      });

  if (impl->options.port) {
    if (!server.bind_to_port("127.0.0.1", *impl->options.port)) {
      return std::unexpected(fmt::format("cannot listen on 127.0.0.1:{}", *impl->options.port));
    }
    impl->port = *impl->options.port;
  } else {
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return std::unexpected(std::string("cannot listen on 127.0.0.1"));
    impl->port = static_cast<std::uint16_t>(port);
  }
  impl->thread = std::thread([self] { self->server.listen_after_bind(); });
  // The server offers no signal for entering its accept loop, and a stop that
  // comes before it would be lost; the loop starts within microseconds.
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  log::info(kLogTarget, "Bridge listening on 127.0.0.1:{}", impl->port);
  return std::unique_ptr<Bridge>(new Bridge(std::move(impl)));
}

std::uint16_t Bridge::port() const { return impl_->port; }
const std::string& Bridge::token() const { return impl_->token; }
std::string Bridge::address() const {
  return fmt::format("http://127.0.0.1:{}/?token={}", impl_->port, impl_->token);
}
void Bridge::emit(std::string_view event, const nlohmann::json& payload) { impl_->emit(event, payload); }
void Bridge::stop() { impl_->stop(); }

std::expected<std::string, std::string> make_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    return std::unexpected(
        fmt::format("no secure random bytes: {}", ERR_error_string(ERR_get_error(), nullptr)));
  }
  std::string out;
  out.reserve(64);
  for (unsigned char b : bytes) fmt::format_to(std::back_inserter(out), "{:02x}", b);
  return out;
}

}  // namespace corvane::platform::shell
