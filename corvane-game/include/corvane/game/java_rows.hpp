// SPDX-License-Identifier: MIT
// Reading the rows of the `java_installations` table for the commands that
// list installed Java runtimes. The caller prepares and binds the statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::game {

struct JavaInstallationEntry {
  std::string path;
  std::optional<std::string> vendor;
  bool is_auto_installed = false;
  bool is_active = false;
};
CORVANE_RECORD(JavaInstallationEntry, "JavaInstallationEntry", field(&JavaInstallationEntry::path, "path"),
               field(&JavaInstallationEntry::vendor, "vendor"),
               field(&JavaInstallationEntry::is_auto_installed, "is_auto_installed"),
               field(&JavaInstallationEntry::is_active, "is_active"))

// Rows of "SELECT path, vendor, is_auto_installed FROM java_installations
// WHERE version = ?1". Rows with a value of the wrong kind are dropped; a
// failing step ends the list with what was read.
std::vector<JavaInstallationEntry> read_java_installation_rows(db::Statement& rows,
                                                               const std::optional<std::string>& active_path);

// Rows of "SELECT DISTINCT version FROM java_installations ORDER BY version":
// the versions that read as unsigned 32-bit numbers, in row order.
std::vector<std::uint32_t> read_java_major_rows(db::Statement& rows);

}  // namespace corvane::game
