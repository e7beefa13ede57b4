// SPDX-License-Identifier: MIT
// Real jar files for tests, written with libzip (programs that include this
// link PkgConfig::LIBZIP).
#pragma once

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

using JarEntries = std::vector<std::pair<std::string, std::string>>;

// Writes a zip archive holding the entries (names as given, UTF-8 flagged),
// making its folder first.
inline void write_jar(const std::filesystem::path& path, const JarEntries& entries) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) std::abort();
  for (const auto& [name, content] : entries) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) std::abort();
  }
  if (zip_close(archive) != 0) std::abort();
}

}  // namespace corvane::testing
