// SPDX-License-Identifier: MIT
// Feeds arbitrary input to the JSON text reader (records, lists, free values) and
// to the MessagePack reader; whatever they accept must write and read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/base/codec/detail/rules.hpp"
#include "corvane/base/codec/detail/sinks.hpp"

namespace fuzz {

enum class Level { Low, High };
CORVANE_ENUM(Level, "Level", "low", "high")

struct Leaf {
  std::string name;
  std::optional<std::int32_t> count;
  double ratio = 0;
  Level level = Level::Low;
};
CORVANE_RECORD(Leaf, "Leaf", field(&Leaf::name, "name"), field(&Leaf::count, "count"),
               field(&Leaf::ratio, "ratio").defaulted(), field(&Leaf::level, "level").defaulted())

struct Drop {
  std::string file;
};
CORVANE_RECORD(Drop, "Drop", field(&Drop::file, "file"))
struct Nothing {};
CORVANE_RECORD(Nothing, "Nothing")
struct Tagged : std::variant<Drop, Nothing> {
  using variant::variant;
};
CORVANE_VARIANT(Tagged, "Tagged", internal("type"), alt("drop", "Drop"), alt("nothing", "Nothing"))
struct Loose : std::variant<Leaf, std::vector<std::uint8_t>, std::string> {
  using variant::variant;
};
CORVANE_VARIANT(Loose, "Loose", untagged(), alt("", "Leaf"), alt("", "Bytes"), alt("", "Text"))
struct Outer : std::variant<Leaf, Nothing, std::uint16_t> {
  using variant::variant;
};
CORVANE_VARIANT(Outer, "Outer", external(), alt("leaf", "Leaf"), alt("nothing", "Nothing"), alt("n", "N"))

// A record embedded in another, with a byte string.
struct Card {
  std::string id;
  std::optional<std::uint16_t> port;
  std::vector<std::uint8_t> avatar;
};
CORVANE_RECORD(Card, "Card", field(&Card::id, "id"), field(&Card::port, "port"),
               field(&Card::avatar, "avatar").bytes().defaulted())
struct Answer {
  Card card;
  std::optional<std::string> key;
};
CORVANE_RECORD(Answer, "Answer", flatten(&Answer::card), field(&Answer::key, "key"))

struct Root {
  std::vector<Leaf> leaves;
  std::map<std::string, std::uint64_t> sizes;
  std::optional<Tagged> tagged;
  std::vector<Loose> loose;
  std::vector<Outer> outer;
  std::vector<Answer> answers;
  nlohmann::json extra;
};
CORVANE_RECORD(Root, "Root", field(&Root::leaves, "leaves").defaulted(),
               field(&Root::sizes, "sizes").defaulted(), field(&Root::tagged, "tagged"),
               field(&Root::loose, "loose").defaulted(), field(&Root::outer, "outer").defaulted(),
               field(&Root::answers, "answers").defaulted(), field(&Root::extra, "extra").defaulted())

namespace detail = corvane::base::codec::detail;

// The entry points' own steps (read one value; JSON text: nothing but whitespace
// after it), without their std::expected wrapper.
template <class T>
std::optional<T> from_json(std::string_view text, bool bytes = false) {
  detail::JsonTextSource src(text, bytes);
  T out{};
  if (!detail::read_value(src, out) || !src.finish()) return std::nullopt;
  return out;
}
template <class T>
std::optional<T> from_msgpack(std::span<const std::uint8_t> data) {
  detail::MsgpackSource src(data);
  T out{};
  if (!detail::read_value(src, out)) return std::nullopt;
  return out;
}
template <class T>
std::optional<T> from_value(const nlohmann::json& value) {
  auto content = detail::content_from_json(value);
  detail::ContentSource src(content, detail::ContentSource::Mode::Tree);
  T out{};
  if (!detail::read_value(src, out)) return std::nullopt;
  return out;
}
template <class T>
std::string to_json(const T& value, bool pretty = false) {
  detail::JsonSink sink(pretty);
  detail::write_value(sink, value);
  return sink.take();
}
template <class T>
std::vector<std::uint8_t> to_msgpack(const T& value, bool positional, bool checked = false) {
  detail::MsgpackSink sink(positional, checked);
  detail::write_value(sink, value);
  // Free values read from MessagePack nest at most 1023 deep, within the writer's budget.
  if (!sink.error().empty()) std::abort();
  return sink.take();
}

template <class T>
void check_round_trip(const T& value) {
  auto text = to_json(value);
  auto again = from_json<T>(text);
  if (!again || to_json(*again) != text) std::abort();
  for (bool positional : {false, true}) {
    auto packed = from_msgpack<T>(to_msgpack(value, positional));
    if (!packed || to_json(*packed) != text) std::abort();
  }
  auto pretty = from_json<T>(to_json(value, true));
  if (!pretty || to_json(*pretty) != text) std::abort();
  detail::ValueSink tree;
  detail::write_value(tree, value);
  auto from_tree = from_value<T>(tree.take());
  if (!from_tree || to_json(*from_tree) != text) std::abort();
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::span<const std::uint8_t> bytes(data, size);
  if (auto root = fuzz::from_json<fuzz::Root>(text)) {
    (void)fuzz::to_json(*root, true);
    (void)fuzz::to_msgpack(*root, false);
  }
  if (auto value = fuzz::from_json<nlohmann::json>(text)) {
    (void)fuzz::from_value<fuzz::Root>(*value);
    // Free values nest at most 127 deep, so they always read back.
    if (!fuzz::from_json<nlohmann::json>(fuzz::to_json(*value))) std::abort();
  }
  (void)fuzz::from_json<std::vector<std::string>>(text, true);
  // Read as bytes: MessagePack refuses texts that are not UTF-8, so only checked
  // texts can make the round trip.
  if (auto leaves = fuzz::from_json<std::vector<fuzz::Leaf>>(text, true)) {
    // Values that are not finite are written as null, which does not read back.
    bool finite = true;
    for (const auto& leaf : *leaves) finite = finite && std::isfinite(leaf.ratio);
    if (finite) fuzz::check_round_trip(*leaves);
  }
  if (auto answers = fuzz::from_json<std::vector<fuzz::Answer>>(text, true)) fuzz::check_round_trip(*answers);
  (void)fuzz::from_msgpack<fuzz::Root>(bytes);
  if (auto value = fuzz::from_msgpack<nlohmann::json>(bytes)) {
    if (!fuzz::from_msgpack<nlohmann::json>(fuzz::to_msgpack(*value, false, true))) std::abort();
  }
  if (auto answers = fuzz::from_msgpack<std::vector<fuzz::Answer>>(bytes)) fuzz::check_round_trip(*answers);
  if (auto tagged = fuzz::from_msgpack<std::vector<fuzz::Tagged>>(bytes)) fuzz::check_round_trip(*tagged);
  return 0;
}
