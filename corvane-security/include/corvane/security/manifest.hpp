// SPDX-License-Identifier: MIT
// The instance integrity manifest ".integrity.json": the SHA-256 and size of
// every file under an instance's mods and config folders, and the update that
// operations changing files there run afterwards with the paths they touched.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/security/download_source.hpp"

namespace corvane::security {

inline constexpr std::string_view kIntegrityManifestName = ".integrity.json";
// Larger files are not hashed (they would be read into memory whole).
inline constexpr std::uint64_t MAX_INTEGRITY_FILE_SIZE = 524'288'000;

struct MinecraftRecoverySource {
  std::string url;
};
CORVANE_RECORD(MinecraftRecoverySource, "Minecraft", field(&MinecraftRecoverySource::url, "url"))
struct ModrinthRecoverySource {
  std::string project_id;
  std::string version_id;
  std::string url;
};
CORVANE_RECORD(ModrinthRecoverySource, "Modrinth", field(&ModrinthRecoverySource::project_id, "project_id"),
               field(&ModrinthRecoverySource::version_id, "version_id"),
               field(&ModrinthRecoverySource::url, "url"))
struct CurseForgeRecoverySource {
  std::uint64_t project_id = 0;
  std::uint64_t file_id = 0;
  std::string url;
};
CORVANE_RECORD(CurseForgeRecoverySource, "CurseForge",
               field(&CurseForgeRecoverySource::project_id, "project_id"),
               field(&CurseForgeRecoverySource::file_id, "file_id"),
               field(&CurseForgeRecoverySource::url, "url"))
struct CacheRecoverySource {
  std::string path;
};
CORVANE_RECORD(CacheRecoverySource, "Cache", field(&CacheRecoverySource::path, "path"))

// Where a lost or damaged file can be fetched again.
struct RecoverySource : std::variant<MinecraftRecoverySource, ModrinthRecoverySource,
                                     CurseForgeRecoverySource, DirectRecoverySource, CacheRecoverySource> {
  using variant::variant;
};
CORVANE_VARIANT(RecoverySource, "RecoverySource", internal("type"), alt("minecraft", "Minecraft"),
                alt("modrinth", "Modrinth"), alt("curseforge", "CurseForge"), alt("direct", "Direct"),
                alt("cache", "Cache"))

struct FileEntry {
  std::string sha256;
  std::uint64_t size = 0;
  std::optional<RecoverySource> recovery_source;
  bool required = true;
};
CORVANE_RECORD(FileEntry, "FileEntry", field(&FileEntry::sha256, "sha256"), field(&FileEntry::size, "size"),
               field(&FileEntry::recovery_source, "recovery_source"),
               field(&FileEntry::required, "required").defaulted())

struct IntegrityManifest {
  std::uint32_t version = 1;
  std::string instance_id;
  std::string created_at;
  std::string updated_at;
  // Keyed by the path relative to the instance folder, platform separators.
  std::map<std::string, FileEntry> files;
};
CORVANE_RECORD(IntegrityManifest, "IntegrityManifest", field(&IntegrityManifest::version, "version"),
               field(&IntegrityManifest::instance_id, "instance_id"),
               field(&IntegrityManifest::created_at, "created_at"),
               field(&IntegrityManifest::updated_at, "updated_at"), field(&IntegrityManifest::files, "files"))

// Brings the entries of the listed paths (relative to the instance folder)
// up to date: paths outside mods and config are dropped, a missing file loses
// its entry, a present one is hashed again. No manifest is created when the
// instance has none. Blocking.
base::Status update_integrity_manifest_files(const std::string& instance_id, std::vector<std::string> paths);

}  // namespace corvane::security
