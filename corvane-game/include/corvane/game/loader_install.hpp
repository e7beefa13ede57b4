// SPDX-License-Identifier: MIT
// Installing a mod loader into an instance: the context every loader
// installer receives.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/download/manager.hpp"

namespace corvane::game {

inline constexpr std::string_view kLoadersLogTarget = "corvane_game::loaders";

// Receives the progress texts of a loader installation; may be called from
// any thread.
class InstallProgressSink {
 public:
  virtual ~InstallProgressSink() = default;
  virtual void report(const std::string& instance_id, const std::string& message) = 0;
};

// What the loader installers download with and report through.
struct LoaderInstaller {
  download::DownloadManager download_manager;
  std::shared_ptr<InstallProgressSink> progress;

  // Reports when there is a sink.
  void report(const std::string& instance_id, const std::string& message) const {
    if (progress) progress->report(instance_id, message);
  }
};

}  // namespace corvane::game
