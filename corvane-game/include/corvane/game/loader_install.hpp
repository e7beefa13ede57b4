// SPDX-License-Identifier: MIT
// Installing a mod loader into an instance: the context every loader
// installer receives and the one entry the rest of the program calls. The
// instance folder is `instance_dir(id)`; what each loader leaves there is
// described with its installer.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/db/types.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/game/maven.hpp"

namespace corvane::game {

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

// Installs the loader and answers the path the instance's launch starts
// from. Blocking; run it on the worker pool. A loader version that is absent
// or empty means the newest one for the game version.
base::Result<std::filesystem::path> install_loader(std::string_view instance_id,
                                                   std::string_view game_version, db::LoaderType loader,
                                                   const std::optional<std::string>& loader_version,
                                                   bool is_server, const LoaderInstaller& installer,
                                                   const base::rt::CancellationToken& cancel);

// The given version unless it is absent or empty; then the newest one for
// the game version, whose lookup error is passed on.
base::Result<std::string> resolve_loader_version(const std::optional<std::string>& given,
                                                 std::string_view game_version,
                                                 base::Result<std::string> (*latest)(std::string_view));

}  // namespace corvane::game
