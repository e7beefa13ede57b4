// SPDX-License-Identifier: MIT
#include "corvane/settings/commands.hpp"

#include <array>
#include <string>

#include "corvane/base/rt/pool.hpp"
#include "corvane/settings/after_save.hpp"
#include "corvane/settings/mirrors.hpp"
#include "corvane/settings/secrets_commands.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::settings {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::string;

constexpr std::array kRows = {
    row<&delete_auth_token_command>("delete_auth_token", Mode::Task),
    row<&delete_rcon_password_command, Param<"instanceId", string>>("delete_rcon_password", Mode::Task),
    row<&delete_secret_command, Param<"key", string>>("delete_secret", Mode::Task),
    row<&get_auth_token_command>("get_auth_token", Mode::Task),
    row<&get_background_config, Param<"bgType", string>>("get_background_config", Mode::Inline),
    row<&get_default_settings_command>("get_default_settings", Mode::Task),
    row<&get_mirror_settings>("get_mirror_settings", Mode::Inline),
    row<&get_rcon_password_command, Param<"instanceId", string>>("get_rcon_password", Mode::Task),
    row<&get_secret_command, Param<"key", string>>("get_secret", Mode::Task),
    row<&get_settings_command>("get_settings", Mode::Task),
    row<&get_storage_backend_command>("get_storage_backend", Mode::Task),
    row<&has_auth_token_command>("has_auth_token", Mode::Task),
    row<&has_secret_command, Param<"key", string>>("has_secret", Mode::Task),
    row<&migrate_legacy_secrets_command>("migrate_legacy_secrets", Mode::Task),
    row<&reset_settings_command>("reset_settings", Mode::Task),
    row<&save_settings_command, Param<"settings", Settings>>("save_settings", Mode::Task),
    row<&set_background_config, Param<"bgType", string>, Param<"config", string>>("set_background_config",
                                                                                  Mode::Inline),
    row<&set_interface_language_command, Param<"language", string>>("set_interface_language", Mode::Task),
    row<&set_mirror_enabled_setting, Param<"resourceType", download::ResourceType>,
        Param<"mirrorName", string>, Param<"enabled", bool>>("set_mirror_enabled_setting", Mode::Inline),
    row<&store_auth_token_command, Param<"token", string>>("store_auth_token", Mode::Task),
    row<&store_rcon_password_command, Param<"instanceId", string>, Param<"password", string>>(
        "store_rcon_password", Mode::Task),
    row<&store_secret_command, Param<"key", string>, Param<"value", string>>("store_secret", Mode::Task),
    row<&test_secure_storage_command>("test_secure_storage", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

Result<Settings> get_settings_command() { return load_settings(); }

Settings get_default_settings_command() { return default_settings(); }

Status set_interface_language_command(std::string language) {
  if (auto ok = validate_language_code(language); !ok) return ok;
  return base::rt::run_blocking([code = std::string(language)] { return set_setting("language", code); });
}

Status save_settings_command(Settings settings) {
  bool was_experimental = is_experimental_features_enabled();
  if (auto saved = save_settings_record(settings); !saved) return saved;
  apply_download_concurrency(settings.max_concurrent_downloads);
  apply_experimental_features_change(was_experimental, settings.experimental_features);
  wake_telemetry();
  return {};
}

Result<Settings> reset_settings_command() {
  bool was_experimental = is_experimental_features_enabled();
  auto fresh = base::rt::run_blocking([] { return reset_settings_to_defaults(); });
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  apply_experimental_features_change(was_experimental, fresh->experimental_features);
  wake_telemetry();
  return fresh;
}

}  // namespace corvane::settings
