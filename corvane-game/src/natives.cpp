// SPDX-License-Identifier: MIT
#include "corvane/game/natives.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/rules.hpp"
#include "version_io.hpp"

namespace corvane::game {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Status;

namespace {

// Code page 437, bytes 0x80 to 0xFF: how names that are not UTF-8 were stored
// by the tools that wrote older archives.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x25A0, 0x00A0};

std::string entry_name(std::string_view raw) {
  if (base::is_valid_utf8(raw)) return std::string(raw);
  std::string out;
  for (unsigned char c : raw) base::append_utf8(out, c < 0x80 ? c : kCp437High[c - 0x80]);
  return out;
}

// Whole components: "natives2" does not lie inside "natives".
bool lies_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

LauncherError zip_failure(zip_t* archive) { return LauncherError::zip(zip_strerror(archive)); }

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Status copy_entry(zip_file_t* entry, const fs::path& target) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(LauncherError::from_errno(errno != 0 ? errno : EIO, target.string()));
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      return std::unexpected(LauncherError::io_error(
          base::IoErrorKind::InvalidData, fmt::format("{}: {}", zip_file_strerror(entry), target.string())));
    }
    if (n == 0) break;
    out.write(buffer.data(), static_cast<std::streamsize>(n));
    if (!out) return std::unexpected(LauncherError::from_errno(errno != 0 ? errno : EIO, target.string()));
  }
  return {};
}

}  // namespace

Status extract_natives(const fs::path& jar, const fs::path& natives_dir,
                       const std::vector<std::string>& exclude) {
  std::FILE* file = std::fopen(jar.c_str(), "rb");
  if (file == nullptr) return std::unexpected(LauncherError::from_errno(errno, jar.string()));
  zip_error_t error;
  zip_error_init(&error);
  auto fail_zip = [&error]() {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(LauncherError::zip(std::move(text)));
  };
  // The source owns the file from here on, and the archive owns the source.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(file);
    return fail_zip();
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);
    return fail_zip();
  }
  zip_error_fini(&error);

  std::error_code ec;
  fs::create_directories(natives_dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, natives_dir.string()));
  const fs::path canonical_root = fs::canonical(natives_dir, ec);
  if (ec) {
    return std::unexpected(LauncherError::io_error(
        base::IoErrorKind::Other, fmt::format("Cannot canonicalize natives dir: {}", ec.message())));
  }

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const auto at = static_cast<zip_uint64_t>(index);
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), at, 0));
    if (!entry) return std::unexpected(zip_failure(archive.get()));
    const char* raw = zip_get_name(archive.get(), at, ZIP_FL_ENC_RAW);
    if (raw == nullptr) return std::unexpected(zip_failure(archive.get()));
    const std::string name = entry_name(raw);

    if (name.empty() || name.ends_with('/')) continue;
    bool excluded = false;
    for (const std::string& prefix : exclude) excluded = excluded || name.starts_with(prefix);
    if (excluded) continue;
    if (!base::is_safe_relative_path(name)) {
      log::warn(kLogTarget, "Skipping native jar entry with unsafe path: {}", name);
      continue;
    }
    const fs::path target = fs::path(base::join_path_string(natives_dir, name));
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (target.has_parent_path()) {
      const fs::path parent = target.parent_path();
      fs::create_directories(parent, ec);
      if (ec) return std::unexpected(LauncherError::from_error_code(ec, parent.string()));
      const fs::path canonical_parent = fs::canonical(parent, ec);
      if (ec) {
        return std::unexpected(LauncherError::io_error(
            base::IoErrorKind::Other,
            fmt::format("Cannot canonicalize path {}: {}", parent.string(), ec.message())));
      }
      if (!lies_within(canonical_parent, canonical_root)) {
        log::warn(kLogTarget, "Path traversal blocked extracting native jar entry: {}", name);
        continue;
      }
    }
    if (auto copied = copy_entry(entry.get(), target); !copied) return copied;
  }
  return {};
}

void extract_version_natives(const VersionJson& version, const fs::path& natives_dir,
                             const platform::GameOs& os) {
  const fs::path libraries = base::libraries_dir();
  for (const Library& library : version.libraries) {
    if (!rules_allow(library.rules, os)) continue;
    const Artifact* artifact = library.natives_artifact(os);
    if (artifact == nullptr) continue;
    const fs::path jar = fs::path(base::join_path_string(libraries, artifact->path));
    if (!detail::path_exists(jar)) continue;
    std::vector<std::string> exclude;
    if (library.extract && library.extract->exclude) exclude = *library.extract->exclude;
    auto done = detail::run_blocking_io(
        [&jar, &natives_dir, &exclude] { return extract_natives(jar, natives_dir, exclude); });
    if (!done) {
      log::warn(kLogTarget, "Failed to extract native library {} from {}: {}", library.name, jar.string(),
                done.error().display());
    }
  }
}

}  // namespace corvane::game
