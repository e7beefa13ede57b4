// SPDX-License-Identifier: MIT
// Facts about the machine and the user's session.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::platform {

// A stable identifier of this installation of the operating system: the
// contents of the machine-id file, without surrounding white space. Fails with
// a text when the file can't be read or is empty.
std::expected<std::string, std::string> machine_guid(
    const std::filesystem::path& machine_id_file = "/etc/machine-id");

// The primary language of a POSIX locale name in lower case ("ru_RU.UTF-8"
// gives "ru"); empty for "C", "POSIX" and texts that name no language.
std::string primary_language_of_locale(std::string_view locale);

// The primary language of the user's interface, from the locale variables in
// their order of precedence (LC_ALL, LC_MESSAGES, LANG); empty when it can't
// be told.
std::string user_interface_language();

}  // namespace corvane::platform
