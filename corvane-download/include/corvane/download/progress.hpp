// SPDX-License-Identifier: MIT
// The progress record of one download and the sink through which downloads
// report (events.hpp sends the records to the interface).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::download {

enum class DownloadStatus : std::uint8_t {
  Pending,
  Connecting,
  Resuming,
  Downloading,
  Verifying,
  Completed,
  Failed,
  Cancelled,
  Stalled,
};

// "pending", "connecting", ... as they go into the record's "status".
std::string_view status_text(DownloadStatus status);

// downloaded × 100 / total in single precision; 0 when the total is unknown.
float progress_percentage(std::uint64_t downloaded, std::uint64_t total);

struct DownloadProgress {
  std::string id;
  std::string name;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  std::uint64_t speed = 0;
  float percentage = 0.0F;
  DownloadStatus status = DownloadStatus::Pending;
  std::optional<std::string> operation_id;
  std::optional<std::string> instance_id;
  bool cancellable = false;
  std::optional<std::string> source;

  // The event payload: one JSON object with the keys in field order; absent
  // ids are null and an absent source leaves its key out.
  std::string serialize() const;
};

// Receives every progress record. Called synchronously from many downloads at
// once: implementations must be thread-safe and must not wait.
class DownloadProgressSink {
 public:
  virtual ~DownloadProgressSink() = default;
  virtual void report(const DownloadProgress& progress) = 0;
};

// How long a record that does not end its download may be held back.
inline constexpr std::chrono::milliseconds kProgressCoalescing{100};

// A sink in front of `inner` that passes on at most one record per download
// per `interval`: a burst of records of one download (connecting,
// downloading, verifying, ...) becomes its latest record, forwarded when the
// interval is over. A record that ends its download ("completed", "failed",
// "cancelled") is forwarded at once, in the order the records came, and
// drops what was still held for that download, so a small file that ends
// within the interval costs one record. Records are forwarded as they came;
// none is changed.
std::shared_ptr<DownloadProgressSink> coalesce_progress(
    std::shared_ptr<DownloadProgressSink> inner, std::chrono::milliseconds interval = kProgressCoalescing);

}  // namespace corvane::download
