// SPDX-License-Identifier: MIT
// Unpacking a downloaded runtime with libarchive. Every entry path is checked
// before anything is written: the archive comes from the network, and a
// hostile one must not place or link anything outside the target folder.
#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/game/java_download.hpp"

namespace corvane::game {
namespace fs = std::filesystem;
using base::LauncherError;

namespace {

constexpr std::string_view kLogTarget = "corvane_game::java";
constexpr std::size_t kReadBuffer = 32 * 1024;

struct ReadCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};

// The stored path as components that stay inside the target: "." dropped,
// ".." only while it stays inside; none for absolute paths, paths that climb
// out, and names holding a backslash or a drive colon.
std::optional<fs::path> enclosed_name(std::string_view stored) {
  if (stored.empty() || stored.front() == '/' || stored.find('\\') != std::string_view::npos)
    return std::nullopt;
  std::vector<std::string_view> parts;
  while (!stored.empty()) {
    const std::size_t slash = stored.find('/');
    const std::string_view part = stored.substr(0, slash);
    stored = slash == std::string_view::npos ? std::string_view() : stored.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    if (parts.empty() && part.size() >= 2 && part[1] == ':') return std::nullopt;
    parts.push_back(part);
  }
  if (parts.empty()) return std::nullopt;
  fs::path out;
  for (std::string_view part : parts) out /= fs::path(part);
  return out;
}

// A symbolic link's target, read from the folder that holds the link, must
// stay inside as well.
bool link_stays_inside(const fs::path& link_rel, std::string_view link_target) {
  if (link_target.empty() || link_target.front() == '/') return false;
  const std::string joined = (link_rel.parent_path() / fs::path(link_target)).generic_string();
  return enclosed_name(joined).has_value();
}

LauncherError archive_failure(archive* a, bool zip, const fs::path& archive_path) {
  const char* text = archive_error_string(a);
  std::string message =
      fmt::format("{}: {}", text != nullptr ? text : "archive error", archive_path.string());
  if (zip) return LauncherError::zip(std::move(message));
  const int err = archive_errno(a);
  return LauncherError::io_error(
      err > 0 ? base::io_error_kind_from_errno(err) : base::IoErrorKind::InvalidData, std::move(message));
}

}  // namespace

Status unpack_java_archive(const fs::path& archive_path, const fs::path& target) {
  const bool zip = archive_path.extension() == ".zip";
  std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
  if (zip) {
    archive_read_support_format_zip_seekable(reader.get());
  } else {
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
  }
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), kReadBuffer) != ARCHIVE_OK) {
    const int err = archive_errno(reader.get());
    if (err > 0 && err != EINVAL && err != EILSEQ) {
      return std::unexpected(LauncherError::from_errno(err, archive_path.string()));
    }
    return std::unexpected(archive_failure(reader.get(), zip, archive_path));
  }

  std::error_code ec;
  const fs::path root = fs::canonical(target, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, target.string()));
  std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);

  while (true) {
    archive_entry* entry = nullptr;
    const int header = archive_read_next_header(reader.get(), &entry);
    if (header == ARCHIVE_EOF) break;
    if (header < ARCHIVE_WARN) return std::unexpected(archive_failure(reader.get(), zip, archive_path));

    const char* stored = archive_entry_pathname(entry);
    const auto rel = enclosed_name(stored != nullptr ? stored : "");
    const auto type = archive_entry_filetype(entry);
    const char* symlink = archive_entry_symlink(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    std::optional<fs::path> hardlink_rel;
    if (hardlink != nullptr) hardlink_rel = enclosed_name(hardlink);
    const bool allowed_kind = type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK;
    const bool refused = !rel || !allowed_kind || (hardlink != nullptr && !hardlink_rel) ||
                         (type == AE_IFLNK && !link_stays_inside(*rel, symlink != nullptr ? symlink : ""));
    if (refused) {
      base::log::warn(kLogTarget, "Skipping archive entry outside the target folder: {}",
                      stored != nullptr ? stored : "");
      continue;
    }
    archive_entry_set_pathname(entry, (root / *rel).c_str());
    if (hardlink_rel) archive_entry_set_hardlink(entry, (root / *hardlink_rel).c_str());
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return std::unexpected(archive_failure(writer.get(), false, archive_path));
    }
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      while (true) {
        const int got = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (got == ARCHIVE_EOF) break;
        if (got < ARCHIVE_WARN) return std::unexpected(archive_failure(reader.get(), zip, archive_path));
        if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
          return std::unexpected(archive_failure(writer.get(), false, archive_path));
        }
      }
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return std::unexpected(archive_failure(writer.get(), false, archive_path));
    }
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return std::unexpected(archive_failure(writer.get(), false, archive_path));
  }
  return {};
}

}  // namespace corvane::game
