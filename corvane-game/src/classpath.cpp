// SPDX-License-Identifier: MIT
#include "corvane/game/classpath.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "corvane/base/hash.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/rules.hpp"
#include "corvane/game/version_lookup.hpp"
#include "version_io.hpp"

namespace corvane::game {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

bool is_critical(std::string_view artifact_path) {
  const std::string path = lower(artifact_path);
  return path.find("minecraft") != std::string::npos || path.find("forge") != std::string::npos;
}

// A path in a log line; one that isn't valid Unicode is shown empty.
std::string shown(const fs::path& path) {
  const std::string& text = path.native();
  return base::is_valid_utf8(text) ? text : std::string();
}

std::string debug_parent(const std::optional<std::string>& parent) {
  return parent ? fmt::format("Some(\"{}\")", *parent) : std::string("None");
}

}  // namespace

std::optional<fs::path> first_existing_jar(const std::vector<fs::path>& candidates) {
  for (const fs::path& candidate : candidates) {
    const bool exists = detail::path_exists(candidate);
    log::debug(kLogTarget, "Checking JAR: {} - exists: {}", candidate.string(), exists);
    if (exists) return candidate;
  }
  return std::nullopt;
}

Result<bool> verify_jar_integrity(const fs::path& file, std::string_view expected_sha1) {
  // Opened first on its own so that a file that can't be opened is told apart
  // from one that fails while it is read.
  if (std::FILE* probe = std::fopen(file.c_str(), "rb"); probe != nullptr) {
    std::fclose(probe);
  } else {
    const int err = errno;
    return std::unexpected(
        LauncherError::io_error(base::io_error_kind_from_errno(err),
                                fmt::format("Failed to open file for checksum: {}", std::strerror(err))));
  }
  auto digest = base::sha1_file_hex(file);
  if (!digest) {
    return std::unexpected(LauncherError::io_error(
        digest.error().io.kind,
        fmt::format("Failed to read file for checksum: {}", digest.error().io.message)));
  }
  if (lower(*digest) == lower(expected_sha1)) {
    log::debug(kLogTarget, "JAR integrity verified: {}", shown(file));
    return true;
  }
  log::error(kLogTarget, "JAR integrity check failed for {}. Expected: {}, Got: {}", shown(file),
             expected_sha1, *digest);
  return false;
}

Result<std::string> build_classpath(const VersionJson& version,
                                    const std::optional<fs::path>& instance_folder, bool include_game_jar,
                                    const platform::GameOs& os) {
  std::vector<std::string> entries;
  std::unordered_set<std::string> taken_paths;
  std::unordered_set<std::string> taken_keys;

  if (include_game_jar) {
    const std::string& jar_version = version.inherits_from ? *version.inherits_from : version.id;
    auto shared_jar = base::version_jar_path(jar_version);
    if (!shared_jar) return std::unexpected(std::move(shared_jar.error()));
    log::info(kLogTarget, "Looking for JAR of version: {}", jar_version);
    std::vector<fs::path> candidates{std::move(*shared_jar)};
    if (instance_folder) {
      if (auto named = base::validate_version_id(version.id); !named) return std::unexpected(named.error());
      candidates.push_back(*instance_folder / "versions" / version.id / (version.id + ".jar"));
      candidates.push_back(*instance_folder / "versions" / jar_version / (jar_version + ".jar"));
    }
    auto jar = first_existing_jar(candidates);
    if (!jar) {
      log::error(kLogTarget, "Minecraft JAR not found for version {} (parent: {})", version.id,
                 debug_parent(version.inherits_from));
      return std::unexpected(
          LauncherError::invalid_config(fmt::format("Minecraft JAR not found for version {}. Parent: {}",
                                                    version.id, debug_parent(version.inherits_from))));
    }
    log::info(kLogTarget, "Using Minecraft JAR: {}", jar->string());
    entries.push_back(base::path_to_string_lossy(*jar));
  } else {
    log::info(kLogTarget, "Skipping Minecraft JAR (loader provides its own remapped client)");
  }

  const fs::path shared_libraries = base::libraries_dir();
  for (const Library& library : version.libraries) {
    if (!rules_allow(library.rules, os)) continue;
    std::string key = library_key(library.name);
    if (taken_keys.contains(key)) {
      log::debug(kLogTarget, "Skipping {} — библиотека {} уже на classpath более приоритетной версией",
                 library.name, key);
      continue;
    }
    if (!library.downloads.artifact) continue;
    const Artifact& artifact = *library.downloads.artifact;

    fs::path file = fs::path(base::join_path_string(shared_libraries, artifact.path));
    if (!detail::path_exists(file) && instance_folder) {
      file = fs::path(base::join_path_string(*instance_folder / "libraries", artifact.path));
    }
    if (!detail::path_exists(file)) {
      log::warn(kLogTarget, "Library not found: {}", artifact.path);
      continue;
    }

    if (is_critical(artifact.path)) {
      auto verified = verify_jar_integrity(file, artifact.sha1);
      if (!verified) {
        log::warn(kLogTarget, "Failed to verify integrity for {}: {}", artifact.path,
                  verified.error().display());
      } else if (*verified) {
        log::info(kLogTarget, "Integrity verified for critical library: {}", artifact.path);
      } else {
        log::warn(kLogTarget, "Integrity check failed for {}, but continuing (may cause issues)",
                  artifact.path);
      }
    }

    std::string entry = base::path_to_string_lossy(file);
    if (taken_paths.contains(entry)) {
      log::debug(kLogTarget, "Skipping duplicate library path: {}", entry);
      continue;
    }
    taken_keys.insert(std::move(key));
    taken_paths.insert(entry);
    entries.push_back(std::move(entry));
  }

  std::string classpath;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) classpath += os.classpath_separator;
    classpath += entries[i];
  }
  return classpath;
}

Result<std::string> build_classpath_default(const VersionJson& version) {
  return build_classpath(version, std::nullopt, true);
}

Result<std::string> classpath_for_version(std::string_view version_id) {
  auto version = load_version_json(version_id);
  if (!version) return std::unexpected(std::move(version.error()));
  return build_classpath_default(*version);
}

}  // namespace corvane::game
