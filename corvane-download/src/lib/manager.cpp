// SPDX-License-Identifier: MIT
#include "corvane/download/manager.hpp"

#include <fmt/format.h>

#include <array>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/download/slots.hpp"
#include "lib/slots_internal.hpp"

namespace corvane::download {

DownloadManager::DownloadManager(std::shared_ptr<DownloadProgressSink> progress_sink, MirrorTable mirrors,
                                 DownloadConfig config)
    : config_(config),
      progress_sink_(std::move(progress_sink)),
      mirrors_(std::make_shared<const MirrorTable>(std::move(mirrors))) {
  // The per-host slots exist before the first download needs them.
  host_slots();
}

DownloadManager DownloadManager::for_operation(std::string operation_id,
                                               std::optional<std::string> instance_id,
                                               std::optional<CancellationToken> cancel_token) const {
  DownloadManager copy = *this;
  copy.operation_id_ = std::move(operation_id);
  copy.instance_id_ = std::move(instance_id);
  copy.cancel_token_ = std::move(cancel_token);
  return copy;
}

void DownloadManager::report_progress(std::string_view id, std::string_view name, std::uint64_t downloaded,
                                      std::uint64_t total, std::uint64_t speed,
                                      const std::optional<std::string>& operation_id,
                                      const std::optional<std::string>& source, DownloadStatus status) const {
  if (name.empty() || !progress_sink_) return;
  DownloadProgress p;
  p.id = id;
  p.name = name;
  p.downloaded = downloaded;
  p.total = total;
  p.speed = speed;
  p.percentage = progress_percentage(downloaded, total);
  p.status = status;
  p.operation_id = operation_id;
  p.instance_id = instance_id_;
  p.cancellable = base::is_operation_active(operation_id ? std::string_view(*operation_id) : id);
  p.source = source;
  progress_sink_->report(p);
}

DownloadManager create_download_manager(std::shared_ptr<DownloadProgressSink> progress_sink,
                                        const DownloadSettings& settings, const MirrorHosts& hosts) {
  if (settings.max_concurrent_downloads) {
    set_download_concurrency(static_cast<std::size_t>(std::max(*settings.max_concurrent_downloads, 1)));
  }
  MirrorTable table = default_mirror_table(hosts);
  for (const auto& [kind, name] : settings.disabled_download_mirrors) table.set_enabled(kind, name, false);
  DownloadConfig config;
  config.bandwidth_limit = settings.bandwidth_limit;
  return DownloadManager(std::move(progress_sink), std::move(table), config);
}

DownloadProgressGuard::DownloadProgressGuard(const DownloadManager& manager, std::string id, std::string name,
                                             std::optional<std::string> operation_id)
    : id_(std::move(id)),
      name_(std::move(name)),
      operation_id_(std::move(operation_id)),
      instance_id_(manager.instance_id()),
      progress_sink_(manager.progress_sink()) {}

DownloadProgressGuard::~DownloadProgressGuard() {
  if (finished_ || name_.empty() || !progress_sink_) return;
  DownloadProgress p;
  p.id = id_;
  p.name = name_;
  p.status = DownloadStatus::Cancelled;
  p.operation_id = operation_id_;
  p.instance_id = instance_id_;
  progress_sink_->report(p);
}

CancellationGuard::CancellationGuard(std::string id, const CancellationToken& token) : id_(std::move(id)) {
  base::insert_cancellation_token(id_, token);
}

CancellationGuard::~CancellationGuard() { base::remove_cancellation_token(id_); }

}  // namespace corvane::download
