// SPDX-License-Identifier: MIT
#include "corvane/security/manifest.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::security {

namespace fs = std::filesystem;
using base::LauncherError;

namespace {

base::Result<IntegrityManifest> read_manifest(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad())
    return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(file)));
  const std::string content = text.str();
  if (!base::is_valid_utf8(content)) {
    return std::unexpected(
        LauncherError::io_error(base::IoErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  auto manifest = base::codec::from_json<IntegrityManifest>(content);
  if (!manifest) return std::unexpected(LauncherError::json(manifest.error()));
  return std::move(*manifest);
}

// The new entry of an existing file; none when it is too large or unreadable.
std::optional<FileEntry> hash_entry(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (!ec && size > MAX_INTEGRITY_FILE_SIZE) return std::nullopt;
  constexpr std::array kinds{base::DigestKind::Sha256};
  auto digests = base::file_digests_hex(file, kinds);
  if (!digests) return std::nullopt;
  return FileEntry{std::move(digests->hex.front()), digests->size, std::nullopt, true};
}

}  // namespace

base::Status update_integrity_manifest_files(const std::string& instance_id, std::vector<std::string> paths) {
  // A listed path must also stay inside the instance folder: some callers pass
  // paths that came from the page.
  std::erase_if(paths, [](const std::string& path) {
    return !is_mods_or_config_path(path) || !base::is_safe_relative_path(path);
  });
  if (paths.empty()) return {};
  const fs::path folder = base::instances_dir() / instance_id;
  const fs::path file = folder / kIntegrityManifestName;
  std::error_code ec;
  if (!fs::exists(file, ec) || ec) return {};
  auto manifest = read_manifest(file);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  for (const std::string& path : paths) {
    const fs::path target = folder / path;
    std::error_code missing;
    if (!fs::exists(target, missing) || missing) {
      manifest->files.erase(path);
      continue;
    }
    if (auto entry = hash_entry(target)) manifest->files.insert_or_assign(path, std::move(*entry));
  }
  manifest->updated_at = base::rfc3339_utc(std::chrono::system_clock::now());
  auto text = base::codec::try_to_json_pretty(*manifest);
  if (!text) return std::unexpected(LauncherError::json(text.error()));
  return base::write_file_atomic(file, *text);
}

}  // namespace corvane::security
