// SPDX-License-Identifier: MIT
// TypeScript declarations of described types, so the page is type-checked
// against exactly what the back end reads and writes. The same descriptions
// that drive the readers and writers drive this, so the two cannot drift.
//
// A type is seen in one of two directions: as the back end writes it (a
// command result, an event payload) or as it reads it (a command argument).
// They differ only for fields the reader may miss: an optional field is
// written as null but may be left out when sent, a defaulted one is always
// written but may be left out when sent. Records read as arguments get a
// second declaration named "<Name>Input".
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::base::codec {

enum class Direction : std::uint8_t { Written, Read };

class TsSchema {
 public:
  // The TypeScript type expression of T; named types it reaches are declared.
  template <class T>
  std::string type_of(Direction dir, Expect expect = Expect::Natural);

  // Every declaration made so far, one per line group, in name order.
  std::string declarations() const;
  // Names that two different C++ types claimed; the second got a numbered name.
  const std::vector<std::string>& clashes() const { return clashes_; }

 private:
  // The declared name of a type, claiming a free one the first time it is seen.
  // Second is false when the declaration already exists (or is being written).
  std::pair<std::string, bool> claim(std::type_index type, Direction dir, std::string_view name);
  void declare(const std::string& name, std::string text) { declarations_[name] = std::move(text); }

  template <class T>
  std::string record_body(Direction dir);
  template <class V>
  std::string variant_body(Direction dir);

  std::map<std::pair<std::type_index, Direction>, std::string> names_;
  std::map<std::string, std::type_index> owners_;
  std::map<std::string, std::string> declarations_;
  std::vector<std::string> clashes_;
};

std::string ts_string_literal(std::string_view text);
// A key as an object member name: bare when it is an identifier, quoted otherwise.
std::string ts_member_name(std::string_view key);

namespace detail {
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};
}  // namespace detail

template <class T>
std::string TsSchema::type_of(Direction dir, Expect expect) {
  using namespace detail;
  if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return "number";
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                       std::is_same_v<T, std::filesystem::path>) {
    return "string";
  } else if constexpr (std::is_same_v<T, std::monostate> || std::is_void_v<T>) {
    return "null";
  } else if constexpr (is_optional<T>::value) {
    return type_of<typename T::value_type>(dir, expect) + " | null";
  } else if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>) {
    return "unknown";
  } else if constexpr (is_pair<T>::value) {
    return "[" + type_of<typename T::first_type>(dir) + ", " + type_of<typename T::second_type>(dir) + "]";
  } else if constexpr (RecordType<T> || UnitEnumType<T> || VariantType<T>) {
    auto [name, fresh] = claim(typeid(T), dir, description<T>.name);
    if (fresh) {
      if constexpr (RecordType<T>) {
        // An interface cannot take an embedded record's fields, so such a record is an intersection.
        if constexpr (kHasFlat<T>) {
          declare(name, "export type " + name + " = " + record_body<T>(dir) + ";");
        } else {
          declare(name, "export interface " + name + " " + record_body<T>(dir));
        }
      } else if constexpr (UnitEnumType<T>) {
        std::string text;
        for (auto t : description<T>.texts) text += (text.empty() ? "" : " | ") + ts_string_literal(t);
        if (description<T>.fallback) text += " | string";
        declare(name, "export type " + name + " = " + (text.empty() ? "never" : text) + ";");
      } else {
        declare(name, "export type " + name + " = " + variant_body<T>(dir) + ";");
      }
    }
    return name;
  } else if constexpr (is_vector<T>::value || is_set<T>::value) {
    if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
      if (expect == Expect::Bytes) return "number[]";
    }
    std::string inner = type_of<typename T::value_type>(dir);
    const bool simple = inner.find_first_of(" |&{") == std::string::npos;
    return simple ? inner + "[]" : "Array<" + inner + ">";
  } else if constexpr (is_text_map<T>::value) {
    return "Record<string, " + type_of<typename T::mapped_type>(dir) + ">";
  } else {
    static_assert(kNoCodec<T>, "this type has no TypeScript form");
  }
}

template <class T>
std::string TsSchema::record_body(Direction dir) {
  using namespace detail;
  std::string members;
  std::vector<std::string> embedded;
  for_each_field<T>([&](auto index) {
    constexpr auto& f = std::get<decltype(index)::value>(description<T>.fields);
    using M = typename std::remove_cvref_t<decltype(f)>::member_type;
    if constexpr (f.flat) {
      embedded.push_back(type_of<M>(dir));
    } else {
      bool may_miss = false;
      std::string type;
      if constexpr (is_clearable<M>::value) {
        type = type_of<decltype(M::value)>(dir, f.expect) + " | null";
        may_miss = dir == Direction::Read;
      } else if constexpr (is_optional<M>::value) {
        type = type_of<typename M::value_type>(dir, f.expect);
        if (dir == Direction::Read || f.omit_none) may_miss = true;
        if (dir == Direction::Read || !f.omit_none) type += " | null";
      } else {
        type = type_of<M>(dir, f.expect);
        may_miss = dir == Direction::Read && f.presence == Presence::Defaulted;
      }
      members += "  " + ts_member_name(f.key) + (may_miss ? "?: " : ": ") + type + ";\n";
    }
  });
  std::string body = members.empty() ? "{}" : "{\n" + members + "}";
  for (const auto& e : embedded) body += " & " + e;
  return body;
}

template <class V>
std::string TsSchema::variant_body(Direction dir) {
  using namespace detail;
  constexpr auto& d = description<V>;
  std::string out;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          using A = std::variant_alternative_t<I, variant_base_t<V>>;
          const std::string text = ts_string_literal(d.alts[I].text);
          std::string alt;
          switch (d.style.tagging) {
            case Tagging::External:
              if constexpr (is_unit_alt<A>()) {
                alt = text;
              } else {
                alt = "{ " + text + ": " + type_of<A>(dir) + " }";
              }
              break;
            case Tagging::Internal:
              if constexpr (RecordType<A>) {
                alt = "({ " + ts_member_name(d.style.tag) + ": " + text + " } & " + type_of<A>(dir) + ")";
              }
              break;
            case Tagging::Adjacent:
              if constexpr (is_unit_alt<A>()) {
                alt = "{ " + ts_member_name(d.style.tag) + ": " + text + " }";
              } else {
                alt = "{ " + ts_member_name(d.style.tag) + ": " + text + "; " +
                      ts_member_name(d.style.content) + ": " + type_of<A>(dir) + " }";
              }
              break;
            case Tagging::Untagged:
              if constexpr (is_unit_alt<A>()) {
                alt = "null";
              } else {
                alt = type_of<A>(dir);
              }
              break;
          }
          out += (out.empty() ? "" : "\n  | ") + alt;
        }(),
        ...);
  }
  (std::make_index_sequence<std::variant_size_v<variant_base_t<V>>>{});
  return out.empty() ? "never" : out;
}

}  // namespace corvane::base::codec
