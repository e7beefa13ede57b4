// SPDX-License-Identifier: MIT
// Interface commands as their owners declare them: one row per command, with
// its mode, its handler and its signature. A library lists its rows beside its
// code; the application joins every library's rows into one dispatcher.
//
//   row<&firewall_explanation, Param<"udpPort", std::uint16_t>, Param<"transferPort", std::uint16_t>>(
//       "get_firewall_explanation", Mode::Inline)
//
// The handler decodes the parameters in order with the record codec (the first
// bad one is answered and the body does not run), runs the body and answers
// once: the result's JSON, a `LauncherError` as the error object, or an error
// text as a JSON string. The signature describes the arguments and the result
// in TypeScript, from which the page's command types are generated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/codec/typescript.hpp"
#include "corvane/base/command/call.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/fixed_string.hpp"
#include "corvane/base/rt/pool.hpp"

namespace corvane::base::command {

enum class Mode : std::uint8_t {
  Inline,  // runs inside the dispatcher's call
  Task,    // runs as a detached task on the worker pool
};

using Handler = void (*)(CommandCall);
// Writes the TypeScript form `{ args: {...}; result: ... }` of a command.
using Signature = std::string (*)(codec::TsSchema&);

struct CommandRow {
  std::string_view name;
  Mode mode;
  Handler handler;
  Signature signature;
};

using base::FixedString;

// One parameter the page passes, by its camelCase key.
template <FixedString Key, class T>
struct Param {
  using type = T;
  static constexpr std::string_view key() { return Key.view(); }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The value under `key`, or the reason it is not there: a bytes payload, or
// (for a required argument) a missing key. Arguments that are not a JSON
// object hold no key at all.
std::expected<const nlohmann::json*, std::string> lookup_argument(const CommandCall& call,
                                                                  std::string_view key, bool optional);

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// Decodes one parameter of a command; the error is the text the page receives.
template <class T>
std::expected<T, std::string> decode_argument(const CommandCall& call, std::string_view key) {
  constexpr bool optional = IsOptional<T>::value;
  auto found = lookup_argument(call, key, optional);
  if (!found) return std::unexpected(invalid_args(key, call.name, found.error()));
  if constexpr (optional) {
    if (*found == nullptr || (*found)->is_null()) return T{};
    auto inner = codec::decode_arg<typename T::value_type>(**found);
    if (!inner) return std::unexpected(invalid_args(key, call.name, inner.error()));
    return T(std::move(*inner));
  } else {
    auto value = codec::decode_arg<T>(**found);
    if (!value) return std::unexpected(invalid_args(key, call.name, value.error()));
    return value;
  }
}

// ---- answers ----

template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// Records described for the codec (and lists of them) are written by it, fields
// in declaration order.
template <class T>
struct is_codec_answer : std::bool_constant<codec::detail::Described<T>> {};
template <class T>
struct is_codec_answer<std::vector<T>> : is_codec_answer<T> {};
template <class T>
struct is_codec_answer<std::optional<T>> : is_codec_answer<T> {};

template <class T>
nlohmann::ordered_json result_json(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? result_json(*value) : nlohmann::ordered_json(nullptr);
  } else if constexpr (IsPair<T>::value) {
    // A pair answers as a two-element array.
    return nlohmann::ordered_json::array({result_json(value.first), result_json(value.second)});
  } else if constexpr (is_codec_answer<T>::value) {
    return nlohmann::ordered_json::parse(codec::to_json(value));
  } else {
    return nlohmann::ordered_json(value);
  }
}

Answer failure_answer(const LauncherError& error);
Answer failure_answer(std::string_view text);

// Turns a value into the success answer; a value that cannot be written as
// JSON becomes a failure carrying the writer's text.
template <class T>
Answer success_answer(const T& value) {
  if constexpr (is_codec_answer<T>::value) {
    auto text = codec::try_to_json(value);
    if (!text) return failure_answer(text.error());
    return {true, std::move(*text)};
  } else {
    try {
      return {true, result_json(value).dump()};
    } catch (const nlohmann::json::exception& e) {
      return failure_answer(e.what());
    }
  }
}

template <class R>
Answer answer_for(R&& result) {
  using T = std::remove_cvref_t<R>;
  if constexpr (rt::is_expected<T>::value) {
    if (!result) return failure_answer(result.error());
    if constexpr (std::is_void_v<typename T::value_type>) {
      return {true, "null"};
    } else {
      return success_answer(*result);
    }
  } else {
    return success_answer(result);
  }
}

template <auto Body, class... Params>
void handler(CommandCall call) {
  // Decoding stops at the first parameter that fails.
  std::tuple<std::optional<typename Params::type>...> values;
  std::optional<std::string> failure;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)(([&] {
             using P = std::tuple_element_t<I, std::tuple<Params...>>;
             auto decoded = decode_argument<typename P::type>(call, P::key());
             if (!decoded) {
               failure = std::move(decoded.error());
               return false;
             }
             std::get<I>(values).emplace(std::move(*decoded));
             return true;
           }()) &&
           ...);
  }
  (std::index_sequence_for<Params...>{});
  if (failure) {
    call.channel->answer(failure_answer(*failure));
    return;
  }
  auto run = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return Body(std::move(*std::get<I>(values))...);
  };
  using R = decltype(run(std::index_sequence_for<Params...>{}));
  if constexpr (std::is_void_v<R>) {
    run(std::index_sequence_for<Params...>{});
    call.channel->answer({true, "null"});
  } else {
    call.channel->answer(answer_for(run(std::index_sequence_for<Params...>{})));
  }
}

// ---- signatures ----

// What a body's answer is on the page: the success value of an expected, null
// for none.
template <class R>
struct AnswerType {
  using type = R;
};
template <class T, class E>
struct AnswerType<std::expected<T, E>> {
  using type = T;
};

template <auto Body, class... Params>
std::string signature(codec::TsSchema& schema) {
  std::string args;
  (
      [&] {
        using T = typename Params::type;
        if constexpr (IsOptional<T>::value) {
          args += codec::ts_member_name(Params::key()) +
                  "?: " + schema.type_of<typename T::value_type>(codec::Direction::Read) + " | null; ";
        } else {
          args +=
              codec::ts_member_name(Params::key()) + ": " + schema.type_of<T>(codec::Direction::Read) + "; ";
        }
      }(),
      ...);
  using R = std::remove_cvref_t<decltype(Body(std::declval<typename Params::type>()...))>;
  using A = typename AnswerType<R>::type;
  return "{ args: {" + (args.empty() ? std::string() : " " + args) +
         "}; result: " + schema.type_of<A>(codec::Direction::Written) + " }";
}

template <auto Body, class... Params>
constexpr CommandRow row(std::string_view name, Mode mode) {
  return CommandRow{name, mode, &handler<Body, Params...>, &signature<Body, Params...>};
}

}  // namespace corvane::base::command
