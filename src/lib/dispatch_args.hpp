// SPDX-License-Identifier: MIT
// Typed decoding of command arguments from the page's JSON arguments object,
// with the reader texts the page receives when an argument is malformed.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "corvane/base/command/call.hpp"

namespace corvane::app {

// What a reader found, as its error texts name it: "integer `5`", "null", ...
std::string describe_json_value(const nlohmann::json& value);
std::string invalid_type(const nlohmann::json& value, std::string_view expected);
std::string invalid_value(const nlohmann::json& value, std::string_view expected);

template <class T>
struct ArgReader;

template <>
struct ArgReader<std::string> {
  static std::expected<std::string, std::string> read(const nlohmann::json& v) {
    if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
    return v.get<std::string>();
  }
};

template <>
struct ArgReader<bool> {
  static std::expected<bool, std::string> read(const nlohmann::json& v) {
    if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
    return v.get<bool>();
  }
};

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else
    return "i64";
}

// Integers accept only JSON integers, never a number written with a fraction
// or an exponent, and only within the type's range.
template <class T>
requires(std::integral<T> && !std::is_same_v<T, bool>) struct ArgReader<T> {
  static std::expected<T, std::string> read(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
      const auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return std::unexpected(invalid_value(v, integer_name<T>()));
      }
      return static_cast<T>(n);
    }
    if (v.is_number_integer()) {
      const auto n = v.get<std::int64_t>();
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
        return std::unexpected(invalid_value(v, integer_name<T>()));
      }
      return static_cast<T>(n);
    }
    return std::unexpected(invalid_type(v, integer_name<T>()));
  }
};

template <>
struct ArgReader<double> {
  static std::expected<double, std::string> read(const nlohmann::json& v) {
    if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
    return v.get<double>();
  }
};

// A free JSON value is taken as it is.
template <>
struct ArgReader<nlohmann::json> {
  static std::expected<nlohmann::json, std::string> read(const nlohmann::json& v) { return v; }
};

template <class T>
struct ArgReader<std::vector<T>> {
  static std::expected<std::vector<T>, std::string> read(const nlohmann::json& v) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& element : v) {
      auto item = ArgReader<T>::read(element);
      if (!item) return std::unexpected(std::move(item.error()));
      out.push_back(std::move(*item));
    }
    return out;
  }
};

template <class T>
struct ArgReader<std::map<std::string, T>> {
  static std::expected<std::map<std::string, T>, std::string> read(const nlohmann::json& v) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    std::map<std::string, T> out;
    for (const auto& [key, element] : v.items()) {
      auto item = ArgReader<T>::read(element);
      if (!item) return std::unexpected(std::move(item.error()));
      out.emplace(key, std::move(*item));
    }
    return out;
  }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The value under `key`, or the reason it is not there: a bytes payload, or
// (for a required argument) a missing key. Arguments that are not a JSON
// object hold no key at all.
std::expected<const nlohmann::json*, std::string> lookup_argument(const base::command::CommandCall& call,
                                                                  std::string_view key, bool optional);

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// Decodes one parameter of a command; the error is the text the page receives.
template <class T>
std::expected<T, std::string> decode_argument(const base::command::CommandCall& call,
                                              std::string_view key) {
  constexpr bool optional = IsOptional<T>::value;
  auto found = lookup_argument(call, key, optional);
  if (!found) return std::unexpected(invalid_args(key, call.name, found.error()));
  if constexpr (optional) {
    if (*found == nullptr || (*found)->is_null()) return T{};
    auto inner = ArgReader<typename T::value_type>::read(**found);
    if (!inner) return std::unexpected(invalid_args(key, call.name, inner.error()));
    return T(std::move(*inner));
  } else {
    auto value = ArgReader<T>::read(**found);
    if (!value) return std::unexpected(invalid_args(key, call.name, value.error()));
    return value;
  }
}

}  // namespace corvane::app
