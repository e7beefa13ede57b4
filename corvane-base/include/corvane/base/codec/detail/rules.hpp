// SPDX-License-Identifier: MIT
// The reading and writing rules of every value kind, written once against the
// reader and writer interfaces so that every form (JSON text, value tree, buffered
// value, MessagePack) follows the same rules.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/codec/detail/content_source.hpp"
#include "corvane/base/codec/detail/json_source.hpp"
#include "corvane/base/codec/detail/msgpack.hpp"
#include "corvane/base/codec/detail/value.hpp"

namespace corvane::base::codec::detail {

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_set : std::false_type {};
template <class T, class C, class A>
struct is_set<std::set<T, C, A>> : std::true_type {};
template <class T>
struct is_text_map : std::false_type {};
template <class T, class C, class A>
struct is_text_map<std::map<std::string, T, C, A>> : std::true_type {};
template <class T, class H, class E, class A>
struct is_text_map<std::unordered_map<std::string, T, H, E, A>> : std::true_type {};
template <class>
inline constexpr bool kNoCodec = false;

template <class I>
constexpr std::string_view int_name() {
  if constexpr (std::is_signed_v<I>) {
    if constexpr (sizeof(I) == 1) return "i8";
    if constexpr (sizeof(I) == 2) return "i16";
    if constexpr (sizeof(I) == 4) return "i32";
    if constexpr (sizeof(I) == 8) return "i64";
  } else {
    if constexpr (sizeof(I) == 1) return "u8";
    if constexpr (sizeof(I) == 2) return "u16";
    if constexpr (sizeof(I) == 4) return "u32";
    if constexpr (sizeof(I) == 8) return "u64";
  }
}

// "struct Name", or "struct variant Enum::Name" for the fields of a variant.
inline std::string what_text(std::string_view enum_name, std::string_view name) {
  if (enum_name.empty()) return fmt::format("struct {}", name);
  return fmt::format("struct variant {}::{}", enum_name, name);
}

// Integers stand for field and variant positions only where the input can hold
// them: MessagePack, and buffered values whose integer was stored 8 or 64 bits wide.
template <class S>
bool int_ident_ok(const S& src, const Scalar& v) {
  if constexpr (std::is_same_v<S, ContentSource>) {
    return src.mode() == ContentSource::Mode::Buffered && (v.width == 8 || v.width == 64);
  } else {
    return S::kIntVariants;
  }
}

template <class S>
bool fail_type(S& src, const Scalar& v, std::string_view expected) {
  return src.fail(invalid_type(v, src.null_text(), expected));
}

template <class S, class T>
bool read_value(S& src, T& out, Expect expect = Expect::Natural);
template <class K, class T>
void write_value(K& sink, const T& value, Expect expect = Expect::Natural);

// ---------------------------------------------------------------- scalars

template <class S, class I>
bool read_int(S& src, I& out, std::string_view name) {
  Scalar v;
  if (!src.next(v)) return false;
  if (v.kind == Kind::UInt) {
    if (v.u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      out = static_cast<I>(v.u);
      return true;
    }
    return src.fail(invalid_value(v, src.null_text(), name));
  }
  if (v.kind == Kind::NegInt) {
    if constexpr (std::is_signed_v<I>) {
      if (v.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
        out = static_cast<I>(v.i);
        return true;
      }
    }
    return src.fail(invalid_value(v, src.null_text(), name));
  }
  return fail_type(src, v, name);
}

template <class S>
bool read_unit(S& src) {
  Scalar v;
  if (!src.next(v)) return false;
  if (v.kind == Kind::Null) return true;
  return fail_type(src, v, "unit");
}

// Walks the elements of the array whose head next() has just given; f reads one.
template <class S, class F>
bool each_element(S& src, F&& f);

// A byte string: given as one, as a text (its bytes) or as a list of numbers 0..255.
template <class S>
bool read_bytes(S& src, std::vector<std::uint8_t>& out) {
  Scalar v;
  if (!src.next(v)) return false;
  if (v.kind == Kind::String || v.kind == Kind::Bytes) {
    out.assign(v.s.begin(), v.s.end());
    return true;
  }
  if (v.kind != Kind::Seq) return fail_type(src, v, "byte array");
  out.clear();
  return each_element(src, [&] {
    std::uint8_t byte = 0;
    if (!read_int(src, byte, "u8")) return false;
    out.push_back(byte);
    return true;
  });
}

// Walks the elements of the array whose head next() has just given; f reads one.
template <class S, class F>
bool each_element(S& src, F&& f) {
  typename S::Seq sq;
  if (!src.begin_seq(sq)) return false;
  for (;;) {
    bool more = false;
    if (!src.seq_next(sq, more)) return false;
    if (!more) return true;
    if (!f()) return false;
  }
}

// Walks the keys of the object whose head next() has just given; f(key, map) takes
// each entry's value (map_value, then a read or a skip).
template <class S, class F>
bool each_key(S& src, F&& f) {
  typename S::Map m;
  if (!src.begin_map(m)) return false;
  for (;;) {
    bool more = false;
    Scalar key;
    if (!src.map_key(m, more, key)) return false;
    if (!more) return true;
    if (!f(key, m)) return false;
  }
}

// As each_key; f gets each key with the reader standing at its value.
template <class S, class F>
bool each_entry(S& src, F&& f) {
  return each_key(src, [&](const Scalar& key, typename S::Map& m) { return src.map_value(m) && f(key); });
}

template <class S>
bool read_json_value(S& src, nlohmann::json& out) {
  Scalar v;
  if (!src.next(v)) return false;
  switch (v.kind) {
    case Kind::Null: out = nullptr; return true;
    case Kind::Bool: out = v.b; return true;
    case Kind::UInt: out = v.u; return true;
    case Kind::NegInt: out = v.i; return true;
    case Kind::Float: out = v.f; return true;
    case Kind::String: out = std::string(v.s); return true;
    case Kind::Bytes:
      out = nlohmann::json::binary(std::vector<std::uint8_t>(v.s.begin(), v.s.end()));
      return true;
    case Kind::Seq:
      out = nlohmann::json::array();
      return each_element(src, [&] {
        out.push_back(nullptr);
        return read_json_value(src, out.back());
      });
    case Kind::Map:
      out = nlohmann::json::object();
      return each_entry(src, [&](const Scalar& key) {
        if (key.kind != Kind::String) return fail_type(src, key, "a string");
        return read_json_value(src, out[std::string(key.s)]);
      });
  }
  return false;
}

// Reads the next value whole, for forms that must see all of it before matching.
template <class S>
bool capture(S& src, Content& out) {
  Scalar v;
  if (!src.next(v)) return false;
  out = content_from_scalar(v);
  if (v.kind == Kind::Seq) {
    return each_element(src, [&] {
      out.seq.emplace_back();
      return capture(src, out.seq.back());
    });
  }
  if (v.kind == Kind::Map) {
    return each_entry(src, [&](const Scalar& key) {
      if (key.kind == Kind::Seq || key.kind == Kind::Map) return fail_type(src, key, "a string");
      out.map.push_back(ContentEntry{content_from_scalar(key), Content{}});
      return capture(src, out.map.back().second);
    });
  }
  return true;
}

// ---------------------------------------------------------------- records

template <class T>
inline constexpr auto kKeys = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{std::get<I>(description<T>.fields).key...};
}
(std::make_index_sequence<std::remove_cvref_t<decltype(description<T>)>::size>{});

template <class T>
inline constexpr std::size_t kFieldCount = std::remove_cvref_t<decltype(description<T>)>::size;

// Calls fn with each field position as a compile-time constant, in declaration order.
template <class T, class F>
void for_each_field(F&& fn) {
  [&]<std::size_t... I>(std::index_sequence<I...>) { (fn(std::integral_constant<std::size_t, I>{}), ...); }
  (std::make_index_sequence<kFieldCount<T>>{});
}

template <class T>
inline constexpr bool kHasFlat = []<std::size_t... I>(std::index_sequence<I...>) {
  return (false || ... || std::get<I>(description<T>.fields).flat);
}
(std::make_index_sequence<kFieldCount<T>>{});

template <class T, class S>
bool identify_field(S& src, const Scalar& key, std::size_t& idx) {
  constexpr std::size_t n = kFieldCount<T>;
  if (key.kind == Kind::String || key.kind == Kind::Bytes) {
    idx = n;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((std::get<I>(description<T>.fields).key == key.s ||
                (!std::get<I>(description<T>.fields).alias.empty() &&
                 std::get<I>(description<T>.fields).alias == key.s)
            ? (idx = I, true)
            : false) ||
       ...);
    }
    (std::make_index_sequence<n>{});
    return true;
  }
  if (key.kind == Kind::UInt && int_ident_ok(src, key)) {
    idx = key.u < n ? static_cast<std::size_t>(key.u) : n;
    return true;
  }
  return fail_type(src, key, "field identifier");
}

template <class S, class T>
bool read_field_at(S& src, T& out, std::size_t idx) {
  bool ok = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((idx == I ? (ok = read_value(src, out.*(std::get<I>(description<T>.fields).member),
                                  std::get<I>(description<T>.fields).expect),
                  true)
               : false) ||
     ...);
  }
  (std::make_index_sequence<kFieldCount<T>>{});
  return ok;
}

// Fields not met in an object, in declaration order: the first required one is
// reported, optional ones become none, defaulted ones keep their initial value.
// Embedded records are settled by their own reader.
template <class S, class T, std::size_t N>
bool settle_fields(S& src, T& out, const std::array<bool, N>& seen) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto settle = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      constexpr auto& f = std::get<i>(description<T>.fields);
      if (seen[i] || f.flat) return true;
      if constexpr (f.presence == Presence::Required) {
        return src.fail(fmt::format("missing field `{}`", f.key));
      } else if constexpr (f.presence == Presence::Optional) {
        (out.*(f.member)).reset();
      }
      return true;
    };
    return (settle(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::make_index_sequence<N>{});
}

// Walks an object's entries. identify(key, idx) sets the position of the field a key
// names, or the field count for none; such a field is read in place, once. Any other
// entry goes to other(key, map), which must take its value.
template <class S, class T, class Identify, class Other>
bool read_entries(S& src, T& out, std::array<bool, kFieldCount<T>>& seen, Identify&& identify,
                  Other&& other) {
  return each_key(src, [&](const Scalar& key, typename S::Map& m) {
    std::size_t idx = kFieldCount<T>;
    if (!identify(key, idx)) return false;
    if (idx == kFieldCount<T>) return other(key, m);
    if (seen[idx]) return src.fail(fmt::format("duplicate field `{}`", kKeys<T>[idx]));
    if (!src.map_value(m) || !read_field_at(src, out, idx)) return false;
    seen[idx] = true;
    return true;
  });
}

template <class S, class T>
bool read_record_map(S& src, T& out) {
  std::array<bool, kFieldCount<T>> seen{};
  auto identify = [&](const Scalar& key, std::size_t& idx) { return identify_field<T>(src, key, idx); };
  auto unknown = [&](const Scalar& key, typename S::Map& m) {
    if (description<T>.deny_unknown) {
      std::string shown = key.kind == Kind::UInt ? std::to_string(key.u) : std::string(key.s);
      return src.fail(unknown_field(shown, kKeys<T>));
    }
    return src.map_value(m) && src.skip();
  };
  return read_entries(src, out, seen, identify, unknown) && settle_fields(src, out, seen);
}

template <class S, class T>
bool read_record_seq(S& src, T& out, std::string_view enum_name, std::string_view name) {
  constexpr std::size_t n = kFieldCount<T>;
  typename S::Seq sq;
  if (!src.begin_seq(sq)) return false;
  bool ended = false;
  bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto step = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      constexpr auto& f = std::get<i>(description<T>.fields);
      if (!ended) {
        bool more = false;
        if (!src.seq_next(sq, more)) return false;
        ended = !more;
      }
      if (ended) {
        if constexpr (f.presence == Presence::Defaulted) {
          return true;
        } else {
          return src.fail(
              fmt::format("invalid length {}, expected {}", i, elements_text(what_text(enum_name, name), n)));
        }
      }
      return read_value(src, out.*(f.member), f.expect);
    };
    return (step(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::make_index_sequence<n>{});
  if (!ok) return false;
  return ended || src.seq_finish(sq, n);
}

// The position of the record's own (not embedded) field with this key or alias, or
// the field count when none has it.
template <class T>
std::size_t own_field(std::string_view key) {
  std::size_t idx = kFieldCount<T>;
  for_each_field<T>([&](auto index) {
    constexpr auto& f = std::get<decltype(index)::value>(description<T>.fields);
    if (idx == kFieldCount<T> && !f.flat && (f.key == key || (!f.alias.empty() && f.alias == key)))
      idx = decltype(index)::value;
  });
  return idx;
}

// The key of a held entry as text, when it is one: a text, or a byte string holding
// valid UTF-8. Integer positions never name a field of an embedded record.
inline const std::string* text_key(const Content& key) {
  if (key.kind == Kind::String || (key.kind == Kind::Bytes && base::is_valid_utf8(key.s))) return &key.s;
  return nullptr;
}

// A record with embedded parts, from an object only: keys naming its own fields are
// read in place; every other entry is held, and after the object the embedded
// records, in declaration order, take the held entries whose text keys they name
// (each entry goes to the first that names it) and read them as a buffered object.
// Held entries that no part takes are dropped.
template <class S, class T>
bool read_record_flat(S& src, T& out) {
  static_assert(!description<T>.deny_unknown, "a record with embedded parts cannot refuse unknown keys");
  std::array<bool, kFieldCount<T>> seen{};
  std::vector<ContentEntry> held;
  // Only texts name the record's own fields; other scalar keys are held too.
  auto identify = [&](const Scalar& key, std::size_t& idx) {
    if (key.kind == Kind::Seq || key.kind == Kind::Map) return fail_type(src, key, "field identifier");
    if (key.kind == Kind::String || key.kind == Kind::Bytes) idx = own_field<T>(key.s);
    return true;
  };
  auto hold = [&](const Scalar& key, typename S::Map& m) {
    held.push_back(ContentEntry{content_from_scalar(key), Content{}});
    return src.map_value(m) && capture(src, held.back().second);
  };
  if (!read_entries(src, out, seen, identify, hold) || !settle_fields(src, out, seen)) return false;
  std::vector<bool> taken(held.size());
  bool ok = true;
  for_each_field<T>([&](auto index) {
    constexpr auto& f = std::get<decltype(index)::value>(description<T>.fields);
    if constexpr (f.flat) {
      using M = typename std::remove_cvref_t<decltype(f)>::member_type;
      static_assert(RecordType<M> && !kHasFlat<M>, "an embedded part is a record without embedded parts");
      if (!ok) return;
      Content part;
      part.kind = Kind::Map;
      for (std::size_t j = 0; j < held.size(); ++j) {
        const std::string* name = text_key(held[j].first);
        if (taken[j] || name == nullptr || own_field<M>(*name) == kFieldCount<M>) continue;
        taken[j] = true;
        part.map.push_back(std::move(held[j]));
      }
      ContentSource sub(part, ContentSource::Mode::Buffered);
      ok = read_record_map(sub, out.*(f.member)) || src.fail(sub.error());
    }
  });
  return ok;
}

template <class S, class T>
bool read_record(S& src, T& out, std::string_view enum_name, std::string_view name) {
  Scalar v;
  if (!src.next(v)) return false;
  if constexpr (kHasFlat<T>) {
    if (v.kind == Kind::Map) return read_record_flat(src, out);
  } else {
    if (v.kind == Kind::Map) return read_record_map(src, out);
    if (v.kind == Kind::Seq) return read_record_seq(src, out, enum_name, name);
  }
  return fail_type(src, v, what_text(enum_name, name));
}

template <class F, class T>
bool field_written(const F& f, const T& value, bool positional) {
  if constexpr (is_optional<typename F::member_type>::value) {
    return positional || !f.omit_none || (value.*(f.member)).has_value();
  } else {
    return true;
  }
}

// The entries (or elements) a record writes at its own level, its embedded
// records' fields included.
template <class T>
std::size_t entries_written(const T& value, bool positional) {
  std::size_t count = 0;
  for_each_field<T>([&](auto index) {
    constexpr auto& f = std::get<decltype(index)::value>(description<T>.fields);
    if constexpr (f.flat) {
      count += entries_written(value.*(f.member), false);
    } else {
      count += field_written(f, value, positional) ? 1 : 0;
    }
  });
  return count;
}

template <class K, class T>
void write_fields(K& sink, const T& value, bool positional) {
  for_each_field<T>([&](auto index) {
    constexpr auto& f = std::get<decltype(index)::value>(description<T>.fields);
    if constexpr (f.flat) {
      write_fields(sink, value.*(f.member), false);
    } else {
      if (!field_written(f, value, positional)) return;
      if (!positional) sink.key(f.key);
      write_value(sink, value.*(f.member), f.expect);
    }
  });
}

template <class K, class T>
void write_record(K& sink, const T& value, std::string_view tag_key = {}, std::string_view tag = {}) {
  // Embedded fields are found by their keys, so such a record is always an object.
  const bool positional = sink.records_as_arrays() && !kHasFlat<T>;
  const std::size_t count = (tag_key.empty() ? 0 : 1) + entries_written(value, positional);
  if (positional) {
    sink.begin_array(count);
  } else {
    sink.begin_object(count);
  }
  if (!tag_key.empty()) {
    if (!positional) sink.key(tag_key);
    sink.string(tag);
  }
  write_fields(sink, value, positional);
  if (positional) {
    sink.end_array();
  } else {
    sink.end_object();
  }
}

// ---------------------------------------------------------------- enumerations

template <class S>
bool match_variant(S& src, const Scalar& name, std::span<const std::string_view> texts,
                   std::optional<std::size_t> fallback, std::size_t& idx) {
  if (name.kind == Kind::String || name.kind == Kind::Bytes) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] == name.s) {
        idx = i;
        return true;
      }
    }
    if (fallback) {
      idx = *fallback;
      return true;
    }
    if (name.kind == Kind::Bytes && !is_valid_utf8(name.s)) {
      std::string shown;
      for (unsigned char c : name.s) {
        if (c < 0x80) {
          shown.push_back(static_cast<char>(c));
        } else {
          shown += "\xEF\xBF\xBD";
        }
      }
      return src.fail(unknown_variant(shown, texts));
    }
    return src.fail(unknown_variant(name.s, texts));
  }
  if (name.kind == Kind::UInt && int_ident_ok(src, name)) {
    if (name.u < texts.size()) {
      idx = static_cast<std::size_t>(name.u);
      return true;
    }
    return src.fail(
        invalid_value(name, src.null_text(), fmt::format("variant index 0 <= i < {}", texts.size())));
  }
  return fail_type(src, name, "variant identifier");
}

template <class S, class E>
bool read_unit_enum(S& src, E& out) {
  constexpr auto& d = description<E>;
  EnumHead head;
  if (!src.enum_begin(head)) return false;
  std::optional<std::size_t> fallback;
  if (d.fallback) fallback = static_cast<std::size_t>(*d.fallback);
  std::size_t idx = 0;
  if (!match_variant(src, head.name, d.texts, fallback, idx)) return false;
  out = static_cast<E>(idx);
  if (head.payload && !read_unit(src)) return false;
  return src.enum_end(head);
}

template <class A>
constexpr bool is_unit_alt() {
  if constexpr (RecordType<A>) {
    return kFieldCount<A> == 0;
  } else {
    return std::is_same_v<A, std::monostate>;
  }
}

template <class V>
inline constexpr auto kAltTexts = [] {
  constexpr auto& d = description<V>;
  std::array<std::string_view, std::remove_cvref_t<decltype(d)>::size> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = d.alts[i].text;
  return texts;
}();

// Runs f with the compile-time alternative index equal to idx.
template <class V, class F>
bool with_alt(std::size_t idx, F&& f) {
  bool ok = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((idx == I ? (ok = f(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
  }
  (std::make_index_sequence<std::variant_size_v<variant_base_t<V>>>{});
  return ok;
}

template <class S, class V>
bool read_external(S& src, V& out) {
  constexpr auto& d = description<V>;
  EnumHead head;
  if (!src.enum_begin(head)) return false;
  std::size_t idx = 0;
  if (!match_variant(src, head.name, kAltTexts<V>, std::nullopt, idx)) return false;
  bool ok = with_alt<V>(idx, [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using A = std::variant_alternative_t<i, variant_base_t<V>>;
    auto& value = out.template emplace<i>();
    if constexpr (is_unit_alt<A>()) {
      return !head.payload || read_unit(src);
    } else if constexpr (RecordType<A>) {
      if (!head.payload) return src.fail("invalid type: unit variant, expected struct variant");
      return src.check_struct_variant() && read_record(src, value, d.name, d.alts[i].name);
    } else {
      if (!head.payload) return src.fail("invalid type: unit variant, expected newtype variant");
      return read_value(src, value);
    }
  });
  return ok && src.enum_end(head);
}

// Reads the next value into a buffer and hands it to f as a buffered source; an
// error found there is reported by the outer reader (with its position, if any).
template <class S, class F>
bool with_buffer(S& src, F&& f) {
  if constexpr (std::is_same_v<S, ContentSource>) {
    ContentSource sub(src.current(), ContentSource::Mode::Buffered);
    return f(sub) || src.fail(sub.error());
  } else {
    Content buffered;
    if (!capture(src, buffered)) return false;
    ContentSource sub(buffered, ContentSource::Mode::Buffered);
    return f(sub) || src.fail(sub.error());
  }
}

template <class A>
bool read_alt_content(ContentSource& src, A& value, std::string_view enum_name, std::string_view name) {
  if constexpr (is_unit_alt<A>()) {
    return read_unit(src);
  } else if constexpr (RecordType<A>) {
    return read_record(src, value, enum_name, name);
  } else {
    return read_value(src, value);
  }
}

template <class V>
bool read_internal(ContentSource& src, V& out) {
  constexpr auto& d = description<V>;
  const Content& c = src.current();
  const Content* tag = nullptr;
  Content rest;
  rest.kind = c.kind;
  if (c.kind == Kind::Map) {
    for (const auto& entry : c.map) {
      bool is_tag = (entry.first.kind == Kind::String || entry.first.kind == Kind::Bytes) &&
                    entry.first.s == d.style.tag;
      if (!is_tag) {
        rest.map.push_back(entry);
        continue;
      }
      if (tag != nullptr) return src.fail(fmt::format("duplicate field `{}`", d.style.tag));
      tag = &entry.second;
    }
  } else if (c.kind == Kind::Seq && !c.seq.empty()) {
    tag = &c.seq.front();
    rest.seq.assign(c.seq.begin() + 1, c.seq.end());
  } else if (c.kind != Kind::Seq) {
    return fail_type(src, head_of(c), fmt::format("internally tagged enum {}", d.name));
  }
  if (tag == nullptr) return src.fail(fmt::format("missing field `{}`", d.style.tag));
  std::size_t idx = 0;
  if (!match_variant(src, head_of(*tag), kAltTexts<V>, std::nullopt, idx)) return false;
  ContentSource sub(rest, ContentSource::Mode::Buffered);
  bool ok = with_alt<V>(idx, [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using A = std::variant_alternative_t<i, variant_base_t<V>>;
    auto& value = out.template emplace<i>();
    if constexpr (is_unit_alt<A>()) {
      // A variant without fields takes any entries, but no positional values.
      if (rest.kind == Kind::Seq && !rest.seq.empty()) {
        return sub.fail(fmt::format("invalid length {}, expected 0 elements in sequence", rest.seq.size()));
      }
      return true;
    } else {
      static_assert(RecordType<A>, "an internally tagged alternative holds fields");
      return read_record(sub, value, d.name, d.alts[i].name);
    }
  });
  return ok || src.fail(sub.error());
}

template <class V>
bool read_adjacent(ContentSource& src, V& out) {
  constexpr auto& d = description<V>;
  const Content& c = src.current();
  const Content* tag = nullptr;
  const Content* content = nullptr;
  if (c.kind == Kind::Map) {
    for (const auto& entry : c.map) {
      if (entry.first.kind != Kind::String && entry.first.kind != Kind::Bytes) continue;
      const Content** slot = entry.first.s == d.style.tag       ? &tag
                             : entry.first.s == d.style.content ? &content
                                                                : nullptr;
      if (slot == nullptr) continue;
      if (*slot != nullptr) return src.fail(fmt::format("duplicate field `{}`", entry.first.s));
      *slot = &entry.second;
    }
  } else if (c.kind == Kind::Seq) {
    if (!c.seq.empty()) tag = &c.seq[0];
    if (c.seq.size() > 1) content = &c.seq[1];
    if (c.seq.size() > 2)
      return src.fail(fmt::format("invalid length {}, expected 2 elements in sequence", c.seq.size()));
  } else {
    return fail_type(src, head_of(c), fmt::format("adjacently tagged enum {}", d.name));
  }
  if (tag == nullptr) return src.fail(fmt::format("missing field `{}`", d.style.tag));
  std::size_t idx = 0;
  if (!match_variant(src, head_of(*tag), kAltTexts<V>, std::nullopt, idx)) return false;
  return with_alt<V>(idx, [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using A = std::variant_alternative_t<i, variant_base_t<V>>;
    auto& value = out.template emplace<i>();
    if (content == nullptr) {
      if constexpr (is_unit_alt<A>()) return true;
      return src.fail(fmt::format("missing field `{}`", d.style.content));
    }
    ContentSource sub(*content, ContentSource::Mode::Buffered);
    return read_alt_content(sub, value, d.name, d.alts[i].name) || src.fail(sub.error());
  });
}

template <class V>
bool read_untagged(ContentSource& src, V& out) {
  constexpr auto& d = description<V>;
  bool matched = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto attempt = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      using A = std::variant_alternative_t<i, variant_base_t<V>>;
      ContentSource sub(src.current(), ContentSource::Mode::Buffered);
      if (d.alts[i].map_only && src.current().kind != Kind::Map) return false;
      A value{};
      if (!read_alt_content(sub, value, d.name, d.alts[i].name)) return false;
      out.template emplace<i>(std::move(value));
      return true;
    };
    matched = (attempt(std::integral_constant<std::size_t, I>{}) || ...);
  }
  (std::make_index_sequence<std::variant_size_v<variant_base_t<V>>>{});
  return matched || src.fail(fmt::format("data did not match any variant of untagged enum {}", d.name));
}

template <class S, class V>
bool read_variant(S& src, V& out) {
  constexpr auto& d = description<V>;
  if constexpr (d.style.tagging == Tagging::External) {
    return read_external(src, out);
  } else if constexpr (d.style.tagging == Tagging::Internal) {
    return with_buffer(src, [&](ContentSource& sub) { return read_internal(sub, out); });
  } else if constexpr (d.style.tagging == Tagging::Adjacent) {
    return with_buffer(src, [&](ContentSource& sub) { return read_adjacent(sub, out); });
  } else {
    return with_buffer(src, [&](ContentSource& sub) { return read_untagged(sub, out); });
  }
}

template <class K, class V>
void write_variant(K& sink, const V& value) {
  constexpr auto& d = description<V>;
  const auto& base = static_cast<const variant_base_t<V>&>(value);
  with_alt<V>(base.index(), [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using A = std::variant_alternative_t<i, variant_base_t<V>>;
    const A& inner = std::get<i>(base);
    const std::string_view text = d.alts[i].text;
    switch (d.style.tagging) {
      case Tagging::External:
        if constexpr (is_unit_alt<A>()) {
          sink.string(text);
        } else {
          sink.begin_object(1);
          sink.key(text);
          write_value(sink, inner);
          sink.end_object();
        }
        break;
      case Tagging::Internal:
        if constexpr (RecordType<A>) write_record(sink, inner, d.style.tag, text);
        break;
      case Tagging::Adjacent:
        sink.begin_object(is_unit_alt<A>() ? 1 : 2);
        sink.key(d.style.tag);
        sink.string(text);
        if constexpr (!is_unit_alt<A>()) {
          sink.key(d.style.content);
          write_value(sink, inner);
        }
        sink.end_object();
        break;
      case Tagging::Untagged:
        if constexpr (is_unit_alt<A>()) {
          sink.null();
        } else {
          write_value(sink, inner);
        }
        break;
    }
    return true;
  });
}

// ---------------------------------------------------------------- dispatch

template <class S, class T>
bool read_value(S& src, T& out, Expect expect) {
  if constexpr (std::is_same_v<T, bool>) {
    Scalar v;
    if (!src.next(v)) return false;
    if (v.kind != Kind::Bool) return fail_type(src, v, "a boolean");
    out = v.b;
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    return read_int(src, out, expect == Expect::Usize ? std::string_view("usize") : int_name<T>());
  } else if constexpr (std::is_floating_point_v<T>) {
    Scalar v;
    if (!src.next(v)) return false;
    switch (v.kind) {
      case Kind::UInt: out = static_cast<T>(v.u); return true;
      case Kind::NegInt: out = static_cast<T>(v.i); return true;
      case Kind::Float: out = static_cast<T>(v.f); return true;
      default: return fail_type(src, v, std::is_same_v<T, float> ? "f32" : "f64");
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    Scalar v;
    if (!src.next(v)) return false;
    if (v.kind == Kind::String || (v.kind == Kind::Bytes && is_valid_utf8(v.s))) {
      out.assign(v.s);
      return true;
    }
    if (v.kind == Kind::Bytes) return src.fail(invalid_value(v, src.null_text(), "a string"));
    return fail_type(src, v, expect == Expect::Path ? "path string" : "a string");
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    std::string text;
    if (!read_value(src, text, Expect::Path)) return false;
    out = std::filesystem::path(std::u8string(text.begin(), text.end()));
    return true;
  } else if constexpr (is_optional<T>::value) {
    bool was_null = false;
    if (!src.take_null(was_null)) return false;
    if (was_null) {
      out.reset();
      return true;
    }
    out.emplace();
    return read_value(src, *out, expect);
  } else if constexpr (is_clearable<T>::value) {
    bool was_null = false;
    if (!src.take_null(was_null)) return false;
    if (was_null) {
      out = T{};
      out.state = T::State::Cleared;
      return true;
    }
    out.state = T::State::Set;
    return read_value(src, out.value, expect);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return read_json_value(src, out);
  } else if constexpr (RecordType<T>) {
    return read_record(src, out, {}, description<T>.name);
  } else if constexpr (UnitEnumType<T>) {
    return read_unit_enum(src, out);
  } else if constexpr (VariantType<T>) {
    return read_variant(src, out);
  } else if constexpr (is_vector<T>::value || is_set<T>::value) {
    if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
      if (expect == Expect::Bytes) return read_bytes(src, out);
    }
    Scalar v;
    if (!src.next(v)) return false;
    if (v.kind != Kind::Seq) return fail_type(src, v, "a sequence");
    out.clear();
    return each_element(src, [&] {
      typename T::value_type element{};
      if (!read_value(src, element)) return false;
      if constexpr (is_vector<T>::value) {
        out.push_back(std::move(element));
      } else {
        out.insert(std::move(element));
      }
      return true;
    });
  } else if constexpr (is_text_map<T>::value) {
    Scalar v;
    if (!src.next(v)) return false;
    if (v.kind != Kind::Map) return fail_type(src, v, "a map");
    out.clear();
    return each_entry(src, [&](const Scalar& key) {
      if (key.kind != Kind::String) return fail_type(src, key, "a string");
      std::string k(key.s);
      typename T::mapped_type element{};
      if (!read_value(src, element)) return false;
      out.insert_or_assign(std::move(k), std::move(element));
      return true;
    });
  } else {
    static_assert(kNoCodec<T>,
                  "this type has no codec: describe it with CORVANE_RECORD, CORVANE_ENUM or CORVANE_VARIANT");
  }
}

template <class K>
void write_json_value(K& sink, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded: sink.null(); return;
    case nlohmann::json::value_t::boolean: sink.boolean(value.get<bool>()); return;
    case nlohmann::json::value_t::number_unsigned: sink.uint(value.get<std::uint64_t>()); return;
    case nlohmann::json::value_t::number_integer: sink.sint(value.get<std::int64_t>()); return;
    case nlohmann::json::value_t::number_float: sink.f64(value.get<double>()); return;
    case nlohmann::json::value_t::string: sink.string(value.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::binary: sink.bytes(value.get_binary()); return;
    case nlohmann::json::value_t::array:
      sink.begin_array(value.size());
      for (const auto& element : value) write_json_value(sink, element);
      sink.end_array();
      return;
    case nlohmann::json::value_t::object:
      sink.begin_object(value.size());
      for (const auto& [key, element] : value.items()) {
        sink.key(key);
        write_json_value(sink, element);
      }
      sink.end_object();
      return;
  }
}

template <class K, class T>
void write_value(K& sink, const T& value, [[maybe_unused]] Expect expect) {
  if constexpr (std::is_same_v<T, bool>) {
    sink.boolean(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    sink.sint(value);
  } else if constexpr (std::is_integral_v<T>) {
    sink.uint(value);
  } else if constexpr (std::is_same_v<T, float>) {
    sink.f32(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    sink.f64(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    sink.string(value);
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    auto text = value.u8string();
    sink.path(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } else if constexpr (is_optional<T>::value) {
    if (value) {
      write_value(sink, *value, expect);
    } else {
      sink.null();
    }
  } else if constexpr (is_clearable<T>::value) {
    if (value.state == T::State::Set) {
      write_value(sink, value.value, expect);
    } else {
      sink.null();
    }
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    write_json_value(sink, value);
  } else if constexpr (RecordType<T>) {
    write_record(sink, value);
  } else if constexpr (UnitEnumType<T>) {
    sink.string(description<T>.texts[static_cast<std::size_t>(value)]);
  } else if constexpr (VariantType<T>) {
    write_variant(sink, value);
  } else if constexpr (is_vector<T>::value || is_set<T>::value) {
    if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
      if (expect == Expect::Bytes) return sink.bytes(value);
    }
    sink.begin_array(value.size());
    for (const auto& element : value) write_value(sink, element);
    sink.end_array();
  } else if constexpr (is_text_map<T>::value) {
    sink.begin_object(value.size());
    for (const auto& [key, element] : value) {
      sink.key(key);
      write_value(sink, element);
    }
    sink.end_object();
  } else {
    static_assert(kNoCodec<T>,
                  "this type has no codec: describe it with CORVANE_RECORD, CORVANE_ENUM or CORVANE_VARIANT");
  }
}

}  // namespace corvane::base::codec::detail
