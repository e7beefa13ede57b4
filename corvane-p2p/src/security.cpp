// SPDX-License-Identifier: MIT
#include "corvane/p2p/security.hpp"

#include <mutex>

#include "corvane/base/log.hpp"

namespace corvane::p2p {

namespace {
constexpr std::string_view kTarget = "corvane_lib::p2p::security";
}  // namespace

PeerRateLimiter::PeerRateLimiter(std::uint64_t max_requests, std::uint64_t period_secs)
    : max_requests_(max_requests),
      table_(std::make_shared<Table>()),
      period_(std::chrono::seconds(period_secs)) {}

void PeerRateLimiter::forget_old(std::deque<Clock::time_point>& times, Clock::time_point now) const {
  // Times are appended in order, so the old ones are at the front.
  while (!times.empty() && now - times.front() >= period_) times.pop_front();
}

bool PeerRateLimiter::admit(std::string_view peer, Clock::time_point now) {
  std::unique_lock lock(table_->lock);
  auto it = table_->requests.find(peer);
  if (it == table_->requests.end())
    it = table_->requests.emplace(std::string(peer), std::deque<Clock::time_point>{}).first;
  forget_old(it->second, now);
  if (it->second.size() >= max_requests_) {
    base::log::warn(kTarget, "Rate limit exceeded for peer: {}", peer);
    return false;
  }
  it->second.push_back(now);
  return true;
}

void PeerRateLimiter::prune(Clock::time_point now) {
  std::unique_lock lock(table_->lock);
  for (auto it = table_->requests.begin(); it != table_->requests.end();) {
    forget_old(it->second, now);
    it = it->second.empty() ? table_->requests.erase(it) : std::next(it);
  }
}

std::size_t PeerRateLimiter::peer_count() const {
  std::shared_lock lock(table_->lock);
  return table_->requests.size();
}

}  // namespace corvane::p2p
