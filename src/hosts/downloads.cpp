// SPDX-License-Identifier: MIT
#include <utility>

#include "corvane/download/events.hpp"
#include "corvane/download/progress.hpp"
#include "corvane/settings/mirrors.hpp"
#include "corvane/settings/store.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {

AppDownloads::AppDownloads(std::shared_ptr<base::events::EventSink> events) : events_(std::move(events)) {}

base::Result<download::DownloadManager> AppDownloads::download_manager() {
  // Settings that can't be read never stop a download: no bandwidth limit,
  // the parallel-download slots as they are, no mirror switched off.
  download::DownloadSettings settings;
  if (auto bandwidth = settings::get_bandwidth_limit()) settings.bandwidth_limit = *bandwidth;
  if (auto slots = settings::get_max_concurrent_downloads()) settings.max_concurrent_downloads = *slots;
  settings.disabled_download_mirrors = settings::load_disabled_mirrors();
  // A burst of progress is merged per download before it becomes events.
  return download::create_download_manager(download::coalesce_progress(download::progress_events(events_)),
                                           settings, settings::mirror_hosts());
}

}  // namespace corvane::app
