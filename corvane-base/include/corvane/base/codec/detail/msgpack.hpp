// SPDX-License-Identifier: MIT
// MessagePack reading and writing for the records exchanged between peers. The
// format is small enough that a direct reader gives the exact error texts and the
// integer widths that tag matching depends on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/detail/json_source.hpp"
#include "corvane/base/codec/detail/value.hpp"

namespace corvane::base::codec::detail {

class MsgpackSource {
 public:
  explicit MsgpackSource(std::span<const std::uint8_t> bytes)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  static constexpr bool kIntVariants = true;
  static constexpr std::string_view null_text() { return "unit value"; }

  bool fail(std::string_view message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  const std::string& error() const { return error_; }
  std::string take_error() { return std::move(error_); }

  // Scalars are consumed; for arrays and maps only the header is looked at.
  bool next(Scalar& v) {
    std::size_t header = 0;
    return head(v, header);
  }
  bool take_null(bool& was_null) {
    if (p_ == end_) return fail("IO error while reading marker: failed to fill whole buffer");
    was_null = *p_ == 0xC0;
    if (was_null) ++p_;
    return true;
  }

  struct Seq {
    std::size_t left = 0;
  };
  bool begin_seq(Seq& s) { return open(s.left); }
  bool seq_next(Seq& s, bool& more) {
    more = s.left > 0;
    if (more) {
      --s.left;
    } else {
      ++depth_;
    }
    return true;
  }
  bool seq_finish(Seq& s, std::size_t fields);

  struct Map {
    std::size_t left = 0;
  };
  bool begin_map(Map& m) { return open(m.left); }
  bool map_key(Map& m, bool& more, Scalar& key) {
    more = m.left > 0;
    if (!more) {
      ++depth_;
      return true;
    }
    --m.left;
    return next(key);
  }
  bool map_value(Map&) { return true; }

  bool skip();
  bool enum_begin(EnumHead& head);
  bool enum_end(const EnumHead& head) {
    if (head.payload) ++depth_;
    return true;
  }
  bool check_struct_variant() { return true; }

 private:
  bool head(Scalar& v, std::size_t& header);
  bool open(std::size_t& count);
  bool need(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n)
      return fail("IO error while reading data: failed to fill whole buffer");
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  int depth_ = 1024;
  std::string error_;
};

class MsgpackSink : public SinkChecks {
 public:
  explicit MsgpackSink(bool positional, bool checked = false)
      : SinkChecks(checked), positional_(positional) {}
  bool records_as_arrays() const { return positional_; }

  void null() { out_.push_back(0xC0); }
  void boolean(bool b) { out_.push_back(b ? 0xC3 : 0xC2); }
  void uint(std::uint64_t n);
  void sint(std::int64_t n);
  void f64(double d);
  void f32(float f);
  void string(std::string_view s);
  void path(std::string_view s) {
    check_path(s);
    string(s);
  }
  void bytes(std::span<const std::uint8_t> b);
  void begin_array(std::size_t n);
  void end_array() { leave(); }
  void begin_object(std::size_t n);
  void key(std::string_view k) { string(k); }
  void end_object() { leave(); }

  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  void be(std::uint64_t value, int bytes);
  // The length header of a str, bin, array or map too long for its one-byte form:
  // 8 bits where the kind has that form (marker8 not 0), then 16, then 32 bits (the
  // marker after marker16).
  void length(std::size_t n, std::uint8_t marker8, std::uint8_t marker16);
  // Nesting budget of the checked writer: the level that takes its last unit fails,
  // the same limit the reader applies.
  void enter() {
    if (checked_ && --depth_ == 0) fail("depth limit exceeded");
  }
  void leave() {
    if (checked_) ++depth_;
  }
  bool positional_;
  int depth_ = 1024;
  std::vector<std::uint8_t> out_;
};

}  // namespace corvane::base::codec::detail
