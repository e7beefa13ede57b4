// SPDX-License-Identifier: MIT
// Writers of compact and pretty JSON text and of value trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/detail/value.hpp"

namespace corvane::base::codec::detail {

class JsonSink : public SinkChecks {
 public:
  explicit JsonSink(bool pretty, bool checked = false) : SinkChecks(checked), pretty_(pretty) {
    out_.reserve(128);
  }
  static constexpr bool records_as_arrays() { return false; }

  void null() {
    sep();
    out_ += "null";
  }
  void boolean(bool b) {
    sep();
    out_ += b ? "true" : "false";
  }
  void uint(std::uint64_t n);
  void sint(std::int64_t n);
  void f64(double d);
  void f32(float f);
  void string(std::string_view s) {
    sep();
    quoted(s);
  }
  void path(std::string_view s) {
    check_path(s);
    string(s);
  }
  void bytes(std::span<const std::uint8_t> b);
  void begin_array(std::size_t) { open('['); }
  void end_array() { close(']'); }
  void begin_object(std::size_t) { open('{'); }
  void key(std::string_view k) {
    sep();
    quoted(k);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
  }
  void end_object() { close('}'); }

  std::string take() { return std::move(out_); }

 private:
  void sep();
  void open(char c) {
    sep();
    out_.push_back(c);
    has_items_.push_back(false);
  }
  void close(char c);
  void quoted(std::string_view s);

  bool pretty_;
  bool after_key_ = false;
  std::vector<bool> has_items_;
  std::string out_;
};

class ValueSink : public SinkChecks {
 public:
  explicit ValueSink(bool checked = false) : SinkChecks(checked) {}
  static constexpr bool records_as_arrays() { return false; }

  void null() { slot() = nullptr; }
  void boolean(bool b) { slot() = b; }
  void uint(std::uint64_t n) { slot() = n; }
  void sint(std::int64_t n) {
    if (n >= 0) {
      slot() = static_cast<std::uint64_t>(n);
    } else {
      slot() = n;
    }
  }
  void f64(double d);
  void f32(float f) { f64(static_cast<double>(f)); }
  void string(std::string_view s) { slot() = std::string(s); }
  void path(std::string_view s) {
    check_path(s);
    string(s);
  }
  void bytes(std::span<const std::uint8_t> b);
  void begin_array(std::size_t) {
    auto& s = slot();
    s = nlohmann::json::array();
    stack_.push_back(&s);
  }
  void end_array() { stack_.pop_back(); }
  void begin_object(std::size_t) {
    auto& s = slot();
    s = nlohmann::json::object();
    stack_.push_back(&s);
  }
  void key(std::string_view k) { key_.assign(k); }
  void end_object() { stack_.pop_back(); }

  nlohmann::json take() { return std::move(root_); }

 private:
  nlohmann::json& slot();

  nlohmann::json root_;
  std::vector<nlohmann::json*> stack_;
  std::string key_;
};

}  // namespace corvane::base::codec::detail
