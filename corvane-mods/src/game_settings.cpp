// SPDX-License-Identifier: MIT
#include "corvane/mods/game_settings.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/settings/settings.hpp"

namespace corvane::mods {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;
using base::Status;

constexpr std::string_view kLogTarget = "corvane_lib::game_settings";
constexpr std::string_view kOptionsFile = "options.txt";
constexpr std::array<std::string_view, 2> kWholeFiles = {"optionsof.txt", "optionsshaders.txt"};

struct NamedKey {
  std::string_view key;
  OptionCategory category;
};

constexpr auto kNamedKeys = [] {
  using enum OptionCategory;
  return std::to_array<NamedKey>({
      {"ao", Video},
      {"fov", Video},
      {"gamma", Video},
      {"vsync", Video},
      {"maxFps", Video},
      {"guiScale", Video},
      {"particles", Video},
      {"fullscreen", Video},
      {"glintSpeed", Video},
      {"graphicsMode", Video},
      {"renderClouds", Video},
      {"mipmapLevels", Video},
      {"entityShadows", Video},
      {"glintStrength", Video},
      {"renderDistance", Video},
      {"fovEffectScale", Video},
      {"biomeBlendRadius", Video},
      {"screenEffectScale", Video},
      {"simulationDistance", Video},
      {"darknessEffectScale", Video},
      {"entityDistanceScaling", Video},
      {"prioritizeChunkUpdates", Video},
      {"soundDevice", Sound},
      {"directionalAudio", Sound},
      {"autoJump", Controls},
      {"invertYMouse", Controls},
      {"toggleCrouch", Controls},
      {"toggleSprint", Controls},
      {"rawMouseInput", Controls},
      {"mouseSensitivity", Controls},
      {"operatorItemsTab", Controls},
      {"mouseWheelSensitivity", Controls},
      {"chatScale", Chat},
      {"chatWidth", Chat},
      {"chatDelay", Chat},
      {"chatLinks", Chat},
      {"chatColors", Chat},
      {"chatOpacity", Chat},
      {"chatVisibility", Chat},
      {"chatLineSpacing", Chat},
      {"autoSuggestions", Chat},
      {"reducedDebugInfo", Chat},
      {"hideMatchedNames", Chat},
      {"chatHeightFocused", Chat},
      {"hideBundleTutorial", Chat},
      {"chatHeightUnfocused", Chat},
      {"narrator", Accessibility},
      {"highContrast", Accessibility},
      {"showSubtitles", Accessibility},
      {"panoramaSpeed", Accessibility},
      {"narratorHotkey", Accessibility},
      {"hideLightningFlashes", Accessibility},
      {"backgroundForChatOnly", Accessibility},
      {"textBackgroundOpacity", Accessibility},
      {"darkMojangStudiosBackground", Accessibility},
      {"lang", Language},
      {"forceUnicodeFont", Language},
  });
}();

// Apply, capture and the shared-settings initialisation never interleave.
std::mutex& game_settings_lock() {
  static std::mutex lock;
  return lock;
}

bool file_present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

Result<std::string> read_text(const fs::path& path) {
  return base::rt::run_blocking([&]() -> Result<std::string> {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    if (in) out << in.rdbuf();
    if (!in || in.bad())
      return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(path)));
    std::string text = std::move(out).str();
    if (!base::is_valid_utf8(text)) {
      return std::unexpected(LauncherError::io_error(
          base::IoErrorKind::InvalidData,
          fmt::format("stream did not contain valid UTF-8: {}", base::path_to_string_lossy(path))));
    }
    return text;
  });
}

// The document of a file, or an empty one when the file is not there.
Result<OptionsDocument> read_options(const fs::path& path) {
  if (!file_present(path)) return OptionsDocument{};
  auto text = read_text(path);
  if (!text) return std::unexpected(std::move(text.error()));
  return parse_options_txt(*text);
}

// Merges `from`/options.txt into `to`/options.txt, then copies the two whole files.
Status sync_options(const fs::path& from, const fs::path& to, std::string_view merged_line,
                    std::string_view synced_line) {
  if (file_present(from / kOptionsFile)) {
    auto source = read_options(from / kOptionsFile);
    if (!source) return std::unexpected(std::move(source.error()));
    auto target = read_options(to / kOptionsFile);
    if (!target) return std::unexpected(std::move(target.error()));
    const OptionsDocument merged =
        merge_shared_options(std::move(*target), source->values, settings_category_switch());
    if (auto written = base::write_file_atomic(to / kOptionsFile, render_options_txt(merged)); !written) {
      return written;
    }
    log::debug(kLogTarget, "{}", merged_line);
  }
  for (std::string_view name : kWholeFiles) {
    if (!file_present(from / name)) continue;
    std::error_code ec;
    fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(to / name)));
    log::debug(kLogTarget, fmt::runtime(synced_line), name);
  }
  return {};
}

}  // namespace

OptionsDocument parse_options_txt(std::string_view text) {
  OptionsDocument document;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      std::string key(line.substr(0, colon));
      document.values[key] = std::string(line.substr(colon + 1));
      document.order.push_back(std::move(key));
    }
    start = end + 1;
  }
  return document;
}

std::string render_options_txt(const OptionsDocument& document) {
  std::string out;
  std::set<std::string_view> written;
  for (const std::string& key : document.order) {
    auto it = document.values.find(key);
    if (it == document.values.end()) continue;
    out += fmt::format("{}:{}\n", key, it->second);
    written.insert(key);
  }
  for (const auto& [key, value] : document.values) {
    if (!written.contains(key)) out += fmt::format("{}:{}\n", key, value);
  }
  return out;
}

std::optional<OptionCategory> option_category(std::string_view key) {
  if (key.starts_with("key_")) return OptionCategory::Controls;
  if (key.starts_with("soundCategory_")) return OptionCategory::Sound;
  const auto* found = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                   [&](const NamedKey& named) { return named.key == key; });
  if (found == kNamedKeys.end()) return std::nullopt;
  return found->category;
}

CategorySwitch settings_category_switch() {
  return [](OptionCategory category) -> std::optional<bool> {
    auto settings = settings::load_settings();
    if (!settings) return std::nullopt;
    switch (category) {
      case OptionCategory::Video: return settings->sync_video;
      case OptionCategory::Sound: return settings->sync_sound;
      case OptionCategory::Controls: return settings->sync_controls;
      case OptionCategory::Chat: return settings->sync_chat;
      case OptionCategory::Accessibility: return settings->sync_accessibility;
      case OptionCategory::Language: return settings->sync_language;
    }
    return std::nullopt;
  };
}

OptionsDocument merge_shared_options(OptionsDocument target, const std::map<std::string, std::string>& source,
                                     const CategorySwitch& shares) {
  for (const auto& [key, value] : source) {
    const auto category = option_category(key);
    if (!category || !shares(*category).value_or(false)) continue;
    if (!target.values.contains(key)) target.order.push_back(key);
    target.values[key] = value;
  }
  return target;
}

Status apply_game_settings(const fs::path& instance_dir) {
  std::lock_guard lock(game_settings_lock());
  const fs::path shared = base::game_settings_dir();
  if (!file_present(shared)) return {};
  return sync_options(shared, instance_dir, "Merged shared options.txt to instance (category-based)",
                      "Synced shared {} to instance");
}

Status capture_game_settings(const fs::path& instance_dir) {
  std::lock_guard lock(game_settings_lock());
  const fs::path shared = base::game_settings_dir();
  std::error_code ec;
  fs::create_directories(shared, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(shared)));
  return sync_options(instance_dir, shared, "Merged instance options.txt to shared (category-based)",
                      "Synced instance {} to shared");
}

}  // namespace corvane::mods
