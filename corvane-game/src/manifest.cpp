// SPDX-License-Identifier: MIT
#include "corvane/game/manifest.hpp"

#include <fmt/format.h>

#include <limits>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/settings/store.hpp"
#include "version_io.hpp"

namespace corvane::base::net {
template <>
struct JsonBody<game::VersionManifest> {
  static std::expected<game::VersionManifest, std::string> decode(std::string_view text) {
    return codec::from_json<game::VersionManifest>(text);
  }
};
}  // namespace corvane::base::net

namespace corvane::game {

namespace log = base::log;
namespace rt = base::rt;
using base::LauncherError;
using base::Result;
using base::Status;
using Clock = std::chrono::system_clock;

namespace {

constexpr std::int64_t kFreshSeconds = 86399;

bool take_digits(std::string_view& text, std::size_t count, int& out) {
  if (text.size() < count) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  text.remove_prefix(count);
  return true;
}

bool take_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

Decoded<VersionManifest> VersionManifest::from_json_slice(std::span<const std::uint8_t> bytes) {
  return base::codec::from_json_bytes<VersionManifest>(bytes);
}

std::optional<Clock::time_point> parse_rfc3339(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!take_digits(text, 4, year) || !take_char(text, '-') || !take_digits(text, 2, month) ||
      !take_char(text, '-') || !take_digits(text, 2, day)) {
    return std::nullopt;
  }
  if (text.empty() || (text.front() != 'T' && text.front() != 't' && text.front() != ' '))
    return std::nullopt;
  text.remove_prefix(1);
  if (!take_digits(text, 2, hour) || !take_char(text, ':') || !take_digits(text, 2, minute) ||
      !take_char(text, ':') || !take_digits(text, 2, second)) {
    return std::nullopt;
  }
  std::chrono::nanoseconds fraction{0};
  if (take_char(text, '.')) {
    std::int64_t scale = 100'000'000;
    std::size_t digits = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
      fraction += std::chrono::nanoseconds((text.front() - '0') * scale);
      scale /= 10;
      text.remove_prefix(1);
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  int offset_minutes = 0;
  if (take_char(text, 'Z') || take_char(text, 'z')) {
  } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    const int sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
    int oh = 0, om = 0;
    if (!take_digits(text, 2, oh) || !take_char(text, ':') || !take_digits(text, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    offset_minutes = sign * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;

  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // A leap second (":60") is accepted as the last second of its minute.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  if (second == 60) second = 59;
  auto instant = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                 std::chrono::seconds(second) + fraction - std::chrono::minutes(offset_minutes);
  return std::chrono::time_point_cast<Clock::duration>(instant);
}

std::uint32_t java_major_by_minor(std::string_view version_id) {
  const std::size_t first_dot = version_id.find('.');
  if (first_dot == std::string_view::npos) return 8;
  std::string_view rest = version_id.substr(first_dot + 1);
  auto minor = detail::parse_unsigned<std::uint32_t>(rest.substr(0, rest.find('.')));
  if (!minor || *minor <= 16) return 8;
  if (*minor == 17) return 16;
  if (*minor <= 20) return 17;
  return 21;
}

Result<bool> versions_cache_needs_refresh(Clock::time_point now) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto newest = (*conn)->query_value<std::string>(
      "SELECT cached_at FROM minecraft_versions ORDER BY cached_at DESC LIMIT 1");
  if (!newest || !*newest) return true;
  auto cached_at = parse_rfc3339(**newest);
  if (!cached_at) return true;
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - *cached_at).count();
  if (age > kFreshSeconds) return true;
  log::debug(kLogTarget, "Minecraft versions cache is fresh (last update: {} hours ago)", age / 3600);
  return false;
}

Result<bool> has_cached_versions() {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto count = (*conn)->query_value<std::int64_t>("SELECT COUNT(*) FROM minecraft_versions");
  return count && *count && **count > 0;
}

Status store_manifest_versions(const std::vector<VersionManifestEntry>& entries) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  for (const VersionManifestEntry& entry : entries) {
    auto written = (*conn)->execute(
        "INSERT OR REPLACE INTO minecraft_versions (id, type, release_time, url, java_version, cached_at)\n"
        "                     VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        entry.id, entry.type, entry.release_time, entry.url, java_major_by_minor(entry.id),
        base::rfc3339_utc(Clock::now()));
    if (!written) return std::unexpected(std::move(written.error()));
  }
  return {};
}

namespace {

// None when the id has no row.
Result<std::optional<std::string>> cached_version_url(std::string_view version_id) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return (*conn)->query_value<std::string>("SELECT url FROM minecraft_versions WHERE id = ?1", version_id);
}

}  // namespace

Result<std::string> lookup_version_url(std::string_view version_id) {
  auto url = cached_version_url(version_id);
  if (!url) return std::unexpected(std::move(url.error()));
  if (!*url) return std::unexpected(LauncherError::database(0, "Query returned no rows"));
  return std::move(**url);
}

namespace {

// Fetches the list and caches it; a failed fetch keeps a cache that exists.
Status refresh_version_cache() {
  log::info(kLogTarget, "Updating Minecraft versions cache...");
  const std::string url =
      settings::endpoint_address(base::endpoints::kGameMeta) + std::string(kVersionManifestPath);
  auto manifest = base::net::get_json_with_retry<VersionManifest>(url);
  if (manifest) {
    log::info(kLogTarget, "Caching {} Minecraft versions", manifest->versions.size());
    auto stored = rt::run_blocking([&] { return store_manifest_versions(manifest->versions); });
    if (!stored) return stored;
    log::info(kLogTarget, "Successfully cached versions");
    return {};
  }

  auto cached = rt::run_blocking([] { return has_cached_versions(); });
  if (!cached) return std::unexpected(std::move(cached.error()));
  if (!*cached) return std::unexpected(std::move(manifest.error()));
  log::warn(kLogTarget, "Mojang manifest fetch failed, using stale cache: {}", manifest.error().display());
  return {};
}

}  // namespace

Status fetch_minecraft_version_manifest() {
  auto stale = rt::run_blocking([] { return versions_cache_needs_refresh(); });
  if (!stale) return std::unexpected(std::move(stale.error()));
  if (!*stale) return {};
  return refresh_version_cache();
}

Result<std::string> resolve_version_url(std::string_view version_id) {
  const std::string owned(version_id);
  auto cached = rt::run_blocking([&owned] { return cached_version_url(owned); });
  if (!cached) return std::unexpected(std::move(cached.error()));
  if (*cached) return std::move(**cached);
  log::info(kLogTarget, "Minecraft {} is not in the versions cache; fetching the version list", owned);
  if (auto refreshed = refresh_version_cache(); !refreshed)
    return std::unexpected(std::move(refreshed.error()));
  return rt::run_blocking([&owned] { return lookup_version_url(owned); });
}

std::optional<std::string> record_sha1_from_url(std::string_view url) {
  const std::size_t query = url.find_first_of("?#");
  if (query != std::string_view::npos) url = url.substr(0, query);
  const std::size_t last = url.rfind('/');
  if (last == std::string_view::npos || last == 0) return std::nullopt;
  const std::size_t before = url.rfind('/', last - 1);
  if (before == std::string_view::npos) return std::nullopt;
  std::string_view folder = url.substr(before + 1, last - before - 1);
  if (folder.size() != 40 || !detail::is_hex_text(folder)) return std::nullopt;
  return std::string(folder);
}

}  // namespace corvane::game
