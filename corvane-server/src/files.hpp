// SPDX-License-Identifier: MIT
// File steps the server code shares. Existence tests that fail count as
// "absent" and removals that fail are ignored: the caller then simply writes
// or fetches the file again.
#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "corvane/base/utils.hpp"
#include "corvane/server/error.hpp"

namespace corvane::server {

inline bool exists_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !ec;
}

inline void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The whole file as UTF-8 text; `Io` with the system's description when it
// can't be read, or when it is not UTF-8.
inline ServerResult<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(GameServerError::io(std::error_code(errno, std::generic_category())));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::unexpected(GameServerError::io(std::error_code(errno, std::generic_category())));
  std::string text = content.str();
  if (!base::is_valid_utf8(text))
    return std::unexpected(GameServerError::io("stream did not contain valid UTF-8"));
  return text;
}

}  // namespace corvane::server
