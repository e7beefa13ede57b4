// SPDX-License-Identifier: MIT
#include "settings/commands.hpp"

#include <string>

#include "corvane/base/rt/pool.hpp"
#include "settings/after_save.hpp"
#include "settings/settings_store.hpp"

namespace corvane::app {

Result<Settings> get_settings_command() { return load_settings(); }

Settings get_default_settings_command() { return default_settings(); }

Status set_interface_language_command(std::string_view language) {
  if (auto ok = validate_language_code(language); !ok) return ok;
  return base::rt::run_blocking([code = std::string(language)] { return set_setting("language", code); });
}

Status save_settings_command(const Settings& settings) {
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

}  // namespace corvane::app
