// SPDX-License-Identifier: MIT
// Folders in the instances folder that no instance row owns: finding them with
// their sizes and removing them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"

namespace corvane::storage {

struct OrphanedFolder {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
};

CORVANE_RECORD(OrphanedFolder, "OrphanedFolder", field(&OrphanedFolder::path, "path"),
               field(&OrphanedFolder::name, "name"), field(&OrphanedFolder::size, "size"))

// True when `path` names an entry directly inside `instances` (compared
// component by component, no "." or ".." games) whose name is a plain file name.
bool is_inside_instances_dir(const std::filesystem::path& path, const std::filesystem::path& instances);

base::Result<std::set<std::string>> load_instance_ids();
base::Result<bool> instance_id_exists(const std::string& id);

// Largest first; equal sizes keep the listing order.
base::Result<std::vector<OrphanedFolder>> find_orphaned_folders();
// Bytes freed; refuses paths outside the instances folder and folders of instances.
base::Result<std::uint64_t> remove_orphaned_folder(const std::string& path);

// Command bodies.
inline base::Result<std::vector<OrphanedFolder>> get_orphaned_folders() { return find_orphaned_folders(); }
inline base::Result<std::uint64_t> delete_orphaned_folder(const std::string& path) {
  return remove_orphaned_folder(path);
}
base::Result<std::uint64_t> delete_all_orphaned_folders();

}  // namespace corvane::storage
