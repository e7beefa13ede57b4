// SPDX-License-Identifier: MIT
// Reads JSON text straight into values, with the error texts, positions and
// nesting budget the rest of the program reports to users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/base/codec/detail/value.hpp"

namespace corvane::base::codec::detail {

struct EnumHead {
  Scalar name;
  bool payload = false;
};

class JsonTextSource {
 public:
  JsonTextSource(std::string_view text, bool check_utf8)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), check_utf8_(check_utf8) {}

  static constexpr bool kIntVariants = false;
  static constexpr std::string_view null_text() { return "null"; }

  // Errors found by a value's reader stand at the current position; syntax errors
  // found while looking at an untaken byte stand one byte further.
  bool fail(std::string_view message) { return fail_at(static_cast<std::size_t>(p_ - begin_), message); }
  bool fail_peek(std::string_view message);
  const std::string& error() const { return error_; }
  std::string take_error() { return std::move(error_); }

  bool next(Scalar& v) {
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing a value");
    switch (*p_) {
      case '"':
        ++p_;
        v.kind = Kind::String;
        return parse_string(v.s);
      case '[': v.kind = Kind::Seq; return true;
      case '{': v.kind = Kind::Map; return true;
      case 'n':
        ++p_;
        v.kind = Kind::Null;
        return ident("ull");
      case 't':
        ++p_;
        v.kind = Kind::Bool;
        v.b = true;
        return ident("rue");
      case 'f':
        ++p_;
        v.kind = Kind::Bool;
        v.b = false;
        return ident("alse");
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return parse_number(v);
        return fail_peek("expected value");
    }
  }

  bool take_null(bool& was_null) {
    skip_ws();
    was_null = p_ != end_ && *p_ == 'n';
    if (!was_null) return true;
    ++p_;
    return ident("ull");
  }

  struct Seq {
    bool first = true;
  };
  bool begin_seq(Seq&) { return open(); }
  bool seq_next(Seq& s, bool& more) {
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing a list");
    if (*p_ == ']') {
      ++p_;
      ++depth_;
      more = false;
      return true;
    }
    if (!s.first) {
      if (*p_ != ',') return fail_peek("expected `,` or `]`");
      ++p_;
      skip_ws();
      if (p_ == end_) return fail_peek("EOF while parsing a value");
      if (*p_ == ']') return fail_peek("trailing comma");
    }
    s.first = false;
    more = true;
    return true;
  }
  bool seq_finish(Seq& s, std::size_t fields);

  struct Map {
    bool first = true;
  };
  bool begin_map(Map&) { return open(); }
  bool map_key(Map& m, bool& more, Scalar& key) {
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing an object");
    if (*p_ == '}') {
      ++p_;
      ++depth_;
      more = false;
      return true;
    }
    if (!m.first) {
      if (*p_ != ',') return fail_peek("expected `,` or `}`");
      ++p_;
      skip_ws();
    }
    m.first = false;
    more = true;
    return read_key(key);
  }
  bool map_value(Map&) { return colon(); }

  bool skip();
  bool enum_begin(EnumHead& head);
  bool enum_end(const EnumHead& head);
  // Struct variants and records read JSON text the same way.
  bool check_struct_variant() { return true; }
  bool finish();

 private:
  bool fail_at(std::size_t index, std::string_view message);
  void skip_ws() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool open() {
    if (--depth_ == 0) return fail_peek("recursion limit exceeded");
    ++p_;
    return true;
  }
  bool ident(std::string_view rest);
  bool colon() {
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing an object");
    if (*p_ != ':') return fail_peek("expected `:`");
    ++p_;
    return true;
  }
  bool read_key(Scalar& key);
  bool parse_string(std::string_view& out) {
    const char* start = p_;
    const char* q = p_;
    while (q != end_) {
      unsigned char c = static_cast<unsigned char>(*q);
      if (c == '"') {
        out = std::string_view(start, static_cast<std::size_t>(q - start));
        p_ = q + 1;
        return !check_utf8_ || check_utf8(out);
      }
      if (c == '\\' || c < 0x20) break;
      ++q;
    }
    p_ = q;
    return parse_string_slow(start, out);
  }
  bool parse_string_slow(const char* start, std::string_view& out);
  bool check_utf8(std::string_view text);
  bool parse_number(Scalar& v);
  bool parse_float(const char* start, Scalar& v);

  const char* begin_;
  const char* p_;
  const char* end_;
  bool check_utf8_;
  int depth_ = 128;
  std::string scratch_;
  std::string error_;
};

}  // namespace corvane::base::codec::detail
