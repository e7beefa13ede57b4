// SPDX-License-Identifier: MIT
// Where a file may be fetched from: the kind of resource behind a URL, the
// table of mirror hosts per kind, and the process-wide ranking of hosts by how
// earlier downloads from them went.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::download {

enum class ResourceType : std::uint8_t {
  Mojang,
  Forge,
  Fabric,
  NeoForge,
  Quilt,
  Java,
  Modrinth,
  CurseForge,
  Direct
};

// The variant name ("NeoForge"), as stored settings and commands spell it.
std::string_view resource_type_name(ResourceType type);
std::optional<ResourceType> resource_type_from_name(std::string_view name);
// The kind of resource a URL points at, by the registered domain it mentions.
ResourceType resource_type_from_url(std::string_view url);
// "modrinth", "curseforge", "forge", "fabric", "quilt", "neoforge", "minecraft" or none.
std::optional<std::string> download_source_label(std::string_view url);

struct MirrorInfo {
  std::string base_url;
  std::string name;
  std::uint32_t priority = 0;
  bool enabled = true;
};

struct MirrorEntry {
  std::string pattern;
  std::string replacement;
  MirrorInfo info;
};

struct MirrorGroup {
  ResourceType resource_type = ResourceType::Direct;
  std::vector<MirrorInfo> mirrors;
};

// The bare host names (no scheme, no slash) the default table is built from.
// The application fills them from the endpoint settings, so tests can point
// every role at a fixture server.
struct MirrorHosts {
  std::string game_data;
  std::string game_meta;
  std::string launcher;
  std::string libraries;
  std::string resources;
  std::string bmclapi;
  std::string forge_maven;
  std::string forge_files;
  std::string adoptium_api;
  std::string tuna;
  std::string neoforge_maven;
  std::string creeperhost_maven;
};

using DisabledMirror = std::pair<ResourceType, std::string>;

class MirrorTable {
 public:
  MirrorTable() = default;
  // `tuna_host` and `bmclapi_host` build the fixed Java runtime candidates.
  MirrorTable(std::string tuna_host, std::string bmclapi_host)
      : tuna_host_(std::move(tuna_host)), bmclapi_host_(std::move(bmclapi_host)) {}

  void add(ResourceType kind, MirrorEntry entry);
  // Sets the flag of every entry of the kind whose display name is `name`.
  void set_enabled(ResourceType kind, std::string_view name, bool enabled);
  std::vector<MirrorInfo> mirrors_of(ResourceType kind) const;
  // The URLs to try for a URL, best priority first; never empty.
  std::vector<std::string> candidate_urls(std::string_view url) const;
  // The publisher's URL, then the TUNA and BMCLAPI copies of the archive.
  std::vector<std::string> java_runtime_urls(std::string_view url, std::uint32_t major, std::string_view arch,
                                             std::string_view os, std::string_view file) const;

 private:
  std::map<ResourceType, std::vector<MirrorEntry>> entries_;
  std::string tuna_host_;
  std::string bmclapi_host_;
};

MirrorTable default_mirror_table(const MirrorHosts& hosts);

// Expands the old group names of a stored disabled list into today's entry
// names; the first occurrence of a pair wins.
std::vector<DisabledMirror> migrate_disabled_mirrors(const std::vector<DisabledMirror>& pairs);

// The text between "://" and the next "/" ("unknown" without a scheme).
std::string host_of_url(std::string_view url);
void record_host_result(std::string_view url, bool success, std::uint64_t bytes_per_second);
// Stable sort, best host first, once the process has seen 3 results.
void sort_urls_by_host_score(std::vector<std::string>& urls);
// Forgets every recorded result, as at the start of the process.
void clear_host_statistics();

}  // namespace corvane::download
