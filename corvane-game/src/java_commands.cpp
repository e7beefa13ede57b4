// SPDX-License-Identifier: MIT
#include "corvane/game/java_commands.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "corvane/base/ids.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/java_detect.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/game/manifest.hpp"
#include "java_os.hpp"

namespace corvane::game {
namespace fs = std::filesystem;
using base::LauncherError;

namespace {

bool exists_no_throw(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec);
}

LauncherError refusal(std::string text) { return LauncherError::invalid_config(std::move(text)); }

}  // namespace

Result<std::vector<JavaInstallation>> list_java_installations() {
  return base::rt::run_blocking([] { return read_java_installations(); });
}

Result<DetectedJava> validate_java_path(const std::string& path) {
  if (!exists_no_throw(path)) {
    return std::unexpected(refusal(fmt::format("Файл не найден: {}", base::capped_echo(path))));
  }
  auto version = get_java_version(path);
  if (!version) return std::unexpected(refusal("Не удалось определить версию Java"));
  auto major = parse_java_major(*version);
  if (!major) return std::unexpected(refusal(fmt::format("Не удалось распарсить версию: {}", *version)));
  auto registered = base::rt::run_blocking([&] { return is_java_path_registered(path); });
  if (!registered) return std::unexpected(std::move(registered.error()));
  return DetectedJava{path, *version, *major, detect_java_vendor(*version), *registered};
}

Result<DetectedJava> add_custom_java(const std::string& path) {
  // The path is stored and later run, so it is checked before anything else.
  if (auto program = base::java_program_path(path); !program)
    return std::unexpected(std::move(program.error()));
  if (!exists_no_throw(path))
    return std::unexpected(refusal(fmt::format("Java не найдена по пути: {}", base::capped_echo(path))));
  const std::string expected = java_executable_name().string();
  std::string name = fs::path(path).filename().string();
  if (!base::is_valid_utf8(name)) name.clear();
  if (name != expected) {
    return std::unexpected(
        refusal(fmt::format("Ожидается путь к {}, получено: {}", expected, base::capped_echo(name))));
  }
  auto version = get_java_version(path);
  if (!version) {
    return std::unexpected(refusal(
        "Не удалось определить версию Java. Проверьте что путь указывает на корректный java executable."));
  }
  auto major = parse_java_major(*version);
  if (!major) return std::unexpected(refusal(fmt::format("Не удалось распарсить версию Java: {}", *version)));
  auto vendor = detect_java_vendor(*version);
  const JavaInstallationRecord record{fmt::format("{}", *major), path, vendor.value_or("Unknown"), "x86_64",
                                      false};
  if (auto written = base::rt::run_blocking([&] { return upsert_java_installation(record); }); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return DetectedJava{path, *version, *major, std::move(vendor), true};
}

std::vector<DetectedJava> scan_system_java() {
  auto registered = base::rt::run_blocking([] { return registered_java_paths(); });
  if (!registered || !*registered) return {};
  auto candidates = base::rt::run_blocking([] { return find_java_executables(); });
  if (!candidates) return {};
  std::vector<DetectedJava> found;
  for (const fs::path& candidate : *candidates) {
    std::string path = base::path_to_string_lossy(candidate);
    auto version = get_java_version(candidate);
    if (!version) continue;
    auto major = parse_java_major(*version);
    if (!major) continue;
    const bool added = (*registered)->contains(path);
    found.push_back({std::move(path), *version, *major, detect_java_vendor(*version), added});
  }
  std::stable_sort(found.begin(), found.end(), [](const DetectedJava& a, const DetectedJava& b) {
    return a.major_version > b.major_version;
  });
  return found;
}

JavaCompatibility check_java_compatibility_for_path(const std::string& java_path,
                                                    const std::string& minecraft_version) {
  auto version = get_java_version(java_path);
  if (!version) return JavaIncompatible{"Не удалось определить версию Java по указанному пути."};
  auto selected = parse_java_major(*version);
  if (!selected) return JavaIncompatible{fmt::format("Не удалось распарсить версию Java: {}", *version)};
  const std::uint32_t required = required_java_major_async(minecraft_version);
  if (*selected == required) return JavaCompatible{};
  if (*selected > required) {
    return JavaNewerThanNeeded{
        fmt::format("Рекомендуется Java {}, выбрана Java {}. Может работать, но возможны проблемы.", required,
                    *selected)};
  }
  return JavaIncompatible{fmt::format("Minecraft {} требует Java {} или новее. Выбрана Java {}.",
                                      minecraft_version, required, *selected)};
}

Result<std::string> install_java(std::uint32_t version, const download::DownloadManager& downloads,
                                 const AdoptiumSource& source) {
  // Without an operation id the download registers this token under its own
  // id, so the interface cancels it by the id of its progress events.
  const base::rt::CancellationToken token;
  auto java = download_java_runtime(version, downloads, token, std::nullopt, source);
  if (!java) return std::unexpected(std::move(java.error()));
  return base::path_to_string_lossy(*java);
}

Result<std::vector<CachedMinecraftVersion>> fetch_minecraft_versions() {
  if (auto refreshed = fetch_minecraft_version_manifest(); !refreshed) {
    return std::unexpected(std::move(refreshed.error()));
  }
  return db::run_db([](db::Connection& conn) {
    return conn.query_all(
        "SELECT id, type, release_time, url, java_version\n"
        "         FROM minecraft_versions\n"
        "         ORDER BY release_time DESC",
        [](const db::Row& row) -> Result<CachedMinecraftVersion> {
          CachedMinecraftVersion out;
          if (auto ok = row.read(out.id, out.type, out.release_time, out.url, out.java_version); !ok) {
            return std::unexpected(std::move(ok.error()));
          }
          return out;
        });
  });
}

}  // namespace corvane::game
