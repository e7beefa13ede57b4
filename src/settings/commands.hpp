// SPDX-License-Identifier: MIT
// Bodies of the settings commands of the interface.
#pragma once

#include <string_view>

#include "corvane/base/error.hpp"
#include "settings/settings.hpp"

namespace corvane::app {

// `get_settings`: the stored record as JSON.
Result<Settings> get_settings_command();
// `get_default_settings`: the defaults as JSON.
Settings get_default_settings_command();
// `set_interface_language`: checks the code and writes only `language`.
Status set_interface_language_command(std::string_view language);
// `save_settings`: saves the record, then runs the after-save steps.
Status save_settings_command(const Settings& settings);
// `reset_settings`: stores the defaults (keeping the telemetry choice), runs
// the after-save steps that apply to a reset and answers the new record.
Result<Settings> reset_settings_command();

}  // namespace corvane::app
