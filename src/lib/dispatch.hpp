// SPDX-License-Identifier: MIT
// The command dispatcher: finds a page call's command by its exact name and
// hands the call to that command's handler, inline or as a task.
//
// A command is one row of the command table (commands.cpp):
//
//   {"get_firewall_explanation", Mode::Inline,
//    &handler<&firewall_explanation, Param<"udpPort", std::uint16_t>, Param<"transferPort", std::uint16_t>>}
//
// The handler decodes the parameters in order (the first bad one is answered
// and the body does not run), runs the body and answers once: the result's
// JSON, a `LauncherError` as the error object, or an error text as a JSON string.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/command/call.hpp"
#include "lib/dispatch_args.hpp"

namespace corvane::app {

using base::command::Answer;
using base::command::CommandCall;

enum class Mode : std::uint8_t {
  Inline,  // runs inside the dispatcher's call
  Task,    // runs as a detached task on the worker pool
};

using Handler = void (*)(CommandCall);

struct CommandEntry {
  std::string_view name;
  Mode mode;
  Handler handler;
};

// Names are 6 to 36 characters; anything else is rejected before any compare.
inline constexpr std::size_t kMinCommandName = 6;
inline constexpr std::size_t kMaxCommandName = 36;

// Every command of the program, fixed when the program is built.
std::span<const CommandEntry> command_table();

// A table's entries grouped by name length, for the lookup that compares a
// name only with names of its own length.
class CommandIndex {
 public:
  explicit CommandIndex(std::span<const CommandEntry> table);

  // The entry of exactly this name (byte for byte), or null. Allocates nothing.
  const CommandEntry* find(std::string_view name) const;

  // Takes the call over. True when the name is a command (the call is then
  // answered by its handler); false otherwise, after releasing the call unanswered.
  bool dispatch(CommandCall call) const;

 private:
  std::array<std::vector<const CommandEntry*>, kMaxCommandName + 1> by_length_;
};

// The program's own table.
const CommandIndex& program_commands();
inline const CommandEntry* find_command(std::string_view name) { return program_commands().find(name); }
inline bool dispatch_command(CommandCall call) { return program_commands().dispatch(std::move(call)); }

// ---- handler machinery ----

template <std::size_t N>
struct FixedString {
  char text[N]{};
  constexpr FixedString(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// One parameter the page passes, by its camelCase key.
template <FixedString Key, class T>
struct Param {
  using type = T;
  static constexpr std::string_view key() { return Key.view(); }
};

// Records described for the codec (and lists of them) are written by it, fields
// in declaration order.
template <class T>
struct is_codec_answer : std::bool_constant<base::codec::detail::Described<T>> {};
template <class T>
struct is_codec_answer<std::vector<T>> : is_codec_answer<T> {};
template <class T>
struct is_codec_answer<std::optional<T>> : is_codec_answer<T> {};

// Turns a value into the success answer; a value that cannot be written as
// JSON becomes a failure carrying the writer's text.
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

template <class T>
nlohmann::ordered_json result_json(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? result_json(*value) : nlohmann::ordered_json(nullptr);
  } else if constexpr (IsPair<T>::value) {
    // A pair answers as a two-element array.
    return nlohmann::ordered_json::array({result_json(value.first), result_json(value.second)});
  } else if constexpr (is_codec_answer<T>::value) {
    return nlohmann::ordered_json::parse(base::codec::to_json(value));
  } else {
    return nlohmann::ordered_json(value);
  }
}

template <class T>
Answer success_answer(const T& value) {
  if constexpr (is_codec_answer<T>::value) {
    auto text = base::codec::try_to_json(value);
    if (!text)
      return {false,
              nlohmann::json(text.error()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    return {true, std::move(*text)};
  } else {
    try {
      return {true, result_json(value).dump()};
    } catch (const nlohmann::json::exception& e) {
      return {false, nlohmann::json(std::string(e.what()))
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    }
  }
}

Answer failure_answer(const base::LauncherError& error);
Answer failure_answer(std::string_view text);

template <class R>
Answer answer_for(R&& result) {
  using T = std::remove_cvref_t<R>;
  if constexpr (base::rt::is_expected<T>::value) {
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

}  // namespace corvane::app
