// SPDX-License-Identifier: MIT
#include "corvane/base/net/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/net/retry.hpp"

namespace corvane::base::net {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail_to_build() {
  constexpr std::string_view message = "Failed to build shared HTTP client";
  log::error(LOG_TARGET, "[net] {}", message);
  log::flush();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

void ensure_curl_initialised() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ok) fail_to_build();
}

// Every thread drives its transfers through one multi handle of its own.
// The handle keeps the connection and DNS caches, so connections stay alive
// between the requests a thread makes; transfers never cross threads, so no
// curl state is ever shared between threads.
class Multi {
 public:
  Multi() : handle_(curl_multi_init()) {
    if (handle_ == nullptr) fail_to_build();
  }
  ~Multi() { curl_multi_cleanup(handle_); }
  Multi(const Multi&) = delete;
  Multi& operator=(const Multi&) = delete;
  CURLM* get() const { return handle_; }

 private:
  CURLM* handle_;
};

std::shared_ptr<Multi> thread_multi() {
  thread_local const std::shared_ptr<Multi> multi = std::make_shared<Multi>();
  return multi;
}

std::mutex user_agent_mutex;
std::optional<std::string> user_agent_slot;

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

enum class Phase { Head, Body };

HttpError plain_error(std::string message) {
  HttpError e;
  e.message = std::move(message);
  return e;
}

std::string phase_message(Phase phase, std::string_view detail) {
  return phase == Phase::Head ? fmt::format("error sending request: {}", detail)
                              : fmt::format("response body incomplete: {}", detail);
}

}  // namespace

struct HttpResponse::Transfer {
  std::shared_ptr<Multi> multi = thread_multi();
  CURL* easy = nullptr;
  curl_slist* header_lines = nullptr;
  std::string request_body;
  std::array<char, CURL_ERROR_SIZE> errbuf{};
  std::chrono::milliseconds stall{0};

  // Head of the latest response; complete once the final one has arrived.
  std::vector<std::pair<std::string, std::string>> headers;
  bool location_seen = false;
  bool head_complete = false;

  bool connected = false;
  Clock::time_point last_activity{};

  // The piece of body that arrived and was not taken yet. While it is held,
  // further data pauses the transfer, so at most one piece is in memory.
  std::string piece;
  bool paused = false;

  bool done = false;
  CURLcode result = CURLE_OK;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy != nullptr) {
      curl_multi_remove_handle(multi->get(), easy);
      curl_easy_cleanup(easy);
    }
    curl_slist_free_all(header_lines);
  }

  HttpError error_for(CURLcode code, Phase phase) const {
    HttpError e;
    e.message =
        phase_message(phase, errbuf[0] != '\0' ? std::string_view(errbuf.data()) : curl_easy_strerror(code));
    e.timeout = code == CURLE_OPERATION_TIMEDOUT;
    e.connect = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                code == CURLE_COULDNT_RESOLVE_PROXY || (e.timeout && !connected);
    return e;
  }

  HttpError stall_error(Phase phase) const {
    HttpError e;
    const std::string limit = format_short_duration(stall);
    e.message = phase_message(phase, phase == Phase::Head
                                         ? fmt::format("timeout: no response within {}", limit)
                                         : fmt::format("timeout: no data received within {}", limit));
    e.timeout = true;
    return e;
  }

  static void collect_finished(CURLM* multi) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      char* owner = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
      if (owner == nullptr) continue;
      auto* transfer = reinterpret_cast<Transfer*>(owner);
      transfer->done = true;
      transfer->result = msg->data.result;
    }
  }

  // Runs the thread's transfers until `ready()` holds or this transfer ends.
  // Once connected, waiting longer than the stall limit since the later of
  // the call and the last received byte fails with a time-out.
  template <class Ready>
  std::optional<HttpError> drive(Phase phase, Ready ready) {
    const auto wait_start = Clock::now();
    CURLM* m = multi->get();
    for (;;) {
      if (ready()) return std::nullopt;
      if (done) return result == CURLE_OK ? std::nullopt : std::optional(error_for(result, phase));
      int running = 0;
      if (const CURLMcode mc = curl_multi_perform(m, &running); mc != CURLM_OK) {
        return plain_error(phase_message(phase, curl_multi_strerror(mc)));
      }
      collect_finished(m);
      if (ready() || done) continue;
      auto wait = std::chrono::milliseconds(1000);
      if (connected) {
        const auto waited = Clock::now() - std::max(wait_start, last_activity);
        if (waited >= stall) return stall_error(phase);
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(stall - waited));
      }
      curl_multi_poll(m, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    t.last_activity = Clock::now();
    if (t.head_complete) return length;  // trailers of a chunked body
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      t.headers.clear();
      t.location_seen = false;
      return length;
    }
    const std::string_view content = trim(line);
    if (content.empty()) {
      // The end of one head. Interim answers (1xx, a proxy's CONNECT reply)
      // and redirects that will be followed are not the final response.
      long code = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
      const bool followed_redirect = code / 100 == 3 && t.location_seen;
      if (code >= 200 && !followed_redirect) t.head_complete = true;
      return length;
    }
    const auto colon = content.find(':');
    if (colon == std::string_view::npos) return length;
    const std::string_view name = trim(content.substr(0, colon));
    if (iequals(name, "location")) t.location_seen = true;
    t.headers.emplace_back(name, trim(content.substr(colon + 1)));
    return length;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (length == 0) return 0;
    if (!t.piece.empty()) {
      // curl hands the same data again once the transfer is resumed.
      t.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    t.piece.assign(data, length);
    t.head_complete = true;
    t.last_activity = Clock::now();
    return length;
  }

  static int on_connected(void* user, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(user);
    t.connected = true;
    t.last_activity = Clock::now();
    return CURL_PREREQFUNC_OK;
  }
};

void set_user_agent(std::string_view text) {
  std::lock_guard lock(user_agent_mutex);
  if (!user_agent_slot) user_agent_slot.emplace(text);
}

const HttpClient& shared_http_client() {
  static const HttpClient client([] {
    std::lock_guard lock(user_agent_mutex);
    ClientSettings settings;
    settings.user_agent = user_agent_slot.value_or(std::string(DEFAULT_USER_AGENT));
    return settings;
  }());
  return client;
}

void apply_curl_defaults(void* easy, const ClientSettings& settings) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent.c_str());
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, static_cast<long>(settings.tcp_keepalive.count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}

HttpClient::HttpClient(ClientSettings settings) : settings_(std::move(settings)) {
  ensure_curl_initialised();
}

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  auto t = std::make_unique<HttpResponse::Transfer>();
  t->easy = curl_easy_init();
  if (t->easy == nullptr) return std::unexpected(plain_error(phase_message(Phase::Head, "out of memory")));
  t->stall = request.stall_timeout.count() > 0 ? std::min(settings_.read_timeout, request.stall_timeout)
                                               : settings_.read_timeout;
  CURL* e = t->easy;
  HttpResponse::Transfer* self = t.get();
  apply_curl_defaults(e, settings_);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  if (!request.follow_redirects) curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf.data());
  curl_easy_setopt(e, CURLOPT_PRIVATE, self);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpResponse::Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, self);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpResponse::Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, self);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &HttpResponse::Transfer::on_connected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, self);
  if (request.timeout.count() > 0) {
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  }
  std::vector<std::string> lines = request.headers;
  if (request.body) {
    t->request_body = *request.body;
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request_body.size()));
    // Large bodies would otherwise wait for a "100 Continue" first.
    lines.emplace_back("Expect:");
  }
  if (request.method != (request.body ? "POST" : "GET")) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  for (const auto& line : lines) {
    curl_slist* grown = curl_slist_append(t->header_lines, line.c_str());
    if (grown == nullptr) return std::unexpected(plain_error(phase_message(Phase::Head, "out of memory")));
    t->header_lines = grown;
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_lines);

  CURLM* m = t->multi->get();
  curl_multi_setopt(m, CURLMOPT_MAXCONNECTS, settings_.max_idle_connections);
  if (const CURLMcode mc = curl_multi_add_handle(m, e); mc != CURLM_OK) {
    return std::unexpected(plain_error(phase_message(Phase::Head, curl_multi_strerror(mc))));
  }
  if (auto error = t->drive(Phase::Head, [self] { return self->head_complete; })) {
    return std::unexpected(std::move(*error));
  }
  return HttpResponse(std::move(t));
}

HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

std::uint16_t HttpResponse::status() const {
  long code = 0;
  curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &code);
  return static_cast<std::uint16_t>(code);
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  const auto& headers = transfer_->headers;
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
    if (iequals(it->first, name)) return std::string_view(it->second);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
  const auto value = header("content-length");
  if (!value || value->empty()) return std::nullopt;
  std::uint64_t length = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), length);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return length;
}

std::expected<std::string, HttpError> HttpResponse::next_chunk() {
  Transfer& t = *transfer_;
  if (t.piece.empty()) {
    if (auto error = t.drive(Phase::Body, [&t] { return !t.piece.empty(); })) {
      return std::unexpected(std::move(*error));
    }
  }
  std::string piece = std::exchange(t.piece, {});
  if (t.paused) {
    t.paused = false;
    curl_easy_pause(t.easy, CURLPAUSE_CONT);
  }
  return piece;
}

std::expected<std::vector<std::uint8_t>, HttpError> HttpResponse::read_bytes() {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    auto piece = next_chunk();
    if (!piece) return std::unexpected(std::move(piece.error()));
    if (piece->empty()) return bytes;
    bytes.insert(bytes.end(), piece->begin(), piece->end());
  }
}

std::expected<std::string, HttpError> HttpResponse::read_text(std::size_t max_bytes) {
  std::string raw;
  while (raw.size() < max_bytes) {
    auto piece = next_chunk();
    if (!piece) return std::unexpected(std::move(piece.error()));
    if (piece->empty()) break;
    raw += *piece;
  }
  return decode_body_text(std::move(raw), header("content-type").value_or(""));
}

}  // namespace corvane::base::net
