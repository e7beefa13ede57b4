// SPDX-License-Identifier: MIT
// The player's game options follow them from instance to instance through one
// shared copy of the option files (shared/game_settings). Before a launch the
// shared options flow into the instance, after the game exits back into the
// shared copy; for options.txt only the keys of the categories the user chose
// to share move, the two extra files are copied whole.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::mods {

// One options.txt: values by key, and the keys in file order.
struct OptionsDocument {
  std::map<std::string, std::string> values;
  std::vector<std::string> order;
  bool operator==(const OptionsDocument&) const = default;
};

// Lines split at LF (one trailing CR dropped), each at its first ":"; lines
// without ":" are skipped; a repeated key replaces the value and is listed again.
OptionsDocument parse_options_txt(std::string_view text);
// "key:value\n" for the listed keys the map holds, in list order, then the
// keys not listed, in byte order.
std::string render_options_txt(const OptionsDocument& document);

enum class OptionCategory { Video, Sound, Controls, Chat, Accessibility, Language };
// The category of an option key (exact, case-sensitive); none for keys that
// are never shared.
std::optional<OptionCategory> option_category(std::string_view key);

// Whether the user shares a category; none when the settings can't be read.
using CategorySwitch = std::function<std::optional<bool>(OptionCategory)>;
// The switches of the application settings, read anew for each question.
CategorySwitch settings_category_switch();

// The target with the source's values of every shared category put over it;
// keys new to the target are appended; no key is ever removed.
OptionsDocument merge_shared_options(OptionsDocument target, const std::map<std::string, std::string>& source,
                                     const CategorySwitch& shares);

// Shared options into the instance folder; nothing happens while the shared
// folder does not exist.
base::Status apply_game_settings(const std::filesystem::path& instance_dir);
// The instance folder's options into the shared folder, which is created.
base::Status capture_game_settings(const std::filesystem::path& instance_dir);

}  // namespace corvane::mods
