// SPDX-License-Identifier: MIT
// What a mod jar declares about itself in its loader's metadata file: its id,
// its version and the other mods it needs, recommends or conflicts with, as
// one loader-neutral record. The per-format readers are shared by the local
// reader here and by readers that fetch only the metadata entries of a jar.
//
// None of these functions reports an error: every failure becomes none, an
// empty list or a passed-over entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::mods {

// Where a dependency applies; only mods.toml dependencies can be one-sided.
enum class DependencySide : std::uint8_t { Both, Client, Server };

struct ParsedModDependency {
  std::string dependency_id;
  // "required", "optional", "incompatible" or "discouraged".
  std::string dependency_type;
  // As the file writes it, in that loader's own range syntax.
  std::optional<std::string> version_requirement;
  DependencySide side = DependencySide::Both;

  bool operator==(const ParsedModDependency&) const = default;
};

struct DeclaredManifest {
  std::optional<std::string> id;
  std::optional<std::string> version;
  std::vector<ParsedModDependency> dependencies;

  bool operator==(const DeclaredManifest&) const = default;
};

// A declared id or version, trimmed; none when empty or when it still holds
// an unfilled build placeholder ("${").
std::optional<std::string> clean_declared_value(std::optional<std::string_view> value);

// Appends one dependency unless its trimmed id is empty or names the game,
// Java or a loader itself; a blank or "*" requirement becomes none.
void push_declared_dependency(std::vector<ParsedModDependency>& out, std::string_view id,
                              std::string_view type, std::optional<std::string> requirement,
                              DependencySide side);

// A requirement from a string, or from an array of alternatives joined with
// " || " (none when the array holds no string or holds "*").
std::optional<std::string> join_version_alternatives(const nlohmann::json& value);

std::optional<std::string> quilt_mod_id(const nlohmann::json& document);
std::optional<std::string> quilt_mod_version(const nlohmann::json& document);
std::vector<ParsedModDependency> parse_quilt_dependencies(const nlohmann::json& document);

std::optional<std::string> fabric_mod_id(const nlohmann::json& document);
std::optional<std::string> fabric_mod_version(const nlohmann::json& document);
std::vector<ParsedModDependency> parse_fabric_dependencies(const nlohmann::json& document);

// mods.toml and neoforge.mods.toml share one shape; each function parses the
// text itself, and a syntax error gives none or an empty list.
std::optional<std::string> mods_toml_mod_id(std::string_view text);
std::optional<std::string> mods_toml_version(std::string_view text);
std::vector<ParsedModDependency> parse_mods_toml_dependencies(std::string_view text);

std::optional<std::string> mcmod_info_mod_id(const nlohmann::json& document);
std::optional<std::string> mcmod_info_version(const nlohmann::json& document);
std::vector<ParsedModDependency> parse_mcmod_info_dependencies(const nlohmann::json& document);

// The first usable "Implementation-Version" line of a META-INF/MANIFEST.MF.
std::optional<std::string> manifest_implementation_version(std::string_view text);

// The manifest of a jar on disk, from the first of quilt.mod.json,
// fabric.mod.json, META-INF/neoforge.mods.toml, META-INF/mods.toml and
// mcmod.info that decides; none when the jar can't be opened or none of them
// decides. Blocking file reads.
std::optional<DeclaredManifest> read_jar_manifest(const std::filesystem::path& path);

}  // namespace corvane::mods
