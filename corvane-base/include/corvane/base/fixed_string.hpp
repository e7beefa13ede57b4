// SPDX-License-Identifier: MIT
// A string literal usable as a template argument (command keys, event names).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace corvane::base {

template <std::size_t N>
struct FixedString {
  char text[N]{};
  constexpr FixedString(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

}  // namespace corvane::base
