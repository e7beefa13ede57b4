// SPDX-License-Identifier: MIT
#include "version_io.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "corvane/base/utils.hpp"

namespace corvane::game::detail {

base::Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::unexpected(base::LauncherError::from_errno(errno != 0 ? errno : ENOENT, path.string()));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad())
    return std::unexpected(base::LauncherError::from_errno(errno != 0 ? errno : EIO, path.string()));
  std::string content = std::move(text).str();
  if (!base::is_valid_utf8(content)) {
    return std::unexpected(
        base::LauncherError::io_error(base::IoErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  return content;
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace corvane::game::detail
