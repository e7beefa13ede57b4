// SPDX-License-Identifier: MIT
#include "corvane/game/java_requirement.hpp"

#include <algorithm>
#include <array>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/game/version_lookup.hpp"
#include "java_text.hpp"

namespace corvane::game {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Weekly snapshots ("24w14a") are dated by their year.
std::optional<std::uint32_t> snapshot_major(std::string_view id) {
  const std::size_t w = id.find('w');
  if (w == std::string_view::npos || w == 0 || w + 1 >= id.size() || !is_digit(id[w + 1]))
    return std::nullopt;
  const auto year = parse_decimal_u32(id.substr(0, w));
  if (!year) return std::nullopt;
  if (*year >= 26) return 25;
  if (*year >= 24) return 21;
  if (*year >= 21) return 17;
  return 8;
}

}  // namespace

std::uint32_t required_java_major(std::string_view version_id) {
  if (auto record = load_version_json(version_id); record && record->java_version) {
    const std::uint32_t major = record->java_version->major_version;
    base::log::info("corvane_game::java", "Java version from version JSON for MC {}: {}", version_id, major);
    return major;
  }
  return java_major_for_mc_version(version_id);
}

std::uint32_t required_java_major_async(std::string_view version_id) {
  const std::string id(version_id);
  auto major = base::rt::run_blocking([&id] { return required_java_major(id); });
  return major ? *major : java_major_for_mc_version(id);
}

std::optional<std::uint32_t> leading_number(std::string_view text) {
  const auto digits =
      static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), is_digit) - text.begin());
  return parse_decimal_u32(text.substr(0, digits));
}

std::uint32_t java_major_for_mc_version(std::string_view version_id) {
  if (auto major = snapshot_major(version_id)) return *major;

  std::array<std::string_view, 3> pieces{};
  std::size_t count = 0;
  std::string_view rest = version_id;
  while (count < pieces.size()) {
    const std::size_t dot = rest.find('.');
    pieces[count++] = rest.substr(0, dot);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  const auto a = leading_number(pieces[0]);
  if (a && *a != 1) return *a >= 26 ? 25 : 21;
  if (version_id.find('.') == std::string_view::npos) return 8;
  const std::uint32_t b = count > 1 ? leading_number(pieces[1]).value_or(0) : 0;
  const auto c = count > 2 ? leading_number(pieces[2]) : std::nullopt;
  if (b <= 16) return 8;
  if (b <= 19) return 17;
  if (b == 20) return c && *c >= 5 ? 21 : 17;
  return 21;
}

}  // namespace corvane::game
