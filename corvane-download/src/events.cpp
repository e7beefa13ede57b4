// SPDX-License-Identifier: MIT
#include "corvane/download/events.hpp"

#include <array>
#include <utility>

namespace corvane::download {
namespace {

class ProgressEvents final : public DownloadProgressSink {
 public:
  explicit ProgressEvents(std::shared_ptr<base::events::EventSink> events) : events_(std::move(events)) {}
  void report(const DownloadProgress& progress) override {
    // The record's own text, as the page has always received it: the codec
    // would write a whole-number percentage as "25.0" where this has "25".
    events_->send(DownloadProgressEvent::name(), progress.serialize());
  }

 private:
  std::shared_ptr<base::events::EventSink> events_;
};

constexpr std::array kEvents = {base::events::event_row<DownloadProgressEvent>()};

}  // namespace

std::shared_ptr<DownloadProgressSink> progress_events(std::shared_ptr<base::events::EventSink> events) {
  return std::make_shared<ProgressEvents>(std::move(events));
}

std::span<const base::events::EventRow> event_rows() { return kEvents; }

}  // namespace corvane::download
