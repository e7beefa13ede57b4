// SPDX-License-Identifier: MIT
// Where a modpack-installed instance came from, the patches applied to it and
// the mods it holds, for the provenance and related-instance features.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::modpacks {

struct ModpackProvenance {
  std::string source;
  std::string project_id;
  std::string version_id;
  std::optional<std::string> version_number;
  std::optional<std::string> version_name;
  std::optional<std::string> modpack_name;
};

struct AppliedPatchRecord {
  std::string patch_hash;
  std::string description;
  std::string applied_at;
  std::string base_modpack_name;
};

base::Result<std::optional<ModpackProvenance>> read_modpack_provenance(db::Connection& conn,
                                                                       const std::string& instance_id);
// The same read as one job on the blocking pool with a pooled connection.
base::Result<std::optional<ModpackProvenance>> load_modpack_provenance(const std::string& instance_id);

// The records of <instance>/.corvane/applied_patches.json in file order; empty
// when the file is missing, unreadable or not an array of records.
std::vector<AppliedPatchRecord> load_applied_patches(const std::filesystem::path& instance_dir);

// The lower-cased names of the instance's mod jars with any ".disabled" ends removed.
std::set<std::string> installed_mod_names(const std::filesystem::path& instance_dir);

}  // namespace corvane::modpacks
