// SPDX-License-Identifier: MIT
#include "http_reader.hpp"

#include <algorithm>
#include <array>

namespace corvane::platform::shell::http {
namespace {

// Longer targets are refused with 414, more header lines with 431.
constexpr std::size_t kMaxTarget = 8192;
constexpr std::size_t kMaxHeaders = 100;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The characters of a header name (a "token").
bool token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Does a comma-separated header value list this element (any case)?
bool lists(std::string_view value, std::string_view element) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    if (same_name(trim(value.substr(0, comma)), element)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// The methods the old server knew; anything else is a bad request.
constexpr std::array<std::string_view, 10> kMethods = {"GET",     "HEAD",    "POST",  "PUT",   "DELETE",
                                                       "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};

}  // namespace

std::string_view RequestHead::value(std::string_view name) const {
  for (const auto& h : headers) {
    if (same_name(h.name, name)) return h.value;
  }
  return {};
}

bool RequestHead::has(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const Header& h) { return same_name(h.name, name); });
}

bool RequestHead::keep_alive() const {
  const std::string_view connection = value("Connection");
  if (minor_version == 0) return lists(connection, "keep-alive");
  return !lists(connection, "close");
}

std::string_view RequestHead::raw_path() const {
  return std::string_view(target).substr(0, target.find('?'));
}

std::string_view RequestHead::query() const {
  const std::size_t mark = target.find('?');
  return mark == std::string::npos ? std::string_view() : std::string_view(target).substr(mark + 1);
}

HeadScanner::State HeadScanner::scan(std::string_view buffer) {
  while (true) {
    const std::size_t newline = buffer.find('\n', line_);
    if (newline == std::string_view::npos) {
      // Blank lines before the request line count against the limit too.
      return buffer.size() > max_bytes_ ? State::too_large : State::incomplete;
    }
    std::size_t line_end = newline;
    if (line_end > line_ && buffer[line_end - 1] == '\r') --line_end;
    const bool empty = line_end == line_;
    line_ = newline + 1;
    if (empty && !started_) {
      begin_ = line_;
      continue;
    }
    if (line_ > max_bytes_) return State::too_large;
    if (empty) {
      end_ = line_;
      return State::complete;
    }
    started_ = true;
  }
}

void HeadScanner::reset() {
  begin_ = line_ = end_ = 0;
  started_ = false;
}

std::expected<RequestHead, int> parse_head(std::string_view head) {
  RequestHead out;
  auto next_line = [&head]() -> std::optional<std::string_view> {
    const std::size_t newline = head.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    std::string_view line = head.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    head.remove_prefix(newline + 1);
    return line;
  };

  auto request_line = next_line();
  if (!request_line) return std::unexpected(400);
  // method SP target SP version, nothing more.
  const std::size_t first = request_line->find(' ');
  const std::size_t last = request_line->rfind(' ');
  if (first == std::string_view::npos || first == last) return std::unexpected(400);
  const std::string_view method = request_line->substr(0, first);
  const std::string_view target = request_line->substr(first + 1, last - first - 1);
  const std::string_view version = request_line->substr(last + 1);
  if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end()) return std::unexpected(400);
  if (target.size() > kMaxTarget) return std::unexpected(414);
  if (target.empty() || target.find_first_of(" \t") != std::string_view::npos) return std::unexpected(400);
  if (version == "HTTP/1.1") {
    out.minor_version = 1;
  } else if (version == "HTTP/1.0") {
    out.minor_version = 0;
  } else {
    return std::unexpected(400);
  }
  out.method = method;
  out.target = target;

  while (auto line = next_line()) {
    if (line->empty()) break;  // the blank line that ends the head
    // A continuation line (obsolete folding) is refused, as is a blank before the colon.
    if (line->front() == ' ' || line->front() == '\t') return std::unexpected(400);
    const std::size_t colon = line->find(':');
    if (colon == std::string_view::npos || colon == 0) return std::unexpected(400);
    const std::string_view name = line->substr(0, colon);
    if (!std::all_of(name.begin(), name.end(),
                     [](char c) { return token_char(static_cast<unsigned char>(c)); }))
      return std::unexpected(400);
    const std::string_view value = trim(line->substr(colon + 1));
    if (value.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos)
      return std::unexpected(400);
    if (out.headers.size() == kMaxHeaders) return std::unexpected(431);
    out.headers.push_back({std::string(name), std::string(value)});
  }
  return out;
}

std::expected<BodyFraming, int> body_framing(const RequestHead& head) {
  BodyFraming framing;
  bool seen_length = false;
  for (const auto& h : head.headers) {
    if (same_name(h.name, "Transfer-Encoding")) {
      // Only chunked, and only as the last coding, is understood.
      std::string_view codings = h.value;
      const std::size_t comma = codings.rfind(',');
      const std::string_view last =
          trim(comma == std::string_view::npos ? codings : codings.substr(comma + 1));
      if (!same_name(last, "chunked") || comma != std::string_view::npos) return std::unexpected(501);
      framing.kind = BodyFraming::Kind::chunked;
    } else if (same_name(h.name, "Content-Length")) {
      const std::string_view text = h.value;
      if (text.empty() || text.size() > 19 ||
          !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::unexpected(400);
      }
      std::uint64_t length = 0;
      for (char c : text) length = length * 10 + static_cast<std::uint64_t>(c - '0');
      if (seen_length && length != framing.length) return std::unexpected(400);
      seen_length = true;
      framing.length = length;
    }
  }
  // A request with both is answered by its chunks, never by the length.
  if (framing.kind == BodyFraming::Kind::chunked) return framing;
  if (seen_length && framing.length > 0) framing.kind = BodyFraming::Kind::length;
  return framing;
}

ChunkedDecoder::State ChunkedDecoder::feed(std::string_view in, std::size_t& pos, std::string& body,
                                           std::size_t limit) {
  // A size line or a trailer line longer than this is no honest client's.
  constexpr std::size_t kMaxLine = 4096;
  while (true) {
    switch (step_) {
      case Step::size: {
        const std::size_t newline = in.find('\n', pos);
        if (newline == std::string_view::npos) return in.size() - pos > kMaxLine ? State::bad : State::more;
        std::string_view line = in.substr(pos, newline - pos);
        pos = newline + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line.substr(0, line.find(';')));  // chunk extensions are ignored
        if (line.empty() || line.size() > 15) return State::bad;
        std::uint64_t size = 0;
        for (char c : line) {
          const int digit = hex_digit(c);
          if (digit < 0) return State::bad;
          size = size * 16 + static_cast<std::uint64_t>(digit);
        }
        if (size > limit || body.size() > limit - size) return State::too_large;
        remaining_ = size;
        step_ = size == 0 ? Step::trailer : Step::data;
        break;
      }
      case Step::data: {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, in.size() - pos));
        if (take == 0) return State::more;
        body.append(in.substr(pos, take));
        pos += take;
        remaining_ -= take;
        if (remaining_ == 0) step_ = Step::data_end;
        break;
      }
      case Step::data_end: {
        if (pos >= in.size()) return State::more;
        if (in[pos] == '\r') {
          if (pos + 1 >= in.size()) return State::more;
          if (in[pos + 1] != '\n') return State::bad;
          pos += 2;
        } else if (in[pos] == '\n') {
          pos += 1;
        } else {
          return State::bad;
        }
        step_ = Step::size;
        break;
      }
      case Step::trailer: {
        // Trailer fields are read past and dropped; the blank line ends the body.
        const std::size_t newline = in.find('\n', pos);
        if (newline == std::string_view::npos) return in.size() - pos > kMaxLine ? State::bad : State::more;
        std::string_view line = in.substr(pos, newline - pos);
        pos = newline + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) {
          step_ = Step::size;
          return State::done;
        }
        break;
      }
    }
  }
}

std::string percent_decode(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]);
      const int lo = hex_digit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_as_space && c == '+' ? ' ' : c);
  }
  return out;
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (percent_decode(pair.substr(0, eq), true) == name) {
      return eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace corvane::platform::shell::http
