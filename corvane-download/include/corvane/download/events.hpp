// SPDX-License-Identifier: MIT
// The "download-progress" event: every progress record of a download, and the
// progress sink that sends them.
#pragma once

#include <memory>
#include <span>

#include "corvane/base/events.hpp"
#include "corvane/download/progress.hpp"

namespace corvane::download {

CORVANE_ENUM(DownloadStatus, "DownloadStatus", "pending", "connecting", "resuming", "downloading",
             "verifying", "completed", "failed", "cancelled", "stalled")
CORVANE_RECORD(DownloadProgress, "DownloadProgress", field(&DownloadProgress::id, "id"),
               field(&DownloadProgress::name, "name"), field(&DownloadProgress::downloaded, "downloaded"),
               field(&DownloadProgress::total, "total"), field(&DownloadProgress::speed, "speed"),
               field(&DownloadProgress::percentage, "percentage"), field(&DownloadProgress::status, "status"),
               field(&DownloadProgress::operation_id, "operation_id"),
               field(&DownloadProgress::instance_id, "instance_id"),
               field(&DownloadProgress::cancellable, "cancellable"),
               field(&DownloadProgress::source, "source").skip_if_none())

using DownloadProgressEvent = base::events::Event<"download-progress", DownloadProgress>;

// Reports every record as a "download-progress" event through `events`.
std::shared_ptr<DownloadProgressSink> progress_events(std::shared_ptr<base::events::EventSink> events);

std::span<const base::events::EventRow> event_rows();

}  // namespace corvane::download
