// SPDX-License-Identifier: MIT
// The `settings` key/value table: the primitives every feature reads and
// writes one key with, and the readers of single keys that features call
// instead of loading the whole record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"
#include "corvane/settings/launch_hooks.hpp"

namespace corvane::settings {

using base::Result;
using base::Status;

// The value of a key; none when the key has no row. Database failures are errors.
Result<std::optional<std::string>> get_setting(std::string_view key);
// Inserts or replaces one row, stamping `updated_at` with the current UTC time.
Status set_setting(std::string_view key, std::string_view value);
// The same write on a connection the caller holds (joins its transaction).
Status set_setting_on(db::Connection& conn, std::string_view key, std::string_view value);
// Removes the key's row; a key without one is no failure.
Status delete_setting(std::string_view key);
Status delete_setting_on(db::Connection& conn, std::string_view key);

// The address of an external service: its stored endpoint setting, else the
// public default (also when the settings cannot be read).
std::string endpoint_address(std::string_view key);
// The stored settings as the endpoint readers take them (a failed read counts as no row).
base::endpoints::SettingReader stored_setting_reader();

// 2 to 5 characters, each an ASCII letter, digit or hyphen; otherwise
// InvalidConfig "Invalid language code: {}".
Status validate_language_code(std::string_view code);

// The whole text is a decimal number of the type's range, optionally signed;
// nothing else (no white space, no units).
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

// Memory defaults of new instances in MB (512 and 2048 when absent or unparsable).
Result<std::int32_t> get_default_memory_min();
Result<std::int32_t> get_default_memory_max();
Result<std::uint64_t> get_bandwidth_limit();
// 64 unless the record save has written the marker `max_concurrent_downloads_applies`.
Result<std::int32_t> get_max_concurrent_downloads();
Result<LaunchHooksConfig> get_default_launch_hooks();
// The JVM arguments of the first `version_java_args` rule matching the game
// version, else `default_java_args`.
Result<std::optional<std::string>> get_java_args_for_version(std::string_view version);
// True only when `experimental_features` holds exactly "true"; false on any failure.
bool is_experimental_features_enabled();

// Part of the password the secrets store derives its master key from. Values
// encrypted under one constant decrypt only under the same one, so an
// installation keeps the constant its secrets were written with.
inline constexpr std::string_view kDefaultMasterKeyConstant = "kestrel_bookshelf_gardens_7713_q9x";
// The setting `master_key_constant`, or the default when it has no row.
Result<std::string> get_master_key_constant();

}  // namespace corvane::settings
