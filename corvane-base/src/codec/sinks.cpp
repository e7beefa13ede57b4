// SPDX-License-Identifier: MIT
#include "corvane/base/codec/detail/sinks.hpp"

#include <charconv>
#include <cmath>

#include "corvane/base/codec/detail/value.hpp"

namespace corvane::base::codec::detail {

void JsonSink::sep() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (pretty_) {
    out_.push_back('\n');
    out_.append(2 * has_items_.size(), ' ');
  }
}

void JsonSink::close(char c) {
  bool had = has_items_.back();
  has_items_.pop_back();
  if (pretty_ && had) {
    out_.push_back('\n');
    out_.append(2 * has_items_.size(), ' ');
  }
  out_.push_back(c);
}

void JsonSink::uint(std::uint64_t n) {
  sep();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, res.ptr);
}

void JsonSink::sint(std::int64_t n) {
  sep();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, res.ptr);
}

void JsonSink::f64(double d) {
  sep();
  if (!std::isfinite(d)) {
    out_ += "null";
    return;
  }
  append_float(out_, d);
}

void JsonSink::f32(float f) {
  sep();
  if (!std::isfinite(f)) {
    out_ += "null";
    return;
  }
  append_float(out_, f);
}

void JsonSink::bytes(std::span<const std::uint8_t> b) {
  open('[');
  for (auto byte : b) uint(byte);
  close(']');
}

void JsonSink::quoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default:
        out_ += "\\u00";
        out_.push_back(kHex[c >> 4]);
        out_.push_back(kHex[c & 0xF]);
    }
  }
  out_.append(s.data() + run, s.size() - run);
  out_.push_back('"');
}

void ValueSink::f64(double d) {
  if (std::isfinite(d)) {
    slot() = d;
  } else {
    slot() = nullptr;
  }
}

void ValueSink::bytes(std::span<const std::uint8_t> b) {
  auto& s = slot();
  s = nlohmann::json::array();
  for (auto byte : b) s.push_back(byte);
}

nlohmann::json& ValueSink::slot() {
  if (stack_.empty()) return root_;
  nlohmann::json* top = stack_.back();
  if (top->is_array()) {
    top->push_back(nullptr);
    return top->back();
  }
  return (*top)[key_];
}

}  // namespace corvane::base::codec::detail
