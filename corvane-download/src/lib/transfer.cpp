// SPDX-License-Identifier: MIT
#include "lib/transfer.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/net/client.hpp"
#include "corvane/download/slots.hpp"

namespace corvane::download {

namespace {

constexpr std::string_view kTarget = "corvane_download";
constexpr std::uint64_t kMaxDownloadSize = 10ULL * 1024 * 1024 * 1024;
constexpr long kBufferSize = 256 * 1024;
constexpr std::uint64_t kWriteBehind = 4 * 1024 * 1024;
using Clock = std::chrono::steady_clock;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool visible_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
}

std::optional<std::string> header_value(const Transfer& t, std::string_view name) {
  for (const auto& line : t.response_headers) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (lower(trim(std::string_view(line).substr(0, colon))) == name) {
      return std::string(trim(std::string_view(line).substr(colon + 1)));
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string optional_text(const std::optional<std::string>& v) {
  return v ? fmt::format("Some(\"{}\")", visible_ascii(*v) ? *v : "?") : "None";
}

std::string curl_error_text(const Transfer& t, CURLcode code) {
  std::string detail = t.error_buffer.c_str();
  if (detail.empty()) detail = curl_easy_strerror(code);
  return detail;
}

void remove_partial(const Transfer& t) {
  std::error_code ec;
  std::filesystem::remove(t.part, ec);
}

// The total a "downloading" record gives: the announced length, else the
// size the caller expected, else what has arrived so far.
void report_downloading(Transfer& t, std::uint64_t speed) {
  const std::uint64_t total = t.total != 0 ? t.total : std::max(t.request.expected_size, t.downloaded);
  t.manager.report_progress(t.request.download_id, t.request.name, t.downloaded, total, speed,
                            t.request.operation_id, std::nullopt, DownloadStatus::Downloading);
}

// The response's status and headers decide where its body goes. False when
// the transfer must end here (`end` says why).
bool dispatch(Transfer& t) {
  t.dispatched = true;
  CURL* easy = t.easy;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  char* final_url = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &final_url);
  std::optional<std::uint64_t> declared;
  if (auto cl = header_value(t, "content-length")) declared = parse_u64(*cl);
  const std::string& name = t.request.name;

  if (final_url != nullptr && t.url != final_url) {
    base::log::debug(kTarget, "[CDN-DIAG] {} redirect: {} -> {}", name, t.url, final_url);
  }
  if (base::log::enabled(base::log::Level::Debug, kTarget)) {
    base::log::debug(
        kTarget, "[CDN-DIAG] {} status={}, content-length={}, content-type={}, server={}, final_url={}", name,
        status_with_reason(status), declared ? fmt::format("Some({})", *declared) : std::string("None"),
        optional_text(header_value(t, "content-type")), optional_text(header_value(t, "server")),
        final_url != nullptr ? final_url : "");
  }
  bool success = status >= 200 && status <= 299;
  if (success && declared.value_or(0) == 0 && base::log::enabled(base::log::Level::Warn, kTarget)) {
    std::vector<std::string> names;
    for (const auto& line : t.response_headers) names.push_back(lower(trim(line.substr(0, line.find(':')))));
    base::log::warn(kTarget,
                    "[CDN-DIAG] {} response has no content-length or content-length=0! Possible soft block. "
                    "Headers: [{}]",
                    name, fmt::join(names, ", "));
  }
  if (!success && status != 416 && base::log::enabled(base::log::Level::Warn, kTarget)) {
    std::vector<std::string> lines;
    for (const auto& line : t.response_headers) {
      auto colon = line.find(':');
      std::string_view value = trim(std::string_view(line).substr(colon + 1));
      lines.push_back(
          fmt::format("{}: {}", lower(trim(line.substr(0, colon))), visible_ascii(value) ? value : "?"));
    }
    base::log::warn(kTarget, "[CDN-DIAG] {} unexpected status {}. Response headers: [{}]", name,
                    status_with_reason(status), fmt::join(lines, ", "));
  }

  if (status == 206) {
    std::optional<std::uint64_t> total;
    if (auto range = header_value(t, "content-range"); range && visible_ascii(*range)) {
      total = parse_u64(trim(std::string_view(*range).substr(range->rfind('/') + 1)));
    }
    t.total = total ? *total : t.resume_offset + declared.value_or(0);
    base::log::info(kTarget, "Server supports resume for {}, continuing from {} bytes (total: {})", name,
                    t.resume_offset, t.total);
    if (t.total != 0 && t.total < t.resume_offset) {
      base::log::warn(
          kTarget,
          "Part file for {} is larger ({} bytes) than total size ({} bytes), deleting and restarting", name,
          t.resume_offset, t.total);
      remove_partial(t);
      t.start_offset = 0;
    } else {
      t.start_offset = t.resume_offset;
    }
  } else if (status == 416 && t.resume_offset != 0) {
    t.end = TransferEnd::RangeNotSatisfiable;
    return false;
  } else if (success) {
    if (t.resume_offset != 0) {
      base::log::warn(kTarget, "Server doesn't support resume for {}, starting from scratch", name);
      remove_partial(t);
    }
    t.total = declared.value_or(0);
    t.start_offset = 0;
  } else {
    t.status_text = status_with_reason(status);
    t.end = TransferEnd::HttpStatus;
    return false;
  }

  t.transfer_start = Clock::now();
  t.downloaded = t.start_offset;
  t.written_back = t.start_offset;
  report_downloading(t, 0);
  const bool append = t.start_offset != 0;
  t.fd = append ? ::open(t.part.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
                : ::open(t.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (t.fd < 0) {
    int err = errno;
    if (append) {
      base::log::error(kTarget, "Failed to open file for resume {}: {}", t.part.string(), std::strerror(err));
    } else {
      base::log::error(kTarget, "Failed to create file {}: {}", t.part.string(), std::strerror(err));
    }
    t.io_error = base::LauncherError::from_errno(err, t.part.string());
    t.end = TransferEnd::OpenFailed;
    return false;
  }
  if (!append && *t.hash) (*t.hash)->reset();
  t.meter = TransferMeter(t.manager.config());
  t.stream_start = t.last_report = t.wait_start = Clock::now();
  return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t.status_line = std::string(trim(line));
    t.response_headers.clear();
    return line.size();
  }
  if (!trim(line).empty()) {
    t.response_headers.emplace_back(trim(line));
    return line.size();
  }
  // End of one response's headers: interim answers and followed redirects
  // are not the response whose body we keep.
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status / 100 == 1) return line.size();
  if (status / 100 == 3 && header_value(t, "location")) return line.size();
  if (!t.dispatched && !dispatch(t)) return 0;
  return line.size();
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!t.dispatched && !dispatch(t)) return 0;
  auto now = Clock::now();
  if (now < t.resume_at) {
    t.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  const std::string& name = t.request.name;
  if (!t.got_first_chunk) {
    t.got_first_chunk = true;
    auto ttfb = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.stream_start);
    if (ttfb.count() <= 2000) {
      base::log::debug(kTarget, "[CDN-DIAG] {} TTFB={}ms, first chunk={} bytes", name, ttfb.count(), n);
    } else {
      base::log::warn(kTarget, "[CDN-DIAG] {} TTFB={}ms (slow!), first chunk={} bytes", name, ttfb.count(),
                      n);
    }
  }
  std::size_t written = 0;
  while (written < n) {
    ssize_t w = ::write(t.fd, data + written, n - written);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      int err = w == 0 ? EIO : errno;
      base::log::error(kTarget, "Failed to write: {}", std::strerror(err));
      t.io_error = base::LauncherError::from_errno(err, t.part.string());
      t.end = TransferEnd::WriteFailed;
      return 0;
    }
    written += static_cast<std::size_t>(w);
  }
  if (*t.hash) (*t.hash)->update(data, n);
  t.downloaded += n;
  // Start writing large files out while they arrive: left to the kernel,
  // the whole file would still be in memory at the end and its sync would
  // then wait for all of it. This only queues the write, it doesn't wait.
  if (t.downloaded - t.written_back >= kWriteBehind) {
    ::sync_file_range(t.fd, static_cast<off_t>(t.written_back),
                      static_cast<off_t>(t.downloaded - t.written_back), SYNC_FILE_RANGE_WRITE);
    t.written_back = t.downloaded;
  }
  t.attempt_bytes += n;
  if (t.downloaded > kMaxDownloadSize) {
    t.end = TransferEnd::TooLarge;
    return 0;
  }
  if (t.total != 0 && t.downloaded > t.total + 1024) {
    t.end = TransferEnd::OverDeclared;
    return 0;
  }
  auto delay = bandwidth_throttle_delay(t.manager.config().bandwidth_limit, n);
  if (delay > std::chrono::nanoseconds::zero()) t.resume_at = now + delay;
  std::uint64_t speed = t.meter.record(t.attempt_bytes, now);
  if (now - t.last_report > std::chrono::milliseconds(100)) {
    report_downloading(t, speed);
    t.last_report = now;
  }
  if (t.meter.is_stalled(now)) {
    t.timeout = t.meter.threshold();
    t.end = TransferEnd::Stalled;
    return 0;
  }
  t.wait_start = now;
  return n;
}

// The time by which something must happen to the transfer.
Clock::time_point deadline_of(const Transfer& t) {
  if (!t.dispatched) return t.submitted + t.manager.config().stall_timeout;
  if (t.paused) return t.resume_at;
  return std::max(t.wait_start, t.resume_at) + t.meter.threshold();
}

// One transfer thread: a libcurl multi handle that drives the transfers
// handed to it, with the easy handles it has used kept for the next ones (a
// handle keeps its receive buffer, so a small file costs no fresh 256 KiB).
class Engine {
 public:
  explicit Engine(std::size_t index) : multi_(curl_multi_init()) {
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    thread_ = std::thread([this, index] {
      const std::string name = fmt::format("corvane-dl-{}", index);
      pthread_setname_np(pthread_self(), name.c_str());
      loop();
    });
  }
  // Engines live as long as the process: a download may still be running
  // on one of them while the program ends.
  ~Engine() = delete;

  void submit(Transfer* t) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(t);
    }
    curl_multi_wakeup(multi_);
  }

  void wake() { curl_multi_wakeup(multi_); }

  // Transfers assigned and not finished yet.
  std::size_t load() const { return load_.load(std::memory_order_relaxed); }
  void claim() { load_.fetch_add(1, std::memory_order_relaxed); }
  void unclaim() { load_.fetch_sub(1, std::memory_order_relaxed); }

  // A handle with the options every download shares; reused when one is idle.
  CURL* take_handle() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        CURL* easy = idle_.back();
        idle_.pop_back();
        return easy;
      }
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return nullptr;
    base::net::apply_curl_defaults(easy, base::net::shared_http_client().settings());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    return easy;
  }

  void give_back(CURL* easy) {
    // The finished transfer's buffer and callbacks' target go with it.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    {
      std::lock_guard lock(mutex_);
      if (idle_.size() < kIdleHandles) {
        idle_.push_back(easy);
        return;
      }
    }
    curl_easy_cleanup(easy);
  }

 private:
  static constexpr std::size_t kIdleHandles = 64;

  void loop() {
    std::vector<Transfer*> active;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        for (Transfer* t : incoming_) {
          curl_multi_add_handle(multi_, t->easy);
          active.push_back(t);
        }
        incoming_.clear();
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        CURLcode code = msg->data.result;
        settle(*t, code);
        finish(active, t);
      }
      auto now = Clock::now();
      auto next = now + std::chrono::seconds(1);
      for (std::size_t i = 0; i < active.size();) {
        Transfer* t = active[i];
        if (check(*t, now)) {
          finish(active, t);
          continue;
        }
        next = std::min(next, deadline_of(*t));
        ++i;
      }
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::clamp<long long>(wait, 0, 1000)), nullptr);
    }
  }

  // Ends a transfer that the engine decided to stop; false to keep it going.
  bool check(Transfer& t, Clock::time_point now) {
    if (t.cancel_requested.load(std::memory_order_acquire)) {
      t.end = t.dispatched ? TransferEnd::CancelledStreaming : TransferEnd::CancelledSending;
      return true;
    }
    if (!t.dispatched) {
      if (now - t.submitted > t.manager.config().stall_timeout) {
        t.end = TransferEnd::SendFailed;
        t.send_kind = "timeout";
        t.error_text = fmt::format("error sending request for url ({}): operation timed out", t.url);
        return true;
      }
      return false;
    }
    if (t.paused) {
      if (now >= t.resume_at) {
        t.paused = false;
        t.wait_start = now;
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
        return t.end.has_value();
      }
      return false;
    }
    auto timeout = t.meter.threshold();
    if (now - std::max(t.wait_start, t.resume_at) > timeout) {
      t.timeout = timeout;
      t.end = TransferEnd::ReadTimeout;
      return true;
    }
    return false;
  }

  // Turns libcurl's result into how the transfer ended, unless a callback already decided.
  static void settle(Transfer& t, CURLcode code) {
    if (t.end) return;
    if (t.cancel_requested.load(std::memory_order_acquire)) {
      t.end = t.dispatched ? TransferEnd::CancelledStreaming : TransferEnd::CancelledSending;
      return;
    }
    if (code == CURLE_OK) {
      if (!t.dispatched && !dispatch(t)) return;
      t.end = TransferEnd::Ended;
      return;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (!t.dispatched && status == 0) {
      t.end = TransferEnd::SendFailed;
      switch (code) {
        case CURLE_OPERATION_TIMEDOUT: t.send_kind = "timeout"; break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: t.send_kind = "connect"; break;
        case CURLE_SEND_ERROR:
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: t.send_kind = "request"; break;
        default: t.send_kind = "unknown"; break;
      }
      t.error_text = fmt::format("error sending request for url ({}): {}", t.url, curl_error_text(t, code));
      return;
    }
    if (!t.dispatched && !dispatch(t)) return;
    t.error_text =
        fmt::format("request or response body error for url ({}): {}", t.url, curl_error_text(t, code));
    const std::string& e = t.error_text;
    bool resumable = e.find("reset") != std::string::npos || e.find("broken pipe") != std::string::npos ||
                     e.find("unexpected EOF") != std::string::npos ||
                     e.find("connection") != std::string::npos || t.attempt_bytes != 0;
    t.end = resumable ? TransferEnd::BodyCut : TransferEnd::StreamError;
  }

  void finish(std::vector<Transfer*>& active, Transfer* t) {
    curl_multi_remove_handle(multi_, t->easy);
    active.erase(std::find(active.begin(), active.end(), t));
    unclaim();
    t->done.set_value();
  }

  CURLM* multi_;
  std::mutex mutex_;
  std::vector<Transfer*> incoming_;
  std::vector<CURL*> idle_;
  std::atomic<std::size_t> load_{0};
  std::thread thread_;
};

// The transfer threads: a few, so that writing, hashing and libcurl's own
// work of many parallel downloads are not all queued on one core.
std::size_t engine_count() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 2, 4); }

// The least busy engine takes the next transfer; it counts it from here.
Engine& claim_engine() {
  static const std::vector<Engine*> engines = [] {
    std::vector<Engine*> out;
    for (std::size_t i = 0; i < engine_count(); ++i) out.push_back(new Engine(i));
    return out;
  }();
  Engine* best = engines.front();
  for (Engine* e : engines) {
    if (e->load() < best->load()) best = e;
  }
  best->claim();
  return *best;
}

}  // namespace

void run_transfer(Transfer& t) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  Engine& eng = claim_engine();
  CURL* easy = eng.take_handle();
  if (easy == nullptr) {
    t.end = TransferEnd::SendFailed;
    t.send_kind = "request";
    t.error_text = fmt::format("error sending request for url ({}): out of memory", t.url);
    eng.unclaim();
    return;
  }
  t.easy = easy;
  t.error_buffer.assign(CURL_ERROR_SIZE, '\0');
  curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error_buffer.data());
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(
      easy, CURLOPT_CONNECTTIMEOUT_MS,
      static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(t.manager.config().stall_timeout).count()));
  const std::string range = t.resume_offset != 0 ? fmt::format("{}-", t.resume_offset) : std::string();
  curl_easy_setopt(easy, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
  curl_easy_setopt(easy, CURLOPT_PIPEWAIT, t.url.starts_with("https://") ? 1L : 0L);

  base::rt::CancelRegistration registration;
  if (t.request.cancel_token) {
    registration = t.request.cancel_token->on_cancel([&t, &eng] {
      t.cancel_requested.store(true, std::memory_order_release);
      eng.wake();
    });
  }
  auto finished = t.done.get_future();
  t.submitted = Clock::now();
  eng.submit(&t);
  finished.wait();
  registration.reset();
  // A handle taken off the engine while paused by the bandwidth limit is
  // not reused: libcurl keeps the pause with it.
  if (t.paused) {
    curl_easy_cleanup(easy);
  } else {
    eng.give_back(easy);
  }
  t.easy = nullptr;
}

std::string status_with_reason(long status) {
  std::string_view reason;
  switch (status) {
    case 200: reason = "OK"; break;
    case 206: reason = "Partial Content"; break;
    case 301: reason = "Moved Permanently"; break;
    case 302: reason = "Found"; break;
    case 304: reason = "Not Modified"; break;
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 408: reason = "Request Timeout"; break;
    case 410: reason = "Gone"; break;
    case 416: reason = "Range Not Satisfiable"; break;
    case 429: reason = "Too Many Requests"; break;
    case 500: reason = "Internal Server Error"; break;
    case 502: reason = "Bad Gateway"; break;
    case 503: reason = "Service Unavailable"; break;
    case 504: reason = "Gateway Timeout"; break;
    default: break;
  }
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

}  // namespace corvane::download
