// SPDX-License-Identifier: MIT
// Recording a modpack editor project's mods in the instance built from it
// (a test build or a co-op copy).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::modpacks {

// The mod file of a project content entry, as the instance's `mods` row needs it.
struct ProjectModData {
  std::string slug;
  std::string name;
  std::string version;
  std::string source;
  std::string file_name;
  std::string timestamp;  // becomes both installed_at and updated_at
  std::optional<std::string> source_id;
  std::optional<std::string> download_url;
  std::optional<std::string> file_hash;
  std::optional<std::string> version_id;
  std::optional<std::int64_t> file_size;
  bool enabled = true;
};

// One piece of project content: a mod, a resource pack, a shader pack, ...
struct ProjectContentEntry {
  std::string kind;
  std::optional<ProjectModData> mod;
};

// Inserts or replaces one `mods` row of the instance per entry of kind "mod"
// that carries mod data, in list order; a failed row is logged and the rest
// go on. Without a database connection nothing is recorded. Blocking: run it
// on the blocking pool.
void register_project_mods(const std::string& instance_id, const std::string& minecraft_version,
                           const std::vector<ProjectContentEntry>& entries);

}  // namespace corvane::modpacks
