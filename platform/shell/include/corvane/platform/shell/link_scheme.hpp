// SPDX-License-Identifier: MIT
// Links of the program's own scheme ("corvane:...") opened anywhere on the
// desktop reach the program through a desktop entry that names it as the
// scheme's handler; a second start then hands the link to the running copy.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace corvane::platform::shell {

// "<identifier>.desktop".
std::string desktop_entry_name();

// `$XDG_DATA_HOME/applications`, with `~/.local/share` when the variable is
// unset or not absolute.
std::filesystem::path applications_folder();

// The entry's text for this executable; fails for a path the entry format
// cannot carry (control characters).
std::expected<std::string, std::string> desktop_entry_text(const std::filesystem::path& executable);

// Writes the entry into the applications folder (rewritten only when it
// changed, e.g. after the program moved) and names it the scheme's default
// handler. Answers the entry's path.
std::expected<std::filesystem::path, std::string> register_link_scheme(
    const std::filesystem::path& executable);

}  // namespace corvane::platform::shell
