// SPDX-License-Identifier: MIT
// Record, enumeration and variant descriptions: the one place a type states its
// wire form. Everything else (readers, writers, all forms) is derived from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvane::base::codec {

enum class Presence : std::uint8_t {
  Required,   // key must be present / element must exist
  Optional,   // std::optional member: absent key or null gives none
  Defaulted,  // absent key (or missing trailing element) keeps the member's initial value
};

// What an integer or text field names in its errors when the natural name of the
// C++ type is not the wire's ("usize" for counts, "path string" for paths held as text),
// and byte vectors that travel as byte strings rather than as lists of numbers.
enum class Expect : std::uint8_t { Natural, Usize, Path, Bytes };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// A field of a partial update that can also be emptied: an absent key leaves
// the stored value alone, null empties it, a value sets it. As a record member
// it is defaulted (absent unless given).
template <class T>
struct Clearable {
  enum class State : std::uint8_t { Absent, Cleared, Set } state = State::Absent;
  T value{};
  bool operator==(const Clearable&) const = default;
};
template <class T>
struct is_clearable : std::false_type {};
template <class T>
struct is_clearable<Clearable<T>> : std::true_type {};

template <class M>
inline constexpr bool kIsByteVector = std::is_same_v<M, std::vector<std::uint8_t>> ||
                                      std::is_same_v<M, std::optional<std::vector<std::uint8_t>>>;

template <class R, class M>
struct Field {
  using record_type = R;
  using member_type = M;

  M R::*member;
  std::string_view key;
  std::string_view alias{};
  Presence presence = is_optional<M>::value    ? Presence::Optional
                      : is_clearable<M>::value ? Presence::Defaulted
                                               : Presence::Required;
  bool omit_none = false;
  Expect expect = Expect::Natural;
  // The member's own fields stand in the enclosing object (see flatten()).
  bool flat = false;

  // Absent key or missing trailing array element keeps the value the member was
  // initialised with in the struct definition.
  constexpr Field defaulted() const {
    Field f = *this;
    f.presence = Presence::Defaulted;
    return f;
  }
  // A second key accepted for the same field when reading.
  constexpr Field aka(std::string_view second_key) const {
    Field f = *this;
    f.alias = second_key;
    return f;
  }
  // Writers leave the key out when the optional value is none.
  constexpr Field skip_if_none() const {
    static_assert(is_optional<M>::value, "skip_if_none needs a std::optional member");
    Field f = *this;
    f.omit_none = true;
    return f;
  }
  constexpr Field usize() const {
    Field f = *this;
    f.expect = Expect::Usize;
    return f;
  }
  constexpr Field path() const {
    Field f = *this;
    f.expect = Expect::Path;
    return f;
  }
  // A byte string: MessagePack bin on the wire, a list of numbers in JSON; read from
  // a byte string, a text (its bytes) or a list of numbers from 0 to 255.
  constexpr Field bytes() const {
    static_assert(kIsByteVector<M>, "bytes() needs a std::vector<std::uint8_t> member");
    Field f = *this;
    f.expect = Expect::Bytes;
    return f;
  }
};

template <class R, class M>
constexpr Field<R, M> field(M R::*member, std::string_view key) {
  return Field<R, M>{member, key};
}

// An embedded record: its fields are written into the enclosing object as if they
// were the enclosing record's own, and read back from the entries whose keys the
// enclosing record does not name. Such a record is an object only, never an array.
template <class R, class M>
constexpr Field<R, M> flatten(M R::*member) {
  Field<R, M> f{member, {}};
  f.flat = true;
  return f;
}

template <class R, class... Fs>
struct RecordDesc {
  using record_type = R;
  static constexpr std::size_t size = sizeof...(Fs);
  std::string_view name;
  bool deny_unknown;
  std::tuple<Fs...> fields;
};

template <class R, class... Fs>
constexpr RecordDesc<R, Fs...> make_record(std::string_view name, bool deny_unknown, Fs... fields) {
  return RecordDesc<R, Fs...>{name, deny_unknown, std::tuple<Fs...>{fields...}};
}

template <class E, std::size_t N>
struct EnumDesc {
  using enum_type = E;
  static constexpr std::size_t size = N;
  std::string_view name;
  std::array<std::string_view, N> texts;
  std::optional<E> fallback;  // variant taken for any unknown text, if any
};

template <class E, class... Texts>
constexpr EnumDesc<E, sizeof...(Texts)> make_enum(std::string_view name, std::optional<E> fallback,
                                                  Texts... texts) {
  return EnumDesc<E, sizeof...(Texts)>{name, {std::string_view(texts)...}, fallback};
}

enum class Tagging : std::uint8_t { External, Internal, Adjacent, Untagged };

struct TagStyle {
  Tagging tagging = Tagging::External;
  std::string_view tag{};
  std::string_view content{};
};

namespace tagging {
constexpr TagStyle external() { return {Tagging::External, {}, {}}; }
constexpr TagStyle internal(std::string_view tag = "type") { return {Tagging::Internal, tag, {}}; }
constexpr TagStyle adjacent(std::string_view tag, std::string_view content) {
  return {Tagging::Adjacent, tag, content};
}
constexpr TagStyle untagged() { return {Tagging::Untagged, {}, {}}; }
}  // namespace tagging

// One alternative of a variant: its text on the wire and its name in errors
// ("struct variant Enum::Name").
struct Alt {
  std::string_view text;
  std::string_view name;
  bool map_only = false;
  // In an untagged union, a record alternative whose fields belong to the union
  // itself matches an object only, never an array.
  constexpr Alt fields_by_key_only() const {
    Alt a = *this;
    a.map_only = true;
    return a;
  }
};
constexpr Alt alt(std::string_view text, std::string_view name) { return Alt{text, name, false}; }

template <class V, std::size_t N>
struct VariantDesc {
  using variant_type = V;
  static constexpr std::size_t size = N;
  std::string_view name;
  TagStyle style;
  std::array<Alt, N> alts;
};

template <class V, class... Alts>
constexpr VariantDesc<V, sizeof...(Alts)> make_variant(std::string_view name, TagStyle style, Alts... alts) {
  return VariantDesc<V, sizeof...(Alts)>{name, style, {alts...}};
}

namespace detail {
// Found by argument-dependent lookup in the namespace of the described type.
void corvane_codec_describe() = delete;

template <class T>
concept Described = requires {
  corvane_codec_describe(static_cast<const T*>(nullptr));
};

template <class T>
inline constexpr auto description = corvane_codec_describe(static_cast<const T*>(nullptr));

template <class D>
struct is_record_desc : std::false_type {};
template <class R, class... Fs>
struct is_record_desc<RecordDesc<R, Fs...>> : std::true_type {};
template <class D>
struct is_enum_desc : std::false_type {};
template <class E, std::size_t N>
struct is_enum_desc<EnumDesc<E, N>> : std::true_type {};
template <class D>
struct is_variant_desc : std::false_type {};
template <class V, std::size_t N>
struct is_variant_desc<VariantDesc<V, N>> : std::true_type {};

template <class... Ts>
std::variant<Ts...> variant_base_of(const std::variant<Ts...>&);
}  // namespace detail

template <class T>
concept RecordType = detail::Described<T> &&
    detail::is_record_desc<std::remove_cvref_t<decltype(detail::description<T>)>>::value;
template <class T>
concept UnitEnumType = detail::Described<T> &&
    detail::is_enum_desc<std::remove_cvref_t<decltype(detail::description<T>)>>::value;
template <class T>
concept VariantType = detail::Described<T> &&
    detail::is_variant_desc<std::remove_cvref_t<decltype(detail::description<T>)>>::value;

template <class T>
using variant_base_t = decltype(detail::variant_base_of(std::declval<const T&>()));

}  // namespace corvane::base::codec

// Declares the fields of a record, in declaration order. Place it in the record's
// own namespace, right after the struct.
#define CORVANE_RECORD(Type, Name, ...)                                                       \
  [[maybe_unused]] constexpr auto corvane_codec_describe(const Type*) {                       \
    using ::corvane::base::codec::field;                                                      \
    using ::corvane::base::codec::flatten;                                                    \
    return ::corvane::base::codec::make_record<Type>(Name, false __VA_OPT__(, ) __VA_ARGS__); \
  }

// As CORVANE_RECORD, for a record that refuses keys it does not know.
#define CORVANE_RECORD_DENY_UNKNOWN(Type, Name, ...)                                         \
  [[maybe_unused]] constexpr auto corvane_codec_describe(const Type*) {                      \
    using ::corvane::base::codec::field;                                                     \
    return ::corvane::base::codec::make_record<Type>(Name, true __VA_OPT__(, ) __VA_ARGS__); \
  }

// A unit enumeration whose enumerators are 0, 1, 2 ... in the order of the texts.
#define CORVANE_ENUM(Type, Name, ...)                                                         \
  [[maybe_unused]] constexpr auto corvane_codec_describe(const Type*) {                       \
    return ::corvane::base::codec::make_enum<Type>(Name, std::optional<Type>{}, __VA_ARGS__); \
  }

// As CORVANE_ENUM; every text outside the list reads as Fallback instead of failing.
#define CORVANE_ENUM_FALLBACK(Type, Name, Fallback, ...)                                              \
  [[maybe_unused]] constexpr auto corvane_codec_describe(const Type*) {                               \
    return ::corvane::base::codec::make_enum<Type>(Name, std::optional<Type>{Fallback}, __VA_ARGS__); \
  }

// A tagged union: Type derives from std::variant<A, B, ...>; one alt(text, name) per
// alternative, in the same order. Style: tagging::external(), internal("type"),
// adjacent("t", "c") or untagged().
#define CORVANE_VARIANT(Type, Name, Style, ...)                                  \
  [[maybe_unused]] constexpr auto corvane_codec_describe(const Type*) {          \
    using namespace ::corvane::base::codec::tagging;                             \
    using ::corvane::base::codec::alt;                                           \
    return ::corvane::base::codec::make_variant<Type>(Name, Style, __VA_ARGS__); \
  }
