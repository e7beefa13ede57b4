// SPDX-License-Identifier: MIT
#include "corvane/db/types.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <string>
#include <utility>

namespace corvane::db {

namespace {

constexpr std::array<std::pair<GameType, std::string_view>, 2> kGameTypes = {{
    {GameType::Minecraft, "minecraft"},
    {GameType::Hytale, "hytale"},
}};
constexpr std::array<std::pair<LoaderType, std::string_view>, 5> kLoaders = {{
    {LoaderType::Vanilla, "vanilla"},
    {LoaderType::Forge, "forge"},
    {LoaderType::NeoForge, "neoforge"},
    {LoaderType::Fabric, "fabric"},
    {LoaderType::Quilt, "quilt"},
}};
constexpr std::array<std::pair<InstanceStatus, std::string_view>, 6> kStatuses = {{
    {InstanceStatus::Stopped, "stopped"},
    {InstanceStatus::Starting, "starting"},
    {InstanceStatus::Running, "running"},
    {InstanceStatus::Stopping, "stopping"},
    {InstanceStatus::Installing, "installing"},
    {InstanceStatus::Error, "error"},
}};
constexpr std::array<std::pair<ModSourceKind, std::string_view>, 4> kModSources = {{
    {ModSourceKind::Modrinth, "modrinth"},
    {ModSourceKind::CurseForge, "curseforge"},
    {ModSourceKind::Local, "local"},
    {ModSourceKind::Modpack, "modpack"},
}};

template <class E, std::size_t N>
std::string_view text_of(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  for (const auto& [v, t] : table) {
    if (v == value) return t;
  }
  return {};
}

// Lower-cases the text as full Unicode lowercasing would for the purpose of
// matching ASCII-only names: ASCII letters fold, and the one non-ASCII
// character whose lower case is an ASCII letter (KELVIN SIGN, U+212A, to 'k')
// folds too. Any other non-ASCII character cannot become ASCII, so it is kept
// and the match fails as it would.
std::string fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "\xE2\x84\xAA") {
      out.push_back('k');
      i += 2;
    } else {
      char c = text[i];
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  return out;
}

template <class E, std::size_t N>
std::optional<E> match(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view text) {
  std::string folded = fold(text);
  for (const auto& [v, t] : table) {
    if (t == folded) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_string(GameType value) { return text_of(kGameTypes, value); }
std::string_view to_string(LoaderType value) { return text_of(kLoaders, value); }
std::string_view to_string(InstanceStatus value) { return text_of(kStatuses, value); }
std::string_view to_string(ModSourceKind value) { return text_of(kModSources, value); }

std::optional<GameType> parse_game_type(std::string_view text) { return match(kGameTypes, text); }
std::optional<LoaderType> parse_loader_type(std::string_view text) { return match(kLoaders, text); }
std::optional<ModSourceKind> parse_mod_source(std::string_view text) { return match(kModSources, text); }
InstanceStatus parse_instance_status(std::string_view text) {
  return match(kStatuses, text).value_or(InstanceStatus::Error);
}

Result<ModSourceKind> read_mod_source(const Row& row, int column) {
  auto text = row.get<std::string>(column);
  if (!text) return std::unexpected(std::move(text.error()));
  for (const auto& [v, t] : kModSources) {
    if (t == *text) return v;
  }
  return std::unexpected(
      LauncherError::database(SQLITE_MISMATCH, fmt::format("Unknown ModSource: {}", *text)));
}

Status ensure_not_running(InstanceStatus status, std::string_view action) {
  if (status == InstanceStatus::Starting || status == InstanceStatus::Running ||
      status == InstanceStatus::Stopping) {
    return std::unexpected(
        LauncherError::invalid_config(fmt::format("Остановите экземпляр перед {}", action)));
  }
  return {};
}

Status ensure_not_busy(InstanceStatus status, std::string_view action) {
  if (auto ok = ensure_not_running(status, action); !ok) return ok;
  if (status == InstanceStatus::Installing) {
    return std::unexpected(LauncherError::invalid_config("Дождитесь окончания текущей установки"));
  }
  return {};
}

}  // namespace corvane::db
