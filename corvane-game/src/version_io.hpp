// SPDX-License-Identifier: MIT
// File and job helpers shared by the version, asset and natives code.
#pragma once

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/pool.hpp"

namespace corvane::game::detail {

// The whole file as UTF-8 text; Io when it can't be read or is not UTF-8
// ("stream did not contain valid UTF-8").
base::Result<std::string> read_utf8_file(const std::filesystem::path& path);

// True when something exists at the path; a path that can't be examined
// counts as absent.
bool path_exists(const std::filesystem::path& path);

// An unsigned decimal of the type's range: an optional leading "+", then
// digits only.
template <class T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  T value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Runs `f` as one blocking-pool job. A job that fails as a task (throws) is
// reported as Io carrying the failure's text, as the launch steps expect.
template <class F>
auto run_blocking_io(F&& f) {
  bool finished = false;
  auto result = base::rt::run_blocking([&]() {
    auto r = f();
    finished = true;
    return r;
  });
  if (!result && !finished) {
    result = std::unexpected(base::LauncherError::io_error(base::IoErrorKind::Other, result.error().text));
  }
  return result;
}

}  // namespace corvane::game::detail
