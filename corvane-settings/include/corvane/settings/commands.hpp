// SPDX-License-Identifier: MIT
// The interface commands of the settings, the mirrors, the backgrounds and
// the secrets store, and the bodies of the settings commands.
#pragma once

#include <span>
#include <string_view>

#include "corvane/base/command/row.hpp"
#include "corvane/base/error.hpp"
#include "corvane/settings/settings.hpp"

namespace corvane::settings {

std::span<const base::command::CommandRow> command_rows();

// `get_settings`: the stored record as JSON.
Result<Settings> get_settings_command();
// `get_default_settings`: the defaults as JSON.
Settings get_default_settings_command();
// `set_interface_language`: checks the code and writes only `language`.
Status set_interface_language_command(std::string language);
// `save_settings`: saves the record, then runs the after-save steps.
Status save_settings_command(Settings settings);
// `reset_settings`: stores the defaults (keeping the telemetry choice), runs
// the after-save steps that apply to a reset and answers the new record.
Result<Settings> reset_settings_command();

}  // namespace corvane::settings
