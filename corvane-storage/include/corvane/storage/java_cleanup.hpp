// SPDX-License-Identifier: MIT
// Java runtimes the launcher installed itself: which instances need them, how
// much room they and the other shared downloads take, and deleting the unused.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/storage/storage.hpp"

namespace corvane::storage {

// The Java major version a game version needs (the Java runtime feature's
// answer; it never fails).
using RequiredJavaMajor = std::function<std::uint32_t(std::string_view game_version)>;

struct JavaVersionUsage {
  std::string version;
  std::string path;
  std::uint64_t size = 0;
  bool is_used = false;
  std::vector<std::string> used_by_instances;
};

struct SharedResourcesBreakdown {
  std::vector<JavaVersionUsage> java_versions;
  SharedFolderMeasures shared;  // written as six keys of their own
  std::uint64_t total_unused_size = 0;
};

CORVANE_RECORD(JavaVersionUsage, "JavaVersionUsage", field(&JavaVersionUsage::version, "version"),
               field(&JavaVersionUsage::path, "path"), field(&JavaVersionUsage::size, "size"),
               field(&JavaVersionUsage::is_used, "is_used"),
               field(&JavaVersionUsage::used_by_instances, "used_by_instances"))
CORVANE_RECORD(SharedResourcesBreakdown, "SharedResourcesBreakdown",
               field(&SharedResourcesBreakdown::java_versions, "java_versions"),
               flatten(&SharedResourcesBreakdown::shared),
               field(&SharedResourcesBreakdown::total_unused_size, "total_unused_size"))

// Unused runtimes first, larger first within each group.
base::Result<std::vector<JavaVersionUsage>> list_java_usage(const RequiredJavaMajor& required_java_major);
base::Result<std::uint64_t> delete_java_version(const std::string& version,
                                                const RequiredJavaMajor& required_java_major);

// Command bodies.
base::Result<SharedResourcesBreakdown> get_shared_resources_breakdown(
    const RequiredJavaMajor& required_java_major);
inline base::Result<std::uint64_t> cleanup_java_version(const std::string& version,
                                                        const RequiredJavaMajor& required_java_major) {
  return delete_java_version(version, required_java_major);
}
base::Result<std::uint64_t> cleanup_all_unused_java(const RequiredJavaMajor& required_java_major);

// The commands as the page calls them: the bodies above with the Java runtime
// feature's own requirement lookup.
base::Result<SharedResourcesBreakdown> get_shared_resources_breakdown_command();
base::Result<std::uint64_t> cleanup_java_version_command(std::string version);
base::Result<std::uint64_t> cleanup_all_unused_java_command();

}  // namespace corvane::storage
