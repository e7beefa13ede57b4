// SPDX-License-Identifier: MIT
// The bridge's own HTTP/1.1 request reader. It knows only what the page, the
// window and the test clients send: a request line, header lines and a body of
// Content-Length bytes or in chunks. It never reads from a socket itself; the
// bridge hands it the bytes that arrived, so a slow or silent client costs no
// thread, and every limit is checked before anything is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform::shell::http {

struct Header {
  std::string name;
  std::string value;
};

struct RequestHead {
  std::string method;
  std::string target;     // as sent: the path and, after "?", the query
  int minor_version = 1;  // HTTP/1.<minor_version>
  std::vector<Header> headers;

  // The value of the first header of that name (any case); empty when absent.
  std::string_view value(std::string_view name) const;
  bool has(std::string_view name) const;
  // HTTP/1.1 keeps the connection unless it says "close"; HTTP/1.0 only when
  // it says "keep-alive".
  bool keep_alive() const;
  std::string_view raw_path() const;  // the target before "?"
  std::string_view query() const;     // the target after "?", without it
};

// Finds the end of a request head in bytes that arrive piecemeal. Each call
// looks only at bytes it has not seen, so a client that sends one byte at a
// time costs no more than one that sends the head at once. Empty lines before
// the request line are skipped, as HTTP asks of a server.
class HeadScanner {
 public:
  enum class State { incomplete, complete, too_large };
  explicit HeadScanner(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // `buffer` is everything received for this request so far (it only grows
  // between calls until `reset`).
  State scan(std::string_view buffer);
  std::size_t head_begin() const { return begin_; }
  std::size_t head_end() const { return end_; }  // just past the blank line
  void reset();

 private:
  std::size_t max_bytes_;
  std::size_t begin_ = 0;
  std::size_t line_ = 0;  // where the line not yet ended starts
  std::size_t end_ = 0;
  bool started_ = false;  // a non-empty line was seen
};

// Reads a complete head (from the request line to the blank line). The error
// is the status to answer: 400 for a malformed head or an unknown method or
// version, 414 for an over-long target, 431 for too many header lines.
std::expected<RequestHead, int> parse_head(std::string_view head);

// How the request's body is delimited.
struct BodyFraming {
  enum class Kind { none, length, chunked };
  Kind kind = Kind::none;
  std::uint64_t length = 0;  // for Kind::length
};
// The error is the status to answer: 400 for a bad or contradictory
// Content-Length, 501 for a transfer coding other than chunked.
std::expected<BodyFraming, int> body_framing(const RequestHead& head);

// Decodes a chunked body as its bytes arrive.
class ChunkedDecoder {
 public:
  enum class State { more, done, bad, too_large };
  // Takes what it can from `in` from `pos` on (advancing `pos`), appends the
  // data to `body`; `too_large` as soon as the body would pass `limit`.
  State feed(std::string_view in, std::size_t& pos, std::string& body, std::size_t limit);

 private:
  enum class Step { size, data, data_end, trailer };
  Step step_ = Step::size;
  std::uint64_t remaining_ = 0;
};

// "%" and two hex digits become that byte, any other "%" stays; with
// `plus_as_space` a "+" becomes a blank (query values).
std::string percent_decode(std::string_view text, bool plus_as_space);

// The decoded value of the first query parameter of that name.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

std::string_view reason_phrase(int status);

}  // namespace corvane::platform::shell::http
