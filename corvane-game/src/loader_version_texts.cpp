// SPDX-License-Identifier: MIT
#include "corvane/game/loader_version_texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <cstdint>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/maven.hpp"
#include "corvane/game/version_numbers.hpp"
#include "version_io.hpp"

namespace corvane::game {

namespace {

using detail::parse_unsigned;

// The pieces between the separator, each an unsigned 32-bit number; none when
// any piece is not one.
std::optional<std::vector<std::uint32_t>> dotted_numbers(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  for (;;) {
    const auto dot = text.find('.');
    auto number = parse_unsigned<std::uint32_t>(text.substr(0, dot));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (dot == std::string_view::npos) return numbers;
    text.remove_prefix(dot + 1);
  }
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool is_numeric_identifier(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Build metadata only breaks ties of equal precedence: identifiers one by one,
// numeric ones as numbers and below the others, more identifiers higher.
std::strong_ordering compare_build(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return !a.empty() <=> !b.empty();
  for (;;) {
    const auto da = a.find('.');
    const auto db = b.find('.');
    const std::string_view ia = a.substr(0, da);
    const std::string_view ib = b.substr(0, db);
    const bool na = is_numeric_identifier(ia);
    const bool nb = is_numeric_identifier(ib);
    std::strong_ordering order = std::strong_ordering::equal;
    if (na && nb) {
      const auto ta = ia.substr(std::min(ia.find_first_not_of('0'), ia.size()));
      const auto tb = ib.substr(std::min(ib.find_first_not_of('0'), ib.size()));
      order = ta.size() != tb.size() ? ta.size() <=> tb.size() : ta <=> tb;
    } else if (na != nb) {
      order = na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      order = ia <=> ib;
    }
    if (order != 0) return order;
    if (da == std::string_view::npos || db == std::string_view::npos) {
      return (da != std::string_view::npos) <=> (db != std::string_view::npos);
    }
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

std::strong_ordering compare_versions(const base::Version& a, const base::Version& b) {
  if (auto order = base::compare_precedence(a, b); order != 0) return order;
  return compare_build(a.build, b.build);
}

// Whether a orders before b: readable versions first, greater first; two
// unreadable ones as `unreadable_before` says.
template <class Fallback>
bool newest_first(const std::optional<base::Version>& a, const std::optional<base::Version>& b,
                  Fallback unreadable_before) {
  if (a && b) return compare_versions(*a, *b) > 0;
  if (a.has_value() != b.has_value()) return a.has_value();
  return unreadable_before();
}

}  // namespace

std::optional<std::string> neoforge_version_prefix(std::string_view game_version) {
  const auto numbers = dotted_numbers(game_version);
  if (!numbers) return std::nullopt;
  const auto& n = *numbers;
  if (n.size() == 2) return n[0] == 1 ? fmt::format("{}.0", n[1]) : fmt::format("{}.{}.0", n[0], n[1]);
  if (n.size() == 3) {
    return n[0] == 1 ? fmt::format("{}.{}", n[1], n[2]) : fmt::format("{}.{}.{}", n[0], n[1], n[2]);
  }
  return std::nullopt;
}

std::string neoforge_prefix_or_version(std::string_view game_version) {
  return neoforge_version_prefix(game_version).value_or(std::string(game_version));
}

std::optional<std::string> game_version_from_neoforge(std::string_view neoforge_version) {
  const auto numbers = dotted_numbers(neoforge_version.substr(0, neoforge_version.find_first_of("-+")));
  if (!numbers) return std::nullopt;
  const auto& n = *numbers;
  if (n.size() == 3) {
    if (n[0] < 2) return std::nullopt;
    return n[1] != 0 ? fmt::format("1.{}.{}", n[0], n[1]) : fmt::format("1.{}", n[0]);
  }
  if (n.size() == 4)
    return n[2] != 0 ? fmt::format("{}.{}.{}", n[0], n[1], n[2]) : fmt::format("{}.{}", n[0], n[1]);
  return std::nullopt;
}

std::vector<std::string> filter_neoforge_versions(std::vector<std::string> versions,
                                                  std::string_view prefix) {
  std::erase_if(versions, [&](const std::string& v) { return !base::starts_with_word(v, prefix); });
  return versions;
}

base::Status validate_neoforge_compatibility(std::string_view neoforge_version,
                                             std::string_view game_version) {
  const std::string prefix = neoforge_prefix_or_version(game_version);
  if (base::starts_with_word(neoforge_version, prefix)) {
    base::log::info(kLoaderLogTarget, "Version compatibility validated: NeoForge {} <-> Minecraft {}",
                    neoforge_version, game_version);
    return {};
  }
  base::log::error(kLoaderLogTarget,
                   "NeoForge version {} is incompatible with Minecraft {}. Expected prefix: {}",
                   neoforge_version, game_version, prefix);
  return std::unexpected(base::LauncherError::invalid_config(
      fmt::format("NeoForge version {} is incompatible with Minecraft {}. Expected version starting with {}",
                  neoforge_version, game_version, prefix)));
}

bool is_forge_jar_for_version(std::string_view file_name, std::string_view game_version,
                              std::optional<std::string_view> loader_version) {
  if (file_name.find("forge") == std::string_view::npos ||
      file_name.find("neoforge") != std::string_view::npos) {
    return false;
  }
  if (!base::contains_version_token(file_name, game_version)) return false;
  if (!loader_version) return true;
  std::string_view wanted = base::trim_unicode(*loader_version);
  if (wanted.empty()) return true;
  const std::string game_prefix = fmt::format("{}-", game_version);
  if (wanted.starts_with(game_prefix)) wanted.remove_prefix(game_prefix.size());
  return base::contains_version_token(file_name, wanted);
}

std::vector<std::string> versions_from_maven_metadata(std::string_view document,
                                                      std::string_view game_version) {
  constexpr std::string_view kOpen = "<version>";
  constexpr std::string_view kClose = "</version>";
  const std::string prefix = fmt::format("{}-", game_version);
  const std::string suffix = fmt::format("-{}", game_version);
  std::vector<std::string> versions;
  for (auto at = document.find(kOpen); at != std::string_view::npos;) {
    document.remove_prefix(at + kOpen.size());
    at = document.find(kOpen);
    std::string_view piece = document.substr(0, at);
    std::string_view text = base::trim_unicode(piece.substr(0, piece.find(kClose)));
    if (!text.starts_with(prefix)) continue;
    text.remove_prefix(prefix.size());
    if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    if (!text.empty()) versions.emplace_back(text);
  }
  std::stable_sort(versions.begin(), versions.end(), [](const std::string& a, const std::string& b) {
    return version_components(a) > version_components(b);
  });
  versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
  return versions;
}

std::optional<std::string> loader_version_from_profile(db::LoaderType loader, std::string_view game_version,
                                                       const nlohmann::json& profile) {
  const auto text_member = [&](std::string_view key) -> std::string {
    if (!profile.is_object()) return {};
    const auto it = profile.find(key);
    return it != profile.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string id = text_member("id");
  const auto from_id = [&](std::string_view id_prefix) -> std::optional<std::string> {
    std::string_view rest = id;
    if (!rest.starts_with(id_prefix)) return std::nullopt;
    rest.remove_prefix(id_prefix.size());
    const std::string game_suffix = fmt::format("-{}", game_version);
    if (rest.ends_with(game_suffix)) rest.remove_suffix(game_suffix.size());
    return std::string(rest);
  };
  const auto from_libraries = [&](std::string_view name_prefix) -> std::optional<std::string> {
    if (!profile.is_object() || !profile.contains("libraries") || !profile["libraries"].is_array()) {
      return std::nullopt;
    }
    for (const nlohmann::json& library : profile["libraries"]) {
      if (!library.is_object() || !library.contains("name") || !library["name"].is_string()) continue;
      const auto& name = library["name"].get_ref<const std::string&>();
      if (name.starts_with(name_prefix)) return name.substr(name_prefix.size());
    }
    return std::nullopt;
  };

  std::optional<std::string> candidate;
  switch (loader) {
    case db::LoaderType::Vanilla: return std::nullopt;
    case db::LoaderType::Forge:
      if (auto forge = text_member("forge_version"); !forge.empty()) candidate = std::move(forge);
      break;
    case db::LoaderType::NeoForge: candidate = from_id("neoforge-"); break;
    case db::LoaderType::Fabric:
      candidate = from_id("fabric-loader-");
      if (!candidate) candidate = from_libraries("net.fabricmc:fabric-loader:");
      break;
    case db::LoaderType::Quilt:
      candidate = from_id("quilt-loader-");
      if (!candidate) candidate = from_libraries("org.quiltmc:quilt-loader:");
      break;
  }
  // The text becomes part of file names and commands: only plain version texts pass.
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.' || c == '_';
  };
  if (!candidate || candidate->empty() || candidate->size() > 64 ||
      !std::all_of(candidate->begin(), candidate->end(), plain)) {
    return std::nullopt;
  }
  return candidate;
}

std::string_view to_string(ServerLoaderType loader) {
  switch (loader) {
    case ServerLoaderType::Vanilla: return "vanilla";
    case ServerLoaderType::Fabric: return "fabric";
    case ServerLoaderType::Forge: return "forge";
    case ServerLoaderType::NeoForge: return "neoforge";
    case ServerLoaderType::Quilt: return "quilt";
  }
  return "vanilla";
}

std::expected<ServerLoaderType, std::string> parse_server_loader_type(std::string_view text) {
  const std::string lower = base::to_lower_unicode(text);
  for (auto loader : {ServerLoaderType::Vanilla, ServerLoaderType::Fabric, ServerLoaderType::Forge,
                      ServerLoaderType::NeoForge, ServerLoaderType::Quilt}) {
    if (lower == to_string(loader)) return loader;
  }
  return std::unexpected(fmt::format("Unknown loader: {}", base::capped_echo(text)));
}

std::optional<base::Version> parse_version_tolerant(std::string_view text) {
  if (auto version = base::parse_semver(text)) return version;
  std::string marked = replace_all(std::string(text), "-beta", "+beta");
  marked = replace_all(std::move(marked), "-alpha", "+alpha");
  marked = replace_all(std::move(marked), "-rc", "+rc");
  if (auto version = base::parse_semver(marked)) return version;
  return base::parse_semver(text.substr(0, text.find('-')));
}

void sort_fabric_entries(std::vector<FabricLoader>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FabricLoader& a, const FabricLoader& b) {
    return newest_first(base::parse_semver(a.version), base::parse_semver(b.version), [&] {
      if (a.stable != b.stable) return a.stable;
      return a.version > b.version;
    });
  });
}

std::vector<FabricLoader> sort_quilt_entries(std::vector<FabricLoader> entries) {
  for (FabricLoader& entry : entries) {
    const auto version = base::parse_semver(entry.version);
    entry.stable = version && version->pre.empty();
  }
  sort_fabric_entries(entries);
  return entries;
}

void sort_loader_version_texts(std::vector<std::string>& versions) {
  std::stable_sort(versions.begin(), versions.end(), [](const std::string& a, const std::string& b) {
    return newest_first(parse_version_tolerant(a), parse_version_tolerant(b), [&] { return a > b; });
  });
}

std::strong_ordering compare_dotted_versions(std::string_view a, std::string_view b) {
  const auto numbers = [](std::string_view text) {
    std::vector<std::uint32_t> out;
    for (;;) {
      const auto dot = text.find('.');
      if (auto number = parse_unsigned<std::uint32_t>(text.substr(0, dot))) out.push_back(*number);
      if (dot == std::string_view::npos) return out;
      text.remove_prefix(dot + 1);
    }
  };
  return numbers(a) <=> numbers(b);
}

void sort_game_versions_desc(std::vector<std::string>& versions) {
  std::stable_sort(versions.begin(), versions.end(), [](const std::string& a, const std::string& b) {
    return compare_dotted_versions(a, b) > 0;
  });
}

}  // namespace corvane::game
