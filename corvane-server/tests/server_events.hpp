// SPDX-License-Identifier: MIT
// A sink that keeps the events the server library sends, for the tests to
// look at and wait for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/events.hpp"

namespace corvane::server::testing {

class EventLog final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), nlohmann::json::parse(payload_json));
    texts_.push_back(std::move(payload_json));
    changed_.notify_all();
  }

  std::vector<std::pair<std::string, nlohmann::json>> all() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The payloads as they were written, in the order they came.
  std::vector<std::string> texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  // The payload of the first event of that name, waiting up to 20 s for it.
  std::optional<nlohmann::json> wait_for(const std::string& name) const {
    std::unique_lock lock(mutex_);
    std::optional<nlohmann::json> found;
    changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const auto& [event, payload] : events_) {
        if (event == name) {
          found = payload;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
  std::vector<std::string> texts_;
};

}  // namespace corvane::server::testing
