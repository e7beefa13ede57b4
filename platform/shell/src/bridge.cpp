// SPDX-License-Identifier: MIT
// The bridge's event loop. One Asio io_context, run by one thread the bridge
// owns, accepts every connection, reads request heads and bodies as their
// bytes arrive, answers page files and writes event streams. A silent or slow
// client therefore holds a little memory and a file descriptor, never a
// thread, and the loop never waits on the application: command calls, the
// shell's services and the unpacking of page files run on the runtime's pools
// and come back to the loop as posted answers.
//
// Everything below that touches a connection runs on the loop thread; only
// `emit`, `stop` and the posted answers come from elsewhere.
#include "corvane/platform/shell/bridge.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <list>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/platform/shell/config.hpp"
#include "corvane/platform/shell/permissions.hpp"
#include "corvane/platform/shell/services.hpp"
#include "http_reader.hpp"

namespace corvane::platform::shell {
namespace {

namespace log = base::log;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr std::string_view kLogTarget = "corvane_shell::bridge";
constexpr std::string_view kCookie = "corvane_token";
constexpr std::string_view kNotBuilt = "The interface page is not built into this program";
constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kStreamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
    "Transfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n";
constexpr std::string_view kStreamEnd = "0\r\n\r\n";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Events that arrive within this of the last write to the streams wait for
// the next one, so a busy install makes a few hundred writes a second per
// stream however many events it sends; a lone event goes out at once.
constexpr Ms kEventFlushInterval{5};
// Event bytes the loop may leave untaken (it takes them every few
// milliseconds; only a loop that cannot keep up reaches this).
constexpr std::size_t kMaxPendingEvents = 16 * 1024 * 1024;
// Stream writes started in one turn of the loop before other work gets its turn.
constexpr std::size_t kStreamWritesPerTurn = 8;
// Bytes read from one connection per readiness before the others get a turn.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kReadRounds = 16;
// A connection answered with "close" keeps reading (and dropping) what its
// client still sends for this long, so the answer is not lost to a reset.
constexpr Ms kLinger{1000};
// What `stop` grants streams and answers already under way before it closes them.
constexpr Ms kStopGrace{200};
// After this `stop` ends the loop whatever is still open.
constexpr Ms kStopLimit{800};
// How long the accept loop rests when the process is out of descriptors and
// no waiting connection can be let go.
constexpr Ms kAcceptRetry{100};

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

// The protocol puts an event's name and its payload on one line each.
void one_line(std::string& text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
}

// Bytes to write and whatever keeps them alive.
struct Piece {
  std::shared_ptr<const void> owner;  // none for text that lives as long as the program
  asio::const_buffer bytes;
  bool chunk = false;  // event-stream data, framed as chunks when written
};

Piece owned(std::string text) {
  auto held = std::make_shared<const std::string>(std::move(text));
  const asio::const_buffer bytes = asio::buffer(*held);
  return {std::move(held), bytes, false};
}
Piece fixed(std::string_view text, bool chunk = false) {
  return {nullptr, asio::buffer(text.data(), text.size()), chunk};
}

// What a request is answered with.
struct Reply {
  int status = 200;
  std::string content_type{};  // none for an empty body
  std::vector<std::pair<std::string_view, std::string>> headers{};
  std::string body{};
  std::span<const unsigned char> fixed_body{};  // instead of `body`: bytes embedded in the program
  bool head_only = false;                       // a HEAD request: the fields, not the body
  bool close = false;
};

Reply json_reply(const Answer& answer) {
  return {answer.ok ? 200 : 400, "application/json", {}, answer.json};
}
Reply text_reply(int status, std::string_view text) { return {status, "text/plain", {}, std::string(text)}; }

enum class Phase : std::uint8_t {
  head,       // waiting for (the rest of) a request head
  body,       // reading an authorised request's body
  waiting,    // a call or a page file is being prepared off the loop
  writing,    // a response is being written
  idle,       // kept open between requests
  stream,     // an event stream
  lingering,  // answered with "close"; dropping what the client still sends
  closed,
};

struct Conn : std::enable_shared_from_this<Conn> {
  Conn(tcp::socket s, std::size_t max_head)
      : socket(std::move(s)), timer(socket.get_executor()), scanner(max_head) {}

  tcp::socket socket;
  asio::steady_timer timer;
  Phase phase = Phase::head;
  // The timer fires at `timer_at` and re-arms itself while `deadline` is
  // later, so moving the deadline on costs nothing.
  Clock::time_point deadline = Clock::time_point::max();
  Clock::time_point timer_at = Clock::time_point::max();
  std::uint64_t timer_gen = 0;
  bool read_armed = false;
  bool peer_done = false;  // the client ended its side

  // Input: bytes from `in_pos` on are not yet consumed.
  std::string in;
  std::size_t in_pos = 0;
  http::HeadScanner scanner;
  http::RequestHead head;
  http::BodyFraming framing;
  http::ChunkedDecoder chunked;
  std::string body;
  bool keep_alive = true;

  bool waiting_call = false;  // what `waiting` waits for: a call (true) or a page file
  std::uint64_t serial = 0;   // names the request an answer from off the loop belongs to

  // Output: `queued` waits for the write in flight to finish.
  std::vector<Piece> queued;
  std::vector<Piece> in_flight;
  std::vector<asio::const_buffer> gather;
  std::vector<std::array<char, 20>> frames;  // chunk-size lines of the write in flight
  std::size_t queued_bytes = 0;
  std::size_t in_flight_bytes = 0;
  bool write_armed = false;
  bool close_after_write = false;
  Clock::time_point last_write{};

  // Places in the loop's lists.
  std::list<std::shared_ptr<Conn>>::iterator self_it;
  std::list<Conn*>::iterator unauthorised_it;
  std::list<Conn*>::iterator stream_it;
  bool in_unauthorised = false;
  bool in_streams = false;
};
using ConnPtr = std::shared_ptr<Conn>;

}  // namespace

// The loop and everything it owns. Jobs on the pools and posted answers hold
// it by shared or weak pointer, so it may outlive the `Bridge` by the time
// such a job takes to end; it never outlives nor runs without its loop thread
// being joined first.
struct BridgeCore : std::enable_shared_from_this<BridgeCore> {
  // Declared first, destroyed last: the sockets and timers below belong to it.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_retry{io};
  asio::steady_timer flush_timer{io};
  asio::steady_timer keep_alive_timer{io};
  asio::steady_timer stop_timer{io};

  BridgeOptions options;
  BridgeLimits limits;
  std::string token;
  std::uint16_t port = 0;
  std::string host_ip;    // "127.0.0.1:<port>"
  std::string host_name;  // "localhost:<port>"

  // Loop thread only.
  std::list<ConnPtr> conns;
  std::list<Conn*> unauthorised;  // oldest first
  std::list<Conn*> streams;
  std::uint64_t next_serial = 0;
  bool shutting_down = false;
  bool out_of_descriptors = false;
  Clock::time_point last_flush{};
  std::array<char, kReadChunk> scratch{};

  // Shared with `emit`.
  std::atomic<std::size_t> stream_count{0};
  std::atomic<bool> stopping{false};
  std::mutex events_mutex;
  std::string batch;  // formatted events not yet handed to the streams
  bool flush_pending = false;
  bool batch_overrun = false;

  // Calls and file jobs inside the application: `stop` waits for them to
  // leave, and none enters after it began.
  std::mutex gate_mutex;
  std::condition_variable gate_cv;
  std::size_t gate_active = 0;
  bool gate_closed = false;

  BridgeCore(BridgeOptions o, std::string t)
      : options(std::move(o)), limits(options.limits), token(std::move(t)) {}

  bool enter_gate() {
    std::lock_guard lock(gate_mutex);
    if (gate_closed) return false;
    ++gate_active;
    return true;
  }
  void leave_gate() {
    std::lock_guard lock(gate_mutex);
    if (--gate_active == 0) gate_cv.notify_all();
  }

  // ---- events (any thread) ----

  void emit(std::string_view event, std::string payload) {
    if (stream_count.load(std::memory_order_acquire) == 0 || stopping.load(std::memory_order_relaxed)) return;
    std::string name;
    if (event.find_first_of("\r\n") != std::string_view::npos) {
      name = event;
      one_line(name);
      event = name;
    }
    if (payload.find_first_of("\r\n") != std::string::npos) one_line(payload);
    bool schedule = false;
    {
      std::lock_guard lock(events_mutex);
      // The loop is not taking the events as fast as they come: every stream
      // is behind, and is closed at the next flush.
      if (batch.size() > kMaxPendingEvents) {
        batch_overrun = true;
        batch.clear();
      }
      batch.append("event: ").append(event).append("\ndata: ").append(payload).append("\n\n");
      schedule = !std::exchange(flush_pending, true);
    }
    if (schedule) asio::post(io, [this] { schedule_flush(); });
  }

  // ---- the loop ----

  void schedule_flush() {
    const auto due = last_flush + kEventFlushInterval;
    if (Clock::now() >= due) return flush_events();
    flush_timer.expires_at(due);
    flush_timer.async_wait([this](const asio::error_code& ec) {
      if (!ec) flush_events();
    });
  }

  void flush_events() {
    std::string burst;
    bool overrun = false;
    {
      std::lock_guard lock(events_mutex);
      burst.swap(batch);
      overrun = std::exchange(batch_overrun, false);
      flush_pending = false;
    }
    last_flush = Clock::now();
    if (shutting_down) return;
    std::vector<ConnPtr> behind;
    if (overrun) {
      for (Conn* s : streams) behind.push_back(s->shared_from_this());
    } else if (!burst.empty()) {
      // One buffer for all streams; each writes it as one chunk.
      auto shared = std::make_shared<const std::string>(std::move(burst));
      const asio::const_buffer bytes = asio::buffer(*shared);
      auto writers = std::make_shared<std::vector<ConnPtr>>();
      writers->reserve(streams.size());
      for (Conn* s : streams) {
        if (s->queued_bytes + s->in_flight_bytes + bytes.size() > limits.stream_backlog_bytes) {
          behind.push_back(s->shared_from_this());
          continue;
        }
        queue(*s, {shared, bytes, true});
        writers->push_back(s->shared_from_this());
      }
      start_stream_writes(std::move(writers), 0);
    }
    for (const auto& s : behind) {
      log::warn(kLogTarget, "Closed an event stream that fell {} bytes behind",
                s->queued_bytes + s->in_flight_bytes);
      close(*s);
    }
  }

  // Starts the streams' writes a few at a time: each write is a system call
  // that also runs the loopback receiver's side, and a call that arrives
  // meanwhile should wait for a few of them, not for fifty.
  void start_stream_writes(std::shared_ptr<std::vector<ConnPtr>> writers, std::size_t from) {
    const std::size_t end = std::min(writers->size(), from + kStreamWritesPerTurn);
    for (std::size_t i = from; i < end; ++i) start_write((*writers)[i]);
    if (end < writers->size())
      asio::post(io, [this, writers = std::move(writers), end]() mutable {
        start_stream_writes(std::move(writers), end);
      });
  }

  void tick_keep_alive() {
    keep_alive_timer.expires_after(std::max(limits.stream_keep_alive / 3, Ms(1)));
    keep_alive_timer.async_wait([this](const asio::error_code& ec) {
      if (ec || shutting_down) return;
      const auto now = Clock::now();
      for (Conn* s : streams) {
        if (!s->write_armed && s->queued.empty() && now - s->last_write >= limits.stream_keep_alive) {
          queue(*s, fixed(": keep-alive\n\n", true));
          start_write(s->shared_from_this());
        }
      }
      tick_keep_alive();
    });
  }

  void accept() {
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || shutting_down) return;
      if (ec) {
        if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
            ec == asio::error::no_memory || ec.value() == ENFILE) {
          // Letting the oldest waiting stranger go frees a descriptor for the
          // next connection, which may be the page's.
          if (!unauthorised.empty()) {
            close(*unauthorised.front());
            return accept();
          }
          if (!std::exchange(out_of_descriptors, true))
            log::warn(kLogTarget, "Cannot accept connections: {}", ec.message());
          accept_retry.expires_after(kAcceptRetry);
          accept_retry.async_wait([this](const asio::error_code& e) {
            if (!e) accept();
          });
          return;
        }
        return accept();
      }
      out_of_descriptors = false;
      on_accepted(std::move(socket));
      accept();
    });
  }

  void on_accepted(tcp::socket socket) {
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    socket.non_blocking(true, ignored);
    auto c = std::make_shared<Conn>(std::move(socket), limits.max_head_bytes);
    conns.push_front(c);
    c->self_it = conns.begin();
    unauthorised.push_back(c.get());
    c->unauthorised_it = std::prev(unauthorised.end());
    c->in_unauthorised = true;
    if (unauthorised.size() > limits.max_unauthorised) close(*unauthorised.front());
    set_deadline(c, Clock::now() + limits.header_deadline);
    arm_read(c);
  }

  // ---- deadlines ----

  void set_deadline(const ConnPtr& c, Clock::time_point when) {
    c->deadline = when;
    arm_timer(c);
  }

  void arm_timer(const ConnPtr& c) {
    if (c->deadline == Clock::time_point::max() || c->timer_at <= c->deadline) return;
    c->timer_at = c->deadline;
    const std::uint64_t gen = ++c->timer_gen;
    c->timer.expires_at(c->deadline);
    c->timer.async_wait([this, c, gen](const asio::error_code& ec) {
      if (gen != c->timer_gen) return;  // re-armed since
      c->timer_at = Clock::time_point::max();
      if (ec || c->phase == Phase::closed) return;
      if (Clock::now() < c->deadline) return arm_timer(c);
      on_deadline(c);
    });
  }

  void on_deadline(const ConnPtr& c) {
    if (c->phase == Phase::head) {
      log::debug(kLogTarget, "Closed a connection whose request head did not arrive in time");
    } else if (c->phase == Phase::body) {
      log::warn(kLogTarget, "Closed a connection whose request body stalled");
    }
    close(*c);
  }

  // ---- reading ----

  void arm_read(const ConnPtr& c) {
    if (c->read_armed || c->peer_done || c->phase == Phase::closed) return;
    c->read_armed = true;
    c->socket.async_wait(tcp::socket::wait_read, [this, c](const asio::error_code& ec) {
      c->read_armed = false;
      if (ec || c->phase == Phase::closed) return;
      on_readable(c);
    });
  }

  // How many more unconsumed bytes the connection may hold in its phase.
  std::size_t room(const Conn& c) const {
    const std::size_t held = c.in.size() - c.in_pos;
    switch (c.phase) {
      case Phase::head:
      case Phase::idle:
        // One byte past the limit, so the scanner sees that it was passed.
        return held > limits.max_head_bytes ? 0 : limits.max_head_bytes + 1 - held;
      case Phase::body: return held >= 4 * kReadChunk ? 0 : 4 * kReadChunk - held;
      case Phase::waiting:
      case Phase::writing:
        // A request sent before the answer came waits its turn, within the head limit.
        return held >= limits.max_head_bytes ? 0 : limits.max_head_bytes - held;
      case Phase::stream:
      case Phase::lingering: return kReadChunk;  // read and dropped
      case Phase::closed: return 0;
    }
    return 0;
  }

  void on_readable(const ConnPtr& c) {
    for (int round = 0; round < kReadRounds; ++round) {
      const std::size_t want = std::min(room(*c), scratch.size());
      // Holding all this phase allows: reading resumes when it moves on.
      if (want == 0) return;
      asio::error_code ec;
      const std::size_t n = c->socket.read_some(asio::buffer(scratch.data(), want), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) break;
      if (ec) return peer_gone(c, ec);
      if (c->phase == Phase::stream || c->phase == Phase::lingering) continue;
      if (c->in_pos == c->in.size()) {
        c->in.clear();
        c->in_pos = 0;
      } else if (c->in_pos > kReadChunk) {
        c->in.erase(0, c->in_pos);
        c->in_pos = 0;
      }
      c->in.append(scratch.data(), n);
      if (c->phase == Phase::body) c->deadline = Clock::now() + limits.body_idle;
      advance(c);
      if (c->phase == Phase::closed) return;
    }
    arm_read(c);
  }

  void peer_gone(const ConnPtr& c, const asio::error_code& ec) {
    // A client that ends its side after a request may still read the answer
    // being written; any other end, or one during a call, is a client gone.
    if (ec == asio::error::eof && c->phase == Phase::writing) {
      c->peer_done = true;
      c->close_after_write = true;
      return;
    }
    close(*c);
  }

  // Moves the connection on with what it has buffered.
  void advance(const ConnPtr& c) {
    while (true) {
      switch (c->phase) {
        case Phase::idle:
          if (c->in_pos == c->in.size()) return;
          // The first byte of the next request: its head deadline starts now.
          c->phase = Phase::head;
          set_deadline(c, Clock::now() + limits.header_deadline);
          continue;
        case Phase::head: {
          const std::string_view buffered = std::string_view(c->in).substr(c->in_pos);
          const auto state = c->scanner.scan(buffered);
          if (state == http::HeadScanner::State::incomplete) return;
          if (state == http::HeadScanner::State::too_large) return refuse(c, 431);
          auto head = http::parse_head(
              buffered.substr(c->scanner.head_begin(), c->scanner.head_end() - c->scanner.head_begin()));
          c->in_pos += c->scanner.head_end();
          c->scanner.reset();
          if (!head) return refuse(c, head.error());
          on_head(c, std::move(*head));
          continue;
        }
        case Phase::body: {
          if (c->framing.kind == http::BodyFraming::Kind::length) {
            const std::size_t missing = c->framing.length - c->body.size();
            const std::size_t take = std::min(missing, c->in.size() - c->in_pos);
            c->body.append(c->in, c->in_pos, take);
            c->in_pos += take;
            if (c->body.size() < c->framing.length) return;
          } else {
            const auto state = c->chunked.feed(c->in, c->in_pos, c->body, limits.max_body_bytes);
            if (state == http::ChunkedDecoder::State::more) return;
            if (state == http::ChunkedDecoder::State::bad) return refuse(c, 400);
            if (state == http::ChunkedDecoder::State::too_large) return refuse(c, 413);
          }
          route(c);
          continue;
        }
        default: return;  // input waits until the answer is written
      }
    }
  }

  // ---- requests ----

  bool from_this_bridge(const http::RequestHead& head) const {
    const std::string_view host = head.value("Host");
    if (host != host_ip && host != host_name) return false;
    if (!head.has("Origin")) return true;
    const std::string_view origin = head.value("Origin");
    return origin.starts_with("http://") && origin.substr(7) == host;
  }

  bool authorised(const http::RequestHead& head, std::string_view path) const {
    const std::string_view auth = head.value("Authorization");
    if (auth.starts_with("Bearer ") && same_secret(auth.substr(7), token)) return true;
    if (same_secret(cookie_value(head.value("Cookie"), kCookie), token)) return true;
    // Only the first load of the page carries the token in its address.
    if (head.method != "GET" || path.starts_with("/ipc/") || path == "/events") return false;
    const auto given = http::query_value(head.query(), "token");
    return given && same_secret(*given, token);
  }

  void on_head(const ConnPtr& c, http::RequestHead head) {
    const std::string path = http::percent_decode(head.raw_path(), false);
    if (!from_this_bridge(head) || !authorised(head, path)) {
      log::warn(kLogTarget, "Refused {} {}", head.method, path);
      return refuse(c, 403, "Forbidden");
    }
    if (c->in_unauthorised) {
      unauthorised.erase(c->unauthorised_it);
      c->in_unauthorised = false;
    }
    c->keep_alive = head.keep_alive();
    const auto framing = http::body_framing(head);
    if (!framing) return refuse(c, framing.error());
    if (framing->kind == http::BodyFraming::Kind::length && framing->length > limits.max_body_bytes) {
      log::warn(kLogTarget, "Refused a body of {} bytes for {} {}", framing->length, head.method, path);
      return refuse(c, 413);
    }
    c->framing = *framing;
    c->chunked = {};
    c->body.clear();
    const bool expects_continue = head.minor_version == 1 && head.value("Expect") == "100-continue";
    c->head = std::move(head);
    if (framing->kind == http::BodyFraming::Kind::none) return route(c);
    if (expects_continue) {
      queue(*c, fixed(kContinue));
      start_write(c);
    }
    if (framing->kind == http::BodyFraming::Kind::length)
      c->body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(framing->length, 1 << 20)));
    c->phase = Phase::body;
    set_deadline(c, Clock::now() + limits.body_idle);
  }

  void route(const ConnPtr& c) {
    const auto& head = c->head;
    const std::string path = http::percent_decode(head.raw_path(), false);
    const bool get = head.method == "GET";
    const bool head_only = head.method == "HEAD";
    if ((get || head_only) && path == "/events") {
      if (head_only) {
        return respond(c, {200, "text/event-stream", {{"Cache-Control", "no-cache"}}, {}, {}, true});
      }
      return open_stream(c);
    }
    if (head.method == "POST" && path.size() > 5 && path.starts_with("/ipc/"))
      return start_call(c, path.substr(5));
    if (get || head_only) return serve_asset(c, head_only);
    respond(c, {404});
  }

  void open_stream(const ConnPtr& c) {
    c->phase = Phase::stream;
    c->keep_alive = false;
    c->deadline = Clock::time_point::max();
    c->body.clear();
    c->last_write = Clock::now();
    streams.push_back(c.get());
    c->stream_it = std::prev(streams.end());
    c->in_streams = true;
    stream_count.fetch_add(1, std::memory_order_release);
    queue(*c, fixed(kStreamHead));
    queue(*c, fixed(": connected\n\n", true));
    start_write(c);
  }

  // Hands the call to the application on a pool thread; its answer comes back
  // through the ticket.
  void start_call(const ConnPtr& c, std::string name) {
    c->phase = Phase::waiting;
    c->waiting_call = true;
    c->serial = ++next_serial;
    c->deadline = Clock::time_point::max();
    struct Job {
      std::shared_ptr<BridgeCore> core;
      std::weak_ptr<Conn> conn;
      std::uint64_t serial;
      std::string name;
      std::string content_type;
      std::string body;
    };
    auto job = std::make_shared<Job>(Job{shared_from_this(), c, c->serial, std::move(name),
                                         std::string(c->head.value("Content-Type")), std::move(c->body)});
    // The shell's own services may wait on the user (dialogs) or on files.
    auto& pool = job->name.starts_with(kServicePrefix) ? base::rt::blocking_pool() : base::rt::workers();
    pool.post([job] {
      job->core->run_call(job->conn, job->serial, std::move(job->name), job->content_type,
                          std::move(job->body));
    });
  }

  void serve_asset(const ConnPtr& c, bool head_only) {
    if (!options.assets) return respond(c, text_reply(404, kNotBuilt));
    const auto& head = c->head;
    // The raw target, so percent escapes are decoded once, by the asset rules.
    const std::string target(head.raw_path());
    const bool brotli = head.value("Accept-Encoding").find("br") != std::string_view::npos;
    const auto given = http::query_value(head.query(), "token");
    const bool set_cookie = given && same_secret(*given, token);
    if (brotli)
      return respond(c, asset_reply(resolve_asset(*options.assets, target, options.policy, false), true,
                                    set_cookie, head_only));
    // Unpacking a file is work for the blocking pool, not for the loop.
    c->phase = Phase::waiting;
    c->waiting_call = false;
    c->serial = ++next_serial;
    c->deadline = Clock::time_point::max();
    base::rt::blocking_pool().post([core = shared_from_this(), conn = std::weak_ptr<Conn>(c),
                                    serial = c->serial, target, set_cookie, head_only] {
      if (!core->enter_gate()) return;
      Reply reply;
      try {
        reply = core->asset_reply(resolve_asset(*core->options.assets, target, core->options.policy, true),
                                  false, set_cookie, head_only);
      } catch (const std::exception& e) {
        log::error(kLogTarget, "Page file {} failed: {}", target, e.what());
        reply = {500};
      }
      core->leave_gate();
      core->post_reply(conn, serial, std::move(reply));
    });
  }

  Reply asset_reply(std::optional<ServedAsset> served, bool brotli, bool set_cookie, bool head_only) const {
    if (!served) return text_reply(404, kNotBuilt);
    Reply reply{200, std::string(served->media_type)};
    if (served->content_security_policy)
      reply.headers.emplace_back("Content-Security-Policy", std::move(*served->content_security_policy));
    if (set_cookie)
      reply.headers.emplace_back("Set-Cookie",
                                 fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", kCookie, token));
    reply.headers.emplace_back("Vary", "Accept-Encoding");
    if (brotli) {
      reply.headers.emplace_back("Content-Encoding", "br");
      reply.fixed_body = served->entry->compressed;
    } else {
      reply.body = std::move(*served->plain);
    }
    reply.head_only = head_only;
    return reply;
  }

  // ---- off the loop ----

  // One call in the application. The first answer wins; the call's release
  // without one answers that it ended without an answer.
  struct Ticket {
    std::weak_ptr<BridgeCore> core;
    std::weak_ptr<Conn> conn;
    std::uint64_t serial;
    std::string name;
    std::atomic<bool> settled{false};

    Ticket(std::weak_ptr<BridgeCore> k, std::weak_ptr<Conn> c, std::uint64_t s, std::string n)
        : core(std::move(k)), conn(std::move(c)), serial(s), name(std::move(n)) {}
    ~Ticket() {
      if (!settled.load())
        settle(json_reply({false, json_string(fmt::format("Command {} ended without an answer", name))}));
    }
    void settle(Reply reply) {
      if (settled.exchange(true)) return;
      if (auto k = core.lock()) k->post_reply(conn, serial, std::move(reply));
    }
  };

  void run_call(const std::weak_ptr<Conn>& conn, std::uint64_t serial, std::string name,
                std::string_view content_type, std::string body) {
    // Calls still queued when the bridge stopped were answered by the stop.
    if (!enter_gate()) return;
    auto ticket = std::make_shared<Ticket>(weak_from_this(), conn, serial, name);
    try {
      if (auto reply = call_application(ticket, name, content_type, std::move(body)))
        ticket->settle(std::move(*reply));
    } catch (const std::exception& e) {
      log::error(kLogTarget, "Request POST /ipc/{} failed: {}", name, e.what());
      ticket->settle({500});
    } catch (...) {
      log::error(kLogTarget, "Request POST /ipc/{} failed", name);
      ticket->settle({500});
    }
    ticket.reset();
    leave_gate();
  }

  // The answer when it is known here; none when the call's channel gives it.
  std::optional<Reply> call_application(const std::shared_ptr<Ticket>& ticket, const std::string& name,
                                        std::string_view content_type, std::string body) const {
    Arguments args;
    if (content_type.starts_with("application/octet-stream")) {
      args = BytesPayload{std::move(body)};
    } else if (body.empty()) {
      args = nlohmann::json(nullptr);
    } else {
      auto parsed = nlohmann::json::parse(body, nullptr, false);
      if (parsed.is_discarded()) {
        return json_reply(
            {false, json_string(fmt::format("the arguments of command {} are not valid JSON", name))});
      }
      args = std::move(parsed);
    }
    const Answer not_found{false, json_string(fmt::format("Command {} not found", name))};
    if (name.starts_with(kServicePrefix)) {
      std::optional<Answer> answer;
      if (!service_command_allowed(name, kMainWindow, true)) {
        answer = Answer{false, json_string(fmt::format("Command {} not allowed by ACL", name))};
      } else {
        const auto* json = std::get_if<nlohmann::json>(&args);
        answer = answer_service(options.services, name, json ? *json : nlohmann::json());
      }
      return json_reply(answer ? *answer : not_found);
    }
    auto channel =
        std::make_shared<AnswerChannel>([ticket](Answer answer) { ticket->settle(json_reply(answer)); });
    CommandCall call{name, std::move(args), std::string(kMainWindow), std::move(channel)};
    if (!options.dispatcher || !options.dispatcher(std::move(call))) return json_reply(not_found);
    return std::nullopt;
  }

  void post_reply(std::weak_ptr<Conn> conn, std::uint64_t serial, Reply reply) {
    asio::post(io, [this, conn = std::move(conn), serial, reply = std::move(reply)]() mutable {
      auto c = conn.lock();
      // The client left, or the stop answered it already.
      if (!c || c->phase != Phase::waiting || c->serial != serial) return;
      respond(c, std::move(reply));
    });
  }

  // ---- writing ----

  void respond(const ConnPtr& c, Reply reply) {
    const bool keep = !reply.close && c->keep_alive && !shutting_down;
    const std::size_t length = reply.fixed_body.empty() ? reply.body.size() : reply.fixed_body.size();
    std::string head;
    head.reserve(256);
    fmt::format_to(std::back_inserter(head), "HTTP/1.1 {} {}\r\n", reply.status,
                   http::reason_phrase(reply.status));
    if (!reply.content_type.empty())
      fmt::format_to(std::back_inserter(head), "Content-Type: {}\r\n", reply.content_type);
    for (const auto& [name, value] : reply.headers)
      fmt::format_to(std::back_inserter(head), "{}: {}\r\n", name, value);
    fmt::format_to(std::back_inserter(head), "Content-Length: {}\r\n", length);
    if (keep) {
      fmt::format_to(std::back_inserter(head), "Connection: keep-alive\r\nKeep-Alive: timeout={}\r\n\r\n",
                     std::chrono::duration_cast<std::chrono::seconds>(limits.keep_alive_idle).count());
    } else {
      head += "Connection: close\r\n\r\n";
    }
    c->phase = Phase::writing;
    c->close_after_write = !keep;
    set_deadline(c, Clock::now() + limits.write_deadline);
    if (reply.head_only || length == 0) {
      queue(*c, owned(std::move(head)));
    } else if (!reply.fixed_body.empty()) {
      queue(*c, owned(std::move(head)));
      queue(*c, {nullptr, asio::buffer(reply.fixed_body.data(), reply.fixed_body.size()), false});
    } else if (reply.body.size() <= 16 * 1024) {
      head += reply.body;
      queue(*c, owned(std::move(head)));
    } else {
      queue(*c, owned(std::move(head)));
      queue(*c, owned(std::move(reply.body)));
    }
    start_write(c);
    arm_read(c);  // notices a client that leaves
  }

  void refuse(const ConnPtr& c, int status, std::string_view text = {}) {
    Reply reply = text.empty() ? Reply{status} : text_reply(status, text);
    reply.close = true;
    respond(c, std::move(reply));
  }

  static void queue(Conn& c, Piece piece) {
    if (piece.bytes.size() == 0) return;  // an empty chunk would end the stream
    c.queued_bytes += piece.bytes.size();
    c.queued.push_back(std::move(piece));
  }

  void start_write(const ConnPtr& c) {
    if (c->write_armed || c->queued.empty() || c->phase == Phase::closed) return;
    c->in_flight.swap(c->queued);
    c->in_flight_bytes = std::exchange(c->queued_bytes, 0);
    c->gather.clear();
    c->frames.clear();
    std::size_t groups = 0;
    for (std::size_t i = 0; i < c->in_flight.size(); ++i) {
      if (c->in_flight[i].chunk && (i == 0 || !c->in_flight[i - 1].chunk)) ++groups;
    }
    c->frames.reserve(groups);  // the size lines must not move while the write runs
    // Consecutive stream data goes out as one chunk: all events since the
    // last write, in one write.
    for (std::size_t i = 0; i < c->in_flight.size();) {
      if (!c->in_flight[i].chunk) {
        c->gather.push_back(c->in_flight[i++].bytes);
        continue;
      }
      std::size_t end = i;
      std::size_t total = 0;
      while (end < c->in_flight.size() && c->in_flight[end].chunk) total += c->in_flight[end++].bytes.size();
      auto& frame = c->frames.emplace_back();
      const auto written = fmt::format_to_n(frame.data(), frame.size(), "{:x}\r\n", total);
      c->gather.push_back(asio::buffer(frame.data(), written.size));
      for (; i < end; ++i) c->gather.push_back(c->in_flight[i].bytes);
      c->gather.push_back(asio::buffer(kCrlf.data(), kCrlf.size()));
    }
    c->write_armed = true;
    asio::async_write(c->socket, c->gather,
                      [this, c](const asio::error_code& ec, std::size_t) { on_written(c, ec); });
  }

  void on_written(const ConnPtr& c, const asio::error_code& ec) {
    c->write_armed = false;
    c->in_flight.clear();
    c->in_flight_bytes = 0;
    if (c->phase == Phase::closed) return;
    if (ec) return close(*c);
    c->last_write = Clock::now();
    if (!c->queued.empty()) return start_write(c);
    if (c->close_after_write) {
      if (shutting_down || c->peer_done || c->phase == Phase::stream) return close(*c);
      return linger(c);
    }
    if (c->phase == Phase::writing) finish_response(c);
  }

  void finish_response(const ConnPtr& c) {
    c->phase = Phase::idle;
    c->head = {};
    c->waiting_call = false;
    if (c->body.capacity() > kReadChunk) std::string().swap(c->body);
    c->body.clear();
    if (c->in_pos == c->in.size() && c->in.capacity() > kReadChunk) {
      std::string().swap(c->in);
      c->in_pos = 0;
    }
    set_deadline(c, Clock::now() + limits.keep_alive_idle);
    advance(c);  // a request that came while this one was answered
    arm_read(c);
  }

  void linger(const ConnPtr& c) {
    asio::error_code ignored;
    c->socket.shutdown(tcp::socket::shutdown_send, ignored);
    c->phase = Phase::lingering;
    c->in.clear();
    c->in_pos = 0;
    set_deadline(c, Clock::now() + kLinger);
    arm_read(c);
  }

  void close(Conn& c) {
    if (c.phase == Phase::closed) return;
    c.phase = Phase::closed;
    asio::error_code ignored;
    c.socket.close(ignored);
    c.timer.cancel();
    if (c.in_unauthorised) unauthorised.erase(c.unauthorised_it);
    if (c.in_streams) {
      streams.erase(c.stream_it);
      stream_count.fetch_sub(1, std::memory_order_release);
    }
    c.in_unauthorised = c.in_streams = false;
    // Released once the handler that closes it has returned.
    asio::post(io, [keep = std::move(*c.self_it)] {});
    conns.erase(c.self_it);
    if (shutting_down && conns.empty()) stop_timer.cancel();
  }

  // ---- stopping ----

  void begin_shutdown() {
    shutting_down = true;
    asio::error_code ignored;
    acceptor.close(ignored);
    accept_retry.cancel();
    flush_timer.cancel();
    keep_alive_timer.cancel();
    const std::vector<ConnPtr> all(conns.begin(), conns.end());
    for (const auto& c : all) {
      if (c->phase == Phase::waiting && c->waiting_call) {
        respond(c, json_reply({false, json_string("The program is shutting down")}));
      } else if (c->phase == Phase::stream && !c->write_armed) {
        queue(*c, fixed(kStreamEnd));
        c->close_after_write = true;
        start_write(c);
      } else if (c->phase == Phase::writing) {
        c->close_after_write = true;  // the answer under way is finished, then the connection closed
      } else {
        close(*c);
      }
    }
    if (conns.empty()) return;
    // Whatever has not been written by then is closed unwritten.
    stop_timer.expires_after(kStopGrace);
    stop_timer.async_wait([this](const asio::error_code&) {
      const std::vector<ConnPtr> left(conns.begin(), conns.end());
      for (const auto& c : left) close(*c);
    });
  }
};

struct Bridge::Impl {
  std::shared_ptr<BridgeCore> core;
  std::thread thread;
  std::future<void> loop_ended;
  std::once_flag stopped;

  void stop() {
    std::call_once(stopped, [this] {
      core->stopping = true;
      {
        std::lock_guard lock(core->gate_mutex);
        core->gate_closed = true;
      }
      asio::post(core->io, [k = core.get()] { k->begin_shutdown(); });
      if (thread.joinable()) {
        if (loop_ended.wait_for(kStopLimit) != std::future_status::ready) {
          log::warn(kLogTarget, "The bridge's loop did not end in time; stopping it");
          core->io.stop();
        }
        thread.join();
      }
      // Calls inside the dispatcher or a service may use what the caller
      // frees after this returns, as they did before.
      std::unique_lock lock(core->gate_mutex);
      core->gate_cv.wait(lock, [this] { return core->gate_active == 0; });
    });
  }
};

Bridge::Bridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Bridge::~Bridge() { stop(); }

std::expected<std::unique_ptr<Bridge>, std::string> Bridge::start(BridgeOptions options) {
  auto token = make_token();
  if (!token) return std::unexpected(token.error());
  const auto wanted = options.port;
  auto core = std::make_shared<BridgeCore>(std::move(options), std::move(*token));
  // The page's own events (through the event service) go to every page, like
  // the back end's.
  core->options.services.emit = [weak = std::weak_ptr<BridgeCore>(core)](std::string_view event,
                                                                         const nlohmann::json& payload) {
    if (auto k = weak.lock()) k->emit(event, payload.dump());
  };

  const auto refused = [&wanted] {
    return wanted ? fmt::format("cannot listen on 127.0.0.1:{}", *wanted)
                  : std::string("cannot listen on 127.0.0.1");
  };
  asio::error_code ec;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), wanted.value_or(0));
  core->acceptor.open(endpoint.protocol(), ec);
  if (!ec) core->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) core->acceptor.bind(endpoint, ec);
  if (!ec) core->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(refused());
  core->port = core->acceptor.local_endpoint(ec).port();
  if (ec) return std::unexpected(refused());
  core->host_ip = fmt::format("127.0.0.1:{}", core->port);
  core->host_name = fmt::format("localhost:{}", core->port);
  core->accept();
  core->tick_keep_alive();

  auto impl = std::make_unique<Impl>();
  impl->core = core;
  std::promise<void> ended;
  impl->loop_ended = ended.get_future();
  impl->thread = std::thread([k = core.get(), ended = std::move(ended)]() mutable {
    pthread_setname_np(pthread_self(), "corvane-bridge");
    while (true) {
      try {
        k->io.run();
        break;
      } catch (const std::exception& e) {
        log::error(kLogTarget, "Bridge loop: {}", e.what());
      } catch (...) {
        log::error(kLogTarget, "Bridge loop failed");
      }
    }
    ended.set_value();
  });
  log::info(kLogTarget, "Bridge listening on 127.0.0.1:{}", core->port);
  return std::unique_ptr<Bridge>(new Bridge(std::move(impl)));
}

std::uint16_t Bridge::port() const { return impl_->core->port; }
const std::string& Bridge::token() const { return impl_->core->token; }
std::string Bridge::address() const {
  return fmt::format("http://127.0.0.1:{}/?token={}", impl_->core->port, impl_->core->token);
}
void Bridge::emit(std::string_view event, std::string payload_json) {
  impl_->core->emit(event, std::move(payload_json));
}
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
