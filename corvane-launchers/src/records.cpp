// SPDX-License-Identifier: MIT
#include "corvane/launchers/records.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace corvane::launchers {

namespace fs = std::filesystem;

namespace {

struct KindNames {
  std::string_view wire;
  std::string_view display;
};
constexpr std::array<KindNames, 8> kKinds = {{
    {"multi_m_c", "MultiMC"},
    {"prism", "Prism Launcher"},
    {"curse_forge_app", "CurseForge App"},
    {"a_t_launcher", "ATLauncher"},
    {"g_d_launcher", "GDLauncher"},
    {"modrinth", "Modrinth App"},
    {"official_launcher", "Minecraft Launcher"},
    {"legacy_launcher", "Legacy Launcher"},
}};

struct ErrorTexts {
  std::string_view en;
  std::string_view ru;
};
constexpr std::array<ErrorTexts, 6> kErrorTexts = {{
    {"Launcher not found at path: {}", "Лаунчер не найден: {}"},
    {"Invalid launcher format: {}", "Папка не похожа на лаунчер: {}"},
    {"Instance not found: {}", "Сборка не найдена: {}"},
    {"Failed to parse config: {}", "Не удалось прочитать настройки: {}"},
    {"IO error: {}", "Ошибка чтения или записи: {}"},
    {"Database error: {}", "Ошибка базы данных: {}"},
}};

bool is_mod_file_name(std::string_view name) {
  return name.ends_with(".jar") || name.ends_with(".jar.disabled");
}

}  // namespace

std::string_view wire_name(LauncherType type) { return kKinds[static_cast<std::size_t>(type)].wire; }

std::string_view import_display_name(LauncherType type) {
  return kKinds[static_cast<std::size_t>(type)].display;
}

std::string error_text(const ForeignLauncherError& error, bool russian) {
  const ErrorTexts& texts = kErrorTexts[static_cast<std::size_t>(error.kind)];
  return fmt::format(fmt::runtime(russian ? texts.ru : texts.en), error.payload);
}

std::uint64_t count_mod_files(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec) || ec) return 0;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::uint64_t count = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Only the name counts: a folder called "x.jar" is counted too.
    if (is_mod_file_name(it->path().filename().string())) ++count;
  }
  return count;
}

std::uint64_t folder_size(const fs::path& folder) {
  // An explicit stack, and links never followed: neither depth nor a link
  // cycle can stop the walk.
  std::vector<fs::path> stack{folder};
  std::uint64_t total = 0;
  while (!stack.empty()) {
    const fs::path dir = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        stack.push_back(it->path());
      } else {
        total += static_cast<std::uint64_t>(st.st_size);
      }
    }
  }
  return total;
}

void sort_instances_by_name(std::vector<LauncherInstance>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const LauncherInstance& a, const LauncherInstance& b) { return a.name < b.name; });
}

void sort_instances_by_play(std::vector<LauncherInstance>& list) {
  std::stable_sort(list.begin(), list.end(), [](const LauncherInstance& a, const LauncherInstance& b) {
    if (a.last_played.has_value() != b.last_played.has_value()) return !a.last_played.has_value();
    if (!a.last_played) return a.name < b.name;
    return *a.last_played > *b.last_played;
  });
}

}  // namespace corvane::launchers
