// SPDX-License-Identifier: MIT
#include "corvane/backup/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::backup {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

// The level name of server.properties: the first "level-name=" line whose
// value is a usable folder name.
std::string level_name(std::string_view properties) {
  while (!properties.empty()) {
    const auto feed = properties.find('\n');
    std::string_view line = properties.substr(0, feed);
    properties.remove_prefix(feed == std::string_view::npos ? properties.size() : feed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = base::trim_unicode(line);
    if (!line.starts_with("level-name=")) continue;
    const std::string_view value = base::trim_unicode(line.substr(11));
    // The world folder sits directly in the server folder: one plain name,
    // and no ":" (Windows can't hold that in a folder name).
    if (!base::is_plain_file_name(value) || value.find(':') != std::string_view::npos) continue;
    return std::string(value);
  }
  return "world";
}

// The archive name of `file` below `base`; none when it lies elsewhere or
// would climb out through "." or "..". The rest of each name is kept as
// written: on Linux a "\" belongs to a file name, so the relative-path
// helpers, which split at it, would leave such files out of the backup.
std::optional<std::string> entry_name(const fs::path& base, const fs::path& file) {
  if (!base::is_within(file, base)) return std::nullopt;
  std::string name;
  for (const auto& part : file.lexically_relative(base)) {
    const std::string& text = part.native();
    if (text.empty()) continue;
    if (text == "." || text == "..") return std::nullopt;
    if (!name.empty()) name += '/';
    name += text;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

LauncherError archive_failure(archive* a, const fs::path& context) {
  const int err = archive_errno(a);
  const char* text = archive_error_string(a);
  std::string message = text != nullptr ? text : "archive write failed";
  if (err > 0) return LauncherError::from_errno(err, base::path_to_string_lossy(context));
  return LauncherError::io_error(base::IoErrorKind::Other, std::move(message));
}

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

Result<std::uint64_t> add_file(archive* a, const fs::path& file, const std::string& name,
                               const struct stat& st) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(file)));
  FdCloser closer{fd};
  std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
  archive_entry_set_pathname(entry.get(), name.c_str());
  archive_entry_set_size(entry.get(), st.st_size);
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), st.st_mode & 07777);
  archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return std::unexpected(archive_failure(a, file));
  std::array<char, 64 * 1024> buffer{};
  std::uint64_t written = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(file)));
    }
    if (n == 0) break;
    if (archive_write_data(a, buffer.data(), static_cast<std::size_t>(n)) != n) {
      return std::unexpected(archive_failure(a, file));
    }
    written += static_cast<std::uint64_t>(n);
  }
  // A file that shrank while it was read would leave the header's size unfilled.
  if (written != static_cast<std::uint64_t>(st.st_size)) {
    return std::unexpected(LauncherError::io_error(
        base::IoErrorKind::UnexpectedEof,
        fmt::format("file changed while archived: {}", base::path_to_string_lossy(file))));
  }
  return written;
}

Status sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(path)));
  FdCloser closer{fd};
  if (::fsync(fd) != 0)
    return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(path)));
  return {};
}

}  // namespace

BackupEntryPaths backup_entry_paths(const std::optional<std::string>& server_properties,
                                    bool include_worlds) {
  BackupEntryPaths out;
  out.folders = {"mods", "config"};
  if (include_worlds) {
    out.folders.emplace_back("saves");
    if (server_properties) {
      const std::string level = level_name(*server_properties);
      out.folders.push_back(fmt::format("{}_nether", level));
      out.folders.push_back(fmt::format("{}_the_end", level));
      out.folders.push_back(level);
    }
  }
  if (server_properties) {
    out.files = {"server.properties", "ops.json", "whitelist.json", "banned-players.json", "banned-ips.json"};
  }
  return out;
}

Result<std::uint64_t> write_backup_archive(const fs::path& base, const std::vector<fs::path>& files,
                                           const fs::path& archive_path) {
  std::unique_ptr<archive, ArchiveDeleter> a(archive_write_new());
  if (!a)
    return std::unexpected(
        LauncherError::io_error(base::IoErrorKind::OutOfMemory, "archive_write_new failed"));
  if (archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
      archive_write_add_filter_zstd(a.get()) != ARCHIVE_OK ||
      archive_write_set_filter_option(a.get(), "zstd", "compression-level", "3") != ARCHIVE_OK ||
      archive_write_open_filename(a.get(), archive_path.c_str()) != ARCHIVE_OK) {
    return std::unexpected(archive_failure(a.get(), archive_path));
  }
  std::uint64_t total = 0;
  for (const auto& file : files) {
    const auto name = entry_name(base, file);
    if (!name) continue;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(file)));
    }
    auto added = add_file(a.get(), file, *name, st);
    if (!added) return std::unexpected(std::move(added.error()));
    total += *added;
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK)
    return std::unexpected(archive_failure(a.get(), archive_path));
  return total;
}

Status write_backup_archive_atomically(const fs::path& target, const fs::path& base,
                                       const std::vector<fs::path>& files) {
  return base::rt::run_blocking([&]() -> Status {
    fs::path part = target;
    part += ".part";
    auto failed = [&](LauncherError error) -> Status {
      std::error_code ignored;
      fs::remove(part, ignored);
      return std::unexpected(std::move(error));
    };
    auto written = write_backup_archive(base, files, part);
    if (!written) return failed(std::move(written.error()));
    // On disk before it takes the target's name, so a crash can't leave a
    // target that names an unwritten archive.
    if (auto synced = sync_file(part); !synced) return failed(std::move(synced.error()));
    std::error_code ec;
    fs::rename(part, target, ec);
    if (ec) return failed(LauncherError::from_error_code(ec, base::path_to_string_lossy(target)));
    return {};
  });
}

std::vector<std::string> world_backup_paths(const std::optional<std::string>& server_properties) {
  const auto with = backup_entry_paths(server_properties, true).folders;
  const auto without = backup_entry_paths(server_properties, false).folders;
  std::vector<std::string> worlds;
  std::copy_if(with.begin(), with.end(), std::back_inserter(worlds), [&](const std::string& f) {
    return std::find(without.begin(), without.end(), f) == without.end();
  });
  return worlds;
}

}  // namespace corvane::backup
