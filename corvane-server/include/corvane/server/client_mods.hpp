// SPDX-License-Identifier: MIT
// Client-only mods of a dedicated server: the side cache (which side each mod
// content belongs on, remembered across runs in mod_side_cache.json in the
// data folder), its catalogue look-ups, and switching single mod files off
// (".disabled" appended) and on again, with the user's own side marks.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/server/error.hpp"

namespace corvane::server {

inline constexpr std::string_view kClientModsLog = "corvane_lib::server::client_mods";

// The only file format this program reads.
inline constexpr std::uint32_t kModSideCacheVersion = 1;
// Entries the cache holds at most after a new key was inserted.
inline constexpr std::size_t kModSideCacheLimit = 5000;

// Where a piece of side information came from.
enum class ModSideSource : std::uint8_t { Modrinth, CurseForge, Cache, UserMarked, Unknown };
CORVANE_ENUM(ModSideSource, "ModSideSource", "modrinth", "curse_forge", "cache", "user_marked", "unknown")
// "Modrinth", "CurseForge", "Cache", "UserMarked", "Unknown".
std::string_view display_name(ModSideSource source);

// The side information of one jar content, keyed by its SHA-1.
struct ModSideInfo {
  std::string sha1;
  std::string sha512;
  std::string client_side;
  std::string server_side;
  std::optional<std::string> mod_id;
  std::optional<std::string> mod_name;
  ModSideSource source = ModSideSource::Unknown;
  bool operator==(const ModSideInfo&) const = default;
};
CORVANE_RECORD(ModSideInfo, "ModSideInfo", field(&ModSideInfo::sha1, "sha1"),
               field(&ModSideInfo::sha512, "sha512"), field(&ModSideInfo::client_side, "client_side"),
               field(&ModSideInfo::server_side, "server_side"), field(&ModSideInfo::mod_id, "mod_id"),
               field(&ModSideInfo::mod_name, "mod_name"), field(&ModSideInfo::source, "source"))

struct ModSideCache {
  std::map<std::string, ModSideInfo> mods;
  std::uint32_t version = kModSideCacheVersion;
  // Every key once, in the order keys were first inserted; kept in memory
  // only. The oldest go first when the cache is full.
  std::deque<std::string> queue;

  // Inserts or replaces (a replaced key keeps its place and evicts nothing).
  void insert(const std::string& key, ModSideInfo entry);
};
CORVANE_RECORD(ModSideCache, "ModSideCache", field(&ModSideCache::mods, "mods"),
               field(&ModSideCache::version, "version"))

// The process-wide cache and its lock.
struct SharedModSideCache {
  std::shared_mutex lock;
  ModSideCache cache;
};
SharedModSideCache& mod_side_cache();

// Replaces the cache with the saved file when it is a readable file of the
// known version; otherwise the cache stays as it is. The start-up runs it
// once the data folder is known.
void load_side_cache();
// Writes the whole cache, pretty-printed, to mod_side_cache.json in `folder`.
ServerResult<void> save_side_cache(const std::filesystem::path& folder);

// SHA-1 and SHA-512 of the file, lower-case hex, from one read.
ServerResult<std::pair<std::string, std::string>> hash_mod_file(const std::filesystem::path& path);

// The Modrinth catalogue's sides for (sha1, sha512) pairs, by SHA-1. A failed
// request gives an empty map (and a warning).
std::map<std::string, ModSideInfo> lookup_modrinth_sides(
    const std::vector<std::pair<std::string, std::string>>& jars);

// Switches one mod file off: "<name>" becomes "<name>.disabled" in the same
// folder. A file that is not there is left alone.
ServerResult<void> disable_mod(const std::filesystem::path& mods, const std::string& name);
// Switches one mod file on; the name may carry its ".disabled" ending or not.
ServerResult<void> enable_mod(const std::filesystem::path& mods, const std::string& name);
// Keeps the instance's integrity manifest in step with a renamed mod file;
// a failure only warns.
void update_manifest_after_rename(const std::filesystem::path& mods, const std::string& old_name,
                                  const std::string& new_name);

// The interface commands; failures answer the error's one-line text.
std::expected<void, std::string> disable_mod_file(std::string instance_id, std::string file_name);
std::expected<void, std::string> enable_mod_file(std::string instance_id, std::string file_name);
std::expected<std::vector<std::string>, std::string> get_disabled_mods_list(std::string instance_id);
std::expected<std::vector<std::string>, std::string> enable_all_disabled_mods(std::string instance_id);
std::expected<void, std::string> mark_mod_as_client_only(std::string instance_id, std::string file_name);
std::expected<void, std::string> mark_mod_as_server_compatible(std::string instance_id,
                                                               std::string file_name);

}  // namespace corvane::server
