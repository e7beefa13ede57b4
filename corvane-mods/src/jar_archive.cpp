// SPDX-License-Identifier: MIT
#include "corvane/mods/jar_archive.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <string>
#include <utility>

#include "corvane/base/utils.hpp"

namespace corvane::mods {

using base::IoErrorKind;
using base::LauncherError;
using base::Result;

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

struct JarArchive::Impl {
  std::unique_ptr<zip_t, ArchiveCloser> archive;
  std::string path;
};

JarArchive::JarArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
JarArchive::JarArchive(JarArchive&&) noexcept = default;
JarArchive& JarArchive::operator=(JarArchive&&) noexcept = default;
JarArchive::~JarArchive() = default;

Result<JarArchive> JarArchive::open(const std::filesystem::path& path) {
  int code = 0;
  zip_t* raw = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (raw == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = fmt::format("{}: {}", zip_error_strerror(&error), path.string());
    const bool io = zip_error_code_zip(&error) == ZIP_ER_OPEN || zip_error_code_zip(&error) == ZIP_ER_READ ||
                    zip_error_code_zip(&error) == ZIP_ER_NOENT;
    zip_error_fini(&error);
    if (io) return std::unexpected(LauncherError::io_error(IoErrorKind::Other, std::move(text)));
    return std::unexpected(LauncherError::zip(std::move(text)));
  }
  auto impl = std::make_unique<Impl>();
  impl->archive.reset(raw);
  impl->path = path.string();
  return JarArchive(std::move(impl));
}

Result<std::vector<char>> JarArchive::read_entry_bytes(std::string_view name, std::size_t cap) const {
  const std::string entry_name(name);
  const zip_int64_t index = zip_name_locate(impl_->archive.get(), entry_name.c_str(), 0);
  std::unique_ptr<zip_file_t, EntryCloser> entry(
      index < 0 ? nullptr : zip_fopen_index(impl_->archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!entry) {
    return std::unexpected(LauncherError::io_error(
        IoErrorKind::NotFound,
        fmt::format("{}: {} in {}", zip_strerror(impl_->archive.get()), entry_name, impl_->path)));
  }
  // Read one byte past the cap: only the bytes decompression really produces
  // count, whatever size the archive declares for the entry.
  const std::size_t limit = cap + 1;
  std::vector<char> out;
  char buffer[16384];
  while (out.size() < limit) {
    const std::size_t want = std::min(sizeof(buffer), limit - out.size());
    const zip_int64_t n = zip_fread(entry.get(), buffer, want);
    if (n < 0) {
      return std::unexpected(LauncherError::io_error(
          IoErrorKind::InvalidData,
          fmt::format("{}: {} in {}", zip_file_strerror(entry.get()), entry_name, impl_->path)));
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  if (out.size() > cap) {
    return std::unexpected(LauncherError::invalid_config(fmt::format(
        "{} в архиве больше {} МБ — файл повреждён или собран специально", entry_name, cap / 1'048'576)));
  }
  return out;
}

Result<std::string> JarArchive::read_entry_text(std::string_view name, std::size_t cap) const {
  auto bytes = read_entry_bytes(name, cap);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(bytes->begin(), bytes->end());
  if (!base::is_valid_utf8(text)) {
    return std::unexpected(LauncherError::io_error(
        IoErrorKind::InvalidData, fmt::format("stream did not contain valid UTF-8: {}", name)));
  }
  return text;
}

}  // namespace corvane::mods
