// SPDX-License-Identifier: MIT
// The pieces every reader shares: the head of a value as a reader sees it, the
// buffered value used where a tag may stand anywhere or alternatives are tried, and
// the texts that name values in errors; and what the checked writers refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/base/utils.hpp"

namespace corvane::base::codec::detail {

enum class Kind : std::uint8_t { Null, Bool, UInt, NegInt, Float, String, Bytes, Seq, Map };

// The head of the next value. Scalars are complete; for Seq and Map only the kind
// (and, where the form knows it, the element count) is filled in.
struct Scalar {
  Kind kind = Kind::Null;
  std::uint8_t width = 64;  // integer width as stored (MessagePack keeps 8/16/32/64)
  bool is_f32 = false;
  bool b = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string_view s;
  std::size_t len = 0;
};

struct ContentEntry;

// A value read whole before it is matched (internally tagged, adjacently tagged and
// untagged forms). Keeps entry order, repeated keys and integer widths.
struct Content {
  Kind kind = Kind::Null;
  std::uint8_t width = 64;
  bool is_f32 = false;
  bool b = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string s;
  std::vector<Content> seq;
  std::vector<ContentEntry> map;
};

struct ContentEntry {
  Content first;
  Content second;
};

Scalar head_of(const Content& c);
Content content_from_scalar(const Scalar& v);  // element lists left empty
Content content_from_json(const nlohmann::json& value);

// "floating point `2.5`" and friends; null_text is "null" or "unit value".
std::string unexpected(const Scalar& v, std::string_view null_text);
// Shortest text that reads back to the same value: 2.0, 0.001, 1e16, 1.5e-7.
void append_float(std::string& out, double value);
void append_float(std::string& out, float value);
// `a` / `a` or `b` / one of `a`, `b`, `c`
std::string one_of(std::span<const std::string_view> names);
std::string elements_text(std::string_view what, std::size_t count);  // "X with N elements"

std::string invalid_type(const Scalar& v, std::string_view null_text, std::string_view expected);
std::string invalid_value(const Scalar& v, std::string_view null_text, std::string_view expected);
std::string unknown_variant(std::string_view text, std::span<const std::string_view> names);
std::string unknown_field(std::string_view key, std::span<const std::string_view> names);

// The checks of the writers that may fail (the try_ entry points). The plain writers
// run without them and never fail; a checked writer keeps writing after a failure,
// and only its first error is kept, its output then being dropped.
class SinkChecks {
 public:
  explicit SinkChecks(bool checked) : checked_(checked) {}
  const std::string& error() const { return error_; }

 protected:
  // A path must be valid UTF-8 to stand as a text.
  void check_path(std::string_view text) {
    if (checked_ && !base::is_valid_utf8(text)) fail("path contains invalid UTF-8 characters");
  }
  void fail(std::string_view message) {
    if (error_.empty()) error_ = message;
  }
  bool checked_;

 private:
  std::string error_;
};

}  // namespace corvane::base::codec::detail
