// SPDX-License-Identifier: MIT
#include "corvane/download/progress.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "corvane/base/rt/timer.hpp"

namespace corvane::download {

std::string_view status_text(DownloadStatus status) {
  switch (status) {
    case DownloadStatus::Pending: return "pending";
    case DownloadStatus::Connecting: return "connecting";
    case DownloadStatus::Resuming: return "resuming";
    case DownloadStatus::Downloading: return "downloading";
    case DownloadStatus::Verifying: return "verifying";
    case DownloadStatus::Completed: return "completed";
    case DownloadStatus::Failed: return "failed";
    case DownloadStatus::Cancelled: return "cancelled";
    case DownloadStatus::Stalled: return "stalled";
  }
  return "pending";
}

float progress_percentage(std::uint64_t downloaded, std::uint64_t total) {
  if (total == 0) return 0.0F;
  return static_cast<float>(downloaded) / static_cast<float>(total) * 100.0F;
}

namespace {

std::string json_text(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

std::string json_optional_text(const std::optional<std::string>& s) { return s ? json_text(*s) : "null"; }

// The shortest decimal that reads back as the same single-precision value.
std::string json_float(float f) {
  if (!std::isfinite(f)) return "null";
  return fmt::format("{}", f);
}

bool ends_download(DownloadStatus status) {
  return status == DownloadStatus::Completed || status == DownloadStatus::Failed ||
         status == DownloadStatus::Cancelled;
}

class CoalescingSink final : public DownloadProgressSink,
                             public std::enable_shared_from_this<CoalescingSink> {
 public:
  CoalescingSink(std::shared_ptr<DownloadProgressSink> inner, std::chrono::milliseconds interval)
      : inner_(std::move(inner)), interval_(interval) {}

  void report(const DownloadProgress& progress) override {
    if (ends_download(progress.status)) {
      std::lock_guard forwarding(forward_mutex_);
      {
        std::lock_guard lock(mutex_);
        held_.erase(progress.id);
      }
      inner_->report(progress);
      return;
    }
    std::lock_guard lock(mutex_);
    held_.insert_or_assign(progress.id, progress);
    if (flush_due_) return;
    flush_due_ = true;
    base::rt::run_after(interval_, [self = shared_from_this()] { self->flush(); });
  }

 private:
  void flush() {
    // Held under the forwarding lock, so a download's end, forwarded by
    // another thread, never overtakes the record held before it.
    std::lock_guard forwarding(forward_mutex_);
    std::unordered_map<std::string, DownloadProgress> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
      flush_due_ = false;
    }
    for (const auto& [id, progress] : held) inner_->report(progress);
  }

  std::shared_ptr<DownloadProgressSink> inner_;
  std::chrono::milliseconds interval_;
  std::mutex forward_mutex_;
  std::mutex mutex_;
  std::unordered_map<std::string, DownloadProgress> held_;
  bool flush_due_ = false;
};

}  // namespace

std::shared_ptr<DownloadProgressSink> coalesce_progress(std::shared_ptr<DownloadProgressSink> inner,
                                                        std::chrono::milliseconds interval) {
  return std::make_shared<CoalescingSink>(std::move(inner), interval);
}

std::string DownloadProgress::serialize() const {
  std::string out = fmt::format(
      R"({{"id":{},"name":{},"downloaded":{},"total":{},"speed":{},"percentage":{},"status":"{}",)"
      R"("operation_id":{},"instance_id":{},"cancellable":{})",
      json_text(id), json_text(name), downloaded, total, speed, json_float(percentage), status_text(status),
      json_optional_text(operation_id), json_optional_text(instance_id), cancellable ? "true" : "false");
  if (source) out += fmt::format(R"(,"source":{})", json_text(*source));
  out += '}';
  return out;
}

}  // namespace corvane::download
