// SPDX-License-Identifier: MIT
#include "corvane/base/codec/detail/value.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "corvane/base/utils.hpp"

namespace corvane::base::codec::detail {

Scalar head_of(const Content& c) {
  Scalar v;
  v.kind = c.kind;
  v.width = c.width;
  v.is_f32 = c.is_f32;
  v.b = c.b;
  v.u = c.u;
  v.i = c.i;
  v.f = c.f;
  v.s = c.s;
  v.len = c.kind == Kind::Seq ? c.seq.size() : c.map.size();
  return v;
}

Content content_from_scalar(const Scalar& v) {
  Content c;
  c.kind = v.kind;
  c.width = v.width;
  c.is_f32 = v.is_f32;
  c.b = v.b;
  c.u = v.u;
  c.i = v.i;
  c.f = v.f;
  c.s.assign(v.s);
  return c;
}

Content content_from_json(const nlohmann::json& value) {
  Content c;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded: c.kind = Kind::Null; break;
    case nlohmann::json::value_t::boolean:
      c.kind = Kind::Bool;
      c.b = value.get<bool>();
      break;
    case nlohmann::json::value_t::number_unsigned:
      c.kind = Kind::UInt;
      c.u = value.get<std::uint64_t>();
      break;
    case nlohmann::json::value_t::number_integer: {
      auto n = value.get<std::int64_t>();
      if (n >= 0) {
        c.kind = Kind::UInt;
        c.u = static_cast<std::uint64_t>(n);
      } else {
        c.kind = Kind::NegInt;
        c.i = n;
      }
      break;
    }
    case nlohmann::json::value_t::number_float:
      c.kind = Kind::Float;
      c.f = value.get<double>();
      break;
    case nlohmann::json::value_t::string:
      c.kind = Kind::String;
      c.s = value.get_ref<const std::string&>();
      break;
    case nlohmann::json::value_t::binary: {
      c.kind = Kind::Bytes;
      const auto& bin = value.get_binary();
      c.s.assign(bin.begin(), bin.end());
      break;
    }
    case nlohmann::json::value_t::array:
      c.kind = Kind::Seq;
      c.seq.reserve(value.size());
      for (const auto& element : value) c.seq.push_back(content_from_json(element));
      break;
    case nlohmann::json::value_t::object:
      c.kind = Kind::Map;
      c.map.reserve(value.size());
      for (const auto& [key, element] : value.items()) {
        Content k;
        k.kind = Kind::String;
        k.s = key;
        c.map.push_back(ContentEntry{std::move(k), content_from_json(element)});
      }
      break;
  }
  return c;
}

namespace {

// Lays out the digits and decimal exponent of a shortest representation: plain
// notation for magnitudes from 1e-5 up to below 1e16, exponent notation otherwise.
void layout_float(std::string& out, std::string_view scientific) {
  // scientific is "[-]d[.ddd]e[+-]xx" as std::to_chars gives it.
  bool negative = false;
  if (!scientific.empty() && scientific.front() == '-') {
    negative = true;
    scientific.remove_prefix(1);
  }
  auto e_pos = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  std::from_chars(scientific.data() + e_pos + 1 + (scientific[e_pos + 1] == '+' ? 1 : 0),
                  scientific.data() + scientific.size(), exp10);
  if (negative) out.push_back('-');
  int length = static_cast<int>(digits.size());
  int point = exp10 + 1;  // digits before the decimal point
  if (point > 0 && point <= 16) {
    if (length <= point) {
      out += digits;
      out.append(static_cast<std::size_t>(point - length), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(point));
    }
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out += std::to_string(point - 1);
  }
}

template <class F>
void append_float_impl(std::string& out, F value) {
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  layout_float(out, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

void append_debug_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

}  // namespace

void append_float(std::string& out, double value) { append_float_impl(out, value); }
void append_float(std::string& out, float value) { append_float_impl(out, value); }

std::string unexpected(const Scalar& v, std::string_view null_text) {
  std::string out;
  switch (v.kind) {
    case Kind::Null: return std::string(null_text);
    case Kind::Bool: return v.b ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return fmt::format("integer `{}`", v.u);
    case Kind::NegInt: return fmt::format("integer `{}`", v.i);
    case Kind::Float:
      out = "floating point `";
      if (!std::isfinite(v.f)) {
        out += std::isnan(v.f) ? "NaN" : (v.f > 0 ? "inf" : "-inf");
      } else if (v.is_f32) {
        append_float(out, static_cast<float>(v.f));
      } else {
        append_float(out, v.f);
      }
      out.push_back('`');
      return out;
    case Kind::String:
      out = "string ";
      append_debug_string(out, capped_echo(v.s));
      return out;
    case Kind::Bytes: return "byte array";
    case Kind::Seq: return "sequence";
    case Kind::Map: return "map";
  }
  return out;
}

std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

std::string elements_text(std::string_view what, std::size_t count) {
  return fmt::format("{} with {} element{}", what, count, count == 1 ? "" : "s");
}

std::string invalid_type(const Scalar& v, std::string_view null_text, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", unexpected(v, null_text), expected);
}

std::string invalid_value(const Scalar& v, std::string_view null_text, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", unexpected(v, null_text), expected);
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> names) {
  if (names.empty()) return fmt::format("unknown variant `{}`, there are no variants", capped_echo(text));
  return fmt::format("unknown variant `{}`, expected {}", capped_echo(text), one_of(names));
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> names) {
  if (names.empty()) return fmt::format("unknown field `{}`, there are no fields", capped_echo(key));
  return fmt::format("unknown field `{}`, expected {}", capped_echo(key), one_of(names));
}

}  // namespace corvane::base::codec::detail
