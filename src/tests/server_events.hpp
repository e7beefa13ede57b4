// SPDX-License-Identifier: MIT
// An application that keeps the events the server module sends, for the
// tests to look at and wait for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib/app_handle.hpp"

namespace corvane::app::testing {

class EventLog final : public AppHandle {
 public:
  std::expected<void, std::string> emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), nlohmann::json::parse(payload_json));
    changed_.notify_all();
    return {};
  }
  platform::shell::MainWindow* main_window() override { return nullptr; }
  void exit(int) override {}

  std::vector<std::pair<std::string, nlohmann::json>> all() const {
    std::lock_guard lock(mutex_);
    return events_;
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
};

}  // namespace corvane::app::testing
