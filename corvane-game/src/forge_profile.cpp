// SPDX-License-Identifier: MIT
#include "corvane/game/forge_profile.hpp"

#include <zip.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/loader_install.hpp"

namespace corvane::game {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;
using base::Status;

constexpr std::string_view kInstallProfileEntry = "install_profile.json";

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Why opening failed: the file itself (Io) or its archive directory (Zip).
struct OpenFailure {
  bool is_file = false;
  std::string text;
  int err = 0;
};

std::expected<Archive, OpenFailure> open_archive(const fs::path& jar) {
  std::FILE* file = std::fopen(jar.c_str(), "rb");
  if (file == nullptr) {
    const int err = errno;
    return std::unexpected(OpenFailure{true, std::error_code(err, std::generic_category()).message(), err});
  }
  zip_error_t error;
  zip_error_init(&error);
  // The source owns the file from here on, and the archive owns the source.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) std::fclose(file);
  zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    if (source != nullptr) zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(OpenFailure{false, std::move(text), 0});
  }
  zip_error_fini(&error);
  return Archive(archive);
}

Result<Archive> open_archive_or_error(const fs::path& jar) {
  auto archive = open_archive(jar);
  if (archive) return std::move(*archive);
  if (archive.error().is_file)
    return std::unexpected(LauncherError::from_errno(archive.error().err, jar.string()));
  return std::unexpected(LauncherError::zip(std::move(archive.error().text)));
}

// An entry at the archive's root, by its exact name; none when it is missing
// or can't be opened.
Entry open_entry(zip_t* archive, std::string_view name) {
  const std::string owned(name);
  return Entry(zip_fopen(archive, owned.c_str(), 0));
}

LauncherError entry_read_error(zip_file_t* entry, std::string_view name) {
  return LauncherError::io_error(base::IoErrorKind::InvalidData,
                                 fmt::format("{}: {}", zip_file_strerror(entry), name));
}

// The whole entry as UTF-8 text; a failed read or other bytes are Io.
Result<std::string> read_entry_text(zip_file_t* entry, std::string_view name) {
  std::string text;
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(entry_read_error(entry, name));
    if (n == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  if (!base::is_valid_utf8(text)) {
    return std::unexpected(LauncherError::io_error(
        base::IoErrorKind::InvalidData, fmt::format("stream did not contain valid UTF-8: {}", name)));
  }
  return text;
}

}  // namespace

base::codec::Decoded<LegacyForgeInstallProfile> LegacyForgeInstallProfile::from_json_slice(
    std::span<const std::uint8_t> bytes) {
  return base::codec::from_json_bytes<LegacyForgeInstallProfile>(bytes);
}

bool check_installer_archive(const fs::path& jar, std::string_view label) {
  auto archive = open_archive(jar);
  if (!archive) {
    if (archive.error().is_file) {
      log::error(kLoaderLogTarget, "Failed to open {} installer for validation: {}", label,
                 archive.error().text);
    } else {
      log::error(kLoaderLogTarget, "{} installer ZIP validation failed: {}", label, archive.error().text);
    }
    return false;
  }
  const zip_int64_t entries = zip_get_num_entries(archive->get(), 0);
  log::info(kLoaderLogTarget, "{} installer validated: {} files in archive", label, entries);
  return true;
}

Result<std::optional<std::string>> read_install_profile_text(const fs::path& jar) {
  auto archive = open_archive_or_error(jar);
  if (!archive) return std::unexpected(std::move(archive.error()));
  Entry entry = open_entry(archive->get(), kInstallProfileEntry);
  if (!entry)
    return std::unexpected(LauncherError::archive("install_profile.json not found in Forge installer"));
  auto text = read_entry_text(entry.get(), kInstallProfileEntry);
  if (!text) return std::unexpected(std::move(text.error()));
  auto value = base::codec::from_json<nlohmann::json>(*text);
  if (!value) return std::unexpected(LauncherError::json(std::move(value.error())));
  if (value->is_object() && value->contains("install") && value->contains("versionInfo")) {
    return std::optional<std::string>(std::move(*text));
  }
  return std::optional<std::string>();
}

Status extract_installer_entry(const fs::path& jar, std::string_view entry_name,
                               const fs::path& destination) {
  auto archive = open_archive_or_error(jar);
  if (!archive) return std::unexpected(std::move(archive.error()));
  Entry entry = open_entry(archive->get(), entry_name);
  if (!entry) {
    return std::unexpected(LauncherError::archive(
        fmt::format("Entry {} not found inside {}", entry_name, base::path_to_string_lossy(jar))));
  }
  std::error_code ec;
  if (destination.has_parent_path()) fs::create_directories(destination.parent_path(), ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, destination.parent_path().string()));
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(LauncherError::from_errno(errno != 0 ? errno : EIO, destination.string()));
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(entry_read_error(entry.get(), entry_name));
    if (n == 0) break;
    out.write(buffer.data(), static_cast<std::streamsize>(n));
    if (!out)
      return std::unexpected(LauncherError::from_errno(errno != 0 ? errno : EIO, destination.string()));
  }
  out.close();
  if (!out) return std::unexpected(LauncherError::from_errno(errno != 0 ? errno : EIO, destination.string()));
  return {};
}

Result<std::vector<ForgeInstallLibrary>> collect_installer_libraries(const fs::path& jar) {
  auto archive = open_archive_or_error(jar);
  if (!archive) return std::unexpected(std::move(archive.error()));
  std::vector<ForgeInstallLibrary> libraries;
  std::unordered_set<std::string> names;
  for (std::string_view name : {kInstallProfileEntry, std::string_view("version.json")}) {
    Entry entry = open_entry(archive->get(), name);
    if (!entry) continue;
    auto text = read_entry_text(entry.get(), name);
    if (!text) return std::unexpected(std::move(text.error()));
    auto profile = ForgeInstallProfile::from_json_slice(
        std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    if (!profile) continue;
    log::info(kLoaderLogTarget, "Found {} libraries in {}", profile->libraries.size(), name);
    for (ForgeInstallLibrary& library : profile->libraries) {
      if (names.insert(library.name).second) libraries.push_back(std::move(library));
    }
  }
  if (libraries.empty())
    return std::unexpected(LauncherError::archive("No libraries found in Forge installer"));
  log::info(kLoaderLogTarget, "Total unique Forge libraries to pre-download: {}", libraries.size());
  return libraries;
}

}  // namespace corvane::game
