// SPDX-License-Identifier: MIT
// The bridge under clients that do not play along: silent and trickling
// sockets, event streams that stop reading, oversized bodies, and a stop with
// all of them open. Every client is a plain socket on 127.0.0.1, so each one
// sends exactly the bytes the test says. The time bounds are generous limits
// of behaviour (a deadline honoured, a call not held up for seconds), not
// measurements of speed; bench/bridge_bench measures that.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/platform/shell/bridge.hpp"

namespace corvane::platform::shell {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Calls the test holds instead of answering, to answer (or drop) them later.
struct Held {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<CommandCall> calls;

  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return calls.size() >= count; });
  }
};

// A client socket that sends exactly what it is told.
class Peer {
 public:
  explicit Peer(std::uint16_t port, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Peer() {
    if (fd_ >= 0) ::close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool connected() const { return connected_; }
  const std::string& seen() const { return seen_; }

  bool send(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until `text` has arrived (after `from`); false when the connection
  // ended or the limit passed first.
  bool read_until(std::string_view text, milliseconds limit, std::size_t from = 0) {
    const auto end = Clock::now() + limit;
    // Only the new bytes (and a text's length before them) are searched.
    std::size_t at = from;
    while (seen_.find(text, at) == std::string::npos) {
      at = std::max(from, seen_.size() >= text.size() ? seen_.size() - text.size() + 1 : 0);
      if (read_some(end) <= 0) return false;
    }
    return true;
  }

  // Reads until the bridge ends the connection; false when the limit passed first.
  bool wait_closed(milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (true) {
      const int got = read_some(end);
      if (got == 0 || got == -1) return true;
      if (got == -2) return false;
    }
  }

 private:
  // >0 bytes read, 0 end of stream, -1 reset, -2 limit passed.
  int read_some(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    if (left <= 0) return -2;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return -2;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) return -1;
    seen_.append(buffer, static_cast<std::size_t>(n));
    return static_cast<int>(n);
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string seen_;
};

void raise_open_files(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

class BridgeLoop : public ::testing::Test {
 protected:
  void start(BridgeLimits limits = {}) {
    auto dispatch = [held = held_](CommandCall call) {
      if (call.name == "echo") {
        const auto* json = std::get_if<nlohmann::json>(&call.args);
        call.channel->answer({true, json ? json->dump() : "null"});
        return true;
      }
      if (call.name == "hold") {
        {
          std::lock_guard lock(held->mutex);
          held->calls.push_back(std::move(call));
        }
        held->changed.notify_all();
        return true;
      }
      return false;
    };
    auto started = Bridge::start({std::nullopt, dispatch, nullptr, "", {}, limits});
    ASSERT_TRUE(started) << started.error();
    bridge_ = std::move(*started);
  }

  std::string authorised_head(std::string_view method, std::string_view path) const {
    return fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n", method, path,
                       bridge_->port(), bridge_->token());
  }
  std::string call_request(std::string_view name, std::string_view body) const {
    return fmt::format("{}Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
                       authorised_head("POST", fmt::format("/ipc/{}", name)), body.size(), body);
  }
  std::string stream_request() const { return authorised_head("GET", "/events") + "\r\n"; }

  std::unique_ptr<Peer> open_stream() const {
    auto peer = std::make_unique<Peer>(bridge_->port());
    EXPECT_TRUE(peer->send(stream_request()));
    // The first chunk of the stream, with the line that ends it.
    EXPECT_TRUE(peer->read_until(": connected\n\n\r\n", 10s));
    return peer;
  }

  // One trivial call on a fresh connection, as the page makes them.
  std::pair<httplib::Result, milliseconds> timed_echo(int i) const {
    httplib::Client cli("127.0.0.1", bridge_->port());
    cli.set_read_timeout(10, 0);
    const auto begin = Clock::now();
    auto res = cli.Post("/ipc/echo", {{"Authorization", "Bearer " + bridge_->token()}},
                        fmt::format(R"({{"i":{}}})", i), "application/json");
    return {std::move(res), std::chrono::duration_cast<milliseconds>(Clock::now() - begin)};
  }

  std::shared_ptr<Held> held_ = std::make_shared<Held>();
  std::unique_ptr<Bridge> bridge_;
};

// Sends one more header line to each trickling peer every second.
class Trickle {
 public:
  explicit Trickle(std::vector<std::unique_ptr<Peer>>& peers) {
    for (auto& p : peers) p->send("GET / HTTP/1.1\r\n");
    thread_ = std::thread([this, &peers] {
      std::unique_lock lock(mutex_);
      for (int line = 0; !cv_.wait_for(lock, 1s, [this] { return done_; }); ++line) {
        for (auto& p : peers) p->send(fmt::format("X-Line-{}: y\r\n", line));
      }
    });
  }
  ~Trickle() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

std::vector<std::unique_ptr<Peer>> connect_many(std::uint16_t port, int count) {
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < count; ++i) {
    peers.push_back(std::make_unique<Peer>(port));
    EXPECT_TRUE(peers.back()->connected());
  }
  return peers;
}

TEST_F(BridgeLoop, AuthorisedCallsAnswerBesideSilentTricklingAndStreamingClients) {
  raise_open_files(4096);
  start();
  auto silent = connect_many(bridge_->port(), 200);
  auto trickling = connect_many(bridge_->port(), 200);
  Trickle trickle(trickling);
  std::vector<std::unique_ptr<Peer>> streams;
  for (int i = 0; i < 100; ++i) streams.push_back(open_stream());

  // Well inside the head deadline, so every stranger is still connected.
  for (int i = 0; i < 5; ++i) {
    auto [res, took] = timed_echo(i);
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, fmt::format(R"({{"i":{}}})", i));
    EXPECT_LT(took, 500ms) << "call " << i;
    const std::string event = fmt::format("event: download-progress\ndata: {{\"round\":{}}}\n", i);
    bridge_->emit("download-progress", fmt::format(R"({{"round":{}}})", i));
    for (auto& s : streams) EXPECT_TRUE(s->read_until(event, 10s));
    std::this_thread::sleep_for(300ms);
  }
  // The deadline counts from the connection, so a head that trickles in one
  // line a second is closed with the silent ones.
  for (auto& p : trickling) EXPECT_TRUE(p->wait_closed(5s));
  for (auto& p : silent) EXPECT_TRUE(p->wait_closed(5s));
  auto [res, took] = timed_echo(99);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(BridgeLoop, StopsWithEveryKindOfConnectionOpenWithinASecond) {
  raise_open_files(4096);
  start();
  const auto port = bridge_->port();
  auto silent = connect_many(port, 200);
  auto trickling = connect_many(port, 200);
  Trickle trickle(trickling);
  std::vector<std::unique_ptr<Peer>> streams;
  for (int i = 0; i < 100; ++i) streams.push_back(open_stream());
  // An upload that stalls after ten of its thousand bytes.
  Peer upload(port);
  upload.send(authorised_head("POST", "/ipc/echo") + "Content-Length: 1000\r\n\r\n0123456789");
  // A kept connection between two calls.
  Peer kept(port);
  kept.send(call_request("echo", "[1]"));
  ASSERT_TRUE(kept.read_until("\r\n\r\n[1]", 10s));
  EXPECT_NE(kept.seen().find("Connection: keep-alive"), std::string::npos);
  // A call the application has not answered yet.
  Peer waiting(port);
  waiting.send(call_request("hold", "{}"));
  ASSERT_TRUE(held_->wait_for(1));

  const auto begin = Clock::now();
  bridge_->stop();
  EXPECT_LT(Clock::now() - begin, 1s);

  ASSERT_TRUE(waiting.read_until("\"The program is shutting down\"", 5s)) << waiting.seen();
  EXPECT_TRUE(waiting.seen().starts_with("HTTP/1.1 400 Bad Request\r\n")) << waiting.seen();
  for (auto& s : streams) {
    EXPECT_TRUE(s->wait_closed(5s));
    EXPECT_TRUE(s->seen().ends_with("0\r\n\r\n"));  // the stream's end, not a reset
  }
  for (auto* group : {&silent, &trickling})
    for (auto& p : *group) EXPECT_TRUE(p->wait_closed(5s));
  EXPECT_TRUE(upload.wait_closed(5s));
  EXPECT_TRUE(kept.wait_closed(5s));
  // The application answers later; nobody listens any more.
  std::lock_guard lock(held_->mutex);
  EXPECT_TRUE(held_->calls.front().channel->answer({true, "1"}));
}

TEST_F(BridgeLoop, AStreamThatStopsReadingIsClosedWithoutHoldingUpTheOthers) {
  BridgeLimits limits;
  limits.stream_backlog_bytes = 1024 * 1024;
  start(limits);
  // A small receive window, so the stalled reader is behind after a few hundred kilobytes.
  Peer stalled(bridge_->port(), 4096);
  stalled.send(stream_request());
  ASSERT_TRUE(stalled.read_until(": connected\n\n", 10s));
  auto reading = open_stream();

  // 8 MB in events of 1 KB, emitted by two threads in rounds of half a
  // megabyte. The reading client takes each round before the next begins, so
  // however this machine schedules it, it is never a whole backlog behind.
  const std::string payload = fmt::format(R"({{"bytes":"{}"}})", std::string(1000, 'x'));
  constexpr int kRounds = 16;
  constexpr int kPerThread = 250;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> emitters;
    for (int t = 0; t < 2; ++t) {
      emitters.emplace_back([&] {
        for (int i = 0; i < kPerThread; ++i) bridge_->emit("download-progress", payload);
      });
    }
    for (auto& e : emitters) e.join();
    const std::string end = fmt::format("event: round-end\ndata: {{\"round\":{}}}\n", round);
    bridge_->emit("round-end", fmt::format(R"({{"round":{}}})", round));
    ASSERT_TRUE(reading->read_until(end, 30s, reading->seen().size())) << round;
  }
  std::size_t events = 0;
  for (std::size_t at = 0; (at = reading->seen().find("event: download-progress\n", at)) != std::string::npos;
       ++at)
    ++events;
  EXPECT_EQ(events, std::size_t{kRounds * 2 * kPerThread});
  // What reached the stalled reader's buffers before it was closed, then the end.
  EXPECT_TRUE(stalled.wait_closed(30s));
  EXPECT_EQ(stalled.seen().find("event: round-end\ndata: {\"round\":15}"), std::string::npos);
}

TEST_F(BridgeLoop, EventsOfOneBurstGoOutAsOneChunk) {
  start();
  auto stream = open_stream();
  const std::size_t from = stream->seen().size();
  for (int i = 0; i < 200; ++i) bridge_->emit("download-progress", fmt::format(R"({{"n":{}}})", i));
  ASSERT_TRUE(stream->read_until("data: {\"n\":199}\n\n", 10s, from));
  // Chunked framing: a size line before each write's data. One write per
  // event would make 200 of them.
  const std::string body = stream->seen().substr(from);
  std::size_t chunks = 0;
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t line_end = body.find("\r\n", at);
    ASSERT_NE(line_end, std::string::npos);
    const std::size_t size = std::stoul(body.substr(at, line_end - at), nullptr, 16);
    at = line_end + 2 + size + 2;
    ++chunks;
  }
  EXPECT_LE(chunks, 20u);
  EXPECT_EQ(body.find("event: download-progress\ndata: {\"n\":0}\n\n"), body.find("event: "));
}

TEST_F(BridgeLoop, OversizedBodiesAreRefusedBeforeTheyAreRead) {
  BridgeLimits limits;
  limits.max_body_bytes = 1024;
  start(limits);
  const auto port = bridge_->port();
  struct Case {
    std::string what;
    std::string request;
    std::string status;
  };
  const Case cases[] = {
      {"length over the limit, no body sent",
       authorised_head("POST", "/ipc/echo") + "Content-Length: 1025\r\n\r\n", "HTTP/1.1 413 "},
      {"without the token the length is never looked at",
       fmt::format("POST /ipc/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Length: 99999999\r\n\r\n", port),
       "HTTP/1.1 403 "},
      {"chunks that add up past the limit",
       authorised_head("POST", "/ipc/echo") + "Transfer-Encoding: chunked\r\n\r\n258\r\n" +
           std::string(600, ' ') + "\r\n258\r\n",
       "HTTP/1.1 413 "},
      {"a body of exactly the limit", call_request("echo", "[" + std::string(1022, ' ') + "]"),
       "HTTP/1.1 200 "},
      {"chunks within the limit",
       authorised_head("POST", "/ipc/echo") +
           "Transfer-Encoding: chunked\r\n\r\n2\r\n[1\r\n1\r\n]\r\n0\r\n\r\n",
       "HTTP/1.1 200 "},
  };
  for (const auto& c : cases) {
    Peer peer(port);
    ASSERT_TRUE(peer.send(c.request)) << c.what;
    ASSERT_TRUE(peer.read_until("\r\n\r\n", 5s)) << c.what;
    EXPECT_TRUE(peer.seen().starts_with(c.status)) << c.what << ": " << peer.seen();
  }
  // A client that asks before sending its body is told to go on.
  Peer asking(port);
  asking.send(authorised_head("POST", "/ipc/echo") + "Expect: 100-continue\r\nContent-Length: 3\r\n\r\n");
  ASSERT_TRUE(asking.read_until("HTTP/1.1 100 Continue\r\n\r\n", 5s));
  asking.send("[2]");
  ASSERT_TRUE(asking.read_until("\r\n\r\n[2]", 5s));
}

TEST_F(BridgeLoop, HeadsNotFinishedByTheDeadlineAreClosed) {
  BridgeLimits limits;
  limits.header_deadline = 1000ms;
  start(limits);
  const auto port = bridge_->port();
  const auto opened = Clock::now();
  Peer silent(port);
  Peer partial(port);
  partial.send("GET / HTT");
  Peer trickling(port);
  trickling.send("GET / HTTP/1.1\r\n");
  std::atomic<bool> done{false};
  // A line every 100 ms for up to 6 s: it would keep a per-read timeout alive forever.
  std::thread trickler([&] {
    for (int i = 0; i < 60 && !done; ++i) {
      std::this_thread::sleep_for(100ms);
      trickling.send(fmt::format("X-{}: y\r\n", i));
    }
  });
  // A slow but complete authorised head is still answered.
  Peer late(port);
  std::this_thread::sleep_for(500ms);
  late.send(call_request("echo", "[3]"));
  EXPECT_TRUE(late.read_until("\r\n\r\n[3]", 5s));

  for (Peer* p : {&silent, &partial, &trickling}) {
    EXPECT_TRUE(p->wait_closed(4s));
    EXPECT_GE(Clock::now() - opened, 1000ms);  // not before its deadline
  }
  done = true;
  trickler.join();
  EXPECT_EQ(trickling.seen(), "");  // closed without an answer
}

TEST_F(BridgeLoop, TheOldestStrangersMakeRoomForNewConnections) {
  BridgeLimits limits;
  limits.max_unauthorised = 8;
  start(limits);
  auto first = connect_many(bridge_->port(), 8);
  auto second = connect_many(bridge_->port(), 8);
  for (auto& p : first) EXPECT_TRUE(p->wait_closed(2s));
  for (auto& p : second) EXPECT_FALSE(p->wait_closed(100ms));
  auto [res, took] = timed_echo(1);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(BridgeLoop, KeepsConnectionsAndAnswersPipelinedRequestsInOrder) {
  start();
  Peer peer(bridge_->port());
  peer.send(call_request("echo", "[1]") + call_request("echo", "[2]"));
  ASSERT_TRUE(peer.read_until("\r\n\r\n[2]", 5s));
  EXPECT_LT(peer.seen().find("[1]"), peer.seen().find("[2]"));
  peer.send(call_request("echo", "[3]"));
  ASSERT_TRUE(peer.read_until("\r\n\r\n[3]", 5s));
  // HTTP/1.0 closes after its answer unless it asks otherwise.
  Peer old(bridge_->port());
  old.send(
      fmt::format("POST /ipc/echo HTTP/1.0\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
                  "Content-Length: 3\r\n\r\n[4]",
                  bridge_->port(), bridge_->token()));
  EXPECT_TRUE(old.wait_closed(5s));
  EXPECT_NE(old.seen().find("Connection: close\r\n\r\n[4]"), std::string::npos) << old.seen();
}

TEST_F(BridgeLoop, ACallWhoseClientLeftIsForgotten) {
  start();
  {
    Peer leaving(bridge_->port());
    leaving.send(call_request("hold", "{}"));
    ASSERT_TRUE(held_->wait_for(1));
  }
  // The answer after the client left goes nowhere; one never given ends the
  // call as well. The bridge goes on serving.
  {
    std::lock_guard lock(held_->mutex);
    EXPECT_TRUE(held_->calls.front().channel->answer({true, "1"}));
    held_->calls.clear();
  }
  Peer dropped(bridge_->port());
  dropped.send(call_request("hold", "{}"));
  ASSERT_TRUE(held_->wait_for(1));
  {
    std::lock_guard lock(held_->mutex);
    held_->calls.clear();  // released unanswered
  }
  ASSERT_TRUE(dropped.read_until("\"Command hold ended without an answer\"", 5s)) << dropped.seen();
  auto [res, took] = timed_echo(2);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace corvane::platform::shell
