// SPDX-License-Identifier: MIT
#include "corvane/settings/store.hpp"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::settings {
namespace {

using base::LauncherError;

constexpr std::int32_t kReaderMemoryMin = 512;
constexpr std::int32_t kReaderMemoryMax = 2048;
constexpr std::int32_t kDefaultConcurrentDownloads = 64;

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <class T>
std::optional<T> parse_integer(std::string_view text) {
  if (text.starts_with('+') && text.size() > 1 && text[1] >= '0' && text[1] <= '9') text.remove_prefix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

template <class T>
Result<T> read_integer(std::string_view key, T fallback) {
  auto text = get_setting(key);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return fallback;
  return parse_integer<T>(**text).value_or(fallback);
}

struct VersionRule {
  std::string pattern;
  std::string args;
};

std::vector<VersionRule> parse_version_rules(const std::optional<std::string>& text) {
  if (!text) return {};
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_array()) return {};
  std::vector<VersionRule> rules;
  for (const auto& item : json) {
    if (!item.is_object()) return {};
    auto pattern = item.find("pattern");
    auto args = item.find("args");
    if (pattern == item.end() || args == item.end() || !pattern->is_string() || !args->is_string()) return {};
    rules.push_back({pattern->get<std::string>(), args->get<std::string>()});
  }
  return rules;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

Result<std::optional<std::string>> get_setting(std::string_view key) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return (*conn)->query_value<std::string>("SELECT value FROM settings WHERE key = ?1", key);
}

base::endpoints::SettingReader stored_setting_reader() {
  return [](std::string_view name) {
    auto stored = get_setting(name);
    return stored ? *stored : std::nullopt;
  };
}

std::string endpoint_address(std::string_view key) {
  return base::endpoints::read_endpoint(key, stored_setting_reader());
}

Status set_setting_on(db::Connection& conn, std::string_view key, std::string_view value) {
  auto written = conn.execute("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)",
                              key, value, base::rfc3339_utc(std::chrono::system_clock::now()));
  if (!written) return std::unexpected(std::move(written.error()));
  return {};
}

Status delete_setting_on(db::Connection& conn, std::string_view key) {
  auto deleted = conn.execute("DELETE FROM settings WHERE key = ?1", key);
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  return {};
}

Status delete_setting(std::string_view key) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return delete_setting_on(**conn, key);
}

Status set_setting(std::string_view key, std::string_view value) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return set_setting_on(**conn, key, value);
}

Status validate_language_code(std::string_view code) {
  bool valid = code.size() >= 2 && code.size() <= 5;
  for (char c : code) valid = valid && (is_ascii_alnum(c) || c == '-');
  if (!valid)
    return std::unexpected(
        LauncherError::invalid_config(fmt::format("Invalid language code: {}", base::capped_echo(code))));
  return {};
}

std::optional<std::int32_t> parse_i32(std::string_view text) { return parse_integer<std::int32_t>(text); }
std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_integer<std::uint64_t>(text); }

Result<std::int32_t> get_default_memory_min() {
  return read_integer<std::int32_t>("default_memory_min", kReaderMemoryMin);
}
Result<std::int32_t> get_default_memory_max() {
  return read_integer<std::int32_t>("default_memory_max", kReaderMemoryMax);
}
Result<std::uint64_t> get_bandwidth_limit() { return read_integer<std::uint64_t>("bandwidth_limit", 0); }

Result<std::int32_t> get_max_concurrent_downloads() {
  auto value = get_setting("max_concurrent_downloads");
  if (!value) return std::unexpected(std::move(value.error()));
  auto marker = get_setting("max_concurrent_downloads_applies");
  if (!marker) return std::unexpected(std::move(marker.error()));
  // Older versions stored a value here that no one had chosen; only a value
  // saved together with the marker is the user's.
  if (!*marker || !*value) return kDefaultConcurrentDownloads;
  return parse_i32(**value).value_or(kDefaultConcurrentDownloads);
}

Result<LaunchHooksConfig> get_default_launch_hooks() {
  auto text = get_setting("default_launch_hooks");
  if (!text) return std::unexpected(std::move(text.error()));
  return parse_launch_hooks(*text);
}

Result<std::optional<std::string>> get_java_args_for_version(std::string_view version) {
  auto rules_text = get_setting("version_java_args");
  if (!rules_text) return std::unexpected(std::move(rules_text.error()));
  for (const auto& rule : parse_version_rules(*rules_text)) {
    auto pattern = trim(rule.pattern);
    if (pattern.empty()) continue;
    if (base::starts_with_word(version, pattern)) return std::optional<std::string>(rule.args);
  }
  return get_setting("default_java_args");
}

Result<std::string> get_master_key_constant() {
  auto value = get_setting("master_key_constant");
  if (!value) return std::unexpected(std::move(value.error()));
  return value->value_or(std::string(kDefaultMasterKeyConstant));
}

bool is_experimental_features_enabled() {
  auto value = get_setting("experimental_features");
  return value && *value && **value == "true";
}

}  // namespace corvane::settings
