// SPDX-License-Identifier: MIT
#include "corvane/game/arguments.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/rules.hpp"
#include "corvane/game/version_lookup.hpp"

namespace corvane::game {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

using Placeholders = std::vector<std::pair<std::string_view, std::string>>;

// Plain texts as they stand; guarded entries only when their (non-empty) rule
// list lets them through on this OS.
std::vector<std::string> collect(const std::vector<ArgumentValue>& values, const platform::GameOs& os) {
  std::vector<std::string> out;
  for (const ArgumentValue& value : values) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      out.push_back(*text);
      continue;
    }
    const auto& object = std::get<ArgumentObject>(value);
    if (!evaluate_rules(object.rules, os)) continue;
    if (const auto* single = std::get_if<std::string>(&object.value)) {
      out.push_back(*single);
    } else {
      const auto& many = std::get<std::vector<std::string>>(object.value);
      out.insert(out.end(), many.begin(), many.end());
    }
  }
  return out;
}

// Row by row, in table order: a value holding a later row's placeholder is
// filled in by that row too.
void fill_in(std::vector<std::string>& arguments, const Placeholders& table) {
  for (std::string& argument : arguments) {
    for (const auto& [placeholder, value] : table) {
      std::string out;
      std::size_t from = 0;
      for (std::size_t at = argument.find(placeholder); at != std::string::npos;
           at = argument.find(placeholder, from)) {
        out.append(argument, from, at - from);
        out += value;
        from = at + placeholder.size();
      }
      if (from == 0) continue;
      out.append(argument, from);
      argument = std::move(out);
    }
  }
}

bool is_existing_directory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

constexpr std::array<std::string_view, 4> kQuickPlayFlags = {"--quickPlayPath", "--quickPlaySingleplayer",
                                                             "--quickPlayMultiplayer", "--quickPlayRealms"};

void remove_unusable(std::vector<std::string>& arguments) {
  std::size_t i = 0;
  while (i < arguments.size()) {
    const std::string& argument = arguments[i];
    if (argument == "--demo") {
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (argument.find("${") != std::string::npos && argument.find('}') != std::string::npos) {
      log::debug(kLogTarget, "Removing argument with unresolved template: {}", argument);
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (std::find(kQuickPlayFlags.begin(), kQuickPlayFlags.end(), argument) != kQuickPlayFlags.end() &&
               i + 1 < arguments.size() && arguments[i + 1].empty()) {
      log::debug(kLogTarget, "Removing empty quickPlay argument: {} (empty value)", argument);
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                      arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
    } else {
      ++i;
    }
  }
}

}  // namespace

std::vector<std::string> build_jvm_arguments(const VersionJson& version, std::string_view classpath,
                                             const fs::path& natives_directory, const platform::GameOs& os) {
  std::vector<std::string> arguments;
  if (version.arguments && !version.arguments->jvm.empty()) {
    arguments = collect(version.arguments->jvm, os);
  } else {
    arguments.emplace_back("-Djava.library.path=${natives_directory}");
  }
  fill_in(arguments, {{"${natives_directory}", base::path_to_string_lossy(natives_directory)},
                      {"${launcher_name}", "minecraft-launcher"},
                      {"${launcher_version}", "1.0.0"},
                      {"${classpath}", std::string(classpath)}});
  return arguments;
}

std::vector<std::string> build_game_arguments(const VersionJson& version, const GameArgumentValues& values,
                                              const platform::GameOs& os) {
  std::vector<std::string> arguments;
  if (version.arguments) {
    arguments = collect(version.arguments->game, os);
  } else if (version.minecraft_arguments) {
    for (std::string_view word : base::split_unicode_whitespace(*version.minecraft_arguments)) {
      arguments.emplace_back(word);
    }
  }

  const std::string index_name = version.assets.value_or("legacy");
  fs::path assets_root = values.game_directory / "resources";
  if (!is_existing_directory(assets_root)) {
    // The index name comes from the version record: one that can't be a
    // folder name leaves the game with the assets folder itself.
    const bool plain = base::validate_path_id("asset index id", index_name).has_value();
    assets_root = values.assets_directory / "virtual" / index_name;
    if (!plain || !is_existing_directory(assets_root)) assets_root = values.assets_directory;
  }
  const std::string root_text = base::path_to_string_lossy(assets_root);

  fill_in(arguments, {{"${auth_player_name}", values.player_name},
                      {"${version_name}", values.version_id},
                      {"${game_directory}", base::path_to_string_lossy(values.game_directory)},
                      {"${assets_root}", root_text},
                      {"${game_assets}", root_text},
                      {"${assets_index_name}", index_name},
                      {"${auth_uuid}", values.player_uuid},
                      {"${auth_access_token}", values.access_token},
                      {"${user_type}", "legacy"},
                      {"${version_type}", version.type},
                      {"${user_properties}", "{}"},
                      {"${auth_session}", values.access_token},
                      {"${clientid}", ""},
                      {"${auth_xuid}", ""},
                      {"${resolution_width}", "854"},
                      {"${resolution_height}", "480"},
                      {"${quickPlayPath}", ""},
                      {"${quickPlaySingleplayer}", ""},
                      {"${quickPlayMultiplayer}", ""},
                      {"${quickPlayRealms}", ""}});
  remove_unusable(arguments);
  return arguments;
}

base::Result<std::vector<std::string>> get_jvm_arguments(std::string_view version_id,
                                                         std::string_view classpath,
                                                         const fs::path& natives_directory) {
  auto version = load_version_json(version_id);
  if (!version) return std::unexpected(std::move(version.error()));
  return build_jvm_arguments(*version, classpath, natives_directory);
}

base::Result<std::vector<std::string>> get_game_arguments(
    std::string_view version_id, std::string_view player_name, std::string_view player_uuid,
    std::string_view access_token, const fs::path& game_directory, const fs::path& assets_directory) {
  auto version = load_version_json(version_id);
  if (!version) return std::unexpected(std::move(version.error()));
  return build_game_arguments(*version, {.version_id = std::string(version_id),
                                         .player_name = std::string(player_name),
                                         .player_uuid = std::string(player_uuid),
                                         .access_token = std::string(access_token),
                                         .game_directory = game_directory,
                                         .assets_directory = assets_directory});
}

}  // namespace corvane::game
