// SPDX-License-Identifier: MIT
#include "corvane/p2p/activity.hpp"

#include <algorithm>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "corvane/base/utils.hpp"

namespace corvane::p2p {
namespace {

struct ActivityEntry {
  std::string instance_id;
  PeerActivity activity;
};

// Launch threads write, the announcement side reads; at most one entry per instance.
struct ActivityList {
  std::shared_mutex lock;
  std::vector<ActivityEntry> entries;
};

ActivityList& activity_list() {
  static ActivityList list;
  return list;
}

void erase_instance(std::vector<ActivityEntry>& entries, std::string_view instance_id) {
  std::erase_if(entries, [&](const ActivityEntry& e) { return e.instance_id == instance_id; });
}

}  // namespace

void push_activity(std::string instance_id, PeerActivity activity) {
  {
    auto& list = activity_list();
    std::unique_lock lock(list.lock);
    erase_instance(list.entries, instance_id);
    list.entries.push_back(ActivityEntry{std::move(instance_id), std::move(activity)});
  }
  // Bumped after the lock is gone, so a woken broadcaster reads the new list.
  presence_changed().bump();
}

void remove_activity(std::string_view instance_id) {
  {
    auto& list = activity_list();
    std::unique_lock lock(list.lock);
    erase_instance(list.entries, instance_id);
  }
  presence_changed().bump();
}

std::optional<PeerActivity> current_activity() {
  auto& list = activity_list();
  std::shared_lock lock(list.lock);
  if (list.entries.empty()) return std::nullopt;
  return list.entries.back().activity;
}

std::optional<std::string> server_address_from_game_args(const std::optional<std::string>& game_args) {
  if (!game_args) return std::nullopt;
  const auto tokens = base::split_unicode_whitespace(*game_args);
  std::optional<std::string_view> server;
  std::optional<std::string_view> port;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    const auto eq = token.find('=');
    const std::string_view name = token.substr(0, eq);
    if (name != "--server" && name != "--port") continue;
    std::optional<std::string_view> value;
    if (eq != std::string_view::npos) {
      value = token.substr(eq + 1);
    } else if (i + 1 < tokens.size() && !tokens[i + 1].starts_with('-')) {
      value = tokens[++i];
    }
    (name == "--server" ? server : port) = value;
  }
  if (!server || server->empty()) return std::nullopt;
  // An address that already names its port (or is an IPv6 literal) is taken as given.
  if (server->find(':') != std::string_view::npos) return std::string(*server);
  if (port && !port->empty()) return std::string(*server) + ":" + std::string(*port);
  return std::string(*server);
}

void PresenceSignal::bump() {
  {
    std::lock_guard lock(mutex_);
    ++version_;
  }
  changed_.notify_all();
}

std::uint64_t PresenceSignal::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

PresenceSignal& presence_changed() {
  static PresenceSignal signal;
  return signal;
}

PresenceReceiver::PresenceReceiver(PresenceSignal& signal) : signal_(&signal), seen_(signal.version()) {}

PresenceReceiver::Wake PresenceReceiver::wait_until(std::chrono::steady_clock::time_point deadline,
                                                    const base::rt::CancellationToken& token) {
  PresenceSignal& signal = *signal_;
  // Taking the mutex before notifying closes the gap between the check of the
  // token and the sleep. Registered before the lock: an already cancelled token
  // runs the callback right here.
  auto registration = token.on_cancel([&signal] {
    std::lock_guard lock(signal.mutex_);
    signal.changed_.notify_all();
  });
  std::unique_lock lock(signal.mutex_);
  signal.changed_.wait_until(lock, deadline,
                             [&] { return token.is_cancelled() || signal.version_ != seen_; });
  if (token.is_cancelled()) return Wake::Cancelled;
  return signal.version_ != seen_ ? Wake::Changed : Wake::TimedOut;
}

bool PresenceReceiver::has_changed() const { return signal_->version() != seen_; }

void PresenceReceiver::mark_seen() { seen_ = signal_->version(); }

PresenceReceiver subscribe_presence_changes() { return PresenceReceiver(presence_changed()); }

}  // namespace corvane::p2p
