// SPDX-License-Identifier: MIT
// The transfer engine: libcurl's multi interface drives every download's HTTP
// transfer on one of a few transfer threads, with connections kept alive and
// HTTP/2 streams multiplexed where the server offers them. A download's own
// thread hands its transfer to the least busy one and waits; that thread
// answers the response, writes the body to the partial file, feeds the
// digest, paces, reports progress and watches the read time-out, then hands
// back how the transfer ended.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "corvane/download/manager.hpp"
#include "corvane/download/status.hpp"
#include "lib/hashing.hpp"
#include "lib/meter.hpp"

namespace corvane::download {

enum class TransferEnd {
  CancelledSending,     // the token fired before the response arrived
  CancelledStreaming,   // the token fired while the body was awaited
  SendFailed,           // no response: `send_kind`, `error_text`
  RangeNotSatisfiable,  // 416: restart without a range
  HttpStatus,           // a status outside 2xx: `status_text`
  OpenFailed,           // the partial file could not be opened: `io_error`
  WriteFailed,          // `io_error`
  TooLarge,             // more than 10 GiB
  OverDeclared,         // more than the announced total + 1 KiB
  StreamError,          // a body failure before any byte that can't be resumed: `error_text`
  Stalled,
  Ended,        // the server ended the body normally
  ReadTimeout,  // no chunk within the time-out
  BodyCut,      // a resumable body failure: `error_text`
};

struct Transfer {
  using Clock = std::chrono::steady_clock;

  Transfer(const DownloadManager& m, const DownloadRequest& r, std::string u, std::uint64_t resume,
           std::optional<StreamingHash>* h)
      : manager(m),
        request(r),
        url(std::move(u)),
        part(partial_path(r.dest)),
        resume_offset(resume),
        hash(h),
        meter(m.config()) {}

  // Inputs.
  const DownloadManager& manager;
  const DownloadRequest& request;
  std::string url;
  std::filesystem::path part;
  std::uint64_t resume_offset;  // asked for with a Range header when not 0
  std::optional<StreamingHash>* hash;

  // State of the running transfer (engine thread only, until `done`).
  std::atomic<bool> cancel_requested{false};
  void* easy = nullptr;
  std::string error_buffer;
  std::string status_line;
  std::vector<std::string> response_headers;
  bool dispatched = false;
  bool got_first_chunk = false;
  bool paused = false;
  int fd = -1;
  std::uint64_t total = 0;
  std::uint64_t start_offset = 0;
  std::uint64_t downloaded = 0;
  std::uint64_t written_back = 0;  // bytes of the partial file already handed to the disk
  std::uint64_t attempt_bytes = 0;
  Clock::time_point submitted{};
  Clock::time_point transfer_start{};
  Clock::time_point stream_start{};
  Clock::time_point last_report{};
  Clock::time_point wait_start{};
  Clock::time_point resume_at{};
  TransferMeter meter;

  // Outcome.
  std::optional<TransferEnd> end;
  std::string error_text;
  std::string send_kind;
  std::string status_text;
  std::chrono::nanoseconds timeout{};
  std::optional<base::LauncherError> io_error;
  std::promise<void> done;
};

// Runs the transfer to its end on the engine; blocks the calling thread.
void run_transfer(Transfer& transfer);

}  // namespace corvane::download
