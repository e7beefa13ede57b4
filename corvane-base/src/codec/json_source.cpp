// SPDX-License-Identifier: MIT
#include "corvane/base/codec/detail/json_source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "corvane/base/utils.hpp"

namespace corvane::base::codec::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool JsonTextSource::fail_at(std::size_t index, std::string_view message) {
  if (!error_.empty()) return false;
  std::string_view before(begin_, index);
  auto last_lf = before.rfind('\n');
  std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  auto line = 1 + static_cast<std::size_t>(std::count(
                      before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  error_ = fmt::format("{} at line {} column {}", message, line, index - line_start);
  return false;
}

bool JsonTextSource::fail_peek(std::string_view message) {
  auto len = static_cast<std::size_t>(end_ - begin_);
  return fail_at(std::min(static_cast<std::size_t>(p_ - begin_) + 1, len), message);
}

bool JsonTextSource::ident(std::string_view rest) {
  for (char expected : rest) {
    if (p_ == end_) return fail("EOF while parsing a value");
    if (*p_++ != expected) return fail("expected ident");
  }
  return true;
}

bool JsonTextSource::check_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return true;
  return fail("invalid unicode code point");
}

bool JsonTextSource::read_key(Scalar& key) {
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  if (*p_ == '"') {
    ++p_;
    key.kind = Kind::String;
    return parse_string(key.s);
  }
  if (*p_ == '}') return fail_peek("trailing comma");
  return fail_peek("key must be a string");
}

bool JsonTextSource::parse_string_slow(const char* start, std::string_view& out) {
  scratch_.assign(start, p_);
  for (;;) {
    if (p_ == end_) return fail("EOF while parsing a string");
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      out = scratch_;
      return !check_utf8_ || check_utf8(out);
    }
    if (c < 0x20) {
      ++p_;
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c != '\\') {
      scratch_.push_back(static_cast<char>(c));
      ++p_;
      continue;
    }
    ++p_;
    if (p_ == end_) return fail("EOF while parsing a string");
    char esc = *p_++;
    switch (esc) {
      case '"': scratch_.push_back('"'); break;
      case '\\': scratch_.push_back('\\'); break;
      case '/': scratch_.push_back('/'); break;
      case 'b': scratch_.push_back('\b'); break;
      case 'f': scratch_.push_back('\f'); break;
      case 'n': scratch_.push_back('\n'); break;
      case 'r': scratch_.push_back('\r'); break;
      case 't': scratch_.push_back('\t'); break;
      case 'u': {
        auto hex4 = [this](std::uint32_t& value) {
          value = 0;
          for (int k = 0; k < 4; ++k) {
            if (p_ == end_) return fail("EOF while parsing a string");
            int h = hex_value(*p_++);
            if (h < 0) return fail("invalid escape");
            value = value * 16 + static_cast<std::uint32_t>(h);
          }
          return true;
        };
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (p_ == end_) return fail("EOF while parsing a string");
          if (*p_ != '\\') return fail("unexpected end of hex escape");
          ++p_;
          if (p_ == end_) return fail("EOF while parsing a string");
          if (*p_ != 'u') return fail("unexpected end of hex escape");
          ++p_;
          std::uint32_t low = 0;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        base::append_utf8(scratch_, cp);
        break;
      }
      default: return fail("invalid escape");
    }
  }
}

bool JsonTextSource::parse_number(Scalar& v) {
  const char* start = p_;
  bool negative = *p_ == '-';
  if (negative) ++p_;
  if (p_ == end_) return fail("EOF while parsing a value");
  std::uint64_t mag = 0;
  bool overflow = false;
  if (*p_ == '0') {
    ++p_;
    if (p_ != end_ && is_digit(*p_)) return fail_peek("invalid number");
  } else if (is_digit(*p_)) {
    while (p_ != end_ && is_digit(*p_)) {
      auto d = static_cast<std::uint64_t>(*p_ - '0');
      if (mag > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      if (!overflow) mag = mag * 10 + d;
      ++p_;
    }
  } else {
    ++p_;
    return fail("invalid number");
  }
  bool is_float = overflow;
  if (p_ != end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return fail_peek("EOF while parsing a value");
    if (!is_digit(*p_)) return fail_peek("invalid number");
    while (p_ != end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return fail("EOF while parsing a value");
    if (!is_digit(*p_)) {
      ++p_;
      return fail("invalid number");
    }
    while (p_ != end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (is_float) return parse_float(start, v);
  if (!negative) {
    v.kind = Kind::UInt;
    v.u = mag;
    v.width = 64;
    return true;
  }
  if (mag == 0) {
    // "-0" has no integer form; it is the double negative zero.
    v.kind = Kind::Float;
    v.is_f32 = false;
    v.f = -0.0;
    return true;
  }
  if (mag > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
    return parse_float(start, v);
  }
  v.kind = Kind::NegInt;
  v.width = 64;
  v.i = static_cast<std::int64_t>(0 - mag);
  return true;
}

bool JsonTextSource::parse_float(const char* start, Scalar& v) {
  double d = 0;
  auto res = std::from_chars(start, p_, d);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars reports underflow too; strtod tells the two apart.
    std::string copy(start, p_);
    d = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(d)) return fail("number out of range");
  } else if (res.ec != std::errc()) {
    return fail("invalid number");
  }
  v.kind = Kind::Float;
  v.is_f32 = false;
  v.f = d;
  return true;
}

bool JsonTextSource::seq_finish(Seq&, std::size_t) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a list");
  if (*p_ == ']') {
    ++p_;
    ++depth_;
    return true;
  }
  if (*p_ == ',') {
    ++p_;
    skip_ws();
    if (p_ != end_ && *p_ == ']') return fail_peek("trailing comma");
  }
  return fail_peek("trailing characters");
}

bool JsonTextSource::skip() {
  // Iterative, and outside the nesting budget: values under unknown keys may nest
  // to any depth but must still be well-formed.
  std::string closers;
  for (;;) {
    Scalar v;
    if (!next(v)) return false;
    if (v.kind == Kind::Seq || v.kind == Kind::Map) {
      ++p_;
      skip_ws();
      char close = v.kind == Kind::Seq ? ']' : '}';
      if (p_ != end_ && *p_ == close) {
        ++p_;
      } else {
        closers.push_back(close);
        if (close == '}') {
          if (p_ == end_) return fail_peek("EOF while parsing an object");
          Scalar key;
          if (!read_key(key) || !colon()) return false;
        }
        continue;
      }
    }
    for (;;) {
      if (closers.empty()) return true;
      skip_ws();
      char close = closers.back();
      if (p_ == end_)
        return fail_peek(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
      if (*p_ == close) {
        ++p_;
        closers.pop_back();
        continue;
      }
      if (*p_ != ',') return fail_peek(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
      ++p_;
      skip_ws();
      if (p_ == end_) return fail_peek("EOF while parsing a value");
      if (*p_ == close) return fail_peek("trailing comma");
      if (close == '}') {
        Scalar key;
        if (!read_key(key) || !colon()) return false;
      }
      break;
    }
  }
}

bool JsonTextSource::enum_begin(EnumHead& head) {
  skip_ws();
  if (p_ == end_) return fail("EOF while parsing a value");
  if (*p_ == '"') {
    ++p_;
    head.payload = false;
    head.name.kind = Kind::String;
    return parse_string(head.name.s);
  }
  if (*p_ != '{') return fail("expected value");
  if (!open()) return false;
  skip_ws();
  if (p_ != end_ && *p_ == '"') {
    ++p_;
    head.name.kind = Kind::String;
    if (!parse_string(head.name.s)) return false;
  } else {
    Scalar other;
    if (!next(other)) return false;
    return fail(invalid_type(other, null_text(), "variant identifier"));
  }
  head.payload = true;
  return colon();
}

bool JsonTextSource::enum_end(const EnumHead& head) {
  if (!head.payload) return true;
  skip_ws();
  if (p_ == end_) return fail("EOF while parsing an object");
  if (*p_ != '}') return fail("expected value");
  ++p_;
  ++depth_;
  return true;
}

bool JsonTextSource::finish() {
  skip_ws();
  if (p_ != end_) return fail_peek("trailing characters");
  return true;
}

}  // namespace corvane::base::codec::detail
