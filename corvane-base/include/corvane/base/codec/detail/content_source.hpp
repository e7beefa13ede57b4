// SPDX-License-Identifier: MIT
// Reads values from an already parsed tree: a command argument (value tree) or a
// value buffered before it was matched. Errors carry no position.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "corvane/base/codec/detail/json_source.hpp"
#include "corvane/base/codec/detail/value.hpp"

namespace corvane::base::codec::detail {

class ContentSource {
 public:
  // Tree: a parsed JSON value (null is "null", a too long array is "fewer elements
  // in array"). Buffered: a value held for tag matching (null is "unit value",
  // integer widths matter, a too long array counts "elements in sequence").
  enum class Mode { Tree, Buffered };

  ContentSource(const Content& root, Mode mode) : cur_(&root), mode_(mode) {}

  static constexpr bool kIntVariants = false;
  Mode mode() const { return mode_; }
  std::string_view null_text() const { return mode_ == Mode::Tree ? "null" : "unit value"; }
  const Content& current() const { return *cur_; }

  bool fail(std::string_view message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  const std::string& error() const { return error_; }
  std::string take_error() { return std::move(error_); }

  bool next(Scalar& v) {
    v = head_of(*cur_);
    return true;
  }
  bool take_null(bool& was_null) {
    was_null = cur_->kind == Kind::Null;
    return true;
  }

  struct Seq {
    const Content* node = nullptr;
    std::size_t idx = 0;
  };
  bool begin_seq(Seq& s) {
    s.node = cur_;
    return true;
  }
  bool seq_next(Seq& s, bool& more) {
    more = s.idx < s.node->seq.size();
    if (more) cur_ = &s.node->seq[s.idx++];
    return true;
  }
  bool seq_finish(Seq& s, std::size_t fields);

  struct Map {
    const Content* node = nullptr;
    std::size_t idx = 0;
  };
  bool begin_map(Map& m) {
    m.node = cur_;
    return true;
  }
  bool map_key(Map& m, bool& more, Scalar& key) {
    more = m.idx < m.node->map.size();
    if (more) key = head_of(m.node->map[m.idx].first);
    return true;
  }
  bool map_value(Map& m) {
    cur_ = &m.node->map[m.idx++].second;
    return true;
  }
  bool skip() { return true; }

  bool enum_begin(EnumHead& head);
  bool enum_end(const EnumHead&) { return true; }
  bool check_struct_variant();

 private:
  const Content* cur_;
  Mode mode_;
  std::string error_;
};

}  // namespace corvane::base::codec::detail
