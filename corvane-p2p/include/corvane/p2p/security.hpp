// SPDX-License-Identifier: MIT
// Per-peer limits of the transfer server: how many expensive requests one
// peer may make within a sliding period.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace corvane::p2p {

// The server's state holds one made for 60 requests per 60 seconds; copies
// share one table, so every connection counts against the same record.
class PeerRateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // `max_requests` per `period_secs` seconds, with an empty table.
  PeerRateLimiter(std::uint64_t max_requests, std::uint64_t period_secs);

  // Admits one expensive request of `peer` at `now`: forgets the peer's
  // requests that lie a whole period or more in the past, refuses (with a
  // warning) while `max_requests` remain, otherwise records this one.
  bool admit(std::string_view peer, Clock::time_point now = Clock::now());
  // Forgets requests a whole period old and peers left without any; the
  // server runs it every 60 seconds.
  void prune(Clock::time_point now = Clock::now());

  std::uint64_t max_requests() const { return max_requests_; }
  Clock::duration period() const { return period_; }
  // Peers with recorded requests.
  std::size_t peer_count() const;

 private:
  struct Table {
    mutable std::shared_mutex lock;
    std::map<std::string, std::deque<Clock::time_point>, std::less<>> requests;
  };
  void forget_old(std::deque<Clock::time_point>& times, Clock::time_point now) const;

  std::uint64_t max_requests_;
  std::shared_ptr<Table> table_;
  Clock::duration period_;
};

}  // namespace corvane::p2p
