// SPDX-License-Identifier: MIT
// Record codecs: one description per type gives its JSON reader (object and array
// forms, exact error texts with line and column), its JSON writers (compact and
// two-space pretty, fields in declaration order), its value-tree form and its
// MessagePack reader and writer (named map and positional array forms).
//
// Declaring a record, in the record's own namespace:
//
//   struct Foo {
//     std::string name;
//     std::optional<std::uint32_t> size;   // optional: absent key or null gives none
//     bool flag = false;                    // defaulted below: absent key keeps false
//     std::uint64_t count = 0;
//   };
//   CORVANE_RECORD(Foo, "Foo",
//                  field(&Foo::name, "name").aka("title"),   // second key accepted
//                  field(&Foo::size, "size").skip_if_none(), // key left out when none
//                  field(&Foo::flag, "flag").defaulted(),
//                  field(&Foo::count, "count").usize())      // errors say "usize"
//
// Fields are required unless the member is std::optional (optional) or marked
// defaulted(); a default is the value the struct definition gives the member.
// CORVANE_RECORD_DENY_UNKNOWN refuses keys the record does not know.
//
// A std::vector<std::uint8_t> marked bytes() is a byte string (MessagePack bin; a
// list of numbers in JSON). flatten(&Foo::peer) embeds a record: its fields are
// written in Foo's own object, and read from the keys Foo does not name; a record
// with an embedded part is always an object (never the array form).
//
// Unit enumerations (enumerators 0, 1, 2 ... in text order):
//   enum class Severity { Info, Warning };
//   CORVANE_ENUM(Severity, "Severity", "info", "warning")
// Tagged unions derive from std::variant and name each alternative:
//   struct AutoFix : std::variant<RemoveMod, ResetConfigs> { using variant::variant; };
//   CORVANE_VARIANT(AutoFix, "AutoFix", internal("type"),
//                   alt("remove_mod", "RemoveMod"), alt("reset_configs", "ResetConfigs"))
// A record alternative with fields is a struct variant, one without fields a unit
// variant, any other type a newtype variant. Styles: external(), internal(tag),
// adjacent(tag, content), untagged().
//
// Supported member types: std::string, std::filesystem::path, bool, every integer
// width, float, double, std::optional, std::vector, std::set, std::map and
// std::unordered_map from std::string, nlohmann::json (any value), and described
// records, enumerations and unions.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/codec/detail/rules.hpp"
#include "corvane/base/codec/detail/sinks.hpp"

namespace corvane::base::codec {

template <class T>
using Decoded = std::expected<T, std::string>;
template <class T>
using Encoded = std::expected<T, std::string>;

namespace detail {
template <class T, class S>
Decoded<T> read_whole(S& src) {
  T out{};
  bool ok = read_value(src, out);
  if constexpr (std::is_same_v<S, JsonTextSource>) ok = ok && src.finish();
  if (!ok) return std::unexpected(src.take_error());
  return out;
}
}  // namespace detail

// Reads one JSON document (UTF-8 text the caller vouches for); only whitespace may
// follow the value. Errors end with " at line {} column {}".
template <class T>
Decoded<T> from_json(std::string_view text) {
  detail::JsonTextSource src(text, false);
  return detail::read_whole<T>(src);
}

// As from_json, for raw bytes: every string taken (keys included) must be UTF-8.
template <class T>
Decoded<T> from_json_bytes(std::span<const std::uint8_t> bytes) {
  detail::JsonTextSource src(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             true);
  return detail::read_whole<T>(src);
}

// Reads a parsed value tree (a command argument); errors carry no position.
template <class T>
Decoded<T> from_value(const nlohmann::json& value) {
  detail::Content content = detail::content_from_json(value);
  detail::ContentSource src(content, detail::ContentSource::Mode::Tree);
  return detail::read_whole<T>(src);
}

// The decoder of one command argument: its value as parsed from the call, or the
// raw JSON text of that value (parsed first, as the call's arguments are). The
// error is the reader's text, without position, ready for the caller's
// "invalid args `{}` for command `{}`: {}".
template <class T>
Decoded<T> decode_arg(const nlohmann::json& value) {
  return from_value<T>(value);
}
template <class T>
Decoded<T> decode_arg(std::string_view raw_json) {
  auto parsed = from_json<nlohmann::json>(raw_json);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return from_value<T>(*parsed);
}

// The wire text of a unit enumeration's value, and the value of a text (none
// when the text names no variant and the enumeration has no fallback).
template <UnitEnumType E>
constexpr std::string_view enum_text(E value) {
  return detail::description<E>.texts[static_cast<std::size_t>(value)];
}
template <UnitEnumType E>
constexpr std::optional<E> enum_from_text(std::string_view text) {
  const auto& texts = detail::description<E>.texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return detail::description<E>.fallback;
}

template <class T>
Decoded<T> from_msgpack(std::span<const std::uint8_t> bytes) {
  detail::MsgpackSource src(bytes);
  return detail::read_whole<T>(src);
}

// The writers below never fail: they are for values whose form cannot fail, which is
// every value without a std::filesystem::path and, in MessagePack, without nesting
// near 1024 levels (only free JSON values nest that deep). A path is written as its
// bytes, valid UTF-8 or not. Values that may hold either go through the try_ writers.
template <class T>
std::string to_json(const T& value) {
  detail::JsonSink sink(false);
  detail::write_value(sink, value);
  return sink.take();
}

template <class T>
std::string to_json_pretty(const T& value) {
  detail::JsonSink sink(true);
  detail::write_value(sink, value);
  return sink.take();
}

// The value-tree form: objects keep their keys in ascending byte order.
template <class T>
nlohmann::json to_value(const T& value) {
  detail::ValueSink sink;
  detail::write_value(sink, value);
  return sink.take();
}

// Records as maps keyed by field name, in declaration order.
template <class T>
std::vector<std::uint8_t> to_msgpack(const T& value) {
  detail::MsgpackSink sink(false);
  detail::write_value(sink, value);
  return sink.take();
}

// Records as arrays of their field values in declaration order.
template <class T>
std::vector<std::uint8_t> to_msgpack_positional(const T& value) {
  detail::MsgpackSink sink(true);
  detail::write_value(sink, value);
  return sink.take();
}

namespace detail {
template <class K, class T>
auto write_checked(K sink, const T& value) -> Encoded<decltype(sink.take())> {
  write_value(sink, value);
  if (!sink.error().empty()) return std::unexpected(sink.error());
  return sink.take();
}
}  // namespace detail

// The writers that may fail, giving the error and no output: "path contains invalid
// UTF-8 characters" for a path that is not UTF-8 in any form, and, in MessagePack,
// "depth limit exceeded" at the 1024th level of nested arrays and maps.
template <class T>
Encoded<std::string> try_to_json(const T& value) {
  return detail::write_checked(detail::JsonSink(false, true), value);
}
template <class T>
Encoded<std::string> try_to_json_pretty(const T& value) {
  return detail::write_checked(detail::JsonSink(true, true), value);
}
template <class T>
Encoded<nlohmann::json> try_to_value(const T& value) {
  return detail::write_checked(detail::ValueSink(true), value);
}
template <class T>
Encoded<std::vector<std::uint8_t>> try_to_msgpack(const T& value) {
  return detail::write_checked(detail::MsgpackSink(false, true), value);
}
template <class T>
Encoded<std::vector<std::uint8_t>> try_to_msgpack_positional(const T& value) {
  return detail::write_checked(detail::MsgpackSink(true, true), value);
}

}  // namespace corvane::base::codec
