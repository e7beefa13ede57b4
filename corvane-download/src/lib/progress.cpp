// SPDX-License-Identifier: MIT
#include "corvane/download/progress.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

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

}  // namespace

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
